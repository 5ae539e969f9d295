/*
 * Compares one argument with the help and version words, and words the message for a wrong one.
 */
#include "frontend/program_arguments.h"

#include <cstdio>
#include <cstring>

#include "core/version.h"

bool answers_help_or_version(const char* arg, const char* program, const char* usage) {
    if (std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0) {
        std::fputs(usage, stdout);
        return true;
    }
    if (std::strcmp(arg, "--version") == 0) {
        std::printf("%s %s\n", program, kOrvexVersion);
        return true;
    }
    return false;
}

// why and arg are printed with nothing between them, so why has to end in its own space or quote.
int usage_error(const char* program, const char* why, const char* arg, const char* usage) {
    std::fprintf(stderr, "%s: %s%s\n%s", program, why, arg, usage);
    return 1;
}
