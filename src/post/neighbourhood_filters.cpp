#include "post/neighbourhood_filters.h"

#include <omp.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/command_tokens.h"
#include "core/debug_log.h"
#include "core/scene.h"
#include "core/value_readers.h"
#include "post/frame_pixels.h"

namespace {

// Output pixels per accumulator block: three floats each, kept on the stack.
constexpr int kBlock = 128;

// out := the pixels first .. first + count - 1 of a source row as floats, a column beyond the
// edge reading the edge pixel.
void load_window(const uint8_t* row, int width, int first, int count, float* out) {
    const int lo = std::clamp(-first, 0, count);             // first index inside the row
    const int hi = std::clamp(width - first, lo, count);      // first index past its end
    for (int p = 0; p < lo; ++p)
        for (int c = 0; c < 3; ++c) out[p * 3 + c] = row[c];
    const uint8_t* inside = row + static_cast<ptrdiff_t>(first + lo) * 3;
    float* o = out + lo * 3;
#pragma omp simd
    for (int i = 0; i < (hi - lo) * 3; ++i) o[i] = inside[i];
    const uint8_t* last = row + static_cast<ptrdiff_t>(width - 1) * 3;
    for (int p = hi; p < count; ++p)
        for (int c = 0; c < 3; ++c) out[p * 3 + c] = last[c];
}

// Four floats as one SSE register (GCC and clang vector extension).
using Float4 = float __attribute__((vector_size(16)));
inline Float4 load4(const float* p) {
    Float4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void store4(float* p, Float4 v) { std::memcpy(p, &v, sizeof v); }

// Rows of weights applied together: their source windows are loaded first, then every
// tap of the group is added while the sums stay in registers. Also the number of source
// windows a thread keeps converted, so that the next output row reuses them.
constexpr int kRowGroup = 8;

// A non-zero weight and where its column starts in a source window (3 floats a column).
struct Tap {
    int offset;
    float w;
};

// acc[i] (0 when first) += the weighted sum of the group's windows: for each window row jj
// and each of its taps, w x windows[jj][i + offset], added one term after the other in
// that order. Sixteen lanes at a time, so that four independent sums are in flight.
void add_row_group(float* acc, bool first, const float* const* windows, const Tap* taps, const int* row_taps,
                   int group, int n) {
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        Float4 a0{}, a1{}, a2{}, a3{};
        if (!first) a0 = load4(acc + i), a1 = load4(acc + i + 4), a2 = load4(acc + i + 8), a3 = load4(acc + i + 12);
        for (int jj = 0; jj < group; ++jj) {
            const float* row = windows[jj] + i;
            for (int t = row_taps[jj]; t < row_taps[jj + 1]; ++t) {
                const Float4 wk = Float4{} + taps[t].w;
                const float* s = row + taps[t].offset;
                a0 += wk * load4(s);
                a1 += wk * load4(s + 4);
                a2 += wk * load4(s + 8);
                a3 += wk * load4(s + 12);
            }
        }
        store4(acc + i, a0);
        store4(acc + i + 4, a1);
        store4(acc + i + 8, a2);
        store4(acc + i + 12, a3);
    }
    for (; i < n; ++i) {
        float a = first ? 0.0f : acc[i];
        for (int jj = 0; jj < group; ++jj)
            for (int t = row_taps[jj]; t < row_taps[jj + 1]; ++t)
                a += taps[t].w * windows[jj][i + taps[t].offset];
        acc[i] = a;
    }
}

struct Convolve {
    Matrix m;
    // The weights row by row without the zeros: a zero adds nothing to a sum of finite
    // terms (at most the sign of a zero, which the byte does not keep). Row j's taps are
    // taps[row_taps[j] .. row_taps[j + 1]).
    std::vector<Tap> taps;
    std::vector<int> row_taps;
    std::vector<float> windows;  // one group of source windows per thread, as floats
};

void convolve_image(Convolve& c, const uint8_t* src, uint8_t* dst, int width, int height);

// Fills the tap lists from the matrix. A matrix without elements weighs nothing whatever
// its shape, so it is kept as 0 x 0: its other dimension, up to 2^31 - 1, must not size
// the lists, the windows or the loops (it gives the same black frame).
void list_taps(Convolve& c) {
    if (c.m.count == 0) c.m.columns = c.m.rows = 0;
    c.row_taps.assign(1, 0);
    for (int j = 0; j < c.m.rows; ++j) {
        for (int k = 0; k < c.m.columns; ++k) {
            const float w = c.m.values[static_cast<size_t>(j) * c.m.columns + k];
            if (w != 0) c.taps.push_back({k * 3, w});
        }
        c.row_taps.push_back(static_cast<int>(c.taps.size()));
    }
}

void convolve_apply(void* state) {
    auto& c = *static_cast<Convolve*>(state);
    convolve_image(c, scene.frame_image.data(), scene.frame_scratch.data(), scene.width, scene.height);
    scene.frame_image.swap(scene.frame_scratch);
}

// Reads the weight matrix of filter's options into m (`after` more values follow it: bloom's
// threshold and alpha); logs why when it refuses.
bool read_weights(const char* filter, char* options, Matrix& m, int32_t after, char** rest) {
    if (!options) options = const_cast<char*>("");
    // Without braces nothing tells the matrix's values from those after it.
    const int32_t given = count_matrix_values(options) - (std::strchr(options, '}') ? 0 : after);
    MatrixFault fault;
    if (!read_matrix(options, m, rest, &fault)) {
        if (fault.kind == MatrixFault::kShape)
            debug_log(4, "%s: the weights are columns,rows,{values}, e.g. 3,3,{0,-1,0,-1,5,-1,0,-1,0}\n", filter);
        else if (fault.kind == MatrixFault::kTooLarge)
            debug_log(4, "%s: a matrix has at most %lli values\n", filter, static_cast<long long>(kMaxMatrixElements));
        else if (fault.kind == MatrixFault::kBadValue)
            debug_log(4, "%s: value %i of the matrix is not a number\n", filter, fault.value);
        else
            debug_log(4, "%s: a %i x %i matrix takes %i values, %i given\n", filter, m.columns, m.rows, m.count,
                      given);
        return false;
    }
    if (m.count == 0) {
        debug_log(4, "%s: a %i x %i matrix has no weights\n", filter, m.columns, m.rows);
        return false;
    }
    if (given > m.count) {
        debug_log(4, "%s: a %i x %i matrix takes %i values, %i given\n", filter, m.columns, m.rows, m.count, given);
        return false;
    }
    return true;
}

int convolve_create(void** state, char* options) {
    auto* c = new Convolve();
    if (!read_weights("convolve", options, c->m, 0, nullptr)) {
        delete c;
        return 0;
    }
    list_taps(*c);
    *state = c;
    return 1;
}

void convolve_destroy(void* state) { delete static_cast<Convolve*>(state); }

struct Blur {
    int32_t n = 0;
    // Per channel value of each pixel: the sum of its column's window rows that lie inside
    // the frame. Made for the frame size in use.
    std::vector<int32_t> column_sums;
    // Per thread, the running sums along the row being blurred (3 per pixel, 3 leading zeros).
    std::vector<int32_t> row_prefixes;
};

int blur_create(void** state, char* options) {
    char* rest = nullptr;
    char* token = options ? cut_token(options, kKeyDelims, &rest) : nullptr;
    int32_t n = 0;
    if (!token || !read_int(token, n) || n < 0) {
        debug_log(4, "blur takes the blur size, a whole number of pixels, 0 or more\n");
        return 0;
    }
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
#pragma omp simd
            for (int i = i0; i < i1; ++i) next[i] = above[i];
            if (y - n >= 0) {
                const uint8_t* leaving = src + (y - n) * row;
#pragma omp simd
                for (int i = i0; i < i1; ++i) next[i] -= leaving[i];
            }
            if (y + n + 1 <= height - 1) {
                const uint8_t* entering = src + (y + n + 1) * row;
#pragma omp simd
                for (int i = i0; i < i1; ++i) next[i] += entering[i];
            }
        }
    }
}

