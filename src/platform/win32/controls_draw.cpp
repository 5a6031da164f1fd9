// The picture of a window that has controls: the face colour, each control with its frame, its
// text (DejaVu Sans through stb_truetype) and its state, an open drop-down list above the rest;
// shown in the window's system window through an SDL renderer.
#include "win32/controls.h"

#include "vcl/Cp1252.h"

#include <stb/stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>

namespace win32 {

namespace {

// Opaque colours in the picture's own 0xAARRGGBB order, so Fill can store them unchanged.
constexpr std::uint32_t kFace = 0xFFD4D0C8;
constexpr std::uint32_t kLight = 0xFFFFFFFF;
constexpr std::uint32_t kShadow = 0xFF808080;
constexpr std::uint32_t kDark = 0xFF404040;
constexpr std::uint32_t kText = 0xFF000000;
constexpr std::uint32_t kField = 0xFFFFFFFF;
constexpr std::uint32_t kHighlight = 0xFF0A246A;
constexpr std::uint32_t kHighlightText = 0xFFFFFFFF;
// Stands in for height 0; being negative, it asks for an em of 11 pixels.
constexpr int kDefaultFontHeight = -11;

// When this file cannot be read, frames and marks are still drawn, but texts are left out and
// measure zero.
const char* const kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// ---- glyphs --------------------------------------------------------------------------------

struct TGlyph {
    int width = 0, height = 0, left = 0, top = 0;  // bitmap size and offset from the pen on the baseline
    int advance = 0;
    // One byte per pixel, row by row: 0 leaves the background, 255 gives the full text colour.
    std::vector<unsigned char> coverage;
};

// One face for the whole process, loaded at the first Get. Glyphs are rendered once for each scale
// and code point and then kept, so painting the same text again costs only the blending.
class TFace {
public:
    static TFace& Get() {
        static TFace face;
        return face;
    }
    bool Ok() const { return ok_; }

    // The font's pixel scale for a CreateFontA height.
    float Scale(int height) const {
        if (!ok_)
            return 0;
        const int h = height == 0 ? kDefaultFontHeight : height;
        // Follows the CreateFontA convention: a negative height is the em size, a positive one the
        // full height from ascent to descent. Height -16 therefore gives larger letters than 16 in
        // this font.
        return h < 0 ? stbtt_ScaleForMappingEmToPixels(&info_, float(-h)) : stbtt_ScaleForPixelHeight(&info_, float(h));
    }
    int Ascent(float scale) const { return static_cast<int>(std::lround(ascent_ * scale)); }
    // The descent is negative, below the baseline, so subtracting it adds its depth.
    int LineHeight(float scale) const { return static_cast<int>(std::lround((ascent_ - descent_) * scale)); }

