// The 2D scene of the render benchmark: 2,000 blended 16 x 16 sprites a frame, drawn through the
// sprite engine one call at a time as the menus and the heads-up texts draw their letters, and
// with plain GL as a client array per quad. Both sides draw the same pixels.
#include "render_bench.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "d3d8/d3d8test.h"
#include "u_surface.h"

namespace render_bench {

namespace {

// Times blended sprites through TQDSpriteEngine and through one GL triangle strip per sprite, then
// counts differing pixels. Both runs take their texture from AtlasPixels and their draw list from
// Placement, and walk the list in index order, which matters because later sprites blend over
// earlier ones. SpriteScene alternates the runs and keeps each side's lowest time.
constexpr int Sprites = 2000, Cell = 16, Atlas = 64, Columns = 80, Step = 12;

// Sixteen cells of 16 x 16, each a soft-edged disc of its own colour.
std::vector<DWORD> AtlasPixels() {
    std::vector<DWORD> px(Atlas * Atlas);
    for (int y = 0; y < Atlas; ++y)
        for (int x = 0; x < Atlas; ++x) {
            // Texel (20, 35) gives 2 * 4 + 1 = cell 9. The disc's centre is at 7.5, between the
            // two middle texels, so it sits symmetrically in its cell.
            int cell = (y / Cell) * 4 + x / Cell;
            float dx = float(x % Cell) - 7.5f, dy = float(y % Cell) - 7.5f;
            float d = std::sqrt(dx * dx + dy * dy);
            // Alpha is 255 up to distance 5 and falls to 0 at 8: distance 6.5 gives 127.5, cut to
            // 127. The clamp has to come before the cast, since converting a negative value such
            // as -200 to unsigned is undefined.
            DWORD a = DWORD(std::clamp(255.0f * (8.0f - d) / 3.0f, 0.0f, 255.0f));
            DWORD rgb = 0x404040u + DWORD(cell * 0x0B0917);
            px[size_t(y) * Atlas + x] = (a << 24) | (rgb & 0xFFFFFFu);
        }
    return px;
}

// One draw, shared by both runs: the top left corner on screen, the atlas cell in texels with
// right and bottom exclusive, and the tint.
struct Placed {
    int x, y;
    RECT cell;
    D3DCOLOR colour;
};

// Overlapping rows, so that the order of the blended draws shows in the picture.
std::vector<Placed> Placement() {
    std::vector<Placed> out;
    for (int i = 0; i < Sprites; ++i) {
        // 7 and 16 share no factor, so any 16 sprites in a row use all 16 cells. Sprite 3 takes
        // cell 5, at u = 16, v = 16.
        int c = (i * 7) % 16;
        LONG u = (c % 4) * Cell, v = (c / 4) * Cell;
        DWORD alpha = 0x80u + DWORD((i * 37) % 0x80);
        // The remainder is at most 0x7F7F7E, so the subtraction stays positive and can't disturb
        // alpha. Sprite 3 gets alpha 0x80 + 111 = 0xEF and colour 0xFCF9F6.
        D3DCOLOR colour = (alpha << 24) | (0xFFFFFFu - DWORD(i * 0x010203) % 0x7F7F7F);
        out.push_back({(i % Columns) * Step, 100 + (i / Columns) * Step, RECT{u, v, u + Cell, v + Cell}, colour});
    }
    return out;
}

double LayerRun(IDirect3DDevice8* dev, D3DPRESENT_PARAMETERS& pp, SceneFigures& out, std::vector<DWORD>& picture) {
    // The plain run changed GL state behind the layer's back: start from a reset device.
    if (FAILED(dev->Reset(&pp))) return 1e9;
    TQDTexture atlas;
    // Like a failed Reset, a failed texture returns 1e9, which loses to any real time in
    // SpriteScene.
    if (FAILED(dev->CreateTexture(Atlas, Atlas, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &atlas.Texture))) return 1e9;
    atlas.Width = atlas.Height = Atlas;
    D3DLOCKED_RECT r;
    atlas.Texture->LockRect(0, &r, nullptr, 0);
    auto pixels = AtlasPixels();
    std::memcpy(r.pBits, pixels.data(), pixels.size() * 4);
    atlas.Texture->UnlockRect(0);
    TQDSpriteEngine sprites;
    sprites.Init(dev);
    const std::vector<Placed> placed = Placement();
    auto frame = [&](int count) {
        dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF203040, 1, 0);
        dev->BeginScene();
        for (int i = 0; i < count; ++i) {
            const Placed& p = placed[size_t(i)];
            sprites.DrawSpriteRect(p.x, p.y, p.cell, atlas, p.colour);
        }
        dev->EndScene();
        dev->Present(nullptr, nullptr, nullptr, nullptr);
        glFinish();
    };
    // Warm-up, empty and full frames run in that order: subtracting the empty frame's calls leaves
    // what the sprites cost, divided down to one sprite. Once the figure is set, later rounds skip
    // this.
    if (GLCalls() >= 0 && out.layerCalls < 0) {
        for (int i = 0; i < 3; ++i) frame(Sprites);
        long long a = GLCalls();
        frame(0);
        long long b = GLCalls();
        frame(Sprites);
        long long c = GLCalls();
        out.layerCalls = double((c - b) - (b - a)) / Sprites;
    }
    double ms = TimeFrames([&] { frame(Sprites); });
    picture = D3D8ReadPixels(dev, nullptr, 0, 0, W, H);
    return ms;
}

struct PlainVertex {
    float x, y, u, v;
    D3DCOLOR c;
};

double PlainRun(SDL_Window* window, SceneFigures& out, std::vector<DWORD>& picture) {
    PlainTarget target;
    target.Bind();
    GLuint tex;
    glGenTextures(1, &tex);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, tex);
    auto pixels = AtlasPixels();
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, Atlas, Atlas, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    // Cells are drawn at 1:1, so pixel centres meet texel centres and linear filtering returns the
    // texel itself, without bleeding from neighbouring cells.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    PlainFixedFunction();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glDisable(GL_STENCIL_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBlendEquation(GL_FUNC_ADD);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.0f);
    glViewport(0, 0, W, H);
    glDepthRange(0, 1);
    // Pixels to clip space, row 0 first in the framebuffer as the layer stores it.
    const float ortho[16] = {2.0f / W, 0, 0, 0, 0, 2.0f / H, 0, 0, 0, 0, 1, 0, -1, -1, 0, 1};
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(ortho);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // With no buffer bound, the pointers given in the frame are client memory addresses; a buffer
    // left bound would turn them into offsets.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glClientActiveTexture(GL_TEXTURE0);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    const std::vector<Placed> placed = Placement();
    std::vector<PlainVertex> quads(size_t(Sprites) * 4);
    auto frame = [&](int count) {
        target.Bind();
        glClearColor(0x20 / 255.0f, 0x30 / 255.0f, 0x40 / 255.0f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        for (int i = 0; i < count; ++i) {
            const Placed& p = placed[size_t(i)];
            // The quad is rebuilt in each frame, so the timing includes the CPU cost of its
            // vertices. Corners go top left, top right, bottom left, bottom right, the order in
            // which a strip's two triangles fill the rectangle. A cell edge at texel 32 becomes 32
            // / 64 = 0.5.
            PlainVertex* q = &quads[size_t(i) * 4];
            float x0 = float(p.x), y0 = float(p.y), x1 = x0 + Cell, y1 = y0 + Cell;
            float u0 = float(p.cell.left) / Atlas, v0 = float(p.cell.top) / Atlas;
            float u1 = float(p.cell.right) / Atlas, v1 = float(p.cell.bottom) / Atlas;
            q[0] = {x0, y0, u0, v0, p.colour};
            q[1] = {x1, y0, u1, v0, p.colour};
            q[2] = {x0, y1, u0, v1, p.colour};
            q[3] = {x1, y1, u1, v1, p.colour};
            glVertexPointer(2, GL_FLOAT, sizeof(PlainVertex), &q->x);
            glTexCoordPointer(2, GL_FLOAT, sizeof(PlainVertex), &q->u);
            glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, sizeof(PlainVertex), &q->c);
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        }
        target.Present(window);
        glFinish();
    };
    if (GLCalls() >= 0 && out.plainCalls < 0) {
        for (int i = 0; i < 3; ++i) frame(Sprites);
        long long a = GLCalls();
        frame(0);
        long long b = GLCalls();
        frame(Sprites);
        long long c = GLCalls();
        out.plainCalls = double((c - b) - (b - a)) / Sprites;
    }
    double ms = TimeFrames([&] { frame(Sprites); });
    picture = target.Read();
    glDeleteTextures(1, &tex);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    return ms;
}

}  // namespace

// Needs out with negative call counts and large times on entry. Layer and plain runs take turns,
// so a slow spell of the machine is less likely to hit one side alone. With rounds at 0 nothing is
// drawn and two empty pictures are compared.
void SpriteScene(IDirect3DDevice8* dev, D3DPRESENT_PARAMETERS& pp, SDL_Window* window, int rounds,
                 SceneFigures& out) {
    std::vector<DWORD> layer, plain;
    for (int round = 0; round < rounds; ++round) {
        out.layerMs = std::min(out.layerMs, LayerRun(dev, pp, out, layer));
        out.plainMs = std::min(out.plainMs, PlainRun(window, out, plain));
    }
    out.differing = DifferingPixels(layer, plain, 1);
}

}  // namespace render_bench
