// Items come alive: the colour of an item from its fade style, the item under the mouse with its
// hover and leave sounds and its hint, the rise and fall of the fade values, the pulse of a
// pulsing item, and a click on the hovered item: its sound, the selector step, the page's action
// and the switch to another page.
#include "u_Menu.h"
#include "u_Menu_internal.h"

#include "u_Effects.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using menu_detail::Nearest;
using menu_detail::PlayMenuSound;

namespace {

constexpr float kHintShownAtOnce = 255999.0f;

std::int32_t Channel(std::uint32_t colour, int shift) { return static_cast<std::int32_t>((colour >> shift) & 0xFF); }

bool UnderMouse(const TLine& line) {
    const TFontSlot* font = menu_detail::FontSize(line.Font);
    if (!font)
        return false;
    const std::int64_t mx = MouseState.X, my = MouseState.Y;
    const std::int64_t right = std::int64_t(line.X) + line.Width - font->GlyphSpacing;
    if (line.X <= mx && mx <= right && line.Y <= my && my <= std::int64_t(line.Y) + line.Height)
        return true;
    const bool second = line.HitX1 != 0 || line.HitX2 != 0 || line.HitY1 != 0 || line.HitY2 != 0;
    return second && line.HitX1 <= mx && mx <= line.HitX2 && line.HitY1 <= my && my <= line.HitY2;
}

// Value moved towards Target by Step, never past it.
float Rise(float value, double step, float target) {
    return static_cast<float>(std::min<double>(value + step, target));
}
float Fall(float value, double step, float target) {
    return static_cast<float>(std::max<double>(value - step, target));
}

} // namespace

std::uint32_t TMenu::ComputeItemColor(std::uint8_t Item) const {
    const TLine* line = menu_detail::Slot(Item);
    const TColorFade* s = line ? menu_detail::Style(line->FadeIndex) : nullptr;
    if (!s)
        return 0;
    const std::int32_t v = std::abs(Nearest(line->FadeValue)) - s->LowValue;
    const std::int32_t span = std::int32_t(s->HighValue) - s->LowValue;
    if (span == 0)
        return s->HighColor & 0xFFFFFF;
    // Each channel on its own and held within 0..255: a value outside low..high (a pulse) or a
    // style whose high colour lies below its low one in a channel never borrows from or carries
    // into the neighbouring channel.
    std::uint32_t colour = 0;
    for (int shift : {16, 8, 0}) {
        const std::int64_t d = Channel(s->HighColor, shift) - Channel(s->LowColor, shift);
        const std::int32_t c = Channel(s->LowColor, shift) + Nearest(double(d * v) / span);
        colour |= static_cast<std::uint32_t>(std::clamp(c, 0, 255)) << shift;
    }
    return colour;
}

