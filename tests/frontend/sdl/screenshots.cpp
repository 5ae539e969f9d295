/*
 * Grabs a rectangle of an X display's root window and scans it row by row for light and colour; a
 * failed connection, a failed grab or another pixel layout all come back as a Look with read
 * false.
 */
#include "frontend/sdl/screenshots.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

Screenshots::Screenshots(const std::string& display) : display_(XOpenDisplay(display.c_str())) {
    // A failed request returns no image instead of ending the program.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
}

Screenshots::~Screenshots() {
    if (display_) XCloseDisplay(static_cast<Display*>(display_));
}

Look Screenshots::look_at(const Rect& area) {
    Look look;
    auto* x11 = static_cast<Display*>(display_);
    if (!x11) return look;
    XImage* image = XGetImage(x11, DefaultRootWindow(x11), area.x, area.y, area.w, area.h, AllPlanes, ZPixmap);
    if (!image) return look;
    look.read = image->red_mask == 0xFF0000 && image->green_mask == 0xFF00 && image->blue_mask == 0xFF;
    for (int y = 0; look.read && y < area.h; ++y) {
        for (int x = 0; x < area.w; ++x) {
            const unsigned long p = XGetPixel(image, x, y) & 0xFFFFFF;
            const unsigned long r = p >> 16, g = (p >> 8) & 0xFF, b = p & 0xFF;
            look.lit |= p != 0;
            // Once a coloured pixel is found, later ones skip the lines below, so x, y and rgb
            // stay those of the leftmost one in the topmost row that has any.
            if (look.colour || (r == g && g == b)) continue;
            look.colour = true;
            look.x = area.x + x;
            look.y = area.y + y;
            look.rgb = p;
        }
    }
    XDestroyImage(image);
    return look;
}
