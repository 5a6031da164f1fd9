// What the X server shows of a window, read back through Xlib (kept apart from the tests, whose
// names Xlib's macros would clash with).
#pragma once

#include <cstdint>
#include <vector>

struct TShot {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;  // 0xRRGGBB, rows from the top
    // The pixel, or 0xFFFFFFFF outside the shot.
    std::uint32_t At(int x, int y) const {
        return x >= 0 && y >= 0 && x < width && y < height ? pixels[static_cast<std::size_t>(y) * width + x]
                                                           : 0xFFFFFFFFu;
    }
};

// The window with that X id as it is on the screen now; empty when it cannot be read.
TShot GrabXWindow(unsigned long window);
