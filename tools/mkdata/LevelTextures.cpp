// The pictures the play scene of a level uses, under "TEXTURES\": the shared ones every level
// falls back to, the neutral set "PLASTIC" of the default look, the set "MARBLE" with a ground of
// its own (with alpha), stone textures, sky pictures, a one-picture sky box, and the picture of
// the add-on set "DEMO". Painted from a few formulas.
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

using Painter = std::function<std::uint32_t(int x, int y)>;

std::uint32_t Argb(int a, int r, int g, int b) {
    auto c = [](int v) { return static_cast<std::uint32_t>(std::clamp(v, 0, 255)); };
    return (c(a) << 24) | (c(r) << 16) | (c(g) << 8) | c(b);
}

double Noise(int x, int y, int salt) {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u ^
                      static_cast<std::uint32_t>(salt) * 83492791u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return ((h ^ (h >> 16)) & 0xFFFF) / 65535.0;
}

void AddPicture(DataSet& set, const std::string& spelled, int w, int h, bool alpha, const Painter& paint) {
    std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px[static_cast<std::size_t>(y) * w + x] = paint(x, y);
    set.Add(spelled, KeyKind::File, EncodePng(w, h, px, alpha));
}

Painter Flat(int r, int g, int b) {
    return [=](int, int) { return Argb(255, r, g, b); };
}

// A speckled surface around one colour.
Painter Speckled(int r, int g, int b, int spread, int salt) {
    return [=](int x, int y) {
        const int d = static_cast<int>((Noise(x, y, salt) - 0.5) * spread);
        return Argb(255, r + d, g + d, b + d);
    };
}

// Tiles of two colours with a dark joint, n tiles across.
Painter Tiles(int size, int n, std::uint32_t a, std::uint32_t b, int salt) {
    return [=](int x, int y) {
        const int cell = size / n;
        const bool joint = x % cell == 0 || y % cell == 0;
        const std::uint32_t base = ((x / cell + y / cell) % 2) ? a : b;
        const int d = static_cast<int>((Noise(x, y, salt) - 0.5) * 18) - (joint ? 40 : 0);
        return Argb(255, int((base >> 16) & 255) + d, int((base >> 8) & 255) + d, int(base & 255) + d);
    };
}

Painter Marble(int salt) {
    return [=](int x, int y) {
        const double v = std::sin((x + y * 0.6) * 0.09 + 4.0 * std::sin(y * 0.05 + Noise(x / 8, y / 8, salt)));
        const int grey = 200 + static_cast<int>(40 * v);
        return Argb(255, grey, grey - 6, grey - 12);
    };
}

// A horizontal marker bar fading out at its ends.
Painter Marker(int w, int r, int g, int b) {
    return [=](int x, int) {
        const double edge = std::min(x, w - 1 - x) / (w * 0.15);
        return Argb(static_cast<int>(220 * std::min(1.0, edge)), r, g, b);
    };
}

// A soft round glow, white at its centre.
Painter Glow(int size) {
    return [=](int x, int y) {
        const double dx = (x + 0.5) / size * 2 - 1, dy = (y + 0.5) / size * 2 - 1;
        const double a = std::max(0.0, 1.0 - std::sqrt(dx * dx + dy * dy));
        return Argb(static_cast<int>(255 * a * a), 255, 255, 255);
    };
}

// A sky with a horizon glow from top colour to horizon colour.
Painter Sky(int h, std::uint32_t top, std::uint32_t horizon) {
    return [=](int, int y) {
        const double t = double(y) / (h - 1);
        auto mix = [&](int shift) {
            return static_cast<int>(((top >> shift) & 255) * (1 - t) + ((horizon >> shift) & 255) * t);
        };
        return Argb(255, mix(16), mix(8), mix(0));
    };
}

} // namespace

