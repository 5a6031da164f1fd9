// The writers of the panel layout and the tutorial scripts, and the demo data of the heads-up
// display: the message panel's picture and layout, and the big hints with their pictures.
#include "HudFiles.h"

#include "Generators.h"
#include "Pictures.h"

#include "vcl/Numbers.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace mkdata {
namespace {

using Painter = std::function<std::uint32_t(int x, int y)>;

std::uint32_t Argb(int a, int r, int g, int b) {
    auto c = [](int v) { return static_cast<std::uint32_t>(std::clamp(v, 0, 255)); };
    return (c(a) << 24) | (c(r) << 16) | (c(g) << 8) | c(b);
}

void AddPicture(DataSet& set, const std::string& spelled, int w, int h, bool alpha, const Painter& paint) {
    std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px[static_cast<std::size_t>(y) * w + x] = paint(x, y);
    set.Add(spelled, KeyKind::File, EncodePng(w, h, px, alpha));
}

// ---- the panel picture ----------------------------------------------------------------------

constexpr int kPanelWidth = 440, kPanelHeight = 110, kPanelPitch = 112;
constexpr int kFigureLeft = 448, kFigureWidth = 64, kFigureHeight = 96;

struct PanelLook {
    std::array<int, 3> fill, rim;
};
// Normal, solved, failed and the spare rectangle.
const PanelLook kPanelLooks[4] = {{{22, 32, 64}, {200, 212, 240}},
                                  {{16, 62, 28}, {130, 235, 130}},
                                  {{74, 18, 16}, {245, 120, 105}},
                                  {{40, 40, 44}, {180, 180, 185}}};

// A rounded rectangle w x h: 0 outside, 1 on its rim, 2 inside.
int RoundedRect(int u, int v, int w, int h, int radius, int rim) {
    if (u < 0 || v < 0 || u >= w || v >= h)
        return 0;
    const int cu = std::clamp(u, radius, w - 1 - radius), cv = std::clamp(v, radius, h - 1 - radius);
    const double d = std::hypot(u - cu, v - cv);
    if (d > radius)
        return 0;
    const double inner = std::min({double(u), double(v), double(w - 1 - u), double(h - 1 - v)});
    return d > radius - rim || inner < rim ? 1 : 2;
}

// The coach: a cap, a head, a shirt and one arm raised towards the message (to the right).
std::uint32_t Coach(int u, int v) {
    auto in = [](double x, double y, double cx, double cy, double r) { return std::hypot(x - cx, y - cy) <= r; };
    if (v >= 8 && v < 14 && u >= 16 && u < 46)
        return Argb(255, 200, 40, 40);  // cap
    if (in(u, v, 31, 22, 12))
        return in(u, v, 36, 20, 2) ? Argb(255, 30, 30, 30) : Argb(255, 240, 200, 160);
    if (v >= 36 && v < 78 && u >= 16 && u < 46)
        return Argb(255, 40, 110, 200);  // shirt
    // The raised arm: a thick line from the shoulder up and out.
    const double ax = u - 44.0, ay = v - 40.0;
    const double t = std::clamp((ax * 14 + ay * -20) / (14.0 * 14 + 20.0 * 20), 0.0, 1.0);
    if (std::hypot(ax - 14 * t, ay + 20 * t) < 3.5)
        return Argb(255, 240, 200, 160);
    if (v >= 78 && v < 94 && ((u >= 19 && u < 29) || (u >= 33 && u < 43)))
        return Argb(255, 50, 50, 60);  // legs
    return 0;
}

std::uint32_t PanelPixel(int x, int y) {
    if (x >= kFigureLeft) {
        for (int pose = 0; pose < 2; ++pose) {
            const int v = y - pose * kPanelPitch;
            if (v >= 0 && v < kFigureHeight) {
                const int u = x - kFigureLeft;
                return Coach(pose == 0 ? u : kFigureWidth - 1 - u, v);
            }
        }
        return 0;
    }
    const int r = y / kPanelPitch;
    if (r > 3)
        return 0;
    const PanelLook& look = kPanelLooks[r];
    switch (RoundedRect(x, y - r * kPanelPitch, kPanelWidth, kPanelHeight, 14, 3)) {
    case 1:
        return Argb(235, look.rim[0], look.rim[1], look.rim[2]);
    case 2:
        return Argb(200, look.fill[0], look.fill[1], look.fill[2]);
    default:
        return 0;
    }
}

// ---- big-hint pictures ----------------------------------------------------------------------

constexpr int kHintSize = 256;
// The text lines stand over the picture's lower part, from row 348 of the screen's 600 on, in a
// picture drawn from row 100 and 350 rows tall.
constexpr int kTextPlate = kHintSize * (348 - 100 - 10) / 350;

bool InRotatedBox(double x, double y, double cx, double cy, double hw, double hh, double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    const double u = (x - cx) * c + (y - cy) * s, v = -(x - cx) * s + (y - cy) * c;
    return std::fabs(u) <= hw && std::fabs(v) <= hh;
}

// A thick arrow from (x0, y0) to (x1, y1) with its head at the end.
bool OnArrow(double x, double y, double x0, double y0, double x1, double y1) {
    const double dx = x1 - x0, dy = y1 - y0, len = std::hypot(dx, dy);
    const double t = ((x - x0) * dx + (y - y0) * dy) / (len * len);
    const double side = std::fabs((x - x0) * dy - (y - y0) * dx) / len;
    if (t >= 0 && t <= 0.6 && side <= 3.0)
        return true;
    return t > 0.6 && t <= 1.0 && side <= (1.0 - t) / 0.4 * 9.0;
}

std::uint32_t HintBackground(int x, int y) {
    if (y >= kTextPlate)
        return Argb(255, 18, 22, 34);
    const int shade = 200 - y / 3;
    (void)x;
    return Argb(255, shade / 2, shade * 2 / 3, shade);
}

std::uint32_t SocketAndGround(int x, int y) {
    if (y >= 150 && y < 172 && x >= 78 && x < 178)
        return Argb(255, 150, 140, 125);
    if (y >= 172 && y < kTextPlate)
        return Argb(255, 96, 130, 70);
    return 0;
}

// Moving: a cube over the socket, with arrows for the four ways the mouse moves it.
std::uint32_t MovingHint(int x, int y) {
    if (const std::uint32_t s = SocketAndGround(x, y))
        return s;
    if (x >= 108 && x < 148 && y >= 50 && y < 90)
        return Argb(255, 70, 120, 200);
    const double cx = 128, cy = 70;
    if (OnArrow(x, y, cx - 26, cy, cx - 60, cy) || OnArrow(x, y, cx + 26, cy, cx + 60, cy) ||
        OnArrow(x, y, cx, cy - 26, cx, cy - 54) || OnArrow(x, y, cx, cy + 26, cx, cy + 66))
        return Argb(255, 250, 220, 60);
    return HintBackground(x, y);
}

// Turning: a box turned aslant over the socket and the arc the mouse button turns it along; the
// accent colour tells the two languages' pictures apart.
Painter TurningHint(std::array<int, 3> accent) {
    return [accent](int x, int y) {
        if (const std::uint32_t s = SocketAndGround(x, y))
            return s;
        const double cx = 128, cy = 86;
        if (InRotatedBox(x, y, cx, cy, 30, 15, 0.55))
            return Argb(255, 200, 80, 60);
        const double r = std::hypot(x - cx, y - cy), a = std::atan2(y - cy, x - cx);
        if (r >= 46 && r <= 52 && a > -2.6 && a < -0.6)
            return Argb(255, accent[0], accent[1], accent[2]);
        if (OnArrow(x, y, cx + 49 * std::cos(-0.75), cy + 49 * std::sin(-0.75), cx + 49 * std::cos(-0.35) + 4,
                    cy + 49 * std::sin(-0.35)))
            return Argb(255, accent[0], accent[1], accent[2]);
        return HintBackground(x, y);
    };
}

std::string HintFolder() { return "INFOS\\BIGHINTS\\"; }

} // namespace

