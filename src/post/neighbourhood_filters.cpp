#include "post/neighbourhood_filters.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/debug_log.h"
#include "core/scene.h"
#include "frontend/command_tokens.h"
#include "post/frame_pixels.h"

namespace {

// Output pixels per accumulator block: three floats each, kept on the stack.
constexpr int kBlock = 128;

// acc[0 .. 3 (x1 - x0)) += w x the source row's pixels x0 + dx .. x1 - 1 + dx, a source
// column beyond the edge reading the edge pixel.
void add_shifted_row(float* acc, const uint8_t* row, int width, int x0, int x1, int dx, float w) {
    const int mid_lo = std::clamp(-dx, x0, x1);         // first x with x + dx >= 0
    const int mid_hi = std::clamp(width - dx, mid_lo, x1);  // first x with x + dx > width - 1
    float* a = acc;
    for (int x = x0; x < mid_lo; ++x, a += 3)
        for (int c = 0; c < 3; ++c) a[c] += w * row[c];
    const uint8_t* s = row + static_cast<ptrdiff_t>(mid_lo + dx) * 3;
    const int n = (mid_hi - mid_lo) * 3;
#pragma omp simd
    for (int i = 0; i < n; ++i) a[i] += w * s[i];
    a += n;
    const uint8_t* last = row + static_cast<ptrdiff_t>(width - 1) * 3;
    for (int x = mid_hi; x < x1; ++x, a += 3)
        for (int c = 0; c < 3; ++c) a[c] += w * last[c];
}

void convolve_apply(void* state) {
    convolve_image(*static_cast<Matrix*>(state), scene.frame_image.data(), scene.frame_scratch.data(), scene.width,
                   scene.height);
    scene.frame_image.swap(scene.frame_scratch);
}

int convolve_create(void** state, char* options) {
    auto* m = new Matrix();
    if (!options || !read_matrix(options, *m)) {
        delete m;
        return 0;
    }
    *state = m;
    return 1;
}

void convolve_destroy(void* state) { delete static_cast<Matrix*>(state); }

struct Blur {
    int32_t n = 0;
    // Per channel value of each pixel: the sum of its column's window rows that lie inside
    // the frame. Made for the frame size in use.
    std::vector<int32_t> column_sums;
};

int blur_create(void** state, char* options) {
    char* rest = nullptr;
    char* token = options ? cut_token(options, kKeyDelims, &rest) : nullptr;
    int32_t n = 0;
    if (!token || !read_int(token, n) || n < 0) return 0;
    auto* blur = new Blur();
    blur->n = n;
    *state = blur;
    return 1;
}

// column_sums := for each byte i of row y, the sum of byte i over rows y - n .. y + n that
// lie inside the frame. Column blocks in parallel, each sliding down the rows.
void sum_columns(const uint8_t* src, int32_t* sums, int width, int height, int64_t n) {
    const int row = width * 3;
    const int blocks = (row + kBlock - 1) / kBlock;
#pragma omp parallel for schedule(static) if (worth_threads(width, height))
    for (int b = 0; b < blocks; ++b) {
        const int i0 = b * kBlock, i1 = std::min(row, i0 + kBlock);
        int32_t* first = sums + i0;
        for (int i = i0; i < i1; ++i) first[i - i0] = 0;
        const int64_t last_row = std::min<int64_t>(height - 1, n);
        for (int64_t r = 0; r <= last_row; ++r)
            for (int i = i0; i < i1; ++i) first[i - i0] += src[r * row + i];
        for (int64_t y = 0; y + 1 < height; ++y) {
            const int32_t* above = sums + y * row;
            int32_t* next = sums + (y + 1) * row;
            const uint8_t* leaving = y - n >= 0 ? src + (y - n) * row : nullptr;
            const uint8_t* entering = y + n + 1 <= height - 1 ? src + (y + n + 1) * row : nullptr;
            for (int i = i0; i < i1; ++i)
                next[i] = above[i] - (leaving ? leaving[i] : 0) + (entering ? entering[i] : 0);
        }
    }
}

void blur_apply(void* state) {
    auto& blur = *static_cast<Blur*>(state);
    const int width = scene.width, height = scene.height;
    const int64_t n = blur.n;
    const size_t bytes = frame_bytes();
    if (blur.column_sums.size() != bytes) blur.column_sums.assign(bytes, 0);
    const uint8_t* src = scene.frame_image.data();
    uint8_t* dst = scene.frame_scratch.data();
    sum_columns(src, blur.column_sums.data(), width, height, n);
    const float factor = 1.0f / static_cast<float>(4 * n + 2);
    const int row = width * 3;
#pragma omp parallel for schedule(static) if (worth_threads(width, height))
    for (int y = 0; y < height; ++y) {
        const uint8_t* line = src + static_cast<ptrdiff_t>(y) * row;
        const uint8_t* top = src;
        const uint8_t* bottom = src + static_cast<ptrdiff_t>(height - 1) * row;
        const int32_t* columns = blur.column_sums.data() + static_cast<ptrdiff_t>(y) * row;
        // Window rows beyond the top and the bottom edge read the edge row.
        const int64_t above = std::max<int64_t>(0, n - y), below = std::max<int64_t>(0, y + n - (height - 1));
        // The row's window sum over the columns inside the frame, per channel.
        int64_t inside[3] = {0, 0, 0};
        for (int64_t k = 0; k <= std::min<int64_t>(width - 1, n); ++k)
            for (int c = 0; c < 3; ++c) inside[c] += line[k * 3 + c];
        uint8_t* out = dst + static_cast<ptrdiff_t>(y) * row;
        for (int64_t x = 0; x < width; ++x) {
            const int64_t left = std::max<int64_t>(0, n - x), right = std::max<int64_t>(0, x + n - (width - 1));
            for (int c = 0; c < 3; ++c) {
                const int64_t i = x * 3 + c;
                int64_t sum = inside[c] + left * line[c] + right * line[(width - 1) * 3 + c] + columns[i] +
                              above * top[i] + below * bottom[i];
                out[i] = clamp_byte(static_cast<float>(sum) * factor);
            }
            for (int c = 0; c < 3; ++c) {
                if (x - n >= 0) inside[c] -= line[(x - n) * 3 + c];
                if (x + n + 1 <= width - 1) inside[c] += line[(x + n + 1) * 3 + c];
            }
        }
    }
    scene.frame_image.swap(scene.frame_scratch);
}

void blur_destroy(void* state) { delete static_cast<Blur*>(state); }

struct Bloom {
    int32_t threshold = 0;
    float alpha = 0;
    PostShader convolve;  // its own instance of the registered convolve, state a Matrix
};

int bloom_create(void** state, char* options) {
    const PostShader* kind = find_post_shader("convolve");
    if (!kind) {
        debug_log(4, "bloom needs convolve shader to work\nnow exploding\n");
        std::exit(1);
    }
    auto* m = new Matrix();
    char* rest = nullptr;
    int32_t threshold = 0;
    float alpha = 0;
    char* token = nullptr;
    bool ok = options && read_matrix(options, *m, &rest) && (token = cut_token(rest, ",", &rest)) &&
              read_int(token, threshold) && (token = cut_token(rest, ",", &rest)) && read_float(token, alpha);
    if (!ok) {
        delete m;
        return 0;
    }
    auto* bloom = new Bloom{threshold, alpha, *kind};
    bloom->convolve.state = m;
    *state = bloom;
    return 1;
}

void bloom_apply(void* state) {
    auto& bloom = *static_cast<Bloom*>(state);
    const uint8_t* image = scene.frame_image.data();
    uint8_t* bright = scene.frame_extra.data();
    const int threshold = bloom.threshold;
    for_each_row([&](size_t at, size_t n) {
        for (size_t i = at; i < at + n; i += 3) {
            bool keep = image[i] > threshold || image[i + 1] > threshold || image[i + 2] > threshold;
            for (size_t c = i; c < i + 3; ++c) bright[c] = keep ? image[c] : 0;
        }
    });
    // The bright pass becomes the frame for convolve, which leaves the glow as the frame and
    // the bright pass as the scratch image; the entry image waits in frame_extra.
    scene.frame_image.swap(scene.frame_extra);
    bloom.convolve.apply(bloom.convolve.state);
    const uint8_t* glow = scene.frame_image.data();
    uint8_t* entry = scene.frame_extra.data();
    const float alpha = bloom.alpha;
    for_each_row([&](size_t at, size_t n) {
        for (size_t i = at; i < at + n; ++i) entry[i] = clamp_byte(glow[i] * alpha + entry[i]);
    });
    // Back to entry roles: the frame is the entry image, scratch the glow, extra the bright pass.
    scene.frame_image.swap(scene.frame_extra);
    scene.frame_scratch.swap(scene.frame_extra);
}

void bloom_destroy(void* state) {
    auto* bloom = static_cast<Bloom*>(state);
    bloom->convolve.destroy(bloom->convolve.state);
    delete bloom;
}

}  // namespace

