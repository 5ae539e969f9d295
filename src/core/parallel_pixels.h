#pragma once
// Frames of fewer pixels than this are processed on the calling thread alone: waking the
// team would cost more than the work. The results are the same either way.
#include <cstdint>

inline constexpr int64_t kParallelPixels = 4096;
inline bool worth_threads(int64_t pixels) { return pixels >= kParallelPixels; }
