// The layout strings: short comma-ended tokens that place items on the 26-column grid, give them
// their rows, their kind, look and behaviour, and mark the selectors that wrap. The strings are
// the pages' own constants, so a malformed one is a programming error: it raises ELayoutError
// naming the string and the token instead of touching a slot that does not exist.
#include "u_Menu.h"
#include "u_Menu_internal.h"

#include <algorithm>

using menu_detail::Nearest;
using menu_detail::TLayoutToken;

namespace {

// Fixed fields are counted back from the comma because the item number varies in length: in
// "12C10," the last three characters are alignment C, font 1 and hint 0, which leaves 12 as the
// number.
constexpr std::size_t kPlacementFields = 3;  // alignment, font, hint
constexpr std::size_t kRowFields = 3;        // y in design units
constexpr std::size_t kBehaviorFields = 7;   // kind, fade, speed, two-digit count, two-digit page
constexpr std::size_t kWrapFields = 0;
constexpr int kColumns = 26;
constexpr float kPulseStep = 30.0f;          // units per second per letter past "A"

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// Number raises ELayoutError outside the slot range, so Slot cannot return nullptr here and the
// dereference needs no check.
TLine& ItemOf(const TLayoutToken& token) {
    return *menu_detail::Slot(token.Number(1, kMenuSlots, "item number"));
}

} // namespace

ELayoutError::ELayoutError(const std::string& Layout, const std::string& Token, const std::string& Why)
    : vcl::Exception("layout string " + Quoted(Layout) + ", token " + Quoted(Token) + ": " + Why),
      Layout(Layout), Token(Token) {}

namespace menu_detail {

// Keeps a reference to the layout string, so a token must not outlive it.
TLayoutToken::TLayoutToken(const std::string& Layout, std::size_t Start, std::size_t Comma, std::size_t Fixed)
    : layout_(Layout), start_(Start), comma_(Comma), fixed_(Fixed) {}

int TLayoutToken::Number(int Low, int High, const char* What) const {
    // Cannot wrap below zero, since ForEachLayoutToken rejects a token shorter than its fields
    // plus one character before it is applied.
    const std::size_t end = comma_ - fixed_;
    if (end <= start_)
        Fail(std::string("no ") + What);
    long value = 0;
    for (std::size_t i = start_; i < end; ++i) {
        if (!IsDigit(layout_[i]))
            Fail(std::string(What) + " is not a decimal number");
        // Holding the value at a million also keeps a long run of digits from overflowing.
        value = std::min(value * 10 + (layout_[i] - '0'), 1000000L);  // only the range matters past this
    }
    if (value < Low || value > High)
        Fail(std::string(What) + " outside " + std::to_string(Low) + ".." + std::to_string(High));
    return static_cast<int>(value);
}

// Unchecked: Index must stay below the field count passed to ForEachLayoutToken.
char TLayoutToken::Field(std::size_t Index) const {
    return layout_[comma_ - fixed_ + Index];
}

int TLayoutToken::Digits(std::size_t Index, std::size_t Count, const char* What) const {
    int value = 0;
    for (std::size_t i = 0; i < Count; ++i) {
        const char c = Field(Index + i);
        if (!IsDigit(c))
            Fail(std::string(What) + " is not a decimal number");
        value = value * 10 + (c - '0');
    }
    return value;
}

void TLayoutToken::Fail(const std::string& Why) const {
    throw ELayoutError(layout_, layout_.substr(start_, comma_ - start_), Why);
}

void ForEachLayoutToken(const std::string& Layout, std::size_t Fixed,
                        const std::function<void(const TLayoutToken&)>& Apply) {
    if (Layout.size() > kMaxLayoutLength)
        throw ELayoutError(Layout, "", "longer than 255 characters");
    std::size_t start = 0;
    for (std::size_t p = 0; p < Layout.size(); ++p) {
        if (Layout[p] != ',')
            continue;
        const TLayoutToken token(Layout, start, p, Fixed);
        // With no fixed fields this still rejects an empty token, as in "3,,7,".
        if (p - start < Fixed + 1)
            token.Fail("too short for its fields");
        // Applied at once, so a later malformed token leaves the earlier items already changed.
        Apply(token);
        start = p + 1;
    }
    // The tokens before are applied, as they would be if the rest were ignored; a token without
    // its comma is still a mistake in the page's constants.
    if (start < Layout.size())
        throw ELayoutError(Layout, Layout.substr(start), "no comma after the last token");
}

std::int32_t LayoutWidth(const TMenu& Menu, const std::string& Text, std::size_t Count, std::uint8_t Font) {
    // Count becomes a double before the subtraction, as an unsigned 0 - 1 would wrap. Five
    // characters with 2 between them at scale 1.5 lose 2 * 4 * 1.5 = 12 pixels.
    const double between = double(GlyphSpacingReduction) - FontSpacingAdjust[Font];
    return Menu.MeasureText(Text.substr(0, Count), Font) -
           Nearest(between * (double(Count) - 1.0) * double(FontScaleX));
}

} // namespace menu_detail

