#pragma once
// The interactive loop: render a frame, handle the events, present the frame.

// Runs until running is cleared (Escape or closing the window).
void main_loop();
