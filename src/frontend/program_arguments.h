#pragma once
// What orvex and orvex-render answer alike on their command lines.

// For -h and --help prints the usage on standard output, for --version "PROGRAM VERSION";
// returns whether arg was one of them.
bool answers_help_or_version(const char* arg, const char* program, const char* usage);

// "PROGRAM: WHYARG" and the usage on standard error; returns the usage error's exit status, 1.
int usage_error(const char* program, const char* why, const char* arg, const char* usage);
