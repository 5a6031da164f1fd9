// Frame time of the busiest menu page: the background, all 25 item slots, the three hint lines,
// the preview picture with its frame and the cursor, every text drawn glyph by glyph through
// the sprite engine and the graphics layer, at 800 x 600 with the demo font. Prints
// menu_frame_ms=<median over the timed frames>, the number of sprites a frame draws, the same
// frame without the texts (background, preview, frame and cursor only) and the time of the
// menu's own work per frame (the same calls with a sprite engine that draws nothing).
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <SDL.h>

#include "bench_data.h"
#include "qd_engine.h"
#include "u_Encrypt.h"
#include "u_Menu.h"
#include "u_Variables.h"
#include "u_surface.h"
#include "u_texture.h"

#include "d3d8/d3d8.h"
#include "vcl/Paths.h"
#include "win32/sdl_window.h"

#include "cairnfall_config.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr UINT W = 800, H = 600;
constexpr int WarmUp = 20, Frames = 200;

// A picture filled with one colour, as the page builder would load a preview or its frame.
bool FilledPicture(IDirect3DDevice8* dev, int w, int h, DWORD colour, TQDTexture& t) {
    if (FAILED(dev->CreateTexture(UINT(w), UINT(h), 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t.Texture)))
        return false;
    D3DLOCKED_RECT r;
    t.Texture->LockRect(0, &r, nullptr, 0);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<DWORD*>(static_cast<BYTE*>(r.pBits) + y * r.Pitch);
        std::fill(row, row + w, colour);
    }
    t.Texture->UnlockRect(0);
    t.Width = w;
    t.Height = h;
    return true;
}

// The level-and-player page's look with every slot in use: buttons, selectors and labels in
// all four sizes, an item hovered, its hint on three lines.
void BuildBusiestPage(TMenu& menu) {
    menu.ClearItems();
    const char* texts[26] = {"",
                             "BACK TO MAIN MENU", ">", "<", "HISCORE:", "START CAIRNFALL", "TOBIAS", "POINTS: 1234",
                             "", "LEVEL: 12", "LEVELSET: DEMO", "PLAYER: TOBIAS", "",
                             "SCREEN: WINDOW 800 X 600", "ANTI-ALIASING: OFF", "SHADOW: ON", "SOUND: ON",
                             "MUSIC: RANDOM", "VOLUME MUSIC: 80", "LANGUAGE: ENGLISH", "ONLY DEFAULT GRAPHICS: OFF",
                             "CHOOSE LANGUAGE / W\xC4HLE SPRACHE:", "VERSION 1.09", "LEVEL 12",
                             "CONGRATULATIONS!", "YOU HAVE SOLVED THIS LEVELSET!"};
    for (int i = 1; i <= 25; ++i) {
        MenuItems[std::size_t(i)].Text = texts[i];
        MenuItems[std::size_t(i)].LetterSpacing = -3;
    }
    MenuItems[2].OffsetX = 183;
    MenuItems[3].OffsetX = 180;
    for (int i : {4, 6, 7, 9})
        MenuItems[std::size_t(i)].OffsetX = -10;
    menu.LayoutItem("1-01,2-01,3-01,4a30,5-01,6a30,7a30,8-30,9a30,10-11,11-11,12a20,",
                    "1040,2228,3287,4200,5400,6225,7145,8340,9120,10470,11520,12200,",
                    "011-A0101,021-A0104,031-A0104,043-A0000,051-A0100,063-A0000,073-A0000,083-A0000,093-A0000,"
                    "101-A0104,111-A0104,123-A0000,");
    menu.LayoutItem("13-21,14-21,15-21,16-21,17-21,18-21,19-21,20-21,21-31,22a20,23-30,24-11,25-11,",
                    "13560,14575,15590,16010,17025,18580,19565,20550,21030,22579,23061,24170,25210,",
                    "131-A2002,141-A0102,151-A0102,161-A0202,171-A0502,181-A5002,191-A0202,201-A0102,"
                    "213-A0000,223-A0000,233-A0000,243-A0000,253-A0000,",
                    "13,16,17,18,19,");
    HintLines.LetterSpacing = -4;
    menu.ResetHint();
    HintLines.Texts = {"CHANGE THE ANTI ALIASING QUALITY",
                       "THE HIGHER THE VALUE, THE BETTER THE EDGE SMOOTHING WILL BECOME,",
                       "BUT THE PC BECOMES SLOWER. DEACTIVATE ON OLDER SYSTEMS!"};
    menu.ParseHintLayout("1-2,2-2,3-2,");
    HintLines.FadeValue = 200;
}

int Usage(const char* what) {
    std::fprintf(stderr, "bench_menu: %s\n", what);
    return 1;
}

} // namespace

