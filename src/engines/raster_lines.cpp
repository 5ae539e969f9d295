/*
 * Binds the header's line stepping to the global scene's image and size.
 */
#include "engines/raster_lines.h"

#include "core/scene.h"

void draw_line(Vec3& a, Vec3& b, const Color& colour) {
    a = whole_point(a);
    b = whole_point(b);
    const uint8_t rgb[3] = {channel_byte(colour.r), channel_byte(colour.g), channel_byte(colour.b)};
    // Three bytes make a pixel, so 3000 bytes admit slots 0 to 999.
    draw_whole_line({scene.frame_image.size() / 3, scene.width, scene.height}, a, b, ColourPen{scene.frame_image.data(), rgb});
}
