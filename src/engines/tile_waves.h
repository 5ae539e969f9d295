#pragma once
// Runs the tiles of a grid on all cores in the order row by row would give.
#include <algorithm>

// Calls tile(i, j) for every cell of an nx x ny grid. A tile shares pixels with its eight
// neighbours, and row order runs it after the left, upper-left, upper and upper-right ones.
// Wave d holds the cells with i + 2j = d: those lie two columns apart on neighbouring rows,
// share no pixel, and every tile they depend on is in an earlier wave. So the result is
// that of row order whatever the number of threads.
// With parallel false everything runs on the calling thread, in the same order.
template <typename TileFn>
void for_each_tile_in_waves(int nx, int ny, bool parallel, TileFn tile) {
    if (nx <= 0 || ny <= 0) return;
    const long waves = static_cast<long>(nx) + 2L * (ny - 1);
#pragma omp parallel if (parallel)
    for (long d = 0; d < waves; ++d) {
        const long first = d < nx ? 0 : (d - nx + 2) / 2;
        const long last = std::min<long>(ny - 1, d / 2);
#pragma omp for schedule(dynamic, 1)
        for (long j = first; j <= last; ++j) tile(static_cast<int>(d - 2 * j), static_cast<int>(j));
    }
}