int main() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return Usage(SDL_GetError());
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    TWin32Window window;
    window.sdl = SDL_CreateWindow("menu", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, W, H, SDL_WINDOW_OPENGL);
    IDirect3D8* d3d = window.sdl ? Direct3DCreate8(D3D_SDK_VERSION) : nullptr;
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = W;
    pp.BackBufferHeight = H;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.hDeviceWindow = &window;
    pp.Windowed = 1;
    pp.EnableAutoDepthStencil = 1;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    IDirect3DDevice8* dev = nullptr;
    if (!d3d || FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, &window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev)))
        return Usage("no device");
    // Pictures are made on the engine's device.
    TQDEngine engine;
    dev->AddRef();
    engine.Device = dev;
    engine.Width = W;
    engine.Height = H;
    Engine = &engine;

    TEncrypt cipher;
    Cipher = &cipher;
    FileCipherKey = CAIRNFALL_CIPHER_KEY;
    vcl::SetWorkingFolder(BenchDataFolder());
    {  // the colour-fade styles the loading sequence starts with
        const TColorFade styles[6] = {
            {0, 255, 140, 250, 850, 1250, 0x00FF00, 0x00FFFF, true},
            {170, 255, 140, 250, 650, 650, 0xCC9900, 0xFFFF00, false},
            {170, 170, 140, 250, 750, 450, 0xAA0000, 0xAA0000, true},
            {240, 240, 50, 255, 750, 450, 0x00FF00, 0x00FF00, true},
            {240, 240, 50, 255, 750, 450, 0x007777, 0x00FFFF, true},
            {240, 240, 50, 255, 750, 450, 0x007777, 0x007777, true},
        };
        std::copy(std::begin(styles), std::end(styles), ColorFades.begin());
    }
    ScaleX = ScaleY = 1.0f;
    DisplaySettings.DesignHeight = 600;
    SoundOn = false;

    TMenu menu;
    TQDTexture font, background, cursor, preview, frame;
    FontTexture = &font;
    FontCount = 1;
    if (!menu.LoadFont(0))
        return Usage("the demo font does not load (is CAIRNFALL_DATA or DATAS beside the program right?)");
    LoadTexture("GRAPHICS\\DEFAULT.K7G", 0, 1, background, 1, FileCipherKey, false, true);
    LoadTexture("GRAPHICS\\CURSOR.K7P", 0, 1, cursor, 1, FileCipherKey, false, true);
    FilledPicture(dev, 256, 256, 0xFF406080, preview);
    FilledPicture(dev, 512, 512, 0x80FFFFFF, frame);
    PreviewTexture = &preview;
    LargeOverlayTexture = &frame;
    SmallOverlayTexture = &frame;
    CurrentPage = 4;

    TQDSpriteEngine sprites;
    sprites.Init(dev);
    MenuServices.Sprites = [&sprites] { return &sprites; };
    MenuServices.ScreenWidth = [] { return std::uint32_t(W); };
    MenuServices.ElapsedTime = [] { return 0.004f; };
    BuildBusiestPage(menu);
    MouseState.X = 400;
    MouseState.Y = 475;  // on item 10, the level set

    auto frameOnce = [&] {
        dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1, 0);
        dev->BeginScene();
        sprites.BeginDraw();
        sprites.DrawSpriteSized(0, 0, float(W), float(H), background, false, 0xFFFFFFFF);
        menu.DrawHoverBar();
        menu.DrawItemTexts();
        menu.DrawPictureSlots();
        menu.DrawHintLines();
        sprites.DrawSprite(MouseState.X, MouseState.Y, cursor, 0xFFFFFFFF);
        sprites.EndDraw();
        menu.UpdateHover();
        menu.HandleClicks();
        dev->EndScene();
        dev->Present(nullptr, nullptr, nullptr, nullptr);
        glFinish();
    };
    // How many sprites one frame draws: the glyphs counted the way the drawing skips them.
    int glyphs = 0;
    for (int i = 1; i <= ItemCount; ++i)
        if (MenuItems[std::size_t(i)].Kind != 0)
            for (char c : MenuItems[std::size_t(i)].Text)
                glyphs += menu.GetGlyphIndex(c) != kNoGlyph;
    for (const std::string& line : HintLines.Texts)
        for (char c : line)
            glyphs += menu.GetGlyphIndex(c) != kNoGlyph;

    auto median = [&](const std::function<void()>& f) {
        for (int i = 0; i < WarmUp; ++i)
            f();
        std::vector<double> ms;
        for (int i = 0; i < Frames; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            f();
            ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        }
        std::sort(ms.begin(), ms.end());
        return ms[ms.size() / 2];
    };
    const double full = median(frameOnce);
    const std::uint8_t items = ItemCount;
    ItemCount = 0;
    HintLines.FadeValue = 0;
    const double bare = median(frameOnce);
    ItemCount = items;
    HintLines.FadeValue = 200;
    TQDSpriteEngine idle;  // never initialised: every draw returns at once
    MenuServices.Sprites = [&idle] { return &idle; };
    const double own = median([&] {
        menu.DrawHoverBar();
        menu.DrawItemTexts();
        menu.DrawPictureSlots();
        menu.DrawHintLines();
        menu.UpdateHover();
        menu.HandleClicks();
    });
    std::printf("menu_frame_ms=%.3f\nmenu_sprites_per_frame=%d\nmenu_frame_without_texts_ms=%.3f\n"
                "menu_own_work_ms=%.4f\n",
                full, glyphs + 4, bare, own);

    sprites.Release();
    font.ReleaseTexture();
    background.ReleaseTexture();
    cursor.ReleaseTexture();
    preview.ReleaseTexture();
    frame.ReleaseTexture();
    dev->Release();
    d3d->Release();
    SDL_DestroyWindow(window.sdl);
    SDL_Quit();
    return 0;
}
