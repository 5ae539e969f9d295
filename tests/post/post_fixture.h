#pragma once
// Test support for the post chain: a small hand-filled frame and helpers to drive the chain.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "core/scene.h"
#include "core/scene_load.h"
#include "frontend/commands.h"
#include "post/post_shader.h"
#include "support/scene_fixture.h"

using Rgb = std::array<int, 3>;

class PostFrame : public ::testing::Test {
protected:
    void SetUp() override { make_frame(5, 5); }
    void TearDown() override { reset_scene(); }

    // Empty chain, a frame of w x h pixels filled black, pixel records tagged 0.
    void make_frame(int w, int h) {
        reset_scene();
        scene.width = w;
        scene.height = h;
        allocate_buffers();
    }
    void run(const std::string& line) {
        std::string buf = line;
        run_command(buf.data());
    }
    // dispatch_command on a copy; "(null)" for no text.
    std::string dispatch(const std::string& line) {
        std::string buf = line;
        const char* text = dispatch_command(buf.data());
        return text ? text : "(null)";
    }
    void fill(Rgb c) {
        for (int y = 0; y < scene.height; ++y)
            for (int x = 0; x < scene.width; ++x) set(x, y, c);
    }
    void set(int x, int y, Rgb c) {
        uint8_t* p = &scene.frame_image[(static_cast<size_t>(y) * scene.width + x) * 3];
        for (int i = 0; i < 3; ++i) p[i] = static_cast<uint8_t>(c[i]);
    }
    Rgb at(int x, int y) const {
        const uint8_t* p = &scene.frame_image[(static_cast<size_t>(y) * scene.width + x) * 3];
        return {p[0], p[1], p[2]};
    }
    // Grey level of every pixel, row by row, for frames of equal channels.
    std::string grey_rows() const {
        std::string out;
        for (int y = 0; y < scene.height; ++y) {
            for (int x = 0; x < scene.width; ++x) out += std::to_string(at(x, y)[0]) + (x + 1 < scene.width ? " " : "");
            out += "\n";
        }
        return out;
    }
    int occupied_slots() const {
        int n = 0;
        for (PostShader* s : post_slots) n += s != nullptr;
        return n;
    }
};
