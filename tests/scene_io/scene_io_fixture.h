#pragma once
// Test support for the scene file readers: a clean global scene and a temporary folder
// for the small files each test writes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/debug_log.h"
#include "support/scene_fixture.h"

class SceneFiles : public ::testing::Test {
protected:
    void SetUp() override {
        reset_scene();
        static std::atomic<int> serial{0};
        dir = std::filesystem::temp_directory_path() /
              ("orvex_scene_io_" + std::to_string(getpid()) + "_" + std::to_string(serial++));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        reset_scene();
        std::filesystem::remove_all(dir);
    }

    // Writes text byte for byte (no line-end translation) and returns the path.
    std::string write(const std::string& name, const std::string& text) {
        std::string path = (dir / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    std::filesystem::path dir;
};

// "\n" line ends turned into "\r\n".
inline std::string with_crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}
