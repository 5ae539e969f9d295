#include "core/scene.h"

#include "engines/render_engine.h"

Scene scene;
int interpolate = 1;
std::unique_ptr<RenderEngine> current_engine;

int light_list_length(const Scene& s) {
    int n = 0;
    while (n < kMaxLights && s.lights[n]) ++n;
    return n;
}
