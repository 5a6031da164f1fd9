/*
 * Draws alpha-blended 2D quads for sprites and text through a Direct3D 8 device, with the text's
 * glyphs baked once from a TrueType file into a texture. The sprite and the font each turn their
 * input into four corners plus texture coordinates and pass them to a batch of their own. That
 * batch saves the device states it will change, sets its 2D states and collects vertices until the
 * texture changes, the batch closes or the device asks for them. The collected vertices then go
 * out as one triangle list, and closing the batch puts the saved states back. Both objects are
 * reference counted and hold a reference to the device, which they give up only after their last
 * quads are sent.
 */
#include "d3dx/d3dx8core.h"

#include "d3d8/d3d8held.h"

#include <stb/stb_truetype.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// The states a 2D batch sets, kept from Begin and put back by End.
const D3DRENDERSTATETYPE kRenderStates[] = {
    D3DRS_ALPHABLENDENABLE, D3DRS_SRCBLEND,  D3DRS_DESTBLEND,     D3DRS_BLENDOP,         D3DRS_ALPHATESTENABLE,
    D3DRS_ALPHAREF,         D3DRS_ALPHAFUNC, D3DRS_CULLMODE,      D3DRS_FILLMODE,        D3DRS_FOGENABLE,
    D3DRS_LIGHTING,         D3DRS_ZENABLE,   D3DRS_STENCILENABLE, D3DRS_COLORWRITEENABLE, D3DRS_SHADEMODE,
};
const D3DTEXTURESTAGESTATETYPE kStage0States[] = {
    D3DTSS_COLOROP,   D3DTSS_COLORARG1, D3DTSS_COLORARG2,     D3DTSS_ALPHAOP,   D3DTSS_ALPHAARG1,
    D3DTSS_ALPHAARG2, D3DTSS_TEXCOORDINDEX, D3DTSS_ADDRESSU,  D3DTSS_ADDRESSV,  D3DTSS_MAGFILTER,
    D3DTSS_MINFILTER, D3DTSS_MIPFILTER, D3DTSS_TEXTURETRANSFORMFLAGS,
};
// Stage 1 needs only these two because Set2D does nothing but disable it. A state added to Set2D
// must also be added to its list here, or it would leak to the caller after End.
const D3DTEXTURESTAGESTATETYPE kStage1States[] = {D3DTSS_COLOROP, D3DTSS_ALPHAOP};

// Holds one snapshot of the states at a time. A Save must be matched by a Restore, which alone
// gives back the texture reference taken; there is no destructor that does it.
class StateGuard {
public:
    bool Active() const { return active_; }

    void Save(IDirect3DDevice8* d) {
        for (size_t i = 0; i < std::size(kRenderStates); ++i) d->GetRenderState(kRenderStates[i], &rs_[i]);
        for (size_t i = 0; i < std::size(kStage0States); ++i) d->GetTextureStageState(0, kStage0States[i], &ts0_[i]);
        for (size_t i = 0; i < std::size(kStage1States); ++i) d->GetTextureStageState(1, kStage1States[i], &ts1_[i]);
        d->GetVertexShader(&fvf_);
        // GetTexture adds a reference, so the caller's texture stays alive for the whole batch
        // even if everyone else releases it.
        d->GetTexture(0, &texture_);
        active_ = true;
    }

    // Culling is off because a negative scale mirrors a quad and reverses its winding. With depth
    // testing off, later quads cover earlier ones, so the order of drawing matters. The alpha test
    // (greater than 0) drops fully transparent pixels before blending; at alpha 0.5 the result is
    // half source and half destination.
    static void Set2D(IDirect3DDevice8* d) {
        d->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        d->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
        d->SetRenderState(D3DRS_ALPHATESTENABLE, 1);
        d->SetRenderState(D3DRS_ALPHAREF, 0);
        d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
        d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        d->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
        d->SetRenderState(D3DRS_FOGENABLE, 0);
        d->SetRenderState(D3DRS_LIGHTING, 0);
        d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        d->SetRenderState(D3DRS_STENCILENABLE, 0);
        d->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
        d->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
        d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        d->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
        d->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
        d->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
        d->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
        d->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
        d->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
        d->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
        d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        // The same code as noted at QuadVertex: it tells the device how to read those vertices, so
        // the two must change together.
        d->SetVertexShader(0x144);
    }

