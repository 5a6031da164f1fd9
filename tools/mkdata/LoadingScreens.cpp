// The pictures of the loading screen and the menu's first pages: the splash with its printed
// progress bar and the cover that hides the part of the bar not reached yet, the main page's and
// the language page's backgrounds, and the exit pictures in English and German. Each is painted
// in design units (800 x 600) onto a 1024 x 1024 picture, which the game stretches over the
// screen, so shapes and letters come out undistorted.
#include "Generators.h"
#include "Pictures.h"

#include <stb/stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace mkdata {

namespace {

constexpr int kPicture = 1024;
constexpr double kDesignWidth = 800.0, kDesignHeight = 600.0;
const char* const kTitleFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
const char* const kTextFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The bar the loading sequence fills, in design units: x 362..757, y 497..533.
constexpr double kBarLeft = 362, kBarRight = 757, kBarTop = 497, kBarBottom = 533;

struct Rgb {
    double r, g, b;
};

Rgb Mix(const Rgb& a, const Rgb& b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Rgb Scaled(const Rgb& c, double f) { return {c.r * f, c.g * f, c.b * f}; }

std::uint32_t Pack(const Rgb& c) {
    auto byte = [](double v) { return static_cast<std::uint32_t>(std::clamp(std::lround(v), 0L, 255L)); };
    return 0xFF000000u | (byte(c.r) << 16) | (byte(c.g) << 8) | byte(c.b);
}

double Smooth(double e0, double e1, double x) {
    const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

double Hash(int x, int y, int salt) {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u +
                      static_cast<std::uint32_t>(salt) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return (h & 0xFFFFFF) / 16777215.0;
}

// A picture as colours over design coordinates.
class Canvas {
public:
    Canvas() : px_(static_cast<std::size_t>(kPicture) * kPicture) {}

    // Paints every pixel from its design position (the pixel's centre).
    void Paint(const std::function<Rgb(double u, double v, int x, int y)>& f) {
        for (int y = 0; y < kPicture; ++y)
            for (int x = 0; x < kPicture; ++x)
                px_[Index(x, y)] = f(U(x), V(y), x, y);
    }

    // Blends Colour over the pixels of a design rectangle with coverage Alpha(u, v).
    void Blend(double u0, double v0, double u1, double v1, const Rgb& Colour,
               const std::function<double(double u, double v)>& Alpha) {
        const int x0 = std::max(0, int(std::floor(u0 / kDesignWidth * kPicture)));
        const int x1 = std::min(kPicture - 1, int(std::ceil(u1 / kDesignWidth * kPicture)));
        const int y0 = std::max(0, int(std::floor(v0 / kDesignHeight * kPicture)));
        const int y1 = std::min(kPicture - 1, int(std::ceil(v1 / kDesignHeight * kPicture)));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const double a = std::clamp(Alpha(U(x), V(y)), 0.0, 1.0);
                if (a > 0)
                    px_[Index(x, y)] = Mix(px_[Index(x, y)], Colour, a);
            }
    }

    // A line of text centred on design x Centre with its baseline at design y Baseline, Height
    // design units tall, with a soft shadow below it.
    void Text(const std::string& Text, double Centre, double Baseline, double Height, const Rgb& Colour,
              bool Bold) {
        const vcl::Bytes& ttf = Font(Bold);
        stbtt_fontinfo font;
        if (!stbtt_InitFont(&font, ttf.data(), stbtt_GetFontOffsetForIndex(ttf.data(), 0)))
            throw std::runtime_error("cannot read the caption font");
        // Pixels per design unit differ across and down: the letters are made as wide as tall
        // once the picture is stretched over the screen.
        const double sx = kPicture / kDesignWidth, sy = kPicture / kDesignHeight;
        const float scaleY = stbtt_ScaleForPixelHeight(&font, float(Height * sy));
        const float scaleX = float(scaleY * sx / sy);
        double width = 0;
        for (unsigned char c : Text) {
            int advance = 0, bearing = 0;
            stbtt_GetCodepointHMetrics(&font, c, &advance, &bearing);
            width += advance * scaleX;
        }
        const double shadow = std::max(1.0, Height * 0.06);
        for (int pass = 0; pass < 2; ++pass) {
            const Rgb colour = pass == 0 ? Rgb{10, 8, 20} : Colour;
            const double dx = pass == 0 ? shadow * sx : 0, dy = pass == 0 ? shadow * sy : 0;
            const double opacity = pass == 0 ? 0.55 : 1.0;
            double pen = Centre * sx - width / 2 + dx;
            const double base = Baseline * sy + dy;
            for (unsigned char c : Text) {
                int w = 0, h = 0, ox = 0, oy = 0;
                const float frac = float(pen - std::floor(pen));
                unsigned char* glyph =
                    stbtt_GetCodepointBitmapSubpixel(&font, scaleX, scaleY, frac, 0.0f, c, &w, &h, &ox, &oy);
                const int gx = int(std::floor(pen)) + ox, gy = int(std::lround(base)) + oy;
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        const int px = gx + x, py = gy + y;
                        if (px < 0 || py < 0 || px >= kPicture || py >= kPicture)
                            continue;
                        const double a = glyph[y * w + x] / 255.0 * opacity;
                        px_[Index(px, py)] = Mix(px_[Index(px, py)], colour, a);
                    }
                stbtt_FreeBitmap(glyph, nullptr);
                int advance = 0, bearing = 0;
                stbtt_GetCodepointHMetrics(&font, c, &advance, &bearing);
                pen += advance * scaleX;
            }
        }
    }

    vcl::Bytes Png() const {
        std::vector<std::uint32_t> argb(px_.size());
        std::transform(px_.begin(), px_.end(), argb.begin(), Pack);
        return EncodePng(kPicture, kPicture, argb, false);
    }

private:
    static double U(int x) { return (x + 0.5) * kDesignWidth / kPicture; }
    static double V(int y) { return (y + 0.5) * kDesignHeight / kPicture; }
    static std::size_t Index(int x, int y) { return static_cast<std::size_t>(y) * kPicture + x; }
    static const vcl::Bytes& Font(bool Bold) {
        static const vcl::Bytes bold = vcl::ReadHostFile(kTitleFont);
        static const vcl::Bytes plain = vcl::ReadHostFile(kTextFont);
        const vcl::Bytes& f = Bold ? bold : plain;
        if (f.empty())
            throw std::runtime_error(std::string("cannot read the font ") + (Bold ? kTitleFont : kTextFont));
        return f;
    }

    std::vector<Rgb> px_;
};

// The look of one picture: the sky from top to horizon, the glow of a low sun, the hills and the
// stones of the cairn.
struct Scene {
    Rgb top, horizon, glow, farHills, nearHills, stone;
    double sunX, sunY;       // design units
    int stones;              // in the cairn
    double cairnX;           // its centre
    double groundY;          // where the cairn stands
    double scale;            // size of the cairn
};

double FarRidge(double u) { return 360 + 18 * std::sin(u * 0.011 + 1.2) + 9 * std::sin(u * 0.031 + 0.4); }
double NearRidge(double u) { return 410 + 22 * std::sin(u * 0.007 + 2.0) + 7 * std::sin(u * 0.023 + 1.1); }

// One stone of the cairn: an ellipse with a centre, radii and a slight tilt.
struct Stone {
    double cx, cy, rx, ry, tilt;
};

std::vector<Stone> Cairn(const Scene& s) {
    std::vector<Stone> out;
    double y = s.groundY;
    for (int i = 0; i < s.stones; ++i) {
        const double rx = s.scale * (58 - 5.5 * i) * (0.9 + 0.2 * Hash(i, 3, 7));
        const double ry = s.scale * (17 - 0.9 * i) * (0.9 + 0.2 * Hash(i, 5, 9));
        const double cx = s.cairnX + s.scale * 7 * std::sin(i * 2.1 + 0.5);
        y -= ry * 0.92;
        out.push_back({cx, y, rx, ry, 0.08 * std::sin(i * 1.7 + 0.3)});
        y -= ry * 0.92;
    }
    return out;
}

Rgb Landscape(const Scene& s, const std::vector<Stone>& cairn, double u, double v, int x, int y) {
    Rgb c = Mix(s.top, s.horizon, std::pow(std::clamp(v / 420.0, 0.0, 1.0), 1.4));
    const double d = std::hypot(u - s.sunX, (v - s.sunY) * 1.1);
    c = Mix(c, s.glow, 0.85 * std::exp(-d / 70.0));
    if (d < 26)
        c = Mix(c, Rgb{255, 248, 225}, Smooth(26, 22, d));
    if (v > FarRidge(u))
        c = Mix(s.farHills, s.horizon, 0.25 * Smooth(FarRidge(u) + 40, FarRidge(u), v));
    if (v > NearRidge(u)) {
        c = Mix(s.nearHills, Scaled(s.nearHills, 0.55), (v - NearRidge(u)) / 220.0);
        c = Mix(c, Scaled(c, 0.8), Hash(x / 3, y / 3, 17) * 0.35);
    }
    for (const Stone& st : cairn) {
        // The stone in its own tilted frame; coverage falls off over about a design unit.
        const double dx = u - st.cx, dy = v - st.cy;
        const double ex = dx * std::cos(st.tilt) + dy * std::sin(st.tilt);
        const double ey = -dx * std::sin(st.tilt) + dy * std::cos(st.tilt);
        const double r = std::sqrt((ex / st.rx) * (ex / st.rx) + (ey / st.ry) * (ey / st.ry));
        const double cover = Smooth(1.0 + 1.0 / st.ry, 1.0 - 1.0 / st.ry, r);
        if (cover <= 0)
            continue;
        // Lit from the sun's side, darker at the rim and underneath.
        const double light = 0.62 - 0.28 * (ex / st.rx) * (s.sunX < st.cx ? 1 : -1) - 0.35 * (ey / st.ry);
        Rgb stone = Scaled(s.stone, std::clamp(light, 0.25, 1.1));
        stone = Mix(stone, Scaled(stone, 0.75), Hash(x / 2, y / 2, 31) * 0.4);
        stone = Mix(stone, Scaled(s.stone, 0.2), Smooth(0.8, 1.0, r));
        c = Mix(c, stone, cover);
    }
    // A soft vignette keeps the eye on the middle.
    const double vx = (u - 400) / 400, vy = (v - 300) / 300;
    return Scaled(c, 1.0 - 0.28 * std::pow(std::min(1.0, 0.5 * (vx * vx + vy * vy)), 1.5));
}

const Scene kDusk{{28, 30, 78}, {236, 150, 96}, {255, 190, 120}, {96, 70, 104}, {44, 38, 58}, {182, 160, 138},
                  560, 330, 6, 400, 452, 1.3};
const Scene kMorning{{58, 110, 190}, {214, 226, 236}, {255, 240, 205}, {126, 150, 158}, {70, 104, 78},
                     {196, 186, 168}, 640, 150, 6, 610, 440, 1.05};
const Scene kEvening{{18, 22, 54}, {150, 92, 128}, {240, 150, 130}, {70, 60, 98}, {34, 32, 52}, {160, 142, 132},
                     200, 320, 5, 560, 446, 1.2};
const Scene kNight{{6, 8, 26}, {48, 48, 92}, {160, 170, 230}, {36, 40, 70}, {18, 20, 34}, {120, 122, 140},
                   150, 250, 6, 400, 456, 1.25};
const Scene kDawn{{70, 70, 130}, {250, 196, 150}, {255, 226, 170}, {120, 104, 126}, {62, 66, 74}, {200, 176, 150},
                  240, 300, 4, 400, 448, 1.5};

// The splash: the title above a cairn at dusk and the bar, printed full, that the cover hides.
vcl::Bytes Splash() {
    Canvas c;
    const std::vector<Stone> cairn = Cairn(kDusk);
    c.Paint([&](double u, double v, int x, int y) { return Landscape(kDusk, cairn, u, v, x, y); });
    c.Text("CAIRNFALL", 400, 150, 92, Rgb{250, 232, 196}, true);
    c.Text("STACK THE STONES  -  KEEP THEM STANDING", 400, 196, 20, Rgb{236, 216, 196}, false);
    // The trough around the bar, then the bar's fill: warm gold, lighter at the top.
    c.Blend(kBarLeft - 6, kBarTop - 6, kBarRight + 6, kBarBottom + 6, Rgb{12, 10, 22}, [](double, double) {
        return 0.75;
    });
    c.Blend(kBarLeft, kBarTop, kBarRight, kBarBottom, Rgb{0, 0, 0}, [](double, double) { return 1.0; });
    c.Blend(kBarLeft, kBarTop, kBarRight, kBarBottom, Rgb{255, 200, 90}, [](double u, double v) {
        (void)u;
        return 1.0 - 0.1 * std::fabs(v - 505) / 28.0;
    });
    c.Blend(kBarLeft, kBarTop, kBarRight, kBarTop + 10, Rgb{255, 244, 200}, [](double, double v) {
        return 0.7 * Smooth(kBarTop + 10, kBarTop + 2, v);
    });
    c.Blend(kBarLeft, kBarBottom - 8, kBarRight, kBarBottom, Rgb{190, 110, 40}, [](double, double v) {
        return 0.8 * Smooth(kBarBottom - 8, kBarBottom, v);
    });
    // Notches every tenth of the way.
    for (int i = 1; i < 10; ++i) {
        const double x = kBarLeft + (kBarRight - kBarLeft) * i / 10.0;
        c.Blend(x - 1, kBarTop, x + 1, kBarBottom, Rgb{160, 100, 40}, [x](double u, double) {
            return 0.5 * Smooth(1.2, 0.2, std::fabs(u - x));
        });
    }
    c.Text("LOADING", (kBarLeft + kBarRight) / 2, kBarTop - 14, 18, Rgb{246, 226, 200}, true);
    return c.Png();
}

// The cover: the empty trough as it looks where the bar has not reached yet. It is stretched
// over that part of the bar, so it only changes from top to bottom.
vcl::Bytes ProgressCover() {
    const int w = 256, h = 64;
    std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        const double t = (y + 0.5) / h;
        Rgb c = Mix(Rgb{20, 18, 36}, Rgb{44, 38, 62}, t);
        if (t < 0.12)
            c = Mix(Rgb{6, 6, 12}, c, t / 0.12);  // the shadow under the trough's upper lip
        if (t > 0.9)
            c = Mix(c, Rgb{70, 60, 86}, (t - 0.9) / 0.1);
        for (int x = 0; x < w; ++x)
            px[static_cast<std::size_t>(y) * w + x] = Pack(c);
    }
    return EncodePng(w, h, px, false);
}

