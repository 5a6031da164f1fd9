// The bitmap font: every menu text, hint line and heads-up text is drawn glyph by glyph from one
// picture holding up to four sizes as horizontal strips. The metrics file says where the glyphs
// of each strip start and end, where the strips lie and how much space follows a glyph.
#include "u_Menu.h"
#include "u_Menu_internal.h"

#include "u_Encrypt.h"
#include "u_texture.h"
#include "u_Variables.h"

#include "vcl/Exceptions.h"
#include "vcl/Numbers.h"
#include "vcl/Paths.h"

#include <algorithm>
#include <iostream>
#include <limits>
#include <optional>

namespace {

const char* const kFontListFile = "FONTS.TXT";
const char* const kFontFolder = "FONTS\\";
const char* const kPresetFontName = "Default";  // without a font list

// Fills the row starts a strip does not need. GetGlyphRect picks a row only if a 16-bit position
// is greater than its start, which can never hold for 65535.
constexpr std::uint16_t kNoRow = 65535;

using menu_detail::Nearest;

// Reads the metrics lines in order; every value is checked against its field before use.
class MetricsReader {
public:
    // Keeps a reference to the list, so the list must outlive the reader.
    explicit MetricsReader(const vcl::TStringList& lines) : lines_(lines) {}

    // Gives nothing for an index outside the list, for text that is not a number and for a number
    // outside low to high. It does not move the position used by Next.
    std::optional<std::int32_t> Line(int index, std::int32_t low, std::int32_t high) const {
        if (index < 0 || index >= lines_.Count())
            return std::nullopt;
        const auto v = vcl::TryStrToInt(lines_[index]);
        if (!v || *v < low || *v > high)
            return std::nullopt;
        return v;
    }
    // The position moves on even when the value is refused, so callers can read a whole group and
    // test it once afterwards.
    std::optional<std::int32_t> Next(std::int32_t low, std::int32_t high) { return Line(next_++, low, high); }
    void Seek(int index) { next_ = index; }

private:
    const vcl::TStringList& lines_;
    int next_ = 0;
};

constexpr std::int32_t kInt16Low = std::numeric_limits<std::int16_t>::min();
constexpr std::int32_t kInt16High = std::numeric_limits<std::int16_t>::max();
constexpr std::int32_t kInt32High = std::numeric_limits<std::int32_t>::max();

} // namespace

bool ReadFontMetrics(const vcl::TStringList& Lines, TFontMetrics& Metrics) {
    MetricsReader in(Lines);
    TFontMetrics m;
    const auto lastSize = in.Line(7, 0, kFontSizes - 1);
    const auto lastFade = in.Line(8, -1, 5);
    const auto glyphEnd = in.Line(9, 0, 60);
    if (!lastSize || !lastFade || !glyphEnd || !in.Line(10, kInt16Low, kInt16High))
        return false;
    m.SizeCount = *lastSize + 1;
    m.FadeCount = *lastFade + 1;
    m.GlyphEnd = *glyphEnd;

    for (int i = 0; i < m.SizeCount; ++i) {
        const auto x = in.Line(i, kInt16Low, kInt16High);
        if (!x)
            return false;
        m.Slots[i].OriginX = static_cast<std::int16_t>(*x);
    }
    // A size percent that is not a number at all means 100; a number must fit its field.
    if (Lines.Count() <= 5)
        return false;
    if (vcl::TryStrToInt(Lines[5])) {
        const auto percent = in.Line(5, 0, 65535);
        if (!percent)
            return false;
        m.SizePercent = static_cast<std::uint16_t>(*percent);
    } else {
        m.SizePercent = 100;
    }
    const auto rowHeight = in.Line(6, 0, 65535);
    if (!rowHeight)
        return false;
    m.RowHeight = static_cast<std::uint16_t>(*rowHeight);

    in.Seek(11);
    for (int i = 0; i < m.SizeCount; ++i) {
        const auto spacing = in.Next(kInt16Low, kInt16High);
        // Not stored, but it has to be read to keep the following values in step, and it must
        // still be a valid number.
        const auto unused = in.Next(kInt16Low, kInt16High);
        const auto height = in.Next(kInt16Low, kInt16High);
        const auto originY = in.Next(kInt16Low, kInt16High);
        if (!spacing || !unused || !height || !originY)
            return false;
        m.Slots[i].GlyphSpacing = static_cast<std::int16_t>(*spacing);
        m.Slots[i].GlyphHeight = static_cast<std::int16_t>(*height);
        m.Slots[i].OriginY = static_cast<std::int16_t>(*originY);
    }
    for (int j = 0; j < m.FadeCount; ++j) {
        const auto high = in.Next(0, 255);
        const auto low = in.Next(0, 255);
        const auto rise = in.Next(0, kInt32High);
        const auto fall = in.Next(0, kInt32High);
        const auto lowColor = in.Next(0, kInt32High);
        const auto highColor = in.Next(0, kInt32High);
        if (!high || !low || !rise || !fall || !lowColor || !highColor)
            return false;
        TColorFade& f = m.Fades[j];
        f.HighValue = static_cast<std::uint8_t>(*high);
        f.LowValue = static_cast<std::uint8_t>(*low);
        f.RiseSpeed = static_cast<std::uint32_t>(*rise);
        f.FallSpeed = static_cast<std::uint32_t>(*fall);
        f.LowColor = static_cast<std::uint32_t>(*lowColor);
        f.HighColor = static_cast<std::uint32_t>(*highColor);
    }
    for (int i = 0; i < m.SizeCount; ++i)
        for (int g = 0; g <= m.GlyphEnd; ++g) {
            // One position more than there are glyphs: glyph g reaches from position g to position
            // g + 1, so the last glyph needs the end mark too.
            const auto pos = in.Next(0, 65535);
            if (!pos)
                return false;
            m.Slots[i].GlyphPos[g] = static_cast<std::uint16_t>(*pos);
        }
    const auto reduction = in.Next(0, 255);
    if (!reduction)
        return false;
    m.SpacingReduction = static_cast<std::uint8_t>(*reduction);
    for (int i = 0; i < m.SizeCount; ++i) {
        const auto adjust = in.Next(-128, 127);
        if (!adjust)
            return false;
        m.SpacingAdjust[i] = static_cast<std::int8_t>(*adjust);
    }
    Metrics = m;
    return true;
}

