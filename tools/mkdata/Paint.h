// Small painting helpers of the picture generators: colours as real numbers, blending, smooth
// steps, a repeatable hash for grain, and a picture painted pixel by pixel.
#pragma once

#include "Pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace mkdata {
namespace paint {

struct Rgb {
    double r, g, b;
};

inline Rgb Mix(const Rgb& a, const Rgb& b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

inline Rgb Scaled(const Rgb& c, double f) { return {c.r * f, c.g * f, c.b * f}; }

inline Rgb FromHex(std::uint32_t rgb) {
    return {double((rgb >> 16) & 0xFF), double((rgb >> 8) & 0xFF), double(rgb & 0xFF)};
}

inline double Smooth(double e0, double e1, double x) {
    const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// 0..1, the same for the same arguments.
inline double Hash(int x, int y, int salt) {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u +
                      static_cast<std::uint32_t>(salt) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return (h & 0xFFFFFF) / 16777215.0;
}

inline std::uint32_t Pack(const Rgb& c, double alpha = 1.0) {
    auto byte = [](double v) { return static_cast<std::uint32_t>(std::clamp(std::lround(v), 0L, 255L)); };
    return (byte(alpha * 255.0) << 24) | (byte(c.r) << 16) | (byte(c.g) << 8) | byte(c.b);
}

// A picture of Width x Height pixels whose colour (and coverage) is asked pixel by pixel.
struct Picture {
    int Width, Height;
    std::vector<std::uint32_t> Argb;

    Picture(int w, int h) : Width(w), Height(h), Argb(static_cast<std::size_t>(w) * h, 0) {}

    void Paint(const std::function<std::uint32_t(int x, int y)>& f) {
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x)
                Argb[static_cast<std::size_t>(y) * Width + x] = f(x, y);
    }
    vcl::Bytes Png(bool withAlpha) const { return EncodePng(Width, Height, Argb, withAlpha); }
};

} // namespace paint
} // namespace mkdata
