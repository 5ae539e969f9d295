#pragma once
// Wireframe preview: the edges of every triangle, projected with a fixed perspective and
// the camera's view, drawn without tracing a ray.
#include <cstdint>
#include <vector>

#include "core/vec3.h"
#include "engines/raster_lines.h"
#include "engines/render_engine.h"

struct Camera;

// 4 x 4 floats row by row, applied to column vectors (x, y, z, 1).
struct Mat4 {
    float m[4][4] = {};
};

struct Vec4 {
    float x, y, z, w;
};

class RasterEngine : public RenderEngine {
public:
    // Projects every vertex once, then draws the triangles in order. With several threads
    // each takes runs of triangles and marks the pixels it draws with the triangle's
    // number, the highest number winning; the colours are filled in afterwards, so the
    // last triangle over a pixel decides it for any number of threads.
    void render(Scene& s) override;
    // Also forgets the triangle copy: a load may replace the triangles in place.
    void clear() override;

private:
    // A triangle as drawn: its vertices' slots in the vertex columns and its colour as bytes.
    struct Edges {
        uint32_t vertex[3];
        uint8_t rgb[3];
    };

    // Copies the scene's triangles (each distinct vertex once) when the scene changed.
    void copy_triangles(const Scene& s);
    void project(const Mat4& m, Scene& s);
    // Draws triangles first .. first + count - 1 (count 1 to 4), in order, with the pen
    // pen_of(i) for triangle i; the small ones are told apart four at a time.
    template <typename PenOf>
    void draw_four(size_t first, size_t count, const Mat4& m, const Canvas& c, const Scene& s, const PenOf& pen_of) const;
    // The triangle's three edges, stepped (and cut at the near plane where they reach behind it).
    template <typename Pen>
    void draw_edges(const uint32_t* vertex, const Mat4& m, const Canvas& c, const Scene& s, const Pen& pen) const;
    void fill_colours(Scene& s);
    Vec3 vertex(size_t v) const { return {vertex_x_[v], vertex_y_[v], vertex_z_[v]}; }

    bool copied_ = false;
    const void* copied_from_ = nullptr;  // primitives' storage and size when copied
    size_t copied_count_ = 0;
    // The distinct vertices, a column per coordinate (for the projection's SIMD lanes),
    // padded to whole blocks of four.
    std::vector<float> vertex_x_, vertex_y_, vertex_z_;
    std::vector<Edges> triangles_;
    // Filled every frame, per vertex: its truncated screen point (NaN behind the near
    // plane), and its pixel as x | y << 16 when it lies in the frame (kOffFrame otherwise).
    std::vector<ScreenPoint> screen_;
    std::vector<uint32_t> pixel_;
    // Per pixel when several threads draw: 1 + the number of the last triangle over it, 0 for none.
    std::vector<uint32_t> last_;
};

void matrix_multiply(Mat4& out, const Mat4& a, const Mat4& b);
// The view matrix of the camera's pos, lookat and up.
void look_at_matrix(const Camera& camera, Mat4& out);
// The perspective projection for the camera's aspect (a 90 degree field, near plane 0.1).
void projection_matrix(const Camera& camera, Mat4& out);

