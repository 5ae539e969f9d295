#pragma once
// Reprojection: colours of an earlier frame moved to where the pixel records' hit points
// fall in the current view. Both scatter points, so they run serially in row order.
#include "core/camera.h"
#include "post/post_shader.h"

// "reproj": its first frame keeps a colour snapshot; later frames show the snapshot's
// colours at the projected hit points of pixel_records, black elsewhere.
extern PostShader reproj_shader;
// "reproj_blur": blends its snapshot of the previous frame along the camera's last two moves
// into the previous render, and orbits the camera by (20, 0) every frame.
extern PostShader reproj_blur_shader;

// The pixel nearest to where hit point camera.pos + d appears, seen along view vector l:
// false when l . d is 0, when the position is not finite, or when that pixel lies outside
// the frame.
bool project_to_pixel(const Camera& camera, Vec3 l, Vec3 d, int& x, int& y);
