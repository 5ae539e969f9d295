// make_mesh: writes a closed, bumpy tessellated sphere as an OBJ file (v and f lines)
// for the benchmarks; with "shaded", also a vertex normal and a texture coordinate at
// every vertex, and a material whose diffuse map is a checker (OUT.mtl, OUT_checker.bmp).
//
//   make_mesh <triangles> <out.obj> [shaded]
//
// The sphere is a cube sphere: each cube face is an N x N grid whose points are
// projected onto the unit sphere, and the radius is displaced by a sum of sines. Grid
// points on cube edges and corners are shared between faces, so the mesh is watertight;
// every triangle winds counter-clockwise seen from outside. N is chosen so that the
// 12 N^2 triangles come as close as possible to the requested count.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

struct Int3 {
    int x, y, z;
};

// One cube face: the outward axis n and the grid axes u, v with cross(u, v) = n, so
// that a quad walked (0,0) (1,0) (1,1) in grid coordinates turns counter-clockwise
// seen from outside.
struct CubeFace {
    Int3 n, u, v;
};

constexpr CubeFace kFaces[6] = {
    {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},   {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
    {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},   {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
    {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},   {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
};

// Lattice coordinate (0..N) on one axis of grid point (a, b) of a face: exactly one of
// n, u, v is non-zero on each axis.
int lattice(int n, int u, int v, int a, int b, int N) {
    return N * (n - u - v + 1) / 2 + u * a + v * b;
}

// Radius over the unit direction d: a sum of sines, always well above zero, so the
// surface stays star-shaped around the centre and cannot fold over itself.
double radius(double x, double y, double z) {
    return 1.0 + 0.06 * std::sin(7.0 * x + 0.3) * std::sin(5.0 * y + 1.1) +
           0.04 * std::sin(13.0 * z + 2.0) + 0.02 * std::sin(23.0 * (x + y - z));
}

class MeshWriter {
public:
    MeshWriter(std::FILE* out, int n, bool shaded) : out_(out), n_(n), shaded_(shaded) {}

    // Index (1-based, OBJ style) of the lattice point, writing its v line the first time.
    long vertex(Int3 c) {
        const uint64_t key = (static_cast<uint64_t>(c.x) * (n_ + 1) + c.y) * (n_ + 1) + c.z;
        auto [it, added] = ids_.try_emplace(key, ids_.size() + 1);
        if (added) {
            double px = 2.0 * c.x / n_ - 1.0, py = 2.0 * c.y / n_ - 1.0, pz = 2.0 * c.z / n_ - 1.0;
            const double len = std::sqrt(px * px + py * py + pz * pz);
            px /= len, py /= len, pz /= len;
            const double r = radius(px, py, pz);
            std::fprintf(out_, "v %.6f %.6f %.6f\n", px * r, py * r, pz * r);
            if (shaded_) {
                // The sphere's own normal and a longitude-latitude map.
                const double pi = 3.14159265358979;
                std::fprintf(out_, "vn %.6f %.6f %.6f\nvt %.6f %.6f\n", px, py, pz, std::atan2(pz, px) / (2 * pi) + 0.5,
                             std::asin(py) / pi + 0.5);
            }
        }
        return it->second;
    }

    void face(long a, long b, long c) {
        if (shaded_)
            std::fprintf(out_, "f %ld/%ld/%ld %ld/%ld/%ld %ld/%ld/%ld\n", a, a, a, b, b, b, c, c, c);
        else
            std::fprintf(out_, "f %ld %ld %ld\n", a, b, c);
        ++triangles_;
    }

    size_t vertices() const { return ids_.size(); }
    long triangles() const { return triangles_; }

private:
    std::FILE* out_;
    int n_;
    bool shaded_;
    std::unordered_map<uint64_t, long> ids_;
    long triangles_ = 0;
};

Int3 grid_point(const CubeFace& f, int a, int b, int n) {
    return {lattice(f.n.x, f.u.x, f.v.x, a, b, n), lattice(f.n.y, f.u.y, f.v.y, a, b, n),
            lattice(f.n.z, f.u.z, f.v.z, a, b, n)};
}

void write_sphere(MeshWriter& mesh, int n) {
    std::vector<long> row0(n + 1), row1(n + 1);
    for (const CubeFace& f : kFaces) {
        for (int a = 0; a <= n; ++a) row0[a] = mesh.vertex(grid_point(f, a, 0, n));
        for (int b = 0; b < n; ++b) {
            for (int a = 0; a <= n; ++a) row1[a] = mesh.vertex(grid_point(f, a, b + 1, n));
            for (int a = 0; a < n; ++a) {
                mesh.face(row0[a], row0[a + 1], row1[a + 1]);
                mesh.face(row0[a], row1[a + 1], row1[a]);
            }
            row0.swap(row1);
        }
    }
}

// A 256 x 256 checker of 8 x 8 squares, light and dark, as a 24-bit BMP.
bool write_checker(const std::string& path) {
    constexpr int kSide = 256;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    uint8_t header[54] = {'B', 'M'};
    const auto put32 = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i) header[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    put32(2, 54 + kSide * kSide * 3);
    put32(10, 54);
    put32(14, 40);
    put32(18, kSide);
    put32(22, kSide);
    header[26] = 1;
    header[28] = 24;
    std::fwrite(header, 1, sizeof header, f);
    std::vector<uint8_t> row(kSide * 3);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const bool light = ((x / 32) + (y / 32)) % 2 == 0;
            row[x * 3] = light ? 230 : 40;
            row[x * 3 + 1] = light ? 200 : 60;
            row[x * 3 + 2] = light ? 150 : 120;
        }
        std::fwrite(row.data(), 1, row.size(), f);
    }
    return !std::ferror(f) && std::fclose(f) == 0;
}

// OUT.mtl and OUT_checker.bmp beside OUT.obj; false when either cannot be written.
bool write_material(const std::string& obj, std::FILE* out) {
    const std::string base = obj.substr(0, obj.size() - (obj.size() >= 4 ? 4 : 0));
    const size_t slash = base.find_last_of('/');
    const std::string name = slash == std::string::npos ? base : base.substr(slash + 1);
    std::FILE* mtl = std::fopen((base + ".mtl").c_str(), "w");
    if (!mtl) return false;
    std::fprintf(mtl, "newmtl checker\nKa 0.2 0.2 0.2\nKd 1 1 1\nKs 0.2 0.2 0.2\nNs 20\nmap_Kd %s_checker.bmp\n",
                 name.c_str());
    const bool ok = !std::ferror(mtl) && std::fclose(mtl) == 0 && write_checker(base + "_checker.bmp");
    std::fprintf(out, "mtllib %s.mtl\nusemtl checker\n", name.c_str());
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    const bool shaded = argc == 4 && std::string(argv[3]) == "shaded";
    if (argc != 3 && !shaded) {
        std::fprintf(stderr, "usage: make_mesh <triangles> <out.obj> [shaded]\n");
        return 2;
    }
    const long wanted = std::strtol(argv[1], nullptr, 10);
    if (wanted < 12) {
        std::fprintf(stderr, "make_mesh: at least 12 triangles, got '%s'\n", argv[1]);
        return 2;
    }
    const int n = static_cast<int>(std::lround(std::sqrt(wanted / 12.0)));
    std::FILE* out = std::fopen(argv[2], "w");
    if (!out) {
        std::fprintf(stderr, "make_mesh: cannot write %s\n", argv[2]);
        return 1;
    }
    std::fprintf(out, "# cube sphere, %i x %i per face, radius displaced by sines\n", n, n);
    if (shaded && !write_material(argv[2], out)) {
        std::fprintf(stderr, "make_mesh: cannot write the material beside %s\n", argv[2]);
        return 1;
    }
    MeshWriter mesh(out, n, shaded);
    write_sphere(mesh, n);
    const bool ok = !std::ferror(out) && std::fclose(out) == 0;
    if (!ok) {
        std::fprintf(stderr, "make_mesh: error writing %s\n", argv[2]);
        return 1;
    }
    std::printf("%s: %zu vertices, %ld triangles\n", argv[2], mesh.vertices(), mesh.triangles());
    return 0;
}