void convolve_image(const Matrix& m, const uint8_t* src, uint8_t* dst, int width, int height) {
    const int columns = m.columns, rows = m.rows;
    float sum = 0;
    for (float w : m.values) sum += w;
    const float factor = sum >= 1 ? 1 / sum : 1;
    const int hx = (columns - 1) / 2, hy = (rows - 1) / 2;
    const ptrdiff_t row_bytes = static_cast<ptrdiff_t>(width) * 3;
#pragma omp parallel for schedule(static) if (worth_threads(width, height))
    for (int y = 0; y < height; ++y) {
        float acc[kBlock * 3];
        for (int x0 = 0; x0 < width; x0 += kBlock) {
            const int x1 = std::min(width, x0 + kBlock);
            std::fill(acc, acc + (x1 - x0) * 3, 0.0f);
            // Weight by weight in row order, so that every pixel adds its terms in the same order.
            for (int j = 0; j < rows; ++j) {
                const int sy = static_cast<int>(std::clamp<int64_t>(int64_t{y} - hy + j, 0, height - 1));
                const uint8_t* source = src + sy * row_bytes;
                for (int k = 0; k < columns; ++k)
                    add_shifted_row(acc, source, width, x0, x1, k - hx, m.values[static_cast<size_t>(j) * columns + k]);
            }
            uint8_t* out = dst + y * row_bytes + static_cast<ptrdiff_t>(x0) * 3;
            for (int i = 0; i < (x1 - x0) * 3; ++i) out[i] = clamp_byte(acc[i] * factor);
        }
    }
}

PostShader convolve_shader{"convolve", "options:\n   convolve <matrix convolution>\n", convolve_create, convolve_apply,
                           convolve_destroy};
PostShader blur_shader{"blur", "options:\n   blur <int blursize>\n", blur_create, blur_apply, blur_destroy};
PostShader bloom_shader{"bloom", "options:\n   bloom <matrix convolve> <int threshold> <float alpha>\n", bloom_create,
                        bloom_apply, bloom_destroy};
