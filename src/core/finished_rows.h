#pragma once
// Which rows of frame_image the engine has finished in the frame being rendered, so that a
// front end may show them from its progress hook while other threads still trace the rest.
// The mark is the hand-over: a row is marked (release) after its last write, and read
// (acquire) before the row is, so nothing reads a row that is still being written.
// An engine that calls progress_hook clears the marks when its frame starts.

// Rows 0 .. rows - 1 unfinished, none beyond. Outside parallel regions; allocates only
// when the frame has more rows than any before.
void clear_finished_rows(int rows);
// Row y (one of the cleared rows) is final for this frame; from any thread.
void mark_row_finished(int y);
// Whether row y has been marked since the last clear; false beyond the cleared rows.
bool row_finished(int y);