    const TGlyph& Glyph(float scale, int codepoint) {
        // The scale becomes a whole number to serve as a map key: 0.0053712 gives 537. Scales that
        // agree to that precision share their glyphs.
        const auto key = std::make_pair(static_cast<int>(scale * 100000), codepoint);
        auto it = cache_.find(key);
        if (it != cache_.end())
            return it->second;
        TGlyph g;
        int advance = 0, bearing = 0;
        stbtt_GetCodepointHMetrics(&info_, codepoint, &advance, &bearing);
        g.advance = static_cast<int>(std::lround(advance * scale));
        unsigned char* bits =
            stbtt_GetCodepointBitmap(&info_, scale, scale, codepoint, &g.width, &g.height, &g.left, &g.top);
        // A glyph without a shape, such as the space, has no bitmap; its advance is still kept and
        // moves the pen.
        if (bits) {
            g.coverage.assign(bits, bits + static_cast<std::size_t>(g.width) * g.height);
            stbtt_FreeBitmap(bits, nullptr);
        }
        // A std::map does not move its entries when others are added, so the returned reference
        // stays valid while later glyphs are cached.
        return cache_.emplace(key, std::move(g)).first->second;
    }

private:
    TFace() {
        std::ifstream in(kFontFile, std::ios::binary);
        file_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        const auto* data = reinterpret_cast<const unsigned char*>(file_.data());
        // An unreadable file leaves file_ empty, and the test for that comes first so that
        // stb_truetype is not handed missing data.
        ok_ = !file_.empty() && stbtt_InitFont(&info_, data, stbtt_GetFontOffsetForIndex(data, 0)) != 0;
        if (ok_) {
            int gap = 0;
            stbtt_GetFontVMetrics(&info_, &ascent_, &descent_, &gap);
        }
    }
    // info_ keeps pointing into these bytes, so they must stay unchanged for as long as the face
    // is used.
    std::vector<char> file_;
    stbtt_fontinfo info_{};
    bool ok_ = false;
    int ascent_ = 0, descent_ = 0;
    std::map<std::pair<int, int>, TGlyph> cache_;
};

// The code points of a Windows-1252 text.
std::vector<int> CodePoints(const std::string& cp1252) {
    // Goes through UTF-8 and decodes it again, because the glyph lookup wants Unicode code points
    // and not Windows-1252 bytes.
    const std::string u = vcl::Cp1252ToUtf8(cp1252);
    std::vector<int> out;
    for (std::size_t i = 0; i < u.size();) {
        const auto b = static_cast<unsigned char>(u[i]);
        // The first byte tells the length of the sequence, and the mask below keeps its payload
        // bits. The euro sign, E2 82 AC, has n = 3 and mask 0x0F: 2, then 0x82, then 0x20AC.
        int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        int cp = n == 1 ? b : b & (0x3F >> (n - 1));
        for (int k = 1; k < n && i + k < u.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(u[i + k]) & 0x3F);
        out.push_back(cp);
        i += static_cast<std::size_t>(n);
    }
    return out;
}

// ---- the canvas ----------------------------------------------------------------------------

class TCanvas {
public:
    // The picture must already have its size and pixels, as the canvas takes its clip from the
    // size and writes straight into the pixels.
    explicit TCanvas(TPicture& p) : p_(p) {}

    // The right and bottom edges are exclusive, which is why a one-pixel line is passed as r.top
    // to r.top + 1.
    void Fill(int l, int t, int r, int b, std::uint32_t c) {
        l = std::max(l, clip_.left), t = std::max(t, clip_.top);
        r = std::min(r, clip_.right), b = std::min(b, clip_.bottom);
        for (int y = t; y < b; ++y)
            std::fill(p_.pixels.begin() + y * p_.width + l, p_.pixels.begin() + y * p_.width + r, c);
    }
    void Frame(const RECT& r, std::uint32_t topLeft, std::uint32_t bottomRight) {
        Fill(r.left, r.top, r.right, r.top + 1, topLeft);
        Fill(r.left, r.top, r.left + 1, r.bottom, topLeft);
        // Drawn after the top and left lines, so the top right and bottom left corners take the
        // second colour.
        Fill(r.left, r.bottom - 1, r.right, r.bottom, bottomRight);
        Fill(r.right - 1, r.top, r.right, r.bottom, bottomRight);
    }
    // Two rings of one pixel each; list and field contents therefore start 2 pixels in, matching
    // kFrame in the mouse handling.
    void Sunken(RECT r) {
        Frame(r, kShadow, kLight);
        Frame(Shrink(r, 1), kDark, kFace);
    }
    // Draws the border only, so callers fill the face first.
    void Raised(RECT r, bool pressed) {
        if (pressed) {
            Frame(r, kDark, kDark);
            Frame(Shrink(r, 1), kShadow, kShadow);
            return;
        }
        Frame(r, kLight, kDark);
        Frame(Shrink(r, 1), kFace, kShadow);
    }
    // Text with its top-left corner at (x, y), clipped to the rectangle.
    void Text(HFONT font, const std::string& text, int x, int y, std::uint32_t colour, const RECT& box) {
        TFace& face = TFace::Get();
        if (!face.Ok())
            return;
        const RECT saved = clip_;
        // Narrows the present clip instead of replacing it, so an item's text stays inside both
        // its row and the list. The old clip is put back at the end.
        clip_ = Intersect(clip_, box);
        const float scale = face.Scale(font ? font->height : 0);
        // Glyph offsets count from the baseline, not from the top: with y 10 and an ascent of 12
        // the baseline is 22, and a glyph whose top is -9 starts at row 13.
        const int baseline = y + face.Ascent(scale);
        int pen = x;
        for (int cp : CodePoints(text)) {
            const TGlyph& g = face.Glyph(scale, cp);
            for (int gy = 0; gy < g.height; ++gy)
                for (int gx = 0; gx < g.width; ++gx)
                    Blend(pen + g.left + gx, baseline + g.top + gy, colour, g.coverage[gy * g.width + gx]);
            pen += g.advance;
        }
        clip_ = saved;
    }
    // Starts from the whole picture, not from the present clip, so calls do not nest and one
    // Unclip ends them.
    void Clip(const RECT& r) { clip_ = Intersect(RECT{0, 0, p_.width, p_.height}, r); }
    void Unclip() { clip_ = RECT{0, 0, p_.width, p_.height}; }

