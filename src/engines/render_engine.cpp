/*
 * Supplies the defaults engines inherit; clearing resets the global scene's buffers in place,
 * keeping their sizes.
 */
#include "engines/render_engine.h"

#include <algorithm>

#include "core/scene.h"

// Null until an engine is assigned.
std::unique_ptr<RenderEngine> current_engine;

void RenderEngine::render(Scene&) {}

void RenderEngine::clear() {
    std::fill(scene.frame_image.begin(), scene.frame_image.end(), 0);
    std::fill(scene.pixel_records.tags.begin(), scene.pixel_records.tags.end(), UNTRACED);
}
