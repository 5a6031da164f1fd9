// Where the menu pages show the level preview picture and its frame.
#include "u_Menu.h"

#include "u_Variables.h"

#include "vcl/Numbers.h"

#include <algorithm>

namespace {

struct TDesignRect {
    int X, Y, Width, Height;  // design units
};

constexpr TDesignRect kMainPagePreview{19, 19, 200, 150};
constexpr TDesignRect kLevelPagePreview{250, 104, 300, 225};

// Sprite positions are unsigned 16-bit pixels.
std::int32_t Pixel(std::int64_t v) { return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 0, 0xFFFF)); }

} // namespace

TPreviewOverlay PreviewPlacement(std::uint8_t Page) {
    const TDesignRect& r = Page == pgMain ? kMainPagePreview : kLevelPagePreview;
    TPreviewOverlay p;
    p.Shown = true;
    p.X = Pixel(vcl::Round(r.X * ScaleX));
    p.Y = Pixel(vcl::Round(r.Y * ScaleY));
    p.Width = static_cast<float>(vcl::Round(r.Width * ScaleX));
    p.Height = static_cast<float>(vcl::Round(r.Height * ScaleY));
    return p;
}

TPreviewOverlay LeavingPagePreview() {
    return PreviousPage == pgLevelAndPlayer ? PreviewPlacement(pgLevelAndPlayer) : TPreviewOverlay{};
}
