#include "frontend/sdl/shown_frame.h"

#include <algorithm>
#include <cstring>

#include "core/finished_rows.h"
#include "core/scene.h"
#include "frontend/frame_save.h"

ShownFrame shown_frame;

namespace {

// Sizes the copy to the frame as frame_image holds it. Only a new frame size allocates,
// and the copy then starts from black.
void fit_to_frame() {
    const int width = std::max(scene.width, 0);
    const size_t stored_rows = width > 0 ? scene.frame_image.size() / (static_cast<size_t>(width) * 3) : 0;
    const int rows = static_cast<int>(std::min<size_t>(std::max(scene.height, 0), stored_rows));
    if (width == shown_frame.width && rows == shown_frame.rows) return;
    std::vector<uint8_t>(static_cast<size_t>(width) * rows * 3).swap(shown_frame.rgb);
    shown_frame.width = width;
    shown_frame.rows = rows;
}

}  // namespace

void show_whole_frame() {
    fit_to_frame();
    if (!shown_frame.rgb.empty()) std::memcpy(shown_frame.rgb.data(), scene.frame_image.data(), shown_frame.rgb.size());
}

void show_finished_rows() {
    fit_to_frame();
    const size_t row_bytes = static_cast<size_t>(shown_frame.width) * 3;
    for (int y = 0; y < shown_frame.rows; ++y)
        if (row_finished(y))
            std::memcpy(&shown_frame.rgb[y * row_bytes], &scene.frame_image[y * row_bytes], row_bytes);
}

void forget_shown_frame() {
    std::vector<uint8_t>().swap(shown_frame.rgb);
    shown_frame.width = shown_frame.rows = 0;
}

int save_shown_frame() {
    fit_to_frame();  // before the first frame is shown, the window's black
    make_output_name(scene);
    return write_new_picture(shown_frame.rows, shown_frame.width, scene.outname, shown_frame.rgb.data());
}