// Positions run on as if the strip were one long line, while the picture breaks it into rows. A
// row starts at the first glyph whose right edge no longer fits. With a width of 256 and positions
// 0, 100, 200, 300, the glyph from 200 to 300 does not fit, so 200 is stored and the next limit is
// 456. The first row is not stored, so four starts describe five rows.
bool ComputeFontRowStarts(const TFontSlot& Slot, int GlyphEnd, std::int32_t PictureWidth,
                          std::array<std::uint16_t, 4>& RowStarts) {
    std::array<std::uint16_t, 4> rows;
    rows.fill(kNoRow);
    // Keeps g + 1 within the positions that ReadFontMetrics can fill.
    const int end = std::clamp(GlyphEnd, 0, 60);
    std::int64_t s = 0;
    std::size_t r = 0;
    for (int g = 0; g < end; ++g) {
        if (Slot.GlyphPos[g + 1] > PictureWidth + s) {
            if (r == rows.size())
                return false;  // a sixth row
            s = Slot.GlyphPos[g];
            rows[r++] = Slot.GlyphPos[g];
        }
    }
    RowStarts = rows;
    return true;
}

// The picture and metrics are read and checked in local copies first; the font in use is replaced
// only when all of it is good. A failed load therefore leaves the old picture and metrics working
// together.
bool TMenu::LoadFont(std::uint8_t Choice) {
    if (!Cipher || !FontTexture) {
        std::cerr << "The bitmap font has no cipher or no picture record to load into.\n";
        return false;
    }
    vcl::TStringList list;
    try {
        Cipher->LoadList(kFontListFile, TEncrypt::kDecipher, list, FileCipherKey, false, true);
    } catch (const vcl::Exception&) {
        // An unreadable list is no failure: it counts as empty, and the preset name is used.
        list.Clear();
    }
    int listed = list.Count();
    // An empty last line is not a font.
    if (listed > 0 && list[listed - 1].empty())
        --listed;
    // The count the loading sequence took from the list; the list itself bounds it.
    const int count = std::min<int>(FontCount > 0 ? FontCount : listed, listed);
    std::string name = kPresetFontName;
    if (count > 0) {
        // Choice counts from 0, and one past the end becomes the last font: 7 with three fonts
        // becomes 2.
        if (Choice >= count)
            Choice = static_cast<std::uint8_t>(count - 1);
        name = list[Choice];
    } else {
        Choice = 0;
    }
    FontChoice = Choice;

    // The preset name leads to FONTS\Default3.K7P and FONTS\Default3.OFS.
    const std::string base = std::string(kFontFolder) + name + "3";
    const std::string pictureFile = base + ".K7P";
    const std::string metricsFile = base + ".OFS";
    if (name.empty() || !vcl::FileExists(pictureFile))
        return false;

    TFontMetrics metrics;
    TQDTexture picture;
    // Starts as a copy of the current values; only the sizes the metrics describe are computed
    // anew.
    std::array<std::array<std::uint16_t, 4>, 4> rowStarts = FontRowStarts;
    try {
        vcl::TStringList lines;
        Cipher->LoadList(metricsFile, TEncrypt::kDecipher, lines, FileCipherKey, false, true);
        if (!ReadFontMetrics(lines, metrics)) {
            std::cerr << "The font metrics \"" << metricsFile << "\" are damaged.\n";
            return false;
        }
        // The width is checked here because the row computation below depends on it.
        const HRESULT hr = LoadTexture(pictureFile, 0, 1, picture, TEncrypt::kDecipher, FileCipherKey, false, true);
        if (FAILED(hr) || !picture.Texture || picture.Width <= 0) {
            std::cerr << "The font picture \"" << pictureFile << "\" cannot be read.\n";
            return false;
        }
        for (int f = 0; f < metrics.SizeCount; ++f)
            if (!ComputeFontRowStarts(metrics.Slots[f], metrics.GlyphEnd, picture.Width, rowStarts[f])) {
                std::cerr << "A strip of the font \"" << name << "\" needs more than five picture rows.\n";
                return false;
            }
    } catch (const vcl::Exception& e) {
        std::cerr << "The font \"" << name << "\" cannot be loaded: " << e.what() << "\n";
        return false;
    }

    *FontTexture = picture;
    FontSizePercent = metrics.SizePercent;
    UpdateFontScale();
    FontRowHeight = metrics.RowHeight;
    // Sizes beyond SizeCount keep what they held before.
    for (int f = 0; f < metrics.SizeCount; ++f) {
        TFontSlot& slot = FontSlots[f];
        const TFontSlot& read = metrics.Slots[f];
        slot.OriginX = read.OriginX;
        slot.OriginY = read.OriginY;
        slot.GlyphHeight = read.GlyphHeight;
        slot.GlyphSpacing = read.GlyphSpacing;
        // Positions past the new end may remain from an earlier font. FontGlyphCount, set below,
        // keeps the glyph methods from using them.
        std::copy_n(read.GlyphPos.begin(), metrics.GlyphEnd + 1, slot.GlyphPos.begin());
        FontSpacingAdjust[f] = metrics.SpacingAdjust[f];
        FontRowStarts[f] = rowStarts[f];
    }
    for (int j = 0; j < metrics.FadeCount; ++j) {
        TColorFade& fade = ColorFades[j];
        const TColorFade& read = metrics.Fades[j];
        // Copied field by field because the metrics file has no value for UseAlpha; assigning the
        // whole record would overwrite that setting.
        fade.HighValue = read.HighValue;
        fade.LowValue = read.LowValue;
        fade.RiseSpeed = read.RiseSpeed;
        fade.FallSpeed = read.FallSpeed;
        fade.LowColor = read.LowColor;
        fade.HighColor = read.HighColor;
    }
    GlyphSpacingReduction = metrics.SpacingReduction;
    // Every lookup tests against this count, so a font with fewer glyphs simply leaves the later
    // characters out.
    FontGlyphCount = static_cast<std::uint8_t>(std::min(metrics.GlyphEnd, kFontGlyphs));
    return true;
}