vcl::TStringList WritePanelLayoutLines(const TPanelLayout& l) {
    std::vector<std::string> lines(kPanelLayoutLines);
    auto put = [&lines](int line, std::int64_t v) { lines[static_cast<std::size_t>(line)] = vcl::IntToStr(v); };
    auto rect = [&put](int first, const TPanelRect& r) {
        put(first, r.Left);
        put(first + 1, r.Top);
        put(first + 2, r.Right);
        put(first + 3, r.Bottom);
    };
    put(1, l.PanelX);
    put(2, l.PanelY);
    for (int r = 0; r < 4; ++r)
        rect(4 + 4 * r, l.PanelRects[static_cast<std::size_t>(r)]);
    for (int pose = 0; pose < 2; ++pose)
        for (int i = 0; i < 3; ++i)
            put(21 + 3 * pose + i, l.LineOffsetX[static_cast<std::size_t>(pose)][static_cast<std::size_t>(i)]);
    for (int i = 0; i < 3; ++i)
        put(28 + i, l.LineY[static_cast<std::size_t>(i)]);
    for (int pose = 0; pose < 2; ++pose) {
        rect(32 + 4 * pose, l.FigureRects[static_cast<std::size_t>(pose)]);
        put(41 + 2 * pose, l.FigureX[static_cast<std::size_t>(pose)]);
        put(42 + 2 * pose, l.FigureY[static_cast<std::size_t>(pose)]);
    }
    vcl::TStringList out;
    for (std::string& s : lines)
        out.Add(std::move(s));
    return out;
}

