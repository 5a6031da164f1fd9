// The demo bitmap font: the 58 glyphs of the menu texts in four sizes, rendered from DejaVu Sans
// into strips of one picture, with the metrics file that says where each glyph lies. A strip
// wider than the picture continues on the next picture row, where the game's loader expects it.
#include "Generators.h"
#include "Pictures.h"

#include <stb/stb_truetype.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

namespace mkdata {
namespace {

const char* const kTrueTypeFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int kPictureWidth = 512;
constexpr int kGlyphCount = 58;
constexpr int kMaxRows = 5;
// Sized for the rows the pages put each size on (design units at 800 x 600): size 0 for the
// large arrows and page titles, 1 for the main buttons 50 rows apart (small enough that the
// setup page's longest line, the German largest screen mode, stays on the screen), 2 for the
// labels 15 rows apart and the hint lines, 3 for the level page's labels 25 rows apart.
constexpr std::array<int, 4> kPixelHeights = {40, 34, 15, 22};

// The characters of glyphs 0..57, in glyph order (Windows-1252 codes equal the code points).
std::vector<int> GlyphCharacters() {
    std::vector<int> cs;
    for (int c = '0'; c <= '9'; ++c)
        cs.push_back(c);
    for (int c = 'A'; c <= 'Z'; ++c)
        cs.push_back(c);
    for (int c : std::initializer_list<int>{' ', '!', '"', '$', '%', '&', '(', ')', '+', ',', '-', '.', '/', ':', '<', '>', '?', '@', '_',
                  0xC4, 0xD6, 0xDC})
        cs.push_back(c);
    return cs;
}

struct Strip {
    float scale = 0;
    int cellHeight = 0;
    int baseline = 0;
    int spacing = 0;
    std::array<int, kGlyphCount + 1> pos{};
    std::array<int, kGlyphCount> row{};   // picture row of each glyph
    std::array<int, kGlyphCount> rowStart{};  // strip position where that row begins
    int rows = 1;
    int originY = 0;
};

} // namespace

void AddFonts(DataSet& set, const std::string&) {
    vcl::Bytes ttf = vcl::ReadHostFile(kTrueTypeFile);
    stbtt_fontinfo font;
    if (ttf.empty() || !stbtt_InitFont(&font, ttf.data(), stbtt_GetFontOffsetForIndex(ttf.data(), 0)))
        throw std::runtime_error(std::string("cannot read the font ") + kTrueTypeFile);
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&font, &ascent, &descent, &gap);
    const std::vector<int> chars = GlyphCharacters();

    std::array<Strip, 4> strips;
    int rowHeight = 0;
    for (std::size_t i = 0; i < strips.size(); ++i) {
        Strip& s = strips[i];
        s.scale = stbtt_ScaleForPixelHeight(&font, float(kPixelHeights[i]));
        s.cellHeight = int(std::ceil((ascent - descent) * s.scale));
        s.baseline = int(std::lround(ascent * s.scale));
        // The pages draw with letter spacings of -3 and -4 (the hint lines too), so the font
        // carries that much room after each glyph.
        s.spacing = 4 + kPixelHeights[i] / 32;
        for (int g = 0; g < kGlyphCount; ++g) {
            int advance = 0, bearing = 0;
            stbtt_GetCodepointHMetrics(&font, chars[g], &advance, &bearing);
            s.pos[g + 1] = s.pos[g] + std::max(1, int(std::lround(advance * s.scale)));
        }
        // The loader's wrap rule: a glyph whose end lies past the picture's edge (measured from
        // the row's start) begins the next row.
        int start = 0, row = 0;
        for (int g = 0; g < kGlyphCount; ++g) {
            if (s.pos[g + 1] > kPictureWidth + start) {
                start = s.pos[g];
                ++row;
            }
            s.row[g] = row;
            s.rowStart[g] = start;
        }
        s.rows = row + 1;
        if (s.rows > kMaxRows)
            throw std::runtime_error("a font strip needs more than five picture rows");
        s.originY = rowHeight;
        rowHeight += s.cellHeight + 1;
    }
    int rows = 0;
    for (const Strip& s : strips)
        rows = std::max(rows, s.rows);
    const int height = rowHeight * rows;

    std::vector<std::uint32_t> px(std::size_t(kPictureWidth) * height, 0x00FFFFFFu);
    for (const Strip& s : strips)
        for (int g = 0; g < kGlyphCount; ++g) {
            const int cellX = s.pos[g] - s.rowStart[g];
            const int cellY = s.originY + s.row[g] * rowHeight;
            const int cellW = s.pos[g + 1] - s.pos[g];
            int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            stbtt_GetCodepointBitmapBox(&font, chars[g], s.scale, s.scale, &x0, &y0, &x1, &y1);
            const int w = x1 - x0, h = y1 - y0;
            if (w <= 0 || h <= 0)
                continue;
            std::vector<unsigned char> ink(std::size_t(w) * h);
            stbtt_MakeCodepointBitmap(&font, ink.data(), w, h, w, s.scale, s.scale, chars[g]);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const int cx = x0 + x, cy = s.baseline + y0 + y;  // within the cell
                    if (cx < 0 || cx >= cellW || cy < 0 || cy >= s.cellHeight)
                        continue;
                    const std::uint32_t a = ink[std::size_t(y) * w + x];
                    std::uint32_t& p = px[std::size_t(cellY + cy) * kPictureWidth + cellX + cx];
                    p = std::max(p >> 24, a) << 24 | 0x00FFFFFFu;
                }
        }
    set.Add("FONTS\\DEMO3.K7P", KeyKind::File, EncodePng(kPictureWidth, height, px, true));

    // The metrics, one decimal number a line, addressed by line number.
    const int lastSize = int(strips.size()) - 1;
    vcl::TStringList m;
    for (int i = 0; i <= 4; ++i)
        m.Add("0");                      // lines 0..3: every strip begins at x 0; line 4 unused
    m.Add("100");                        // size percent
    m.Add(std::to_string(rowHeight));
    m.Add(std::to_string(lastSize));
    m.Add("-1");                         // the colour-fade styles keep the game's defaults
    m.Add(std::to_string(kGlyphCount));  // index of the last glyph position
    m.Add("0");
    for (const Strip& s : strips) {
        m.Add(std::to_string(s.spacing));
        m.Add("0");
        m.Add(std::to_string(s.cellHeight));
        m.Add(std::to_string(s.originY));
    }
    for (const Strip& s : strips)
        for (int p : s.pos)
            m.Add(std::to_string(p));
    m.Add("0");                          // spacing reduction
    for (std::size_t i = 0; i < strips.size(); ++i)
        m.Add("0");                      // spacing adjustments
    set.AddText("FONTS\\DEMO3.OFS", KeyKind::File, m);
    set.AddText("FONTS.TXT", KeyKind::File, vcl::TStringList{"DEMO"});
}

} // namespace mkdata
