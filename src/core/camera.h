#pragma once
// The single camera: user-set pos, lookat and up, and the view frame derived from them.
#include "core/vec3.h"

struct Scene;

struct Camera {
    float aspect = 1;  // width / height
    Vec3 pos;
    Vec3 lookat;
    Vec3 up;
    Vec3 lookV;   // unit direction from pos to lookat
    Vec3 horz;    // unit axis towards the left edge of the picture
    Vec3 vert;    // unit axis towards the top edge
    Vec3 corner;  // direction through the top-left corner of the image plane
    float step_x = 0;
    float step_y = 0;
    Vec3 hstep;   // horz * step_x
    Vec3 vstep;   // vert * step_y
    float units = 1;
};

// Recomputes the derived fields from pos, lookat, up and the scene's frame size.
void camera_update(Camera& camera);
// lookat := pos + lookV, then update: moves the eye without turning it.
void camera_follow(Camera& camera);
// Turns the camera around lookat by (a, b), keeping its distance.
void camera_orbit(float a, float b);
// Places the camera from the accelerator's bounds: at the centre's offset to
// (max.x, max.y, min.z) times 1.3, looking at the centre, up (0, 0, -1).
void default_camera(Scene& s);
// Frames the scene's bounds: looks at their centre along the camera's view direction (one
// across up when it has none or looks along up; one facing bounds that are flat along an
// axis when it runs along them), from where the bounding sphere fills the view's narrower
// side, with the given up.
void camera_fit(Scene& s, Vec3 up);

// Direction of the primary ray through pixel position (x, y), before normalisation.
inline Vec3 primary_direction(const Camera& c, float x, float y) {
    return c.corner - c.hstep * x - c.vstep * y;
}

struct Ray;
// rays[i] := the prepared primary ray through pixel (x + i, y) from the camera's pos, for
// i < count: the same rays as prepare_ray of primary_direction gives.
void primary_rays(const Camera& c, int x, int y, int count, Ray* rays);
