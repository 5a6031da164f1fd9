// The menu pages' pictures: a background for each page after the main one (a dry-stone wall in
// the page's colour, night skies behind the texts, a sunrise for a solved level set, the manual's
// dusk with a cairn that grows from page to page), the two frames laid over the level preview
// and the stand-in preview of a level without a picture. Backgrounds are painted in design units
// (800 x 600) onto 1024 x 1024 pictures, which the game stretches over the screen, so shapes come
// out undistorted.
#include "Generators.h"
#include "Paint.h"

#include <string>

namespace mkdata {

using namespace paint;

namespace {

constexpr int kPicture = 1024;
constexpr double kDesignWidth = 800.0, kDesignHeight = 600.0;

double U(int x) { return (x + 0.5) * kDesignWidth / kPicture; }
double V(int y) { return (y + 0.5) * kDesignHeight / kPicture; }

vcl::Bytes Backdrop(const std::function<Rgb(double u, double v, int x, int y)>& f) {
    Picture p(kPicture, kPicture);
    p.Paint([&](int x, int y) { return Pack(f(U(x), V(y), x, y)); });
    return p.Png(false);
}

// Darker in the middle column where the items stand, and towards the corners.
Rgb Calm(const Rgb& c, double u, double v, double middle) {
    const double column = 1.0 - middle * std::exp(-std::pow((u - 400) / 230.0, 2));
    const double vx = (u - 400) / 400, vy = (v - 300) / 300;
    return Scaled(c, column * (1.0 - 0.3 * std::pow(std::min(1.0, 0.5 * (vx * vx + vy * vy)), 1.5)));
}

// A dry-stone wall: courses of rounded stones with mortar between, lit from the upper left.
Rgb Wall(double u, double v, int x, int y, const Rgb& tint, int salt) {
    const double w = 92, h = 48;
    const int row = static_cast<int>(std::floor(v / h));
    double best = 1e9, second = 1e9, bestDx = 0, bestDy = 0;
    int bestRow = 0, bestCol = 0;
    for (int r = row - 1; r <= row + 1; ++r) {
        const double shift = (r & 1) ? 0.5 : 0.0;
        const int col = static_cast<int>(std::floor(u / w - shift));
        for (int c = col - 1; c <= col + 2; ++c) {
            const double cx = (c + 0.5 + shift + 0.3 * (Hash(r, c, salt) - 0.5)) * w;
            const double cy = (r + 0.5 + 0.25 * (Hash(c, r, salt + 1) - 0.5)) * h;
            const double dx = (u - cx) / w, dy = (v - cy) / h;
            const double d = std::sqrt(dx * dx + dy * dy);
            if (d < best) {
                second = best;
                best = d;
                bestDx = dx;
                bestDy = dy;
                bestRow = r;
                bestCol = c;
            } else if (d < second) {
                second = d;
            }
        }
    }
    const double edge = second - best;
    const double stone = Smooth(0.02, 0.09, edge);
    const double light = 0.78 - 0.45 * (bestDx + bestDy) + 0.25 * Smooth(0.0, 0.3, edge);
    Rgb c = Scaled(tint, (0.7 + 0.4 * Hash(bestRow, bestCol, salt + 2)) * std::clamp(light, 0.3, 1.2));
    c = Mix(c, Scaled(c, 0.8), Hash(x / 2, y / 2, salt + 3) * 0.5);
    return Mix(Scaled(tint, 0.18), c, stone);
}

// Stars over a sky that falls from Top to Horizon, hills at the bottom and, when Stones is not
// 0, a cairn of that many stones standing at CairnX.
Rgb Sky(double u, double v, int x, int y, const Rgb& top, const Rgb& horizon, int stones, double cairnX) {
    Rgb c = Mix(top, horizon, std::pow(std::clamp(v / 470.0, 0.0, 1.0), 1.6));
    const int sx = x / 3, sy = y / 3;
    const double star = Hash(sx, sy, 5);
    if (star > 0.996 && v < 380)
        c = Mix(c, Rgb{255, 250, 235}, (star - 0.996) / 0.004 * Smooth(380, 150, v));
    const double ridge = 470 + 16 * std::sin(u * 0.013 + 0.7) + 8 * std::sin(u * 0.037 + 2.1);
    const Rgb hill = Scaled(top, 0.55);
    if (v > ridge)
        c = Mix(c, hill, Smooth(ridge, ridge + 3, v));
    double base = ridge + 6;
    for (int i = 0; i < stones; ++i) {
        const double rx = 34 - 4 * i, ry = 11 - 0.8 * i;
        const double cy = base - ry;
        const double cx = cairnX + 5 * std::sin(i * 2.3);
        const double r = std::hypot((u - cx) / rx, (v - cy) / ry);
        c = Mix(c, Scaled(hill, 0.8 + 0.06 * i), Smooth(1.05, 0.95, r));
        base = cy - ry * 0.85;
    }
    return c;
}

// The sun coming up behind a tall cairn to the right of the texts, with its rays.
Rgb Sunrise(double u, double v, int x, int y) {
    Rgb c = Sky(u, v, x, y, Rgb{40, 26, 70}, Rgb{200, 120, 70}, 0, 0);
    const double dx = u - 630, dy = v - 470;
    const double d = std::hypot(dx, dy * 1.2);
    const double angle = std::atan2(dy, dx);
    c = Mix(c, Rgb{255, 214, 140}, 0.25 * Smooth(0.6, 1.0, std::cos(angle * 18)) * Smooth(480, 60, d) *
                                       Smooth(475, 440, v));
    c = Mix(c, Rgb{255, 236, 190}, 0.8 * std::exp(-d / 45.0));
    double base = 478;
    for (int i = 0; i < 7; ++i) {
        const double rx = 46 - 5 * i, ry = 13 - i;
        const double cy = base - ry;
        const double r = std::hypot((u - 630 - 4 * std::sin(i * 1.9)) / rx, (v - cy) / ry);
        c = Mix(c, Rgb{40, 30, 50}, Smooth(1.05, 0.95, r));
        base = cy - ry * 0.85;
    }
    // The texts of the page stand in the band above the horizon: keep it quiet there.
    c = Scaled(c, 1.0 - 0.35 * Smooth(330, 390, v) * Smooth(475, 445, v));
    return Calm(c, u, v, 0.2);
}

// A frame of Width x Height pixels: transparent inside a bevelled gold border whose corners
// carry a small rounded stone each.
vcl::Bytes Frame(int width, int height, double border) {
    Picture p(width, height);
    const Rgb gold{214, 170, 80}, dark{70, 48, 20};
    p.Paint([&](int x, int y) {
        const double fx = x + 0.5, fy = y + 0.5;
        const double inner = std::min({fx, fy, width - fx, height - fy});
        double alpha = Smooth(border + 1, border - 1, inner);
        Rgb c = Mix(dark, gold, 0.45 + 0.55 * std::sin(std::clamp(inner / border, 0.0, 1.0) * 3.14159));
        c = Mix(c, Scaled(c, 0.8), Hash(x, y, 41) * 0.3);
        // A rounded stone on each corner.
        const double r = border * 1.9;
        for (double cx : {border, width - border})
            for (double cy : {border, height - border}) {
                const double d = std::hypot(fx - cx, fy - cy) / r;
                if (d < 1.05) {
                    const double light = 0.8 - 0.5 * ((fx - cx) + (fy - cy)) / r;
                    c = Mix(c, Scaled(Rgb{170, 160, 150}, std::clamp(light, 0.35, 1.15)), Smooth(1.05, 0.95, d));
                    alpha = std::max(alpha, Smooth(1.05, 0.95, d));
                }
            }
        // A faint shadow just inside the border.
        if (alpha < 0.01 && inner < border + 6)
            return Pack(Rgb{0, 0, 0}, 0.35 * Smooth(border + 6, border, inner));
        return Pack(c, alpha);
    });
    return p.Png(true);
}

// The stand-in for a level without its own picture: mist over a cairn's outline.
vcl::Bytes NoPreview() {
    const int w = 256, h = 192;
    Picture p(w, h);
    p.Paint([&](int x, int y) {
        const double fx = x + 0.5, fy = y + 0.5;
        Rgb c = Mix(Rgb{70, 80, 96}, Rgb{30, 34, 44}, fy / h);
        c = Mix(c, Rgb{110, 118, 130}, 0.2 * std::sin(fx * 0.05 + fy * 0.02) * std::sin(fy * 0.09));
        double base = 160;
        for (int i = 0; i < 4; ++i) {
            const double rx = 46 - 8 * i, ry = 14 - 2 * i;
            const double cy = base - ry;
            const double r = std::hypot((fx - 128) / rx, (fy - cy) / ry);
            const double line = Smooth(0.12, 0.0, std::fabs(r - 1.0));
            // Dashed: the outline shows where the angle's dash is on.
            const double angle = std::atan2(fy - cy, fx - 128);
            c = Mix(c, Rgb{200, 206, 214}, line * Smooth(-0.2, 0.2, std::sin(angle * 14)));
            base = cy - ry * 0.9;
        }
        return Pack(Mix(c, Scaled(c, 0.85), Hash(x, y, 51) * 0.4));
    });
    return p.Png(false);
}

} // namespace

void AddMenuPictures(DataSet& set, const std::string&) {
    struct WallPage {
        const char* name;
        Rgb tint;
        int salt;
    };
    const WallPage walls[] = {
        {"GRAPHICS\\M-2.K7G", {96, 112, 140}, 1},   // setup: slate blue
        {"GRAPHICS\\M-3.K7G", {80, 130, 126}, 2},   // information: teal
        {"GRAPHICS\\M-4.K7G", {150, 122, 90}, 3},   // level and player: sandstone
        {"GRAPHICS\\M-99.K7G", {120, 84, 110}, 4},  // quit question: heather
    };
    for (const WallPage& w : walls)
        set.Add(w.name, KeyKind::File, Backdrop([&](double u, double v, int x, int y) {
                    return Calm(Wall(u, v, x, y, Scaled(w.tint, 0.75), w.salt), u, v, 0.45);
                }));

    struct SkyPage {
        std::string name;
        Rgb top, horizon;
        int stones;
        double cairnX;
    };
    const SkyPage skies[] = {
        {"GRAPHICS\\M-10.K7G", {10, 14, 40}, {40, 70, 110}, 3, 680},   // program information
        {"GRAPHICS\\M-12.K7G", {20, 10, 40}, {90, 60, 120}, 4, 120},   // credits
        {"GRAPHICS\\M-13.K7G", {30, 20, 10}, {130, 90, 40}, 5, 690},   // hall of fame
        // The credits in the manual's format, on its page.
        {"GRAPHICS\\Mp11-12-0.K7G", {20, 10, 40}, {90, 60, 120}, 4, 120},
        {"GRAPHICS\\Mp11-12-1.K7G", {20, 10, 40}, {110, 70, 120}, 5, 680},
    };
    for (const SkyPage& s : skies)
        set.Add(s.name, KeyKind::File, Backdrop([&](double u, double v, int x, int y) {
                    return Calm(Sky(u, v, x, y, s.top, s.horizon, s.stones, s.cairnX), u, v, 0.3);
                }));
    // The manual's four pages at dusk, its cairn one stone taller on every page.
    for (int page = 0; page < 4; ++page)
        set.Add("GRAPHICS\\Mp11-11-" + std::to_string(page) + ".K7G", KeyKind::File,
                Backdrop([page](double u, double v, int x, int y) {
                    return Calm(Sky(u, v, x, y, Rgb{26, 28, 66}, Rgb{170, 110, 110}, page + 1, 700), u, v, 0.3);
                }));
    // A solved level set: the game shows the set's own picture or the shared one first, the
    // page then fades to its own.
    const vcl::Bytes sunrise = Backdrop(Sunrise);
    set.Add("GRAPHICS\\M-90.K7G", KeyKind::File, sunrise);
    set.Add("GRAPHICS\\CONGR.K7G", KeyKind::File, sunrise);

    set.Add("GRAPHICS\\CORNER.K7P", KeyKind::File, Frame(256, 192, 9));
    set.Add("GRAPHICS\\CORNER2.K7P", KeyKind::File, Frame(512, 384, 12));
    set.Add("LEVELS\\NA.K7G", KeyKind::File, NoPreview());
}

} // namespace mkdata