    void Restore(IDirect3DDevice8* d) {
        if (!active_) return;
        for (size_t i = 0; i < std::size(kRenderStates); ++i) d->SetRenderState(kRenderStates[i], rs_[i]);
        for (size_t i = 0; i < std::size(kStage0States); ++i) d->SetTextureStageState(0, kStage0States[i], ts0_[i]);
        for (size_t i = 0; i < std::size(kStage1States); ++i) d->SetTextureStageState(1, kStage1States[i], ts1_[i]);
        if (fvf_) d->SetVertexShader(fvf_);
        // The saved texture is bound again before the snapshot's reference is released, so it
        // cannot be destroyed in between. A null texture is put back as well, which unbinds the
        // batch's own.
        d->SetTexture(0, texture_);
        if (texture_) texture_->Release();
        texture_ = nullptr;
        active_ = false;
    }

private:
    bool active_ = false;
    DWORD rs_[std::size(kRenderStates)] = {};
    DWORD ts0_[std::size(kStage0States)] = {};
    DWORD ts1_[std::size(kStage1States)] = {};
    DWORD fvf_ = 0;
    IDirect3DBaseTexture8* texture_ = nullptr;
};

struct QuadVertex {  // 0x144
    float x, y, z, rhw;
    D3DCOLOR c;
    float u, v;
};

// The 2D batch of a sprite or a font. Between Begin and End it owns the states it needs (End
// puts back what was set before) and gathers its quads, one run per texture: the run goes to the
// device as one triangle list when the texture changes, at End, and before the device takes any
// other call (d3d8held.h), so nothing can tell it from quads drawn one at a time. A draw outside
// Begin and End opens the batch itself; the next call anyone else makes on the device sends the
// quads and puts the states back, as a draw that set and restored its own states would have.
class QuadBatch final : public ID3D8HeldDraws {
public:
    // Takes no reference to the device: the owner must keep it alive and call Finish before
    // letting it go.
    QuadBatch(IDirect3DDevice8* device, bool pointFilter) : device_(device), pointFilter_(pointFilter) {}
    QuadBatch(const QuadBatch&) = delete;
    QuadBatch& operator=(const QuadBatch&) = delete;

    HRESULT Begin() {
        // A batch opened by a stray draw is closed first, so the new snapshot holds the caller's
        // states and not the 2D ones. A second Begin inside an explicit batch fails and leaves
        // that batch open.
        if (implicit_) Finish();
        if (guard_.Active()) return D3DERR_INVALIDCALL;
        Open(false);
        return D3D_OK;
    }

    HRESULT End() {
        // Read before Finish, which clears both flags. An End without a Begin still sends and
        // closes a batch opened by a draw, but reports an invalid call.
        bool wasOpen = guard_.Active() && !implicit_;
        Finish();
        return wasOpen ? D3D_OK : D3DERR_INVALIDCALL;
    }

    // Corners in order top-left, top-right, bottom-left, bottom-right.
    void Add(IDirect3DBaseTexture8* texture, const float xs[4], const float ys[4], float u0, float v0, float u1,
             float v1, D3DCOLOR color) {
        if (!guard_.Active()) Open(true);
        // Send also clears texture_, so the first quad after any send comes through here even when
        // its texture is the same as before. The reference taken lets the caller release the
        // texture before the quads are drawn.
        if (texture != texture_) {
            Send();
            if (texture) texture->AddRef();
            if (texture_) texture_->Release();
            texture_ = texture;
        }
        // Moved by half a pixel so that texel centres fall on pixel centres.
        const QuadVertex q[4] = {{xs[0] - 0.5f, ys[0] - 0.5f, 0, 1, color, u0, v0},
                                 {xs[1] - 0.5f, ys[1] - 0.5f, 0, 1, color, u1, v0},
                                 {xs[2] - 0.5f, ys[2] - 0.5f, 0, 1, color, u0, v1},
                                 {xs[3] - 0.5f, ys[3] - 0.5f, 0, 1, color, u1, v1}};
        // The two triangles of the strip the quad used to be: the diagonal from top-right to
        // bottom-left.
        for (int i : {0, 1, 2, 2, 1, 3}) quads_.push_back(q[i]);
        // Registering comes last, since the device calls made by Open and Send would otherwise
        // call back into this batch. If another batch holds draws, it sends them now; say a font
        // drew between two sprites of an open sprite batch: the font's quads go out and the
        // sprite's states return before the new sprite quad is sent. Further quads of the same run
        // need no new registration.
        if (!held_) {
            D3D8HoldDraws(device_, this);
            held_ = true;
        }
    }

