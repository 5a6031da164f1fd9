// The preview pictures of the demo levels, "LEVELS\<set>\<n>.K7G" by each level's picture
// number (the tutorials share picture 0): the level's sky, its ground and socket and a tower of its own stones in their colours,
// with the goals and limits it sets marked as the game marks them.
#include "DemoLevelParts.h"
#include "Generators.h"
#include "HudFiles.h"
#include "LevelWriter.h"
#include "Paint.h"
#include "Records.h"

#include <string>

namespace mkdata {

using namespace paint;

namespace {

constexpr int kWidth = 256, kHeight = 192;
constexpr double kGroundY = 152, kSocketTop = 140;
const Rgb kGoal{80, 230, 90}, kLimit{240, 70, 60};

// Stone shapes of the demo data (ModelsStones.h) and their size in the picture.
struct Size {
    double w, h;
};
Size ShapeSize(int shape) {
    switch (shape) {
    case 2: return {52, 11};   // slab
    case 3: return {64, 15};   // beam
    case 4: return {30, 24};   // cylinder
    case 5: return {40, 18};   // wedge
    case 6: return {52, 22};   // arch
    case 7: return {40, 22};   // L piece
    case 8: return {24, 24};   // cube
    case 9: return {16, 38};   // pillar
    case 10: return {48, 18};  // roof
    default: return {44, 19};  // box
    }
}

struct Canvas {
    Picture picture{kWidth, kHeight};
    std::vector<Rgb> px = std::vector<Rgb>(static_cast<std::size_t>(kWidth) * kHeight);