void blur_apply(void* state) {
    auto& blur = *static_cast<Blur*>(state);
    const int width = scene.width, height = scene.height;
    const int64_t n = blur.n;
    const size_t bytes = frame_bytes();
    if (blur.column_sums.size() != bytes) blur.column_sums.assign(bytes, 0);
    const bool threaded = worth_threads(width, height);
    const size_t prefix_size = bytes / static_cast<size_t>(std::max(height, 1)) + 3;
    const size_t threads = threaded ? static_cast<size_t>(omp_get_max_threads()) : 1;
    if (blur.row_prefixes.size() < threads * prefix_size) blur.row_prefixes.resize(threads * prefix_size);
    const uint8_t* src = scene.frame_image.data();
    uint8_t* dst = scene.frame_scratch.data();
    sum_columns(src, blur.column_sums.data(), width, height, n);
    const float factor = 1.0f / static_cast<float>(4 * n + 2);
    const int row = width * 3;
    // Pixels whose row window lies inside the frame: x - n >= 0 and x + n <= width - 1.
    const int x_inner_lo = static_cast<int>(std::min<int64_t>(n, width));
    const int x_inner_hi = static_cast<int>(std::max<int64_t>(x_inner_lo, width - n));
    const int span = x_inner_lo * 3;  // n x 3 wherever the inner span is not empty
#pragma omp parallel for schedule(static) if (threaded)
    for (int y = 0; y < height; ++y) {
        const uint8_t* line = src + static_cast<ptrdiff_t>(y) * row;
        const uint8_t* top = src;
        const uint8_t* bottom = src + static_cast<ptrdiff_t>(height - 1) * row;
        const int32_t* columns = blur.column_sums.data() + static_cast<ptrdiff_t>(y) * row;
        // Window rows beyond the top and the bottom edge read the edge row.
        const int64_t above = std::max<int64_t>(0, n - y), below = std::max<int64_t>(0, y + n - (height - 1));
        // prefix[3x + c] = channel c summed over the pixels left of x.
        int32_t* prefix = blur.row_prefixes.data() + static_cast<size_t>(omp_get_thread_num()) * prefix_size;
        prefix[0] = prefix[1] = prefix[2] = 0;
        for (int i = 0; i < row; ++i) prefix[i + 3] = prefix[i] + line[i];
        uint8_t* out = dst + static_cast<ptrdiff_t>(y) * row;
        // Any pixel: window columns beyond the edges read the edge pixel.
        auto edge_pixel = [=](int64_t x) {
            const int64_t lo = std::max<int64_t>(x - n, 0), hi = std::min<int64_t>(x + n, width - 1);
            const int64_t left = lo - (x - n), right = (x + n) - hi;
            for (int c = 0; c < 3; ++c) {
                const int64_t i = x * 3 + c;
                const int64_t sum = prefix[hi * 3 + 3 + c] - prefix[lo * 3 + c] + left * line[c] +
                                    right * line[(width - 1) * 3 + c] + columns[i] + above * top[i] + below * bottom[i];
                out[i] = clamp_byte(static_cast<float>(sum) * factor);
            }
        };
        for (int x = 0; x < x_inner_lo; ++x) edge_pixel(x);
        // Inside, every term fits 32 bits (n is below the frame's width), and the loop vectorises.
        const int32_t up = static_cast<int32_t>(above), down = static_cast<int32_t>(below);
#pragma omp simd
        for (int i = x_inner_lo * 3; i < x_inner_hi * 3; ++i) {
            const int32_t sum = prefix[i + span + 3] - prefix[i - span] + columns[i] + up * top[i] + down * bottom[i];
            out[i] = clamp_byte(static_cast<float>(sum) * factor);
        }
        for (int x = x_inner_hi; x < width; ++x) edge_pixel(x);
    }
    scene.frame_image.swap(scene.frame_scratch);
}

