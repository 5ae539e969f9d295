// Every kept regression input and every fuzz seed, replayed through its fuzz target built
// as a replay program: each must run to its end (in the sanitized build, without a report).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kSource = ORVEX_SOURCE_DIR;
const fs::path kFuzzBin = ORVEX_FUZZ_BIN_DIR;

// Folder name of the inputs, and the target that takes them.
struct Target {
    const char* inputs;
    const char* program;
};

void PrintTo(const Target& t, std::ostream* os) { *os << t.program; }

constexpr Target kTargets[] = {
    {"scene_file", "scene_file_fuzz"},
    {"obj_mtl", "obj_mtl_fuzz"},
    {"command", "command_fuzz"},
    {"value_readers", "value_readers_fuzz"},
    {"texture_file", "texture_file_fuzz"},
};

std::vector<fs::path> inputs_of(const fs::path& folder) {
    std::vector<fs::path> files;
    if (fs::is_directory(folder))
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class RegressionInputs : public ::testing::TestWithParam<Target> {};

TEST_P(RegressionInputs, EachRunsToItsEnd) {
    const Target& t = GetParam();
    std::vector<fs::path> files = inputs_of(kSource / "tests/fixtures/regressions" / t.inputs);
    std::vector<fs::path> seeds = inputs_of(kSource / "fuzz/seeds" / t.inputs);
    files.insert(files.end(), seeds.begin(), seeds.end());
    ASSERT_FALSE(files.empty());
    const fs::path log = fs::temp_directory_path() / ("orvex_replay_" + std::string(t.inputs) + ".log");
    for (const fs::path& f : files) {
        // One process per input, so that a fault names its input. The readers' own messages
        // are shown only with a fault, next to the sanitizer's report.
        std::string command = "'" + (kFuzzBin / t.program).string() + "' '" + f.string() + "' >'" +
                              log.string() + "' 2>&1";
        int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << t.program << " " << f << " ended with status " << status << ":\n" << read_text(log);
    }
    fs::remove(log);
}

INSTANTIATE_TEST_SUITE_P(Targets, RegressionInputs, ::testing::ValuesIn(kTargets),
                         [](const auto& info) { return std::string(info.param.inputs); });

}  // namespace
