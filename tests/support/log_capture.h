#pragma once
// Test support: collects what debug_log sends to the console and status sinks.
#include <string>

#include "core/debug_log.h"

class LogCapture {
public:
    LogCapture();   // installs the capturing sinks
    ~LogCapture();  // restores the previous ones

    const std::string& log() const;     // text sent to log_sink
    const std::string& status() const;  // text sent to status_sink
    void clear();

private:
    LogSink saved_log, saved_status;
};
