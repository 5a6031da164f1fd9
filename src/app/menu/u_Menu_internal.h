// What the menu's own units share and nobody else uses: rounding to pixels, checked access to
// the slot, style and font tables, menu sounds, the layout-string scanner and the glyph pen.
#pragma once

#include "u_Menu.h"

#include "d3d8/d3d8types.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

class TQDSpriteEngine;

namespace menu_detail {

// Nearest integer, halves to the even neighbour (every pixel conversion of the menu). A value
// past the 32-bit range is held at its end, and one that is not a number gives 0, so that no
// frame fails on a bad value.
std::int32_t Nearest(double Value);

// The slot of item 1..25, the fade style 0..5 and the font size 0..3, or nullptr outside.
TLine* Slot(int Item);
const TColorFade* Style(int Index);
const TFontSlot* FontSize(int Index);

// ItemCount as a loop bound, read once by the caller and never past the 25 slots.
int SlotsInUse();

// Sound number n (1..255) plays sound slot n + 1 while sound effects are on; 0 plays nothing.
void PlayMenuSound(std::uint8_t Number);

// One token of a layout string: the fields counted back from its comma and the number before.
class TLayoutToken {
public:
    TLayoutToken(const std::string& Layout, std::size_t Start, std::size_t Comma, std::size_t Fixed);

    // The number before the fixed fields, which must lie in Low..High.
    int Number(int Low, int High, const char* What) const;
    // Fixed field Index (0 = the first after the number) as a character.
    char Field(std::size_t Index) const;
    // Count decimal digits from fixed field Index as a number.
    int Digits(std::size_t Index, std::size_t Count, const char* What) const;
    [[noreturn]] void Fail(const std::string& Why) const;

private:
    const std::string& layout_;
    std::size_t start_, comma_, fixed_;
};

// Calls Apply for each comma-ended token of Layout, left to right, each with Fixed characters
// of fields before its comma. Raises ELayoutError for a string over 255 characters (before
// anything is applied) and for text after the last comma (after every token is applied).
void ForEachLayoutToken(const std::string& Layout, std::size_t Fixed,
                        const std::function<void(const TLayoutToken&)>& Apply);

// Layout width of Count characters of Text in font size Font: the measured width less the
// spacing reduction and adjustment between the glyphs (letter spacing not included).
std::int32_t LayoutWidth(const TMenu& Menu, const std::string& Text, std::size_t Count, std::uint8_t Font);

// Draws the first Count characters of Text glyph by glyph from (X, Y) in font size Font, each
// glyph moving the pen by its own rounded advance. Glyphs the font lacks are skipped without
// moving the pen; a glyph whose place falls outside the sprite range is not drawn.
void DrawGlyphRun(const TMenu& Menu, TQDSpriteEngine& Sprites, const std::string& Text, std::size_t Count,
                  std::int32_t X, std::int32_t Y, std::uint8_t Font, std::int32_t LetterSpacing, D3DCOLOR Colour);

// TEffects::StartTransition, not forced. Without even the default picture the old picture stays
// on screen and no transition starts; that is said on standard error.
void StartBackgroundTransition(const std::string& FileName, std::uint8_t Kind, std::uint32_t Duration,
                               std::uint8_t Sound);

// Alpha 0..255 of a fade value: its rounded magnitude, at most 255.
std::uint32_t AlphaOf(float FadeValue);

} // namespace menu_detail
