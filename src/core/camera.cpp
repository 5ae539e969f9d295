#include "core/camera.h"

#include <algorithm>
#include <cmath>

#include "core/debug_log.h"
#include "core/ray_quad.h"
#include "core/scene.h"
#include "core/scene_bounds.h"

void camera_update(Camera& c) {
    c.aspect = (1.0f / scene.height) * scene.width;
    c.units = 1;
    // At 400 x 200 the aspect is 2 and both steps are 0.005, so pixels are square: the picture
    // plane is 2 wide and 1 high at distance 1.
    c.step_x = (1.0f / scene.width) * 2;
    c.step_y = (1.0f / scene.height) * (1.0f / c.aspect) * 2;
    c.lookV = c.lookat - c.pos;
    normalize(c.lookV);
    normalize(c.up);
    c.horz = normalized(cross(c.up, c.lookV));
    c.vert = normalized(cross(c.lookV, c.horz));
    c.hstep = c.horz * c.step_x;
    c.vstep = c.vert * c.step_y;
    c.corner = c.lookV + c.horz + c.vert * (1.0f / c.aspect);

    debug_log(2, "camera values\n");
    debug_log(2, "  pos=\t%f,\t%f,\t%f\n", c.pos.x, c.pos.y, c.pos.z);
    debug_log(2, "  lookV=\t%f,\t%f,\t%f\n", c.lookV.x, c.lookV.y, c.lookV.z);
    debug_log(2, "  lookat=\t%f,\t%f,\t%f\n", c.lookat.x, c.lookat.y, c.lookat.z);
    debug_log(2, "  up=\t%f,\t%f,\t%f\n", c.up.x, c.up.y, c.up.z);
    debug_log(2, "  horz=\t%f,\t%f,\t%f\n", c.horz.x, c.horz.y, c.horz.z);
    debug_log(2, "  vert=\t%f,\t%f,\t%f\n", c.vert.x, c.vert.y, c.vert.z);
}

void primary_rays(const Camera& c, int x, int y, int count, Ray* rays) {
    const float fy = static_cast<float>(y);
    // Four at a time, then the rest one by one.
    for (; count >= 4; x += 4, count -= 4, rays += 4) {
        // primary_direction's arithmetic in lanes: (corner - hstep * x) - vstep * y.
        const __m128 xs = _mm_cvtepi32_ps(_mm_setr_epi32(x, x + 1, x + 2, x + 3));
        const auto component = [&](float corner, float hstep, float vstep) {
            return _mm_sub_ps(_mm_sub_ps(_mm_set1_ps(corner), _mm_mul_ps(_mm_set1_ps(hstep), xs)),
                              _mm_set1_ps(vstep * fy));
        };
        prepare_ray_quad(rays, c.pos, component(c.corner.x, c.hstep.x, c.vstep.x),
                         component(c.corner.y, c.hstep.y, c.vstep.y), component(c.corner.z, c.hstep.z, c.vstep.z));
    }
    // x has moved on with the quads: of 10 pixels, 8 are done and this loop takes the last 2.
    for (int i = 0; i < count; ++i) {
        rays[i].origin = c.pos;
        prepare_ray(rays[i], primary_direction(c, static_cast<float>(x + i), fy));
    }
}

// lookV has length 1, so the target ends one unit ahead and a later orbit turns at that distance.
void camera_follow(Camera& c) {
    c.lookat = c.pos + c.lookV;
    camera_update(c);
}

void camera_orbit(float a, float b) {
    Camera& c = *scene.camera;
    float d = std::sqrt(dist2(c.pos, c.lookat));
    float s = d * 0.02f;
    c.pos = c.pos + c.horz * (a * s);
    c.pos = c.pos + c.vert * (b * s);
    camera_update(c);
    // The sideways step lengthens the distance: from 10, a = 5 moves 1 and gives about 10.05. This
    // restores 10 along the new lookV, which leaves the steps and corner valid.
    c.pos = c.lookat - c.lookV * d;
}

void default_camera(Scene& s) {
    Camera& c = *s.camera;
    c.lookat = {};
    c.lookV = {};
    c.up = {0, 0, -1};
    debug_log(4, "setting up camera\n");
    debug_level = 1;
    Vec3 lo, hi;
    scene_bounds(s, lo, hi);
    c.lookat = lo + (hi - lo) * 0.5f;
    // Out from the centre: a model far from the origin is seen as near as one at it.
    c.pos = c.lookat + (Vec3{hi.x, hi.y, lo.z} - c.lookat) * 1.3f;
    c.lookV = c.lookat - c.pos;
    camera_update(c);
    debug_log(5, "camera pos:%.2f %.2f %.2f\n", c.pos.x, c.pos.y, c.pos.z);
}

namespace {

// A unit direction across up: the world axis least along up, with its up part taken out.
Vec3 across(Vec3 up) {
    const Vec3 axes[3] = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}};
    Vec3 best = axes[0];
    for (Vec3 a : axes)
        if (std::fabs(dot(a, up)) < std::fabs(dot(best, up))) best = a;
    return normalized(best - up * dot(best, up));
}

// A model flat along one axis (a sign, a floor plan) seen along its plane shows nothing:
// the view turns to face it, straight on, or from 45 degrees above when it lies flat
// under up (looking straight down up would leave the camera no up).
Vec3 facing_flat_bounds(Vec3 lo, Vec3 hi, Vec3 dir, Vec3 up) {
    const float extent[3] = {hi.x - lo.x, hi.y - lo.y, hi.z - lo.z};
    const float widest = std::max({extent[0], extent[1], extent[2]});
    int flat = 0;
    for (int k = 1; k < 3; ++k)
        if (extent[k] < extent[flat]) flat = k;
    const float d[3] = {dir.x, dir.y, dir.z};
    if (!(extent[flat] <= 1e-3f * widest) || std::fabs(d[flat]) > 0.2f) return dir;
    Vec3 axis{};
    (flat == 0 ? axis.x : flat == 1 ? axis.y : axis.z) = d[flat] < 0 ? -1.0f : 1.0f;
    if (std::fabs(dot(axis, up)) < 0.5f) return axis;
    return normalized(up * -0.7071f + across(up) * 0.7071f);
}

}  // namespace

void camera_fit(Scene& s, Vec3 up) {
    Camera& c = *s.camera;
    Vec3 lo, hi;
    scene_bounds(s, lo, hi);
    const Vec3 centre = lo + (hi - lo) * 0.5f;
    // A scene of one point still gets a camera some way off it.
    const float radius = std::max(length(hi - lo) * 0.5f, 1e-3f);
    up = normalized(up);
    Vec3 dir = normalized(c.lookV);
    if (!(dot(dir, dir) > 0.5f) || std::fabs(dot(dir, up)) > 0.999f) dir = across(up);
    dir = facing_flat_bounds(lo, hi, dir, up);
    // The view is 90 degrees across and 2 atan (height / width) down: the narrower of the
    // two holds the bounding sphere whole.
    const float aspect = s.height > 0 ? static_cast<float>(s.width) / static_cast<float>(s.height) : 1.0f;
    const float half_angle = std::atan(std::min(1.0f, 1.0f / aspect));
    c.up = up;
    c.lookat = centre;
    c.pos = centre - dir * (radius / std::sin(half_angle));
    camera_update(c);
}