    static RECT Shrink(RECT r, int by) { return RECT{r.left + by, r.top + by, r.right - by, r.bottom - by}; }

private:
    static RECT Intersect(const RECT& a, const RECT& b) {
        // Rectangles that do not meet give a left edge beyond the right one or a top beyond the
        // bottom; Blend then finds no pixel inside.
        return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                    std::min(a.bottom, b.bottom)};
    }
    void Blend(int x, int y, std::uint32_t colour, unsigned a) {
        if (a == 0 || x < clip_.left || y < clip_.top || x >= clip_.right || y >= clip_.bottom)
            return;
        std::uint32_t& d = p_.pixels[static_cast<std::size_t>(y) * p_.width + x];
        auto mix = [&](int shift) {
            const unsigned s = (colour >> shift) & 0xFF, t = (d >> shift) & 0xFF;
            // Adding 127 rounds to the nearest value. Full coverage gives exactly the text colour;
            // black over white at coverage 128 gives 127.
            return ((s * a + t * (255 - a) + 127) / 255) << shift;
        };
        d = 0xFF000000u | mix(16) | mix(8) | mix(0);
    }

    TPicture& p_;
    // Reads p_, so it has to be declared after it: members are initialised in the order of their
    // declaration.
    RECT clip_{0, 0, p_.width, p_.height};
};

int FontLine(HFONT font) {
    TFace& face = TFace::Get();
    // Without a font the row height is returned, which makes the centring offset in DrawItems
    // zero.
    return face.Ok() ? face.LineHeight(face.Scale(font ? font->height : 0)) : kListItemHeight;
}

// For a drop-down list this includes the room for its open list, so DrawControl works out the
// field separately.
RECT RectOf(HWND h) { return RECT{h->x, h->y, h->x + h->clientW, h->y + h->clientH}; }

// Items from `top` in rows of kListItemHeight from y, the selected one highlighted.
void DrawItems(TCanvas& cv, const TControl& c, int left, int y, int right, int bottom) {
    for (int i = c.top; i < static_cast<int>(c.items.size()) && y < bottom; ++i, y += kListItemHeight) {
        const bool sel = i == c.selected;
        // The last row may be cut off at the bottom edge, and both the highlight and the text keep
        // to what is left of it.
        const RECT row{left, y, right, std::min(y + kListItemHeight, bottom)};
        if (sel)
            cv.Fill(row.left, row.top, row.right, row.bottom, kHighlight);
        cv.Text(c.font, c.items[static_cast<std::size_t>(i)], left + 2, y + (kListItemHeight - FontLine(c.font)) / 2,
                sel ? kHighlightText : kText, row);
    }
}

void Arrow(TCanvas& cv, int cx, int cy, bool down) {
    // Four lines, 7, 5, 3 and 1 pixels wide. Pointing down, the widest is at cy - 1 and the tip at
    // cy + 2; pointing up, the same rows are filled in reverse.
    for (int i = 0; i < 4; ++i) {
        const int y = down ? cy - 1 + i : cy + 2 - i;
        cv.Fill(cx - 3 + i, y, cx + 4 - i, y + 1, kText);
    }
}

void DrawScrollBar(TCanvas& cv, HWND h, const TControl& c) {
    const RECT r = RectOf(h);
    // Lies inside the 2-pixel frame, over the same strip that ListPress treats as the scroll bar.
    const int l = r.right - 2 - kScrollBarWidth, t = r.top + 2, rr = r.right - 2, b = r.bottom - 2;
    cv.Fill(l, t, rr, b, 0xFFE8E6E2);
    const RECT up{l, t, rr, t + kScrollBarWidth}, down{l, b - kScrollBarWidth, rr, b};
    for (const RECT& a : {up, down}) {
        cv.Fill(a.left, a.top, a.right, a.bottom, kFace);
        cv.Raised(a, false);
    }
    Arrow(cv, (l + rr) / 2, up.top + kScrollBarWidth / 2 - 1, false);
    Arrow(cv, (l + rr) / 2, down.top + kScrollBarWidth / 2 - 1, true);
    const int track = b - t - 2 * kScrollBarWidth;
    const int count = static_cast<int>(c.items.size()), shown = VisibleItems(h);
    if (track <= 0 || count <= 0)
        return;
    // The thumb's share of the track is the share of items shown, but at least 8 pixels. A track
    // of 100 with 5 of 20 items shown gives a thumb of 25.
    const int thumb = std::max(8, track * shown / count);
    const int most = std::max(1, count - shown);
    // At the last top the thumb touches the lower arrow: in that example most is 15, and top 15
    // moves it by the whole 75 pixels left over.
    const int at = t + kScrollBarWidth + (track - thumb) * c.top / most;
    const RECT knob{l, at, rr, at + thumb};
    cv.Fill(knob.left, knob.top, knob.right, knob.bottom, kFace);
    cv.Raised(knob, false);
}

void DrawControl(TCanvas& cv, HWND h) {
    const TControl& c = *h->control;
    const RECT r = RectOf(h);
    switch (c.kind) {
    case TControlKind::PushButton: {
        cv.Fill(r.left, r.top, r.right, r.bottom, kFace);
        cv.Raised(r, c.pressed);
        // A pressed button's caption moves one pixel right and down along with the changed border.
        const int shift = c.pressed ? 1 : 0;
        const int tx = r.left + (h->clientW - TextWidth(c.font, h->caption)) / 2 + shift;
        const int ty = r.top + (h->clientH - FontLine(c.font)) / 2 + shift;
        cv.Text(c.font, h->caption, tx, ty, kText, TCanvas::Shrink(r, 2));
        break;
    }
    case TControlKind::CheckBox: {
        const int box = 13, by = r.top + (h->clientH - box) / 2;
        const RECT b{r.left, by, r.left + box, by + box};
        cv.Fill(b.left, b.top, b.right, b.bottom, kField);
        cv.Sunken(b);
        if (c.checked) {
            // A tick: down to the right for three pixels, then up for four.
            for (int i = 0; i < 7; ++i) {
                // Measured from the box's top, the strokes start at 5, 6, 7, then 6, 5, 4, 3, and
                // each is three pixels high.
                const int x = b.left + 3 + i, y = i < 3 ? b.top + 5 + i : b.top + 7 - (i - 2);
                cv.Fill(x, y, x + 1, y + 3, kText);
            }
        }
        cv.Text(c.font, h->caption, b.right + 4, r.top + (h->clientH - FontLine(c.font)) / 2, kText, r);
        break;
    }
    case TControlKind::ComboBox: {
        // Only the field is drawn here; the open list waits until all the controls are done.
        const RECT field{r.left, r.top, r.right, r.top + std::min(kComboFieldHeight, h->clientH)};
        cv.Fill(field.left, field.top, field.right, field.bottom, kField);
        cv.Sunken(field);
        const RECT button{field.right - 2 - kScrollBarWidth, field.top + 2, field.right - 2, field.bottom - 2};
        cv.Fill(button.left, button.top, button.right, button.bottom, kFace);
        cv.Raised(button, c.dropped);
        Arrow(cv, (button.left + button.right) / 2, (button.top + button.bottom) / 2 - 1, true);
        // With no selection, the field stays blank.
        if (c.selected >= 0 && c.selected < static_cast<int>(c.items.size())) {
            const RECT text{field.left + 3, field.top + 3, button.left - 1, field.bottom - 3};
            cv.Text(c.font, c.items[static_cast<std::size_t>(c.selected)], text.left + 1,
                    field.top + (kComboFieldHeight - FontLine(c.font)) / 2, kText, text);
        }
        break;
    }
    case TControlKind::ListBox: {
        cv.Fill(r.left, r.top, r.right, r.bottom, kField);
        cv.Sunken(r);
        const int right = r.right - 2 - (HasScrollBar(h) ? kScrollBarWidth : 0);
        cv.Clip(TCanvas::Shrink(r, 2));
        DrawItems(cv, c, r.left + 2, r.top + 2, right, r.bottom - 2);
        // The clip lasts until it is lifted and would otherwise cut off the controls drawn next.
        cv.Unclip();
        if (HasScrollBar(h))
            DrawScrollBar(cv, h, c);
        break;
    }
    }
}

void DrawDroppedList(TCanvas& cv, HWND h) {
    const RECT r = DroppedListRect(h);
    cv.Fill(r.left, r.top, r.right, r.bottom, kField);
    // A border of one pixel, which the 2 extra pixels in DroppedListRect make room for and
    // ComboPress skips.
    cv.Frame(r, kText, kText);
    cv.Clip(TCanvas::Shrink(r, 1));
    DrawItems(cv, *h->control, r.left + 1, r.top + 1, r.right - 1, r.bottom - 1);
    cv.Unclip();
}

void Show(HWND window) {
    TPicture& p = *window->picture;
    if (!window->sdl)
        return;
    // Made at the first showing and kept for later paints; a software renderer is tried first,
    // then whichever SDL offers.
    if (!p.renderer) {
        p.renderer = SDL_CreateRenderer(window->sdl, -1, SDL_RENDERER_SOFTWARE);
        if (!p.renderer)
            p.renderer = SDL_CreateRenderer(window->sdl, -1, 0);
    }
    if (!p.renderer)
        return;
    int tw = 0, th = 0;
    if (p.texture)
        SDL_QueryTexture(p.texture, nullptr, nullptr, &tw, &th);
    // A texture has a fixed size, so a resized window needs a new one; on the first showing there
    // is none yet.
    if (!p.texture || tw != p.width || th != p.height) {
        if (p.texture)
            SDL_DestroyTexture(p.texture);
        p.texture = SDL_CreateTexture(p.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, p.width,
                                      p.height);
    }
    if (!p.texture)
        return;
    // The row length is in bytes, four per pixel, and the ARGB8888 format matches the way the
    // pixels are stored.
    SDL_UpdateTexture(p.texture, nullptr, p.pixels.data(), p.width * 4);
    SDL_RenderClear(p.renderer);
    SDL_RenderCopy(p.renderer, p.texture, nullptr, nullptr);
    SDL_RenderPresent(p.renderer);
}

} // namespace