void AddLevelTextures(DataSet& set, const std::string&) {
    // The fixed pictures: the black of the fades and the sparkle of the record ring.
    AddPicture(set, "TEXTURES\\BLACK.K7G", 8, 8, false, Flat(0, 0, 0));
    AddPicture(set, "TEXTURES\\PARTICLE.K7P", 32, 32, true, Glow(32));

    // The shared pictures every level set falls back to.
    AddPicture(set, "TEXTURES\\Sockle.K7G", 128, 128, false, Speckled(150, 140, 125, 40, 1));
    AddPicture(set, "TEXTURES\\Ground.K7G", 256, 256, false, Tiles(256, 8, 0x6E8B4A, 0x627D42, 2));
    AddPicture(set, "TEXTURES\\AddOn.K7G", 64, 64, false, Speckled(170, 170, 170, 30, 3));
    AddPicture(set, "TEXTURES\\Min.K7P", 64, 16, true, Marker(64, 60, 220, 60));
    AddPicture(set, "TEXTURES\\Max.K7P", 64, 16, true, Marker(64, 230, 60, 50));
    AddPicture(set, "TEXTURES\\MinS.K7P", 64, 16, true, Marker(64, 60, 200, 220));
    AddPicture(set, "TEXTURES\\MaxS.K7P", 64, 16, true, Marker(64, 230, 160, 40));
    // The reflection's distortion: red and green 128 mean no offset, so a small ripple around them.
    AddPicture(set, "TEXTURES\\DISORT.K7G", 128, 128, false, [](int x, int y) {
        return Argb(255, 128 + static_cast<int>(10 * std::sin(x * 0.2)), 128 + static_cast<int>(10 * std::cos(y * 0.2)),
                    128);
    });

    AddPicture(set, "TEXTURES\\STONES\\DEFAULT.K7G", 128, 128, false, Speckled(205, 195, 180, 50, 4));
    AddPicture(set, "TEXTURES\\STONES\\NEUTRAL.K7G", 64, 64, false, Flat(230, 230, 230));
    AddPicture(set, "TEXTURES\\STONES\\MARBLE.K7G", 128, 128, false, Marble(5));
    // The shine's sphere map: a bright spot up and to the right.
    AddPicture(set, "TEXTURES\\STONES\\SPHERE.K7G", 128, 128, false, [](int x, int y) {
        const double dx = (x + 0.5) / 64 - 1.3, dy = (y + 0.5) / 64 - 0.7;
        const int grey = 255 - static_cast<int>(200 * std::sqrt(dx * dx + dy * dy));
        return Argb(255, grey, grey, grey);
    });

    AddPicture(set, "TEXTURES\\SKYPICS\\DEFAULT.K7P", 256, 256, true, [](int x, int y) {
        return (Sky(256, 0x3A6EA5, 0xBFD9EE)(x, y) & 0x00FFFFFFu) | 0xFF000000u;
    });
    // An empty sky picture name: nothing shows through, the sky box or clear colour stays.
    AddPicture(set, "TEXTURES\\SKYPICS\\ZERO.K7P", 8, 8, true, [](int, int) { return Argb(0, 0, 0, 0); });
    AddPicture(set, "TEXTURES\\SKYPICS\\DUSK.K7G", 256, 256, false, Sky(256, 0x2B1E4A, 0xE58C4B));
    AddPicture(set, "TEXTURES\\SKYPICS\\PLASTIC.K7G", 256, 256, false, Sky(256, 0xB4B4BE, 0xE6E6EB));
    // A sky box with one picture on all six faces.
    AddPicture(set, "TEXTURES\\SKYBOX\\NIGHT.K7G", 256, 256, false, [](int x, int y) {
        return Noise(x, y, 9) > 0.995 ? Argb(255, 240, 240, 255) : Argb(255, 8, 10, 30);
    });

    // The default look's set: plain even surfaces.
    AddPicture(set, "TEXTURES\\PLASTIC\\Ground.K7G", 128, 128, false, Tiles(128, 4, 0xC8C8D0, 0xBEBEC8, 6));
    AddPicture(set, "TEXTURES\\PLASTIC\\Sockle.K7G", 64, 64, false, Flat(210, 210, 218));

    // A set with a ground of its own that shows the sky below through its alpha, and its own socket.
    AddPicture(set, "TEXTURES\\MARBLE\\Ground.K7P", 256, 256, true, [](int x, int y) {
        const std::uint32_t c = Tiles(256, 4, 0xE0DCD4, 0x38342E, 7)(x, y);
        return (c & 0x00FFFFFFu) | 0xC0000000u;
    });
    AddPicture(set, "TEXTURES\\MARBLE\\Sockle.K7G", 128, 128, false, Marble(8));

    AddPicture(set, "TEXTURES\\DEMO.ADD\\1.K7G", 64, 64, false, Speckled(150, 110, 70, 40, 10));
}

} // namespace mkdata
