// The sky boxes and the screen backgrounds of the demo data: the sets "DEFAULT" (a day sky with
// hills, six .K7G faces) and "ZERO" (a night sky, six .K7P faces) under "TEXTURES\SKYBOX\", and
// the full-screen pictures the background transitions show ("GRAPHICS\BACKPIC.K7G" and the
// three splash pictures). All painted here from a few formulas, so they cost no source files.
#include "Generators.h"
#include "Pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace mkdata {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kFaceSize = 256;
constexpr int kScreenSize = 512;

struct Rgb {
    double r, g, b;
};

Rgb Mix(const Rgb& a, const Rgb& b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

std::uint32_t Pack(const Rgb& c, int alpha = 255) {
    auto byte = [](double v) { return static_cast<std::uint32_t>(std::clamp(std::lround(v), 0L, 255L)); };
    return (static_cast<std::uint32_t>(alpha) << 24) | (byte(c.r) << 16) | (byte(c.g) << 8) | byte(c.b);
}

// A small deterministic hash for stars and speckles.
double Hash(int x, int y, int salt) {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u +
                      static_cast<std::uint32_t>(salt) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return (h & 0xFFFFFF) / 16777215.0;
}

using Painter = std::function<std::uint32_t(int x, int y)>;

vcl::Bytes Paint(int w, int h, bool alpha, const Painter& paint) {
    std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px[static_cast<std::size_t>(y) * w + x] = paint(x, y);
    return EncodePng(w, h, px, alpha);
}

// Side faces in the order N, E, S, W run on round the viewer from left to right, so the
// azimuth t = face + u is continuous across the edges and the hills meet.
double HillHeight(double t) {
    const double a = t * kPi / 2.0;  // one full turn over the four sides
    return 0.16 + 0.05 * std::sin(a * 3.0 + 0.7) + 0.035 * std::sin(a * 7.0 + 2.1) + 0.015 * std::sin(a * 17.0);
}

std::uint32_t DaySide(int face, int x, int y) {
    const double u = (x + 0.5) / kFaceSize, v = (y + 0.5) / kFaceSize;  // v from the top
    const Rgb zenith{40, 90, 190}, horizon{190, 215, 235}, hill{70, 110, 70}, far{120, 150, 130};
    Rgb c = Mix(zenith, horizon, std::pow(v / 0.62, 1.6));
    // A soft band of clouds.
    const double t = face + u;
    const double cloud = std::sin(t * kPi * 2.5 + 1.3) * std::sin(v * 21.0 + t * 4.0);
    if (v > 0.25 && v < 0.5 && cloud > 0.55)
        c = Mix(c, Rgb{250, 250, 252}, (cloud - 0.55) * 2.0);
    // Far ridges, then the hills in front; the ground below the horizon.
    const double ground = 1.0 - v;  // height above the bottom edge
    if (ground < HillHeight(t * 1.3 + 0.4) + 0.08)
        c = Mix(far, horizon, 0.25);
    if (ground < HillHeight(t))
        c = Mix(hill, Rgb{40, 70, 40}, (HillHeight(t) - ground) * 3.0);
    return Pack(c);
}

std::uint32_t DayUp(int x, int y) {
    const double dx = (x + 0.5) / kFaceSize - 0.5, dy = (y + 0.5) / kFaceSize - 0.5;
    const double r = std::sqrt(dx * dx + dy * dy);
    Rgb c = Mix(Rgb{30, 75, 170}, Rgb{40, 90, 190}, r * 1.4);
    // The sun, a little off the middle.
    const double sx = dx - 0.18, sy = dy + 0.12, sun = std::sqrt(sx * sx + sy * sy);
    if (sun < 0.09)
        c = Mix(Rgb{255, 250, 225}, c, std::pow(sun / 0.09, 4.0));
    return Pack(c);
}

std::uint32_t DayDown(int x, int y) {
    const double n = Hash(x / 4, y / 4, 7);
    return Pack(Mix(Rgb{50, 80, 45}, Rgb{70, 100, 55}, n));
}

std::uint32_t Night(int face, int x, int y) {
    const double v = (y + 0.5) / kFaceSize;
    Rgb c;
    if (face == 4)
        c = Rgb{6, 8, 24};
    else if (face == 5)
        c = Rgb{10, 12, 18};
    else
        c = Mix(Rgb{6, 8, 24}, Rgb{28, 32, 60}, std::pow(v, 2.0));
    if (face != 5 && Hash(x, y, face) > 0.996)
        c = Mix(c, Rgb{255, 255, 240}, 0.6 + 0.4 * Hash(y, x, face + 11));
    return Pack(c, 255);
}

// A screen picture: a sky gradient, a socket and a small tower of stones on it.
Painter Splash(const Rgb& top, const Rgb& bottom, const Rgb& stone, int stones) {
    return [=](int x, int y) {
        const double u = (x + 0.5) / kScreenSize, v = (y + 0.5) / kScreenSize;
        Rgb c = Mix(top, bottom, v);
        const double socketTop = 0.82;
        if (v > socketTop && std::fabs(u - 0.5) < 0.22)
            c = Mix(Rgb{90, 90, 95}, Rgb{50, 50, 55}, (v - socketTop) * 5.0);
        for (int i = 0; i < stones; ++i) {
            const double h = 0.07, y1 = socketTop - i * h, y0 = y1 - h + 0.006;
            const double half = 0.16 - 0.02 * i, shift = 0.025 * std::sin(i * 2.3);
            if (v > y0 && v < y1 && std::fabs(u - 0.5 - shift) < half)
                c = Mix(stone, Rgb{30, 30, 30}, (v - y0) / h * 0.35 + 0.1 * Hash(x / 3, y / 3, i));
        }
        return Pack(c);
    };
}

} // namespace

void AddSkyAndBackgrounds(DataSet& set, const std::string& /*contentDir*/) {
    const char letters[] = "NESWUD";
    for (int f = 0; f < 6; ++f) {
        const std::string letter(1, letters[f]);
        set.Add("TEXTURES\\SKYBOX\\DEFAULT" + letter + ".K7G", KeyKind::File,
                Paint(kFaceSize, kFaceSize, false, [f](int x, int y) {
                    return f < 4 ? DaySide(f, x, y) : f == 4 ? DayUp(x, y) : DayDown(x, y);
                }));
        set.Add("TEXTURES\\SKYBOX\\ZERO" + letter + ".K7P", KeyKind::File,
                Paint(kFaceSize, kFaceSize, true, [f](int x, int y) { return Night(f, x, y); }));
    }
    set.Add("GRAPHICS\\BACKPIC.K7G", KeyKind::File,
            Paint(kScreenSize, kScreenSize, false, Splash({20, 40, 80}, {90, 120, 160}, {170, 150, 120}, 5)));
    set.Add("GRAPHICS\\SPLASH1.K7G", KeyKind::File,
            Paint(kScreenSize, kScreenSize, false, Splash({60, 40, 90}, {240, 160, 110}, {200, 180, 150}, 3)));
    set.Add("GRAPHICS\\SPLASH2.K7G", KeyKind::File,
            Paint(kScreenSize, kScreenSize, false, Splash({40, 100, 200}, {200, 225, 240}, {160, 140, 110}, 6)));
    set.Add("GRAPHICS\\SPLASH3.K7G", KeyKind::File,
            Paint(kScreenSize, kScreenSize, false, Splash({10, 10, 35}, {120, 60, 80}, {120, 110, 100}, 8)));
}

} // namespace mkdata
