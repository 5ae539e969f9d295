/*
 * Supplies the engines' shared defaults; clearing works on the global scene, not a passed one.
 */
#include "engines/render_engine.h"

#include <algorithm>

#include "core/scene.h"

std::unique_ptr<RenderEngine> current_engine;

void RenderEngine::render(Scene&) {}

void RenderEngine::clear() {
    std::fill(scene.frame_image.begin(), scene.frame_image.end(), 0);
    // Only the tag is reset; the record's other fields keep their old values.
    for (ShadeRecord& rec : scene.pixel_records) rec.tag = UNTRACED;
}