    // Device loss: what is gathered is drawn, a batch the draws opened is closed.
    void Lost() {
        // An explicit batch stays open with its snapshot kept, so later draws continue in it until
        // End.
        if (implicit_) Finish();
        else Send();
    }

    // Draws what is gathered and puts the states back (End, and the owner going away).
    void Finish() {
        // The quads must go out before Restore, or they would be drawn with the caller's states.
        // With nothing gathered and no batch open, both steps do nothing, so this can be called at
        // any time.
        Send();
        guard_.Restore(device_);
        implicit_ = false;
    }

    void SendHeldDraws() override {
        // The device has already dropped this holder, so the flag is cleared first and Send does
        // not drop it again.
        held_ = false;
        Lost();
    }

private:
    void Open(bool implicit) {
        // Saving must come before Set2D. Its first device call also makes any other holder send
        // its quads and, if that batch was opened by a draw, restore its states, so the snapshot
        // is taken after that.
        guard_.Save(device_);
        StateGuard::Set2D(device_);
        // Font glyphs map one texel to one pixel, so point sampling keeps them sharp and free of
        // neighbouring texels. Both filters are in the saved list.
        if (pointFilter_) {
            device_->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
            device_->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
        }
        implicit_ = implicit;
    }

    // The gathered run as one draw.
    void Send() {
        // Dropped before the device calls below, which would otherwise have the device ask this
        // batch to send again.
        if (held_) {
            D3D8DropHeldDraws(device_, this);
            held_ = false;
        }
        if (!quads_.empty()) {
            // Bound at every send because other callers may have changed stage 0 since the last
            // one. The remaining 2D states are set only in Open, so a state that someone changes
            // inside an explicit batch applies to its later quads.
            device_->SetTexture(0, texture_);
            // Six vertices a quad: two quads give 12 vertices and 4 triangles in one call.
            device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(quads_.size() / 3), quads_.data(), sizeof(QuadVertex));
            quads_.clear();
        }
        if (texture_) texture_->Release();
        texture_ = nullptr;
    }

    IDirect3DDevice8* device_;
    bool pointFilter_;
    StateGuard guard_;
    bool implicit_ = false;
    bool held_ = false;
    IDirect3DBaseTexture8* texture_ = nullptr;  // of the gathered run, referenced
    std::vector<QuadVertex> quads_;
};

// The texture belongs to the sprite's device and has a picture to draw.
bool Drawable(IDirect3DDevice8* device, IDirect3DTexture8* texture, D3DSURFACE_DESC& desc) {
    // GetDevice adds a reference, which is given back at once because the pointer is only
    // compared. desc is filled only if the owner matches, so callers may read it only after a true
    // result.
    IDirect3DDevice8* owner = nullptr;
    if (FAILED(texture->GetDevice(&owner))) return false;
    owner->Release();
    return owner == device && SUCCEEDED(texture->GetLevelDesc(0, &desc)) && desc.Width > 0 && desc.Height > 0;
}

class Sprite final : public ID3DXSprite {
public:
    explicit Sprite(IDirect3DDevice8* device) : device_(device), batch_(device, false) { device_->AddRef(); }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

    HRESULT Begin() override { return batch_.Begin(); }