// A backdrop for menu pages: the landscape kept dark on the left, where the items stand.
vcl::Bytes Backdrop(const Scene& s, double darkenLeft) {
    Canvas c;
    const std::vector<Stone> cairn = Cairn(s);
    c.Paint([&](double u, double v, int x, int y) {
        const Rgb l = Landscape(s, cairn, u, v, x, y);
        return Scaled(l, 1.0 - darkenLeft * Smooth(520, 80, u));
    });
    return c.Png();
}

vcl::Bytes ExitPicture(const Scene& s, const std::string& Line1, const std::string& Line2) {
    Canvas c;
    const std::vector<Stone> cairn = Cairn(s);
    c.Paint([&](double u, double v, int x, int y) { return Landscape(s, cairn, u, v, x, y); });
    c.Text(Line1, 400, 130, 54, Rgb{252, 238, 210}, true);
    if (!Line2.empty())
        c.Text(Line2, 400, 172, 22, Rgb{236, 222, 204}, false);
    return c.Png();
}

} // namespace

void AddLoadingScreens(DataSet& set, const std::string& /*contentDir*/) {
    set.Add("GRAPHICS\\SPLASH.K7G", KeyKind::File, Splash());
    set.Add("GRAPHICS\\SPLASHB.K7G", KeyKind::File, ProgressCover());
    set.Add("GRAPHICS\\M-1.K7G", KeyKind::File, Backdrop(kMorning, 0.35));
    set.Add("GRAPHICS\\LANGUAGE.K7G", KeyKind::File, Backdrop(kEvening, 0.2));
    // The exit pictures in each language; the plain ones stay as the fall-back.
    struct Caption {
        int picture, language;
        const Scene* scene;
        const char* line1;
        const char* line2;
    };
    const Caption captions[] = {
        {3, 0, &kNight, "THANK YOU FOR PLAYING", "CAIRNFALL"},
        {3, 1, &kNight, "DANKE F\xDCR DAS SPIEL", "CAIRNFALL"},
        {2, 0, &kDawn, "EVERY STONE COUNTS", "THE NEXT TOWER WILL STAND TALLER"},
        {2, 1, &kDawn, "JEDER STEIN Z\xC4HLT", "DER N\xC4" "CHSTE TURM WIRD H\xD6HER"},
        {1, 0, &kDusk, "GOODBYE", ""},
        {1, 1, &kDusk, "AUF WIEDERSEHEN", ""},
    };
    for (const Caption& c : captions)
        set.Add("GRAPHICS\\SPLASH" + std::to_string(c.picture) + "-" + std::to_string(c.language) + ".K7G",
                KeyKind::File, ExitPicture(*c.scene, c.line1, c.line2));
}

} // namespace mkdata
