/*
 * Reads a window's size and pixels over a display connection opened for that one call, and returns
 * an empty shot if any step fails.
 */
#include "XShot.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

TShot GrabXWindow(unsigned long window) {
    TShot shot;
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return shot;
    XWindowAttributes a;
    if (XGetWindowAttributes(d, window, &a)) {
        if (XImage* img = XGetImage(d, window, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height),
                                    AllPlanes, ZPixmap)) {
            // Set only once the image is there, so that the size and the pixels agree even after a
            // failure.
            shot.width = a.width;
            shot.height = a.height;
            shot.pixels.resize(static_cast<std::size_t>(a.width) * a.height);
            for (int y = 0; y < a.height; ++y)
                for (int x = 0; x < a.width; ++x)
                    shot.pixels[static_cast<std::size_t>(y) * a.width + x] =
                        static_cast<std::uint32_t>(XGetPixel(img, x, y)) & 0xFFFFFF;
            XDestroyImage(img);
        }
    }
    XCloseDisplay(d);
    return shot;
}
