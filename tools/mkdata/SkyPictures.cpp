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

// The direction from the box's centre through texel (u, v) of face f (N, E, S, W, U, D), as
// the sky box lays its faces out: each picture upright seen from inside, its left edge left.
void FaceDirection(int f, double u, double v, double& x, double& y, double& z) {
    const double a = 2.0 * u - 1.0, b = 1.0 - 2.0 * v;
    switch (f) {
    case 0: x = a, y = b, z = 1; break;     // N
    case 1: x = 1, y = b, z = -a; break;    // E
    case 2: x = -a, y = b, z = -1; break;   // S
    case 3: x = -1, y = b, z = a; break;    // W
    case 4: x = a, y = 1, z = -b; break;    // U: its top edge lies south
    default: x = a, y = -1, z = b; break;   // D: its top edge lies north
    }
}

// The day sky as a function of direction only, so the six faces meet without a seam: azimuth
// from north towards east, elevation above the horizon, both in radians.
double Hills(double az) { return 0.10 + 0.04 * std::sin(3 * az + 0.7) + 0.025 * std::sin(7 * az + 2.1) + 0.01 * std::sin(17 * az); }
double Ridges(double az) { return 0.15 + 0.04 * std::sin(4 * az + 1.1) + 0.02 * std::sin(9 * az + 0.3); }

std::uint32_t Day(int f, int px, int py) {
    double x, y, z;
    FaceDirection(f, (px + 0.5) / kFaceSize, (py + 0.5) / kFaceSize, x, y, z);
    const double az = std::atan2(x, z), el = std::atan2(y, std::sqrt(x * x + z * z));
    const Rgb zenith{30, 75, 170}, horizon{190, 215, 235}, hill{70, 110, 70}, far{135, 160, 140};
    Rgb c = Mix(horizon, zenith, std::pow(std::max(el, 0.0) / (kPi / 2), 0.55));
    const double cloud = std::sin(az * 5 + 1.3) * std::sin(el * 14 + az * 3);
    if (el > 0.25 && el < 0.6 && cloud > 0.55)
        c = Mix(c, Rgb{250, 250, 252}, (cloud - 0.55) * 2.5);
    // The sun, high in the north-east.
    const double sx = std::sin(0.6) * std::cos(1.0), sy = std::sin(1.0), sz = std::cos(0.6) * std::cos(1.0);
    const double len = std::sqrt(x * x + y * y + z * z);
    const double toSun = std::acos(std::clamp((x * sx + y * sy + z * sz) / len, -1.0, 1.0));
    if (toSun < 0.09)
        c = Mix(Rgb{255, 250, 225}, c, std::pow(toSun / 0.09, 4.0));
    if (el < Ridges(az))
        c = Mix(far, horizon, 0.2);
    if (el < Hills(az))
        c = Mix(hill, Rgb{40, 70, 40}, (Hills(az) - el) * 4.0);
    if (el < -0.05)
        c = Mix(Rgb{50, 80, 45}, Rgb{70, 100, 55}, Hash(px / 4, py / 4, f));
    return Pack(c);
}

// The night sky: dark towards the zenith, a little light at the horizon, scattered stars.
std::uint32_t Night(int f, int px, int py) {
    double x, y, z;
    FaceDirection(f, (px + 0.5) / kFaceSize, (py + 0.5) / kFaceSize, x, y, z);
    const double el = std::atan2(y, std::sqrt(x * x + z * z));
    Rgb c = el < 0 ? Rgb{10, 12, 18} : Mix(Rgb{28, 32, 60}, Rgb{6, 8, 24}, std::pow(el / (kPi / 2), 0.5));
    if (el > 0.02 && Hash(px, py, f) > 0.996)
        c = Mix(c, Rgb{255, 255, 240}, 0.6 + 0.4 * Hash(py, px, f + 11));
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
                Paint(kFaceSize, kFaceSize, false, [f](int x, int y) { return Day(f, x, y); }));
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
