#pragma once
// Runs the tiles of a grid on all cores with the result that row order would give.
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

// A tile shares pixels with its eight neighbours, and row order runs it after the left,
// upper-left, upper and upper-right ones. The tiles are handed out in waves: wave d holds
// the cells with i + 2j = d, which share no pixel, and every tile one depends on lies in
// an earlier wave. A thread that takes a tile waits only until those four are done, so
// no barrier stops the others, and each tile sees exactly what row order shows it.
class TileWaves {
public:
    // Calls tile(i, j) for every cell of an nx x ny grid; with parallel false on the
    // calling thread in row order.
    template <typename TileFn>
    void run(int nx, int ny, bool parallel, TileFn tile);

private:
    void prepare(int nx, int ny);  // the order of the cells, and no tile done
    bool done(int i, int j) {
        return i < 0 || j < 0 || i >= nx_ || std::atomic_ref<uint8_t>(done_[static_cast<size_t>(j) * nx_ + i]).load(std::memory_order_acquire);
    }
    void wait_for(int i, int j) {
        while (!done(i, j)) std::this_thread::yield();
    }

    int nx_ = 0, ny_ = 0;
    std::vector<int32_t> order_;  // cell j * nx + i, wave by wave
    std::vector<uint8_t> done_;   // per cell, set once its tile is finished
};

template <typename TileFn>
void TileWaves::run(int nx, int ny, bool parallel, TileFn tile) {
    if (nx <= 0 || ny <= 0) return;
    if (!parallel) {
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) tile(i, j);
        return;
    }
    prepare(nx, ny);
    std::atomic<size_t> next{0};
    const size_t count = order_.size();
#pragma omp parallel
    for (size_t k = next.fetch_add(1, std::memory_order_relaxed); k < count; k = next.fetch_add(1, std::memory_order_relaxed)) {
        const int i = order_[k] % nx, j = order_[k] / nx;
        // Handed out in wave order, so these were taken earlier by running threads.
        wait_for(i - 1, j);
        wait_for(i - 1, j - 1);
        wait_for(i, j - 1);
        wait_for(i + 1, j - 1);
        tile(i, j);
        std::atomic_ref<uint8_t>(done_[order_[k]]).store(1, std::memory_order_release);
    }
}
