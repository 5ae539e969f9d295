/*
 * Holds the one meter pointer that report_progress tests before calling.
 */
#include "core/progress.h"

ProgressMeter progress_meter = nullptr;