void DropPictureObjects(TPicture& p) {
    // The texture goes first because it belongs to the renderer, and destroying the renderer would
    // free it as well. The null pointers let Show build both again and make a second call
    // harmless.
    if (p.texture)
        SDL_DestroyTexture(p.texture);
    if (p.renderer)
        SDL_DestroyRenderer(p.renderer);
    p.texture = nullptr;
    p.renderer = nullptr;
}

int TextWidth(HFONT font, const std::string& cp1252) {
    TFace& face = TFace::Get();
    if (!face.Ok())
        return 0;
    const float scale = face.Scale(font ? font->height : 0);
    int w = 0;
    // Adds the same rounded advances that Text moves its pen by, so a centred caption is measured
    // exactly as it is drawn.
    for (int cp : CodePoints(cp1252))
        w += face.Glyph(scale, cp).advance;
    return w;
}

void PaintWithControls(HWND window) {
    if (!Live(window) || window->clientW <= 0 || window->clientH <= 0)
        return;
    if (!window->picture)
        window->picture = std::make_shared<TPicture>();
    TPicture& p = *window->picture;
    p.width = window->clientW;
    p.height = window->clientH;
    // Each paint starts from a blank face, so a control that moved or went away leaves nothing
    // behind. This has to come before the canvas is made, which relies on the new size.
    p.pixels.assign(static_cast<std::size_t>(p.width) * p.height, kFace);
    TCanvas cv(p);
    HWND open = nullptr;
    for (HWND h : ControlsOf(window)) {
        DrawControl(cv, h);
        if (h->control->kind == TControlKind::ComboBox && h->control->dropped)
            open = h;
    }
    // Drawn after the loop, so that the open list covers controls made later than its own.
    if (open)
        DrawDroppedList(cv, open);
    Show(window);
}

void DropPicture(HWND window) {
    // Only the SDL objects go; the pixels stay, and WindowPixels reads them without a renderer.
    if (window->picture)
        DropPictureObjects(*window->picture);
}

} // namespace win32
