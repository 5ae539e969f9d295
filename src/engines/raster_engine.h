#pragma once
// Wireframe preview: the edges of every triangle, projected with a fixed perspective and
// the camera's view, drawn without tracing a ray.
#include <cstdint>
#include <vector>

#include "core/vec3.h"
#include "engines/render_engine.h"

struct Camera;

// 4 x 4 floats row by row, applied to column vectors (x, y, z, 1).
struct Mat4 {
    float m[4][4] = {};
};

struct Vec4 {
    float x, y, z, w;
};

// Rows first .. last - 1 of the frame: the part one thread draws.
struct RowBand {
    int first = 0;
    int last = 0;
};

// A vertex's truncated screen point; NaN when it lies behind the near plane.
struct ScreenPoint {
    float x, y;
};

class RasterEngine : public RenderEngine {
public:
    // Projects every vertex once, then draws in horizontal bands of the frame, one band a
    // thread: each band walks the triangles in order and writes only its own rows, so the
    // last edge over a pixel decides it for any number of threads.
    void render(Scene& s) override;
    // Also forgets the triangle copy: a load may replace the triangles in place.
    void clear() override;

private:
    // A triangle as drawn: its vertices' slots in vertices_ and its colour as bytes.
    struct Edges {
        uint32_t vertex[3];
        uint8_t rgb[3];
    };
    // The rows a triangle's edges can reach, lo .. hi inclusive; the whole range for one
    // that is not tight (see raster_engine.cpp).
    struct Rows {
        int16_t lo, hi;
    };

    // Copies the scene's triangles (each distinct vertex once) when the scene changed.
    void copy_triangles(const Scene& s);
    void project(const Mat4& m, Scene& s);
    void find_rows();
    void draw_band(RowBand band, bool by_rows, Scene& s);

    bool copied_ = false;
    const void* copied_from_ = nullptr;  // primitives' storage and size when copied
    size_t copied_count_ = 0;
    std::vector<Vec3> vertices_;
    std::vector<Edges> triangles_;
    // Filled every frame. Per vertex: its clip point, its truncated screen point (NaN
    // behind the near plane) and its pixel's slot (kOffFrame when it has none).
    std::vector<Vec4> clip_;
    std::vector<ScreenPoint> screen_;
    std::vector<uint32_t> pixel_;
    std::vector<Rows> rows_;  // per triangle, when more than one band draws
};

void matrix_multiply(Mat4& out, const Mat4& a, const Mat4& b);
// The view matrix of the camera's pos, lookat and up.
void look_at_matrix(const Camera& camera, Mat4& out);
// The perspective projection for the camera's aspect (a 90 degree field, near plane 0.1).
void projection_matrix(const Camera& camera, Mat4& out);

// Draws the segment from start to end (not the end point itself) in the colour, clamped
// to bytes, after truncating both points in place. Only the steps that land in the frame
// are taken, so end points far outside cost nothing and never reach an integer conversion.
void draw_line(Vec3& start, Vec3& end, const Color& colour);