// Reads the item's Text, OffsetX and LetterSpacing, so the page must fill these before the layout
// strings are parsed.
void TMenu::ParsePlacement(const std::string& S) {
    menu_detail::ForEachLayoutToken(S, kPlacementFields, [this](const TLayoutToken& token) {
        TLine& line = ItemOf(token);
        const char align = token.Field(0);
        const int font = token.Digits(1, 1, "font digit");
        if (font >= kFontSizes)
            token.Fail("font size above 3");
        const bool hint = token.Field(2) == '1';

        // Writing starts only after every field has passed its check, so a bad token leaves its
        // own item untouched.
        line.Font = static_cast<std::uint8_t>(font);
        line.HasHint = hint;
        const std::size_t n = std::min(line.Text.size(), kMaxDrawnCharacters);
        line.TextLength = static_cast<std::int32_t>(n);
        line.Width = menu_detail::LayoutWidth(*this, line.Text, n, line.Font);
        line.Height = Nearest(FontSlots[line.Font].GlyphHeight * double(FontScaleY));

        const double w = MenuServices.ScreenWidth();
        const double column = w / kColumns;
        const double s = ScaleX;
        const double gaps = double(n) - 1.0;
        std::int32_t x;
        if (align >= 'A' && align <= 'Z') {
            x = Nearest(column * (align - 'A') + line.OffsetX * s);
        } else if (align >= 'a' && align <= 'z') {
            // Letter spacing is taken off the left edge so the right edge stays on its column. On
            // a 1040 pixel screen at scale 1, "c" with width 100, six characters and spacing 2
            // gives 1040 - 90 - 100 = 850; the final width of 110 then ends at 960, two columns of
            // 40 from the right.
            x = static_cast<std::int32_t>(w) -
                Nearest(column * (align - 'a') - (line.OffsetX - line.LetterSpacing * gaps) * s) - line.Width;
        } else {
            // Any other alignment character centres, shifting left by half the total letter
            // spacing.
            x = Nearest((line.OffsetX - line.LetterSpacing * gaps / 2.0) * s + (w - line.Width) / 2.0);
        }
        line.X = std::max(x, 0);
        // Widened only after X is known, because the formulas above account for the spacing
        // separately. Empty text is left out, as its gap count is -1.
        if (n > 0)
            line.Width = Nearest(line.LetterSpacing * gaps * s + line.Width);
    });
}

void TMenu::ParseRows(const std::string& S) {
    menu_detail::ForEachLayoutToken(S, kRowFields, [](const TLayoutToken& token) {
        TLine& line = ItemOf(token);
        // Always three digits: "3120," puts item 3 at row 120, which is pixel 180 at a vertical
        // scale of 1.5.
        const int y = token.Digits(0, 3, "row");
        line.Y = Nearest(y * double(ScaleY));
    });
}

// For example "51-A0307," gives item 5 kind 1, fade style 1, no pulse, 3 choices and target page
// 7. Choice itself is not touched, so a selector keeps its value.
void TMenu::ParseBehavior(const std::string& S) {
    menu_detail::ForEachLayoutToken(S, kBehaviorFields, [](const TLayoutToken& token) {
        TLine& line = ItemOf(token);
        const int kind = token.Digits(0, 1, "kind digit");
        // A dash takes the style with the same number as the kind, so it fails for kinds above 5.
        const int fade = token.Field(1) == '-' ? kind : token.Digits(1, 1, "fade style");
        if (fade >= kFadeStyles)
            token.Fail("fade style above 5");
        // "A" gives 0 and "C" gives 2, or 60 units per second; UpdateHover pulses only items whose
        // speed is above zero.
        const int speed = static_cast<unsigned char>(token.Field(2)) - 'A';
        const int choices = token.Digits(3, 2, "choice count");
        const int target = token.Digits(5, 2, "target page");

        line.Kind = static_cast<std::uint8_t>(kind);
        line.FadeIndex = static_cast<std::uint8_t>(fade);
        line.FixedColor = -1;
        line.PulseSpeed = speed * kPulseStep;
        line.ChoiceCount = static_cast<std::uint8_t>(choices);
        line.TargetPage = static_cast<std::uint8_t>(target);
        // Starts at the resting end of the style just chosen, from which UpdateHover raises it.
        line.FadeValue = ColorFades[line.FadeIndex].LowValue;
    });
}

// Only sets the flag; ClearItems is what resets it, so an item left out of the list keeps its
// earlier state.
void TMenu::ParseWrapList(const std::string& S) {
    menu_detail::ForEachLayoutToken(S, kWrapFields, [](const TLayoutToken& token) { ItemOf(token).Wraps = true; });
}