    Rgb& At(int x, int y) { return px[static_cast<std::size_t>(y) * kWidth + x]; }
    void Fill(const std::function<Rgb(double x, double y)>& f) {
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                At(x, y) = f(x + 0.5, y + 0.5);
    }
    // Colour Shade(x, y) over the pixels where Cover(x, y) is above 0.
    void Blend(const std::function<double(double x, double y)>& Cover, const std::function<Rgb(double x, double y)>& Shade) {
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const double a = std::clamp(Cover(x + 0.5, y + 0.5), 0.0, 1.0);
                if (a > 0)
                    At(x, y) = Mix(At(x, y), Shade(x + 0.5, y + 0.5), a);
            }
    }
    // A dashed line from (x0, y0) to (x1, y1).
    void Dashes(double x0, double y0, double x1, double y1, const Rgb& c) {
        const double len = std::hypot(x1 - x0, y1 - y0);
        Blend(
            [=](double x, double y) {
                const double t = ((x - x0) * (x1 - x0) + (y - y0) * (y1 - y0)) / (len * len);
                if (t < 0 || t > 1)
                    return 0.0;
                const double d = std::hypot(x - (x0 + t * (x1 - x0)), y - (y0 + t * (y1 - y0)));
                return Smooth(1.6, 0.6, d) * (std::fmod(t * len, 10.0) < 6 ? 1.0 : 0.0);
            },
            [c](double, double) { return c; });
    }
    vcl::Bytes Png() {
        picture.Paint([&](int x, int y) { return Pack(At(x, y)); });
        return picture.Png(false);
    }
};

// A stone of the given size with its bottom centre at (cx, bottom), lit from above.
void Stone(Canvas& c, const LevelSpec& level, int shape, const Rgb& colour, double cx, double bottom) {
    const Size s = ShapeSize(shape);
    const double x0 = cx - s.w / 2, x1 = cx + s.w / 2, y0 = bottom - s.h, y1 = bottom;
    auto inside = [=](double x, double y) {
        double a = Smooth(-0.5, 0.5, std::min({x - x0, x1 - x, y - y0, y1 - y}));
        if (shape == 4 || shape == 8)  // round or softly bevelled corners
            a *= Smooth(-0.5, 0.5, std::min(s.w, s.h) * 0.25 - std::hypot(std::max({x0 + 4 - x, x - x1 + 4, 0.0}),
                                                                            std::max({y0 + 4 - y, y - y1 + 4, 0.0})));
        if (shape == 5 || shape == 10) {  // a sloping top
            const double t = (x - x0) / s.w;
            const double top = shape == 5 ? y0 + s.h * (1 - t) * 0.8 : y0 + s.h * std::fabs(2 * t - 1) * 0.8;
            a *= Smooth(top - 0.5, top + 0.5, y);
        }
        if (shape == 6)  // the arch's opening
            a *= Smooth(-0.5, 0.5, std::hypot((x - cx) / (s.w * 0.25), (y - y1) / (s.h * 0.55)) - 1.0);
        return a;
    };
    if (level.comicLook)
        c.Blend([=](double x, double y) {
            double a = 0;
            for (double dx : {-1.5, 1.5})
                for (double dy : {-1.5, 1.5})
                    a = std::max(a, inside(x + dx, y + dy));
            return a;
        }, [](double, double) { return Rgb{15, 15, 15}; });
    c.Blend(inside, [=](double x, double y) {
        const double light = 1.15 - 0.5 * (y - y0) / s.h - 0.1 * (x - x0) / s.w;
        return Scaled(colour, std::clamp(light, 0.45, 1.2));
    });
}

// The tower the level asks for: as many stones as its height goal needs (one per kind in turn,
// or its own sequence), or the tangram's target house.
void Tower(Canvas& c, const LevelSpec& level, bool tangram) {
    auto colourOf = [&](int kind) {
        const LevelKind& k = level.kinds.at(static_cast<std::size_t>(std::abs(kind) - 1));
        return Rgb{double(k.colour[0]), double(k.colour[1]), double(k.colour[2])};
    };
    auto shapeOf = [&](int kind) { return level.kinds.at(static_cast<std::size_t>(std::abs(kind) - 1)).shape; };
    if (tangram) {
        // The house's outline in white cells behind its stones: two cubes, an arch, a cube.
        c.Blend([](double x, double y) {
            const bool body = x > 100 && x < 156 && y > 66 && y < kSocketTop;
            const bool roof = x > 112 && x < 138 && y > 40 && y <= 66;
            return (body || roof) && (std::fmod(x, 6) > 1 && std::fmod(y, 6) > 1) ? 0.45 : 0.0;
        }, [](double, double) { return Rgb{250, 250, 255}; });
        Stone(c, level, 8, colourOf(1), 116, kSocketTop);
        Stone(c, level, 8, colourOf(1), 140, kSocketTop);
        Stone(c, level, 6, colourOf(2), 128, kSocketTop - 24);
        Stone(c, level, 8, colourOf(1), 125, kSocketTop - 46);
        return;
    }
    std::vector<int> kinds = level.sequence;
    const int count = std::clamp(level.heightGoal > 0 ? int(level.heightGoal) + 1 : 4, 3, 6);
    for (int i = 0; kinds.size() < std::size_t(count); ++i)
        kinds.push_back(i % int(level.kinds.size()) + 1);
    double bottom = kSocketTop;
    for (int i = 0; i < count; ++i) {
        const int shape = shapeOf(kinds[std::size_t(i)]);
        if (bottom - ShapeSize(shape).h < 30)
            break;  // the picture shows the tower's foot; the goal line stays in sight
        Stone(c, level, shape, colourOf(kinds[std::size_t(i)]), 128 + 5 * std::sin(i * 2.2), bottom);
        bottom -= ShapeSize(shape).h;
    }
    if (level.heightGoal > 0)
        c.Dashes(60, bottom - 4, 196, bottom - 4, kGoal);
    if (level.heightLimit > 0)
        c.Dashes(60, bottom - 22, 196, bottom - 22, kLimit);
    if (level.leftGoal != 0 || level.rightGoal != 0) {
        c.Dashes(62, 40, 62, kGroundY, kGoal);
        c.Dashes(194, 40, 194, kGroundY, kGoal);
    }
}

vcl::Bytes Preview(const LevelSpec& level, bool tangram) {
    Rgb top{70, 120, 200}, horizon{205, 222, 236};
    bool stars = false;
    if (level.skyPicture == "DUSK")
        top = {62, 42, 96}, horizon = {244, 156, 104};
    if (level.skyBoxName == "NIGHT")
        top = {8, 10, 30}, horizon = {44, 56, 96}, stars = true;
    if (level.fogEnd > level.fogStart)
        horizon = Mix(horizon, FromHex(static_cast<std::uint32_t>(level.fogColour)), 0.5);
    const bool marble = level.textureSet == "MARBLE";
    Canvas c;
    c.Fill([&](double x, double y) {
        if (y >= kGroundY) {
            if (marble)
                return Mix(Rgb{190, 188, 184}, Rgb{120, 118, 116},
                           0.5 + 0.5 * std::sin(x * 0.09 + 4 * std::sin(y * 0.2)));
            return Mix(Rgb{96, 136, 72}, Rgb{60, 92, 48}, (y - kGroundY) / (kHeight - kGroundY));
        }
        Rgb s = Mix(top, horizon, std::pow(y / kGroundY, 1.4));
        if (stars && Hash(int(x), int(y), 7) > 0.993)
            s = Mix(s, Rgb{255, 250, 230}, 0.8);
        return s;
    });
    // The socket.
    c.Blend([](double x, double y) {
        return Smooth(-0.5, 0.5, std::min({x - 96, 160 - x, y - kSocketTop, kGroundY + 2 - y}));
    }, [](double, double y) { return Mix(Rgb{176, 170, 160}, Rgb{110, 104, 98}, (y - kSocketTop) / 14); });
    Tower(c, level, tangram);
    return c.Png();
}

} // namespace

void AddLevelPreviews(DataSet& set, const std::string&) {
    // A level's picture number, or its own number when it has none; the tutorials (levels below
    // 1) share picture 0.
    auto add = [&](const std::string& levelSet, int level, const LevelSpec& spec, bool tangram) {
        const int number = spec.pictureNumber != 0 ? spec.pictureNumber : std::max(level, 0);
        set.Add("LEVELS\\" + levelSet + "\\" + std::to_string(number) + ".K7G", KeyKind::File,
                Preview(spec, tangram));
    };
    const std::vector<LevelSpec> first = DemoLevels();
    for (std::size_t i = 0; i < first.size(); ++i)
        add(kDemoLevelSet, int(i) + 1, first[i], false);
    add(kDemoLevelSet, kDemoTangramLevel, DemoTangramLevel(), true);
    const std::vector<LevelSpec> later = DemoLaterLevels();
    for (std::size_t i = 0; i < later.size(); ++i)
        add(kDemoLevelSet, kDemoTangramLevel + 1 + int(i), later[i], false);
    const std::vector<TutorialSpec> tutorials = DemoTutorials();
    if (!tutorials.empty())
        add(kDemoLevelSet, tutorials.front().number, tutorials.front().level, false);
    const std::vector<LevelSpec> extra = DemoExtraLevels();
    for (std::size_t i = 0; i < extra.size(); ++i)
        add(kDemoExtraSet, int(i) + 1, extra[i], false);
}

} // namespace mkdata
