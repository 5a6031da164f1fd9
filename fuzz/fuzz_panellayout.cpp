// The message panel's layout reader over any text: a file it takes writes back to lines that read
// as the same layout; a file it refuses leaves the layout it was given and says why.
#include "u_MainGame_hud.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

vcl::TStringList LinesOf(const TPanelLayout& l) {
    std::vector<std::string> v(kPanelLayoutLines);
    auto put = [&v](int i, long n) { v[static_cast<std::size_t>(i)] = std::to_string(n); };
    auto rect = [&put](int i, const TPanelRect& r) {
        put(i, r.Left), put(i + 1, r.Top), put(i + 2, r.Right), put(i + 3, r.Bottom);
    };
    put(1, l.PanelX), put(2, l.PanelY);
    for (int r = 0; r < 4; ++r)
        rect(4 + 4 * r, l.PanelRects[static_cast<std::size_t>(r)]);
    for (int p = 0; p < 2; ++p)
        for (int i = 0; i < 3; ++i)
            put(21 + 3 * p + i, l.LineOffsetX[static_cast<std::size_t>(p)][static_cast<std::size_t>(i)]);
    for (int i = 0; i < 3; ++i)
        put(28 + i, l.LineY[static_cast<std::size_t>(i)]);
    for (int p = 0; p < 2; ++p) {
        rect(32 + 4 * p, l.FigureRects[static_cast<std::size_t>(p)]);
        put(41 + 2 * p, l.FigureX[static_cast<std::size_t>(p)]);
        put(42 + 2 * p, l.FigureY[static_cast<std::size_t>(p)]);
    }
    vcl::TStringList out;
    for (const std::string& s : v)
        out.Add(s);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vcl::TStringList lines;
    lines.SetText(data, size);
    TPanelLayout layout;
    layout.PanelX = 4321;
    std::string why;
    if (!ReadPanelLayout(lines, layout, why)) {
        if (why.empty() || layout.PanelX != 4321 || layout.LineY[0] != 0)
            __builtin_trap();
        return 0;
    }
    TPanelLayout again;
    if (!ReadPanelLayout(LinesOf(layout), again, why) || LinesOf(again) != LinesOf(layout))
        __builtin_trap();
    return 0;
}
