#pragma once
// What orvex-render --quiet keeps of the log: warnings and errors.

// Whether a log message is a warning or an error, told by its words: the log has no level
// of its own for them (level 5 carries the frame-rate line too, level 4 the load's report
// and the commands' answers). A command's answer counts when it refuses its value or
// changes nothing.
bool is_warning_or_error(const char* text);