void blur_destroy(void* state) { delete static_cast<Blur*>(state); }

struct Bloom {
    int32_t threshold = 0;
    float alpha = 0;
    PostShader convolve;  // its own instance of the registered convolve
};

int bloom_create(void** state, char* options) {
    const PostShader* kind = find_post_shader("convolve");
    if (!kind) {
        debug_log(4, "bloom needs convolve shader to work\nnow exploding\n");
        std::exit(1);
    }
    // The matrix is read here rather than by convolve's create: the threshold and alpha
    // follow where the matrix ends.
    auto* convolve = new Convolve();
    char* rest = nullptr;
    int32_t threshold = 0;
    float alpha = 0;
    char* token = nullptr;
    if (!read_weights("bloom", options, convolve->m, 2, &rest)) {
        delete convolve;
        return 0;
    }
    const bool ok = (token = cut_token(rest, ",", &rest)) && read_int(token, threshold) &&
                    (token = cut_token(rest, ",", &rest)) && read_float(token, alpha);
    if (!ok) {
        debug_log(4, "bloom: the matrix is followed by a whole threshold and an alpha, e.g. ,200,0.5\n");
        delete convolve;
        return 0;
    }
    list_taps(*convolve);
    auto* bloom = new Bloom{threshold, alpha, *kind};
    bloom->convolve.state = convolve;
    *state = bloom;
    return 1;
}