void TMenu::UpdateHover() {
    const double dt = MenuServices.ElapsedTime();
    const int count = menu_detail::SlotsInUse();
    const TColorFade* h = menu_detail::Style(HintLines.FadeIndex);

    // The hover of item i begins: it alone is hovered, and its hint starts over.
    auto startHover = [&](int i, TLine& line, bool withSound) {
        for (int j = 1; j <= count; ++j)
            MenuItems[static_cast<std::size_t>(j)].Hovered = false;
        if (withSound)
            PlayMenuSound(line.HoverSound);
        line.Hovered = true;
        if (line.HasHint) {
            ResetHint();
            MenuServices.BuildHint();
            HintLines.OwnerItem = static_cast<std::uint8_t>(i);
        }
    };
    auto raiseHint = [&] {
        if (h && h->HighValue > HintLines.FadeValue)
            HintLines.FadeValue = Rise(HintLines.FadeValue, h->RiseSpeed * dt, h->HighValue);
    };

    for (int i = 1; i <= count; ++i) {
        TLine& line = MenuItems[static_cast<std::size_t>(i)];
        const TColorFade* s = menu_detail::Style(line.FadeIndex);
        if (line.Kind != ikActive || !s)
            continue;
        if (line.PulseSpeed > 0) {
            // A triangle wave of the magnitude: down from the largest to the smallest through the
            // sign change, then up again, hovered or not.
            line.FadeValue = static_cast<float>(line.FadeValue + line.PulseSpeed * dt);
            if (std::fabs(line.FadeValue) > s->PulseMax)
                line.FadeValue = static_cast<float>(-s->PulseMax);
            if (std::fabs(line.FadeValue) < s->PulseMin)
                line.FadeValue = static_cast<float>(s->PulseMin);
            if (!UnderMouse(line)) {
                line.Hovered = false;
                continue;
            }
            if (!line.Hovered)
                startHover(i, line, false);
            if (line.HasHint)
                raiseHint();
            continue;
        }
        if (UnderMouse(line)) {
            if (!line.Hovered)
                startHover(i, line, true);
            if (line.HasHint) {
                if (h && !h->UseAlpha)
                    HintLines.FadeValue = kHintShownAtOnce;
                else
                    raiseHint();
            }
            if (s->HighValue > line.FadeValue)
                line.FadeValue = Rise(line.FadeValue, s->RiseSpeed * dt, s->HighValue);
        } else {
            if (line.Hovered)
                PlayMenuSound(line.LeaveSound);
            line.Hovered = false;
            if (s->LowValue < line.FadeValue)
                line.FadeValue = Fall(line.FadeValue, s->FallSpeed * dt, s->LowValue);
        }
    }

    const TLine* owner = menu_detail::Slot(HintLines.OwnerItem);
    if (owner && !owner->Hovered && h) {
        if (!h->UseAlpha)
            HintLines.FadeValue = 0.0f;
        else if (h->LowValue < HintLines.FadeValue)
            HintLines.FadeValue = Fall(HintLines.FadeValue, h->FallSpeed * dt, h->LowValue);
    }

    HoveredItem = 0;
    for (int i = count; i >= 1; --i)
        if (MenuItems[static_cast<std::size_t>(i)].Hovered) {
            HoveredItem = static_cast<std::uint8_t>(i);
            break;
        }
}

void TMenu::HandleClicks() {
    if (!MouseState.LeftClicked && !MouseState.RightClicked)
        return;
    // The bound is read once: an action or a page switch may refill the slots and ItemCount,
    // and the later slots are then those of the new page.
    const int count = menu_detail::SlotsInUse();
    for (int i = 1; i <= count; ++i) {
        TLine& line = MenuItems[static_cast<std::size_t>(i)];
        if (!line.Hovered)
            continue;
        PlayMenuSound(line.ClickSound);
        if (line.ChoiceCount > 0 && line.Kind == ikActive) {
            const bool backward = line.SwapButtons ? MouseState.RightClicked : MouseState.LeftClicked;
            if (backward) {
                if (line.Wraps && line.Choice == 1)
                    line.Choice = line.ChoiceCount;
                else if (line.Choice > 1)
                    --line.Choice;
            } else {
                if (line.Wraps && line.Choice == line.ChoiceCount)
                    line.Choice = 1;
                else if (line.Choice < line.ChoiceCount)
                    ++line.Choice;
            }
            if (line.Choice > line.ChoiceCount)
                line.Choice = 1;
            if (line.Choice < 1)
                line.Choice = line.ChoiceCount;
            MenuServices.HandleItemClick(static_cast<std::uint8_t>(i));
        }
        // The action may have rebuilt the page: what follows reads the slot as it is now.
        if (EffectType != 0 && Effects && Effects->TransitionSound > 0)
            PlayMenuSound(Effects->TransitionSound);
        if (line.TargetPage > pgNone && line.Kind == ikActive) {
            const bool changed = line.TargetPage != CurrentPage;
            PreviousPage = CurrentPage;
            ClickedItemFont = line.Font;
            CurrentPage = line.TargetPage;
            MenuServices.BuildPage(changed);
        }
    }
    MouseState.LeftClicked = false;
    MouseState.RightClicked = false;
}
