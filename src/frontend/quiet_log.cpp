#include "frontend/quiet_log.h"

#include <cstring>

#include "core/name_table.h"

namespace {

// The first words of the warnings and errors of loads, saves and post-filter commands.
constexpr const char* kProblemStarts[] = {
    "Error", "error", "Warning", "unknown scene type", "Could not load", "shader not found",
    "no free post shader slot", "bloom needs",
};

// The words of a command's answer that refuses its value or changes nothing.
constexpr const char* kRefusals[] = {
    " refused: ", "nothing changed", "changes nothing", " is beyond the frame limit", ": no shader named ",
};

}  // namespace

bool is_warning_or_error(const char* text) {
    for (const char* start : kProblemStarts)
        if (starts_with(text, start)) return true;
    for (const char* words : kRefusals)
        if (std::strstr(text, words)) return true;
    return false;
}