void bloom_apply(void* state) {
    auto& bloom = *static_cast<Bloom*>(state);
    const uint8_t* image = scene.frame_image.data();
    uint8_t* bright = scene.frame_extra.data();
    const int threshold = bloom.threshold;
    for_each_row([=](size_t at, size_t n) {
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
    for_each_row([=](size_t at, size_t n) {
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

// dst := src convolved (width x height RGB bytes). Rows in parallel, the same bytes for any
// number of threads.
void convolve_image(Convolve& c, const uint8_t* src, uint8_t* dst, int width, int height) {
    const int columns = c.m.columns, rows = c.m.rows;
    float sum = 0;
    for (float w : c.m.values) sum += w;
    const float factor = sum >= 1 ? 1 / sum : 1;
    const int hx = (columns - 1) / 2, hy = (rows - 1) / 2;
    const ptrdiff_t row_bytes = static_cast<ptrdiff_t>(width) * 3;
    const bool threaded = worth_threads(width, height);
    const size_t window_floats = (static_cast<size_t>(kBlock) + std::max(columns, 1) - 1) * 3;
    const int row_slots = std::clamp(rows, 1, kRowGroup);  // converted source rows a thread keeps
    const size_t per_thread = window_floats * static_cast<size_t>(row_slots);
    const int max_threads = threaded ? omp_get_max_threads() : 1;
    if (c.windows.size() < static_cast<size_t>(max_threads) * per_thread)
        c.windows.resize(static_cast<size_t>(max_threads) * per_thread);
    // Each thread takes a band of rows and walks it block column by block column, so that a
    // converted source row serves every output row whose window holds it.
#pragma omp parallel if (threaded)
    {
        const int threads = omp_get_num_threads(), t = omp_get_thread_num();
        const int y_begin = static_cast<int>(int64_t{height} * t / threads);
        const int y_end = static_cast<int>(int64_t{height} * (t + 1) / threads);
        float* slot_windows = c.windows.data() + static_cast<size_t>(t) * per_thread;
        int slot_row[kRowGroup];  // the source row each slot holds for this block column
        const float* group_windows[kRowGroup];
        float acc[kBlock * 3];
        for (int x0 = 0; x0 < width; x0 += kBlock) {
            const int n = std::min(width - x0, kBlock) * 3;
            std::fill(slot_row, slot_row + kRowGroup, -1);
            for (int y = y_begin; y < y_end; ++y) {
                if (rows == 0) std::fill(acc, acc + n, 0.0f);
                for (int j0 = 0; j0 < rows; j0 += kRowGroup) {
                    const int group = std::min(kRowGroup, rows - j0);
                    // A group's rows are consecutive before clamping, and no more than the
                    // slots: each has a slot of its own.
                    for (int jj = 0; jj < group; ++jj) {
                        const int64_t unclamped = int64_t{y} - hy + j0 + jj;
                        const int64_t r = std::clamp<int64_t>(unclamped, 0, height - 1);
                        const int slot = static_cast<int>((unclamped % row_slots + row_slots) % row_slots);
                        float* window = slot_windows + static_cast<size_t>(slot) * window_floats;
                        if (slot_row[slot] != r) {
                            load_window(src + r * row_bytes, width, x0 - hx, n / 3 + columns - 1, window);
                            slot_row[slot] = static_cast<int>(r);
                        }
                        group_windows[jj] = window;
                    }
                    add_row_group(acc, j0 == 0, group_windows, c.taps.data(), c.row_taps.data() + j0, group, n);
                }
                uint8_t* out = dst + y * row_bytes + static_cast<ptrdiff_t>(x0) * 3;
#pragma omp simd
                for (int i = 0; i < n; ++i) out[i] = clamp_byte(acc[i] * factor);
            }
        }
    }
}

}  // namespace

PostShader convolve_shader{"convolve",
                           "options:\n   convolve <matrix convolution>: columns,rows,{weights}, e.g. "
                           "3,3,{0,-1,0,-1,5,-1,0,-1,0}\n",
                           convolve_create, convolve_apply, convolve_destroy};
PostShader blur_shader{"blur", "options:\n   blur <int blursize>\n", blur_create, blur_apply, blur_destroy};
PostShader bloom_shader{"bloom",
                        "options:\n   bloom <matrix convolve>,<int threshold>,<float alpha>, no blanks, e.g. "
                        "3,3,{1,1,1,1,1,1,1,1,1},200,0.5\n",
                        bloom_create, bloom_apply, bloom_destroy};