TPanelLayout DemoPanelLayout() {
    TPanelLayout l;
    // The panel stands centred below the key help, with room above the level's name.
    l.PanelX = 180;
    l.PanelY = 64;
    for (int r = 0; r < 4; ++r) {
        const auto top = static_cast<std::uint16_t>(r * kPanelPitch);
        l.PanelRects[static_cast<std::size_t>(r)] =
            TPanelRect{0, top, kPanelWidth, static_cast<std::uint16_t>(top + kPanelHeight)};
    }
    // Pose 0 stands at the panel's left and the lines move right of the middle; pose 1 the
    // other way round.
    l.LineOffsetX = {{{36, 36, 36}, {-36, -36, -36}}};
    l.LineY = {84, 108, 132};
    for (int pose = 0; pose < 2; ++pose) {
        const auto top = static_cast<std::uint16_t>(pose * kPanelPitch);
        l.FigureRects[static_cast<std::size_t>(pose)] =
            TPanelRect{kFigureLeft, top, kFigureLeft + kFigureWidth, static_cast<std::uint16_t>(top + kFigureHeight)};
    }
    l.FigureX = {188, 548};
    l.FigureY = {71, 71};
    return l;
}

std::string WriteTutorialLine(const TTutorialStep& s) {
    std::string line = std::to_string(s.Message) + ";" + std::to_string(s.Wait) + ";";
    for (std::int32_t v : s.Targets)
        line += std::to_string(v) + ";";
    return line + std::to_string(s.Mode) + ";";
}

vcl::TStringList WriteTutorialLines(const std::vector<TTutorialStep>& steps) {
    vcl::TStringList out;
    for (const TTutorialStep& s : steps)
        out.Add(WriteTutorialLine(s));
    return out;
}

std::vector<BigHintSpec> DemoBigHints() {
    std::vector<BigHintSpec> hints(3);
    hints[0].number = 1;
    hints[0].english = {"THE MOUSE MOVES THE STONE", "IN YOUR HAND. LOWER IT ONTO", "THE SOCKET TO LET IT GO.",
                        "CLICK TO BEGIN."};
    hints[0].german = {"DIE MAUS BEWEGT DEN STEIN", "IN DEINER HAND. SENKE IHN AUF", "DEN SOCKEL, UM IHN LOSZULASSEN.",
                       "KLICKEN ZUM BEGINNEN."};
    hints[0].pictures = BigHintSpec::Pictures::Shared;
    hints[1].number = 2;
    hints[1].english = {"THE LEFT AND RIGHT MOUSE", "BUTTONS TURN THE STONE", "ONE WAY OR THE OTHER.",
                        "CLICK TO BEGIN."};
    hints[1].german = {"DIE LINKE UND DIE RECHTE", "MAUSTASTE DREHEN DEN STEIN", "IN DIE EINE ODER ANDERE RICHTUNG.",
                       "KLICKEN ZUM BEGINNEN."};
    hints[1].pictures = BigHintSpec::Pictures::PerLanguage;
    // The third hint has no picture: its text shows alone.
    hints[2].number = 3;
    hints[2].english = {"A MARK SHOWS THE HEIGHT", "THE TOWER MUST REACH.", "IT LIGHTS UP ONCE REACHED.",
                        "CLICK TO BEGIN."};
    hints[2].german = {"EINE MARKE ZEIGT DIE H\xD6HE,", "DIE DER TURM ERREICHEN MUSS.", "SIE LEUCHTET, WENN ER SIE ERREICHT.",
                       "KLICKEN ZUM BEGINNEN."};
    hints[2].pictures = BigHintSpec::Pictures::None;
    return hints;
}

void AddMessagePanel(DataSet& set, const std::string&) {
    AddPicture(set, "TEXTURES\\PRAX.K7P", 512, 512, true, PanelPixel);
    set.AddText("TEXTURES\\PRAX.CFG", KeyKind::Settings, WritePanelLayoutLines(DemoPanelLayout()));
}

void AddBigHints(DataSet& set, const std::string&) {
    for (const BigHintSpec& h : DemoBigHints()) {
        const std::string base = HintFolder() + std::to_string(h.number);
        vcl::TStringList text;
        for (const std::string& s : h.english)
            text.Add(s);
        for (const std::string& s : h.german)
            text.Add(s);
        // Big-hint texts use the settings key, their pictures the file key, as their loaders do.
        set.AddText(base + ".TXT", KeyKind::Settings, text);
        const Painter picture = h.number == 1 ? Painter(MovingHint) : TurningHint({250, 160, 40});
        switch (h.pictures) {
        case BigHintSpec::Pictures::Shared:
            AddPicture(set, base + ".K7G", kHintSize, kHintSize, false, picture);
            break;
        case BigHintSpec::Pictures::PerLanguage:
            AddPicture(set, base + "-0.K7G", kHintSize, kHintSize, false, TurningHint({250, 160, 40}));
            AddPicture(set, base + "-1.K7G", kHintSize, kHintSize, false, TurningHint({90, 170, 250}));
            break;
        case BigHintSpec::Pictures::None:
            break;
        }
    }
}

} // namespace mkdata
