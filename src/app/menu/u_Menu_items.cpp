// The 25 item slots every menu page and the heads-up texts are written into: emptying them for
// a new page, laying out items from their strings, and the checked access the other menu units
// use so that no index from a page, a font file or game play reads past a table.
#include "u_Menu.h"
#include "u_Menu_internal.h"

#include "vcl/Numbers.h"

#include <algorithm>
#include <cmath>
#include <limits>

TMenuServices MenuServices;

namespace {

// Transition kinds of a new page: a new background cross-fades in, else the current one fades.
constexpr std::uint8_t kCrossFade = 3;
constexpr std::uint8_t kFadeCurrentPicture = 4;

} // namespace

namespace menu_detail {

std::int32_t Nearest(double Value) {
    if (std::isnan(Value))
        return 0;
    constexpr double low = std::numeric_limits<std::int32_t>::min();
    constexpr double high = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(vcl::Round(std::clamp(Value, low, high)));
}

TLine* Slot(int Item) {
    if (Item < 1 || Item > kMenuSlots)
        return nullptr;
    return &MenuItems[static_cast<std::size_t>(Item)];
}

const TColorFade* Style(int Index) {
    if (Index < 0 || Index >= kFadeStyles)
        return nullptr;
    return &ColorFades[static_cast<std::size_t>(Index)];
}

const TFontSlot* FontSize(int Index) {
    if (Index < 0 || Index >= kFontSizes)
        return nullptr;
    return &FontSlots[static_cast<std::size_t>(Index)];
}

int SlotsInUse() {
    return std::min<int>(ItemCount, kMenuSlots);
}

void PlayMenuSound(std::uint8_t Number) {
    if (Number == 0 || !SoundOn)
        return;
    MenuServices.PlaySound(kMenuSoundFlags, Number + 1);
}

} // namespace menu_detail

void TMenu::ClearItems() {
    for (int i = 1; i <= kMenuSlots; ++i) {
        TLine& line = MenuItems[static_cast<std::size_t>(i)];
        line.Text.clear();
        line.OffsetX = line.LetterSpacing = line.X = line.Y = line.Width = line.TextLength = 0;
        line.HitX1 = line.HitX2 = line.HitY1 = line.HitY2 = 0;
        line.BarY = line.BarX = 0;
        // Selectors keep their value across a rebuild; an item without values of its own that
        // pointed at this very page loses it.
        if (line.ChoiceCount == 0 && CurrentPage == line.TargetPage)
            line.Choice = 0;
        line.ChoiceCount = line.Kind = 0;
        line.HoverSound = line.LeaveSound = line.ClickSound = 0;
        line.TargetPage = 0;
        line.HasHint = line.SwapButtons = line.Wraps = false;
    }
    PageTransition.BackgroundEffect = kCrossFade;
    PageTransition.PlainEffect = kFadeCurrentPicture;
    PageTransition.BackgroundDuration = 250;
    PageTransition.PlainDuration = 350;
    ItemCount = kMenuSlots;
}

void TMenu::LayoutItem(const std::string& Placement, const std::string& Rows, const std::string& Behavior,
                       const std::string& Wraps) {
    ParsePlacement(Placement);
    ParseRows(Rows);
    ParseBehavior(Behavior);
    ParseWrapList(Wraps);
}

void UpdateFontScale() {
    FontScaleX = static_cast<float>(FontSizePercent * double(ScaleX) / 100.0);
    FontScaleY = static_cast<float>(FontSizePercent * double(ScaleY) / 100.0);
}
