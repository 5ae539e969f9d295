/*
 * Points the two global sinks at functions that format each message and append it to file-level
 * strings. All LogCapture objects share those strings, so constructing a nested one also empties
 * what the outer one had collected.
 */
#include "support/log_capture.h"

#include <cstdio>

namespace {

std::string captured_log, captured_status;

void append(std::string& to, const char* format, va_list args) {
    char buf[8192];
    // Text beyond 8191 characters is cut, but the buffer stays terminated for the append.
    std::vsnprintf(buf, sizeof buf, format, args);
    to += buf;
}

void capture_log(const char* format, va_list args) { append(captured_log, format, args); }
void capture_status(const char* format, va_list args) { append(captured_status, format, args); }

}  // namespace

LogCapture::LogCapture() : saved_log(log_sink), saved_status(status_sink) {
    clear();
    log_sink = capture_log;
    status_sink = capture_status;
}

LogCapture::~LogCapture() {
    log_sink = saved_log;
    status_sink = saved_status;
}

const std::string& LogCapture::log() const { return captured_log; }
const std::string& LogCapture::status() const { return captured_status; }

void LogCapture::clear() {
    captured_log.clear();
    captured_status.clear();
}
