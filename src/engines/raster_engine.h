#pragma once
// Wireframe preview: the edges of every triangle, projected with a fixed perspective and
// the camera's view, drawn without tracing a ray.
#include "core/vec3.h"
#include "engines/render_engine.h"

struct Camera;

// 4 x 4 floats row by row, applied to column vectors (x, y, z, 1).
struct Mat4 {
    float m[4][4] = {};
};

class RasterEngine : public RenderEngine {
public:
    void render(Scene& s) override;
};

void matrix_multiply(Mat4& out, const Mat4& a, const Mat4& b);
// The view matrix of the camera's pos, lookat and up.
void look_at_matrix(const Camera& camera, Mat4& out);
// The perspective projection for the camera's aspect (a 90 degree field, near plane 0.1).
void projection_matrix(const Camera& camera, Mat4& out);

// Draws the segment from start to end (not the end point itself) with put_pixel, after
// truncating both points in place. Only the steps that land in the frame are taken, so
// end points far outside cost nothing and never reach an integer conversion.
void draw_line(Vec3& start, Vec3& end, Color& colour);