    HRESULT Draw(IDirect3DTexture8* texture, const RECT* src, const D3DXVECTOR2* scaling,
                 const D3DXVECTOR2* center, float rotation, const D3DXVECTOR2* translation, D3DCOLOR color) override {
        D3DSURFACE_DESC desc;
        if (!texture || !Drawable(device_, texture, desc)) return D3DERR_INVALIDCALL;
        RECT r = src ? *src : RECT{0, 0, LONG(desc.Width), LONG(desc.Height)};
        float w = float(r.right - r.left), h = float(r.bottom - r.top);
        float sx = scaling ? scaling->x : 1.0f, sy = scaling ? scaling->y : 1.0f;
        float cx = center ? center->x : 0.0f, cy = center ? center->y : 0.0f;
        float tx = translation ? translation->x : 0.0f, ty = translation ? translation->y : 0.0f;
        float c = std::cos(rotation), s = std::sin(rotation);
        const float lx[4] = {0, w, 0, w}, ly[4] = {0, 0, h, h};
        float xs[4], ys[4];
        for (int i = 0; i < 4; ++i) {
            // Scaling comes before the centre is subtracted, so the centre counts in scaled
            // pixels. For a 64x32 source with scale 2, centre (64, 32), a quarter turn and
            // translation (100, 50), the top-left corner becomes (-64, -32) here, then lands at
            // (32 + 64 + 100, -64 + 32 + 50) = (196, 18).
            float px = lx[i] * sx - cx, py = ly[i] * sy - cy;
            xs[i] = px * c - py * s + cx + tx;
            ys[i] = px * s + py * c + cy + ty;
        }
        // Columns 16 to 48 of a 64-pixel texture give 0.25 to 0.75. The rectangle is not clipped
        // to the texture; beyond its edges the clamped addressing repeats the border texels.
        float u0 = float(r.left) / float(desc.Width), u1 = float(r.right) / float(desc.Width);
        float v0 = float(r.top) / float(desc.Height), v1 = float(r.bottom) / float(desc.Height);
        batch_.Add(texture, xs, ys, u0, v0, u1, v1, color);
        return D3D_OK;
    }

    HRESULT End() override { return batch_.End(); }

    HRESULT OnLostDevice() override {
        batch_.Lost();
        return D3D_OK;
    }
    HRESULT OnResetDevice() override { return D3D_OK; }

private:
    ~Sprite() override {
        // Must run before the device is released: it sends pending quads, ends the registration
        // with the device and restores the states.
        batch_.Finish();
        device_->Release();
    }
    ULONG refs_ = 1;
    IDirect3DDevice8* device_;
    QuadBatch batch_;
};

// A font drawn from one texture of baked glyphs (white, alpha = coverage).
class Font final : public ID3DXFont {
public:
    static constexpr int kFirst = 32, kCount = 224, kAtlas = 256;

    Font(IDirect3DDevice8* device, IDirect3DTexture8* atlas, const stbtt_bakedchar* glyphs, float ascent)
        : device_(device), atlas_(atlas), ascent_(ascent), batch_(device, true) {
        device_->AddRef();
        std::memcpy(glyphs_, glyphs, sizeof glyphs_);
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

    HRESULT Begin() override { return batch_.Begin(); }

    // Only the rectangle's left and top are read, and the format is ignored. A count of zero or
    // more reads exactly that many bytes without stopping at a terminator, so the buffer must be
    // that long.
    INT DrawTextA(const char* text, INT count, RECT* rect, DWORD, D3DCOLOR color) override {
        if (!text || !rect) return 0;
        size_t n = count < 0 ? std::strlen(text) : size_t(count);
        float x = float(rect->left), baseline = float(rect->top) + ascent_;
        int lines = 1;
        float left = x;
        for (size_t i = 0; i < n; ++i) {
            auto ch = static_cast<unsigned char>(text[i]);
            if (ch == '\n') {
                x = left;
                baseline += lineHeight();
                ++lines;
                continue;
            }
            // Other control characters are skipped without moving the pen. Bytes run up to 255, so
            // the glyph index stays within 0 to 223.
            if (ch < kFirst) continue;
            stbtt_aligned_quad q;
            // Direct3D's pixel rules: glyph corners at whole pixels.
            stbtt_GetBakedQuad(glyphs_, kAtlas, kAtlas, ch - kFirst, &x, &baseline, &q, 0);
            // A space has an empty box and adds no quad, but stbtt_GetBakedQuad has already
            // advanced x past it.
            if (q.x1 <= q.x0 || q.y1 <= q.y0) continue;
            // The quad comes back already shifted by half a pixel, and Add shifts again, so this
            // cancels one of them: a left edge at pixel 20 arrives as 19.5, becomes 20 here and
            // 19.5 in the vertex.
            const float xs[4] = {q.x0 + 0.5f, q.x1 + 0.5f, q.x0 + 0.5f, q.x1 + 0.5f};
            const float ys[4] = {q.y0 + 0.5f, q.y0 + 0.5f, q.y1 + 0.5f, q.y1 + 0.5f};
            batch_.Add(atlas_, xs, ys, q.s0, q.t0, q.s1, q.t1, color);
        }
        // An ascent of 12 gives a line height of 15, so two lines return 30. Empty text still
        // counts as one line.
        return INT(std::lround(lines * lineHeight()));
    }

    HRESULT End() override { return batch_.End(); }
    HRESULT OnLostDevice() override {
        batch_.Lost();
        return D3D_OK;
    }
    // Nothing to rebuild: the atlas is in the managed pool, which survives a device reset.
    HRESULT OnResetDevice() override { return D3D_OK; }
    float lineHeight() const { return ascent_ * 1.25f; }

private:
    ~Font() override {
        batch_.Finish();
        atlas_->Release();
        device_->Release();
    }
    ULONG refs_ = 1;
    IDirect3DDevice8* device_;
    // Taken over from the creator without a further reference, and released in the destructor.
    IDirect3DTexture8* atlas_;
    stbtt_bakedchar glyphs_[kCount];
    float ascent_;
    QuadBatch batch_;
};

}  // namespace

