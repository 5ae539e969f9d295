/*
 * Lays out a grid's cells wave by wave and clears the done flags before each parallel run.
 */
#include "engines/tile_waves.h"

#include <algorithm>

void TileWaves::prepare(int nx, int ny) {
    const size_t cells = static_cast<size_t>(nx) * static_cast<size_t>(ny);
    if (nx != nx_ || ny != ny_) {
        nx_ = nx;
        ny_ = ny;
        order_.clear();
        order_.reserve(cells);
        for (long d = 0; d < static_cast<long>(nx) + 2L * (ny - 1); ++d) {
            // Smallest j with i below nx: for nx = 4, d = 5 it is 1, cell (3, 1).
            const long first = d < nx ? 0 : (d - nx + 2) / 2;
            for (long j = first; j <= std::min<long>(ny - 1, d / 2); ++j)
                order_.push_back(static_cast<int32_t>(j * nx + (d - 2 * j)));
        }
    }
    done_.assign(cells, 0);
}