// The numbers are the glyphs' order within a strip: digits from 0, letters from 10 ('C' gives 12),
// then signs and umlauts up to 57. Changing the order means changing the font files as well. Small
// letters have no glyph, and callers skip them.
std::uint8_t TMenu::GetGlyphIndex(char C) const {
    // Where char is signed, the umlaut codes would be negative and miss their cases without this
    // cast.
    const auto c = static_cast<unsigned char>(C);
    if (c >= '0' && c <= '9')
        return static_cast<std::uint8_t>(c - '0');
    if (c >= 'A' && c <= 'Z')
        return static_cast<std::uint8_t>(10 + c - 'A');
    switch (c) {
    case ' ': return 36;
    case '!': return 37;
    case '"': return 38;
    case '$': return 39;
    case '%': return 40;
    case '&': return 41;
    case '(': return 42;
    case ')': return 43;
    case '+': return 44;
    case ',': return 45;
    case '-': return 46;
    case '.': return 47;
    case '/': return 48;
    case ':': return 49;
    case '<': return 50;
    case '>': return 51;
    case '?': return 52;
    case '@': return 53;
    case '_': return 54;
    // These are single-byte Latin-1 codes; the two-byte UTF-8 forms would not match.
    case 0xC4: return 55;  // A diaeresis
    case 0xD6: return 56;  // O diaeresis
    case 0xDC: return 57;  // U diaeresis
    default: return kNoGlyph;
    }
}

