#include "frontend/quiet_log.h"

#include <cstring>

#include "core/name_table.h"

namespace {

// The first words of the warnings and errors of loads, saves and commands: an unknown
// word (command, engine, object kind, shader, scene type), a command's usage, a filter's
// reasons for refusing its options.
constexpr const char* kProblemStarts[] = {
    "Error", "error", "Warning", "unknown", "Could not load", "shader not found", "no free post shader slot",
    "bloom needs", "no objects in ", "only the first ", "usage:", "remove_post: ", "convolve: ", "bloom: ",
    "blur takes ", "hilight takes ",
};

// The words of a command's or a scene file's refusal, or of a value taken with a warning.
constexpr const char* kRefusals[] = {
    " refused: ", " refused at line ", "nothing changed", "changes nothing", " is beyond the frame limit",
    ": no shader named ", "' ignored", " has no object ",
};

}  // namespace

bool is_warning_or_error(const char* text) {
    for (const char* start : kProblemStarts)
        if (starts_with(text, start)) return true;
    for (const char* words : kRefusals)
        if (std::strstr(text, words)) return true;
    return false;
}
