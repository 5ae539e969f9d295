#pragma once
// Screenshots of an X server's screen, for the end-to-end tests. libX11 stays behind this
// header: its macros (None, Bool, Status) would break other headers.
#include <string>

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};

// What a screenshot shows inside a rectangle of the screen.
struct Look {
    bool read = false;    // the server answered with a true-colour image
    bool lit = false;     // some pixel is not black
    bool colour = false;  // some pixel's red, green and blue are not all equal
    int x = 0, y = 0;     // the first such pixel
    unsigned long rgb = 0;
};

// A connection to the X server of display. The server answers a screenshot between two
// requests, so it never catches a window update half done.
class Screenshots {
public:
    explicit Screenshots(const std::string& display);
    ~Screenshots();
    Screenshots(const Screenshots&) = delete;
    Screenshots& operator=(const Screenshots&) = delete;

    // A screenshot of area, which must lie on the screen.
    Look look_at(const Rect& area);

private:
    void* display_;  // the Display, null when the server could not be reached
};