// The caller receives the object's first reference and must release it. The output is set to null
// before the device is checked, so it is defined on that failure too.
HRESULT D3DXCreateSprite(IDirect3DDevice8* device, ID3DXSprite** sprite) {
    if (!sprite) return D3DERR_INVALIDCALL;
    *sprite = nullptr;
    if (!device) return D3DERR_INVALIDCALL;
    *sprite = new Sprite(device);
    return D3D_OK;
}

const char* D3DXFontFile() { return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"; }

HRESULT D3DXCreateFontIndirect(IDirect3DDevice8* device, const LOGFONTA* logFont, ID3DXFont** out) {
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (!device || !logFont) return D3DERR_INVALIDCALL;
    std::ifstream in(D3DXFontFile(), std::ios::binary);
    std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    stbtt_fontinfo info;
    // A file that cannot be opened reads as empty and is rejected before stb_truetype looks at the
    // data. info points into file, which must therefore outlive it.
    if (file.empty() || !stbtt_InitFont(&info, file.data(), stbtt_GetFontOffsetForIndex(file.data(), 0)))
        return D3DERR_NOTAVAILABLE;
    // A negative height is the character (em) height; a positive one the cell height.
    LONG h = logFont->lfHeight == 0 ? -12 : logFont->lfHeight;
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    // The baker expects the height from ascent to descent, so an em height is converted. With 1000
    // units per em, ascent 900 and descent -300, a height of -12 gives 0.012 * 1200 = 14.4 and an
    // ascent of 10.8 pixels; a height of 24 is used as it is.
    float cell = h < 0 ? stbtt_ScaleForMappingEmToPixels(&info, float(-h)) * float(ascent - descent) : float(h);
    if (cell <= 0 || cell > 200) return D3DERR_INVALIDCALL;
    float scale = cell / float(ascent - descent);
    std::vector<unsigned char> coverage(Font::kAtlas * Font::kAtlas);
    stbtt_bakedchar glyphs[Font::kCount];
    if (stbtt_BakeFontBitmap(file.data(), 0, cell, coverage.data(), Font::kAtlas, Font::kAtlas, Font::kFirst,
                             Font::kCount, glyphs) == 0)
        return D3DERR_NOTAVAILABLE;
    IDirect3DTexture8* atlas = nullptr;
    HRESULT hr = device->CreateTexture(Font::kAtlas, Font::kAtlas, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &atlas);
    if (FAILED(hr)) return hr;
    D3DLOCKED_RECT r;
    if (FAILED(atlas->LockRect(0, &r, nullptr, 0))) {
        atlas->Release();
        return D3DERR_INVALIDCALL;
    }
    // Rows are stepped by Pitch, which counts bytes and may exceed the row's width. Coverage goes
    // into alpha over white, so 0x80 becomes 0x80FFFFFF and the draw colour alone tints the glyph.
    for (int y = 0; y < Font::kAtlas; ++y)
        for (int x = 0; x < Font::kAtlas; ++x)
            reinterpret_cast<DWORD*>(static_cast<BYTE*>(r.pBits) + y * r.Pitch)[x] =
                (DWORD(coverage[size_t(y) * Font::kAtlas + x]) << 24) | 0xFFFFFFu;
    atlas->UnlockRect(0);
    *out = new Font(device, atlas, glyphs, float(ascent) * scale);
    return D3D_OK;
}