// Two glyphs 10 and 12 wide with a spacing of 2 at scale 1 give 12 + 14 - 2 = 24. Characters
// without a glyph add nothing, just as they take no space in drawing.
std::int32_t TMenu::MeasureText(const std::string& Text, std::uint8_t Size) const {
    if (Size >= kFontSizes)
        return 0;
    const TFontSlot& slot = FontSlots[Size];
    std::int32_t w = 0;
    bool measured = false;
    for (char c : Text) {
        const std::uint8_t g = GetGlyphIndex(c);
        if (g == kNoGlyph || g >= FontGlyphCount)
            continue;
        // Rounded glyph by glyph, as GetGlyphAdvance does, so the sum is made of whole-pixel
        // steps.
        w += Nearest((slot.GlyphPos[g + 1] - slot.GlyphPos[g] + slot.GlyphSpacing) * double(FontScaleX));
        measured = true;
    }
    // No space after the last glyph. A text without a glyph stays 0 even with negative spacing.
    if (measured && w > slot.GlyphSpacing)
        w -= Nearest(slot.GlyphSpacing * double(FontScaleX));
    return w;
}

// Turns a position on the long line into a place in the picture, using the row starts from
// ComputeFontRowStarts. An unknown size or glyph gives an empty rectangle.
RECT TMenu::GetGlyphRect(std::uint8_t Size, std::uint8_t Glyph) const {
    RECT r{0, 0, 0, 0};
    if (Size >= kFontSizes || Glyph >= kFontGlyphs || Glyph >= FontGlyphCount)
        return r;
    const TFontSlot& slot = FontSlots[Size];
    const std::uint16_t e = slot.GlyphPos[Glyph + 1];
    std::int32_t dx = slot.OriginX;
    std::int32_t dy = 0;
    // Starts grow from row to row, so the search goes from the last one down and stops at the
    // first that lies left of the glyph's right edge. With a start at 200, a glyph ending at
    // exactly 200 still belongs to the row before. If no start matches, the glyph is in the first
    // row and needs no shift.
    for (int row = 3; row >= 0; --row)
        if (e > FontRowStarts[Size][row]) {
            dx = slot.OriginX - FontRowStarts[Size][row];
            // Entry 0 describes the second picture row, hence the + 1.
            dy = FontRowHeight * (row + 1);
            break;
        }
    r.left = slot.GlyphPos[Glyph] + dx;
    r.top = slot.OriginY + dy;
    // The reduction trims the right side but never past the left: a glyph 3 wide with a reduction
    // of 5 becomes empty instead of reversed.
    r.right = std::max<LONG>(r.left, slot.GlyphPos[Glyph + 1] + dx - GlyphSpacingReduction);
    r.bottom = slot.OriginY + slot.GlyphHeight + dy;
    return r;
}

// Gives the step to the next glyph, which can be negative with a strongly negative spacing;
// DrawGlyphRun allows for that. A glyph 10 wide with spacing 2, adjustment 1, reduction 1 and no
// letter spacing gives 12 units, or 18 pixels at scale 1.5.
std::int32_t TMenu::GetGlyphAdvance(std::uint8_t Size, std::uint8_t Glyph, std::int32_t LetterSpacing) const {
    if (Size >= kFontSizes || Glyph >= kFontGlyphs || Glyph >= FontGlyphCount)
        return 0;
    const TFontSlot& slot = FontSlots[Size];
    // The reduction is the same amount GetGlyphRect trims off the glyph, so the visible gap stays
    // the sum of the three spacings. The first operand is 64 bits wide so that an extreme letter
    // spacing cannot overflow the sum.
    const std::int64_t units = std::int64_t(slot.GlyphPos[Glyph + 1]) - slot.GlyphPos[Glyph] + slot.GlyphSpacing +
                               FontSpacingAdjust[Size] - GlyphSpacingReduction + LetterSpacing;
    return Nearest(double(units) * double(FontScaleX));
}
