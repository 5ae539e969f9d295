// post_bench: milliseconds per post filter on a rendered frame at 512 and 1024 pixels square,
// on one thread and on all, beside a plain copy of the frame (the memory-bandwidth floor)
// and OpenCV's filter2D on the same image, threads and edge rule.
//
//   post_bench [--r1=PATH] [Google Benchmark flags]
//
// The frame is bench/r1.orx rendered once by the normal engine, so the pixel records the
// reprojection filters read are real.
#include <omp.h>

#include <cstring>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <string>

#include "bench_counters.h"
#include "bench_scene.h"
#include "core/scene_load.h"
#include "engines/normal_engine.h"
#include "post/post_shader.h"

namespace {

using benchmark::State;

struct Filter {
    const char* label;
    const char* command;  // add_post's text: the kind's name and its options
};

const Filter kFilters[] = {
    {"greyscale", "greyscale"},
    {"invert", "invert"},
    {"hilight", "hilight 1"},
    {"blend", "blend"},
    {"convolve3x3", "convolve 3,3,{0,-1,0,-1,5,-1,0,-1,0}"},
    {"box3x3", "convolve 3,3,{1,1,1,1,1,1,1,1,1}"},
    {"convolve5x5", "convolve 5,5,{1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1}"},
    {"blur1", "blur 1"},
    {"blur8", "blur 8"},
    {"bloom3x3", "bloom 3,3,{1,1,1,1,1,1,1,1,1},200,0.5"},
    {"reproj", "reproj"},
    {"reproj_blur", "reproj_blur"},
};

// OpenCV kernels of the same weights, normalised as orvex normalises them.
struct CvFilter {
    const char* label;
    float weights[9];
};

const CvFilter kCvFilters[] = {
    {"convolve3x3", {0, -1, 0, -1, 5, -1, 0, -1, 0}},
    {"box3x3", {1 / 9.f, 1 / 9.f, 1 / 9.f, 1 / 9.f, 1 / 9.f, 1 / 9.f, 1 / 9.f, 1 / 9.f, 1 / 9.f}},
    {"blur1", {0, 1 / 6.f, 0, 1 / 6.f, 2 / 6.f, 1 / 6.f, 0, 1 / 6.f, 0}},
};

// Renders the r1 frame at side x side unless it is the frame in the buffers.
bool use_frame(State& state, int side) {
    static int rendered = 0;
    if (!use_scene(r1_path())) {
        state.SkipWithError("r1 scene missing or unreadable");
        return false;
    }
    if (rendered != side) {
        set_frame(side);
        allocate_buffers();
        omp_set_num_threads(omp_get_num_procs());
        NormalEngine().render(scene);
        rendered = side;
    }
    return true;
}

void frame_copy(State& state, int side, int threads) {
    if (!use_frame(state, side)) return;
    omp_set_num_threads(threads);
    const size_t row = static_cast<size_t>(side) * 3;
    for (auto _ : state) {
#pragma omp parallel for schedule(static)
        for (int y = 0; y < side; ++y)
            std::memcpy(&scene.frame_scratch[y * row], &scene.frame_image[y * row], row);
        benchmark::ClobberMemory();
    }
    count_rate(state, "Mpix_per_s", side * side * 1e-6);
}

void post_filter(State& state, const Filter& filter, int side, int threads) {
    if (!use_frame(state, side)) return;
    omp_set_num_threads(threads);
    std::string options = filter.command;
    const size_t blank = options.find(' ');
    const std::string name = options.substr(0, blank);
    const PostShader* kind = find_post_shader(name.c_str());
    const int slot = kind ? create_post_instance(*kind, blank == std::string::npos ? nullptr : &options[blank + 1]) : -1;
    if (slot < 0) return state.SkipWithError("filter did not set up");
    PostShader& instance = *post_slots[slot];
    instance.apply(instance.state);  // a first frame: snapshots and frame-sized memory
    for (auto _ : state) {
        instance.apply(instance.state);
        benchmark::ClobberMemory();
    }
    remove_post_instance(slot);
    count_rate(state, "Mpix_per_s", side * side * 1e-6);
}

void opencv_filter(State& state, const CvFilter& filter, int side, int threads) {
    if (!use_frame(state, side)) return;
    cv::setNumThreads(threads);
    cv::Mat src(side, side, CV_8UC3, scene.frame_image.data());
    cv::Mat dst(side, side, CV_8UC3, scene.frame_scratch.data());
    cv::Mat kernel(3, 3, CV_32F, const_cast<float*>(filter.weights));
    for (auto _ : state) {
        cv::filter2D(src, dst, -1, kernel, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
        benchmark::ClobberMemory();
    }
    count_rate(state, "Mpix_per_s", side * side * 1e-6);
}

template <typename Fn, typename... Args>
void add_figure(const std::string& name, Fn fn, Args... args) {
    benchmark::RegisterBenchmark(name.c_str(), fn, args...)->UseRealTime()->Unit(benchmark::kMillisecond);
}

void register_figures() {
    for (int side : kBenchSides) {
        const std::string res = std::to_string(side);
        for (int t : bench_thread_counts()) {
            add_figure(figure_name("copy", {res}, t), frame_copy, side, t);
            for (const Filter& f : kFilters) add_figure(figure_name("post", {f.label, res}, t), post_filter, f, side, t);
            for (const CvFilter& f : kCvFilters)
                add_figure(figure_name("opencv", {f.label, res}, t), opencv_filter, f, side, t);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    bench_start(argc, argv);
    return run_figures(argc, argv, register_figures);
}
