#include "post/reprojection.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "core/scene.h"
#include "post/frame_pixels.h"

namespace {

struct Reproj {
    FrameKey key;
    std::vector<uint8_t> snapshot;  // the colours of this instance's first frame
};

int reproj_create(void** state, char*) {
    *state = new Reproj();
    return 1;
}

void reproj_apply(void* state) {
    auto& r = *static_cast<Reproj*>(state);
    uint8_t* image = scene.frame_image.data();
    const size_t bytes = frame_bytes();
    if (r.key.stale()) {
        r.snapshot.assign(image, image + bytes);
        return;
    }
    std::memset(image, 0, bytes);
    const Camera& camera = *scene.camera;
    const size_t width = static_cast<size_t>(scene.width);
    const PixelRecords& records = scene.pixel_records;
    for (size_t i = 0; i < bytes / 3; ++i) {
        const PrimitiveBase* prim = records.rest[i].prim;
        if (!prim || prim == scene.background) continue;
        const Vec3 d = records.hit_points[i] - camera.pos;
        if (dot(records.normals[i], d) > 0 || dot(camera.lookV, d) < 0) continue;
        int x, y;
        if (!project_to_pixel(camera, camera.lookV, d, x, y)) continue;
        std::memcpy(image + (y * width + x) * 3, &r.snapshot[i * 3], 3);
    }
}

void reproj_destroy(void* state) { delete static_cast<Reproj*>(state); }

// The three vectors share the pixel index and are refilled together by take_snapshot, so entry i
// of each describes the same pixel.
struct ReprojBlur {
    FrameKey key;
    Camera cam_a, cam_b;            // the cameras of the two frames before this one
    std::vector<uint8_t> image;     // the previous render
    std::vector<Vec3> hit_points;   // and its pixel records' hit points and normals
    std::vector<Vec3> normals;
};

void take_snapshot(ReprojBlur& r, const uint8_t* image, size_t bytes) {
    r.image.assign(image, image + bytes);
    const PixelRecords& records = scene.pixel_records;
    r.hit_points.assign(records.hit_points.begin(), records.hit_points.begin() + static_cast<std::ptrdiff_t>(bytes / 3));
    r.normals.assign(records.normals.begin(), records.normals.begin() + static_cast<std::ptrdiff_t>(bytes / 3));
}

// Five sub-steps of the camera moving from first to second: the snapshot's points blended
// into target (0.6 target + 0.4 snapshot) where they project.
void splat_pass(const ReprojBlur& r, const Camera& first, const Camera& second, uint8_t* target) {
    const Camera& current = *scene.camera;
    const size_t width = static_cast<size_t>(scene.width);
    // s stops at 0.8, so a pass approaches second without reaching it: at s = 0.2 the camera is
    // 0.8 first + 0.2 second.
    for (float s : {0.0f, 0.2f, 0.4f, 0.6f, 0.8f}) {
        // Whatever is not interpolated below, such as step_x and step_y, comes from cam_b.
        Camera c = r.cam_b;
        c.pos = first.pos * (1 - s) + second.pos * s;
        c.horz = first.horz * (1 - s) + second.horz * s;
        c.vert = first.vert * (1 - s) + second.vert * s;
        c.corner = first.corner * (1 - s) + second.corner * s;
        for (size_t i = 0; i < r.hit_points.size(); ++i) {
            const Vec3 d = r.hit_points[i] - c.pos;
            if (dot(r.normals[i], d) > 0 || dot(current.lookV, d) < 0) continue;
            int x, y;
            if (!project_to_pixel(c, r.cam_b.lookV, d, x, y)) continue;
            uint8_t* pixel = target + (y * width + x) * 3;
            // Hits on one pixel add up: target 100 with snapshot 200 gives 60 + 80 = 140, and a
            // second such hit gives 84 + 80 = 164.
            for (int ch = 0; ch < 3; ++ch) pixel[ch] = clamp_byte(pixel[ch] * 0.6f + r.image[i * 3 + ch] * 0.4f);
        }
    }
}

int reproj_blur_create(void** state, char*) {
    *state = new ReprojBlur();
    return 1;
}

void reproj_blur_apply(void* state) {
    auto& r = *static_cast<ReprojBlur*>(state);
    const size_t bytes = frame_bytes();
    uint8_t* entry = scene.frame_image.data();
    uint8_t* target = scene.frame_scratch.data();
    if (r.key.stale()) {
        // Afresh: the snapshot and the drawing target start as this frame.
        r.cam_a = r.cam_b = *scene.camera;
        take_snapshot(r, entry, bytes);
        std::memcpy(target, entry, bytes);
    }
    // Both passes need the old snapshot and cameras, so they run before anything is recorded for
    // the next frame.
    splat_pass(r, r.cam_a, r.cam_b, target);
    splat_pass(r, *scene.camera, r.cam_b, target);
    r.cam_a = r.cam_b;
    // Taken before the orbit, so cam_b is the camera this frame was seen with. cam_a has to take
    // the old cam_b first.
    r.cam_b = *scene.camera;
    camera_orbit(20, 0);
    // entry still holds the unblended frame, since the passes wrote to target; the blend therefore
    // does not feed into the snapshot.
    take_snapshot(r, entry, bytes);
    scene.frame_image.swap(scene.frame_scratch);
}

void reproj_blur_destroy(void* state) { delete static_cast<ReprojBlur*>(state); }

}  // namespace

bool project_to_pixel(const Camera& camera, Vec3 l, Vec3 d, int& x, int& y) {
    const float ld = dot(l, d);
    if (ld == 0) return false;
    const Vec3 p = camera.corner - d * (1 / ld);
    // The nearest pixel: a point seen through a pixel's own position comes back within
    // float error of it, on either side.
    const float fx = std::floor(dot(camera.horz, p) / camera.step_x + 0.5f);
    const float fy = std::floor(dot(camera.vert, p) / camera.step_y + 0.5f);
    // Also false for NaN and infinities, before any conversion to int.
    if (!(fx >= 0 && fx < static_cast<float>(scene.width) && fy >= 0 && fy < static_cast<float>(scene.height)))
        return false;
    x = static_cast<int>(fx);
    y = static_cast<int>(fy);
    return true;
}

PostShader reproj_shader{"reproj", "reproj has no options\n", reproj_create, reproj_apply, reproj_destroy, nullptr, false};
PostShader reproj_blur_shader{"reproj_blur", "reproj_blur has no options\n", reproj_blur_create, reproj_blur_apply,
                              reproj_blur_destroy, nullptr, false};
