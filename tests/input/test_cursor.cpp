// The cursor: where its picture lands, and how the pointer is kept inside the window.
#include "qd_engine.h"
#include "u_Cursor.h"
#include "u_input.h"
#include "u_scene.h"
#include "u_surface.h"

#include "InputEvents.h"
#include "d3d8/d3d8test.h"
#include "win32/sdl_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace input_test;

namespace {

struct SpriteCall {
    bool sized;
    WORD x, y;
    float w, h;
    const TQDTexture* texture;
    bool asFactors;
    D3DCOLOR color;
};

class RecordingSprites : public TCursorSprites {
public:
    void DrawSprite(WORD x, WORD y, const TQDTexture& Texture, D3DCOLOR Color) override {
        calls.push_back({false, x, y, 0, 0, &Texture, false, Color});
    }
    void DrawSpriteSized(WORD x, WORD y, float W, float H, const TQDTexture& Texture, bool AsFactors,
                         D3DCOLOR Color) override {
        calls.push_back({true, x, y, W, H, &Texture, AsFactors, Color});
    }
    std::vector<SpriteCall> calls;
};

// A window whose client area starts at screen (100, 50), and a pointer the test puts anywhere.
struct FakeDesk {
    TWin32Window window;
    TCursorWindow scene;
    POINT pointer{};            // screen position
    POINT clientPointer{};      // what the mouse messages said
    std::vector<POINT> moves;   // every SetCursorPos
    TQDTexture picture;
    const TQDTexture* cursorTexture = &picture;
};
FakeDesk* desk = nullptr;

POINT FakePointerPosition() { return desk->clientPointer; }
const TQDTexture* FakePicture() { return desk->cursorTexture; }
TCursorWindow FakeScene() { return desk->scene; }
BOOL FakeGetCursorPos(POINT* p) {
    *p = desk->pointer;
    return 1;
}
BOOL FakeClientToScreen(HWND w, POINT* p) {
    if (w != &desk->window) return 0;
    p->x += 100;
    p->y += 50;
    return 1;
}
BOOL FakeSetCursorPos(int x, int y) {
    desk->pointer = POINT{x, y};
    desk->moves.push_back(desk->pointer);
    return 1;
}

class CursorTest : public testing::Test {
protected:
    void SetUp() override {
        desk = &fake;
        fake.scene.Window = &fake.window;
        fake.scene.ClientRect = RECT{0, 0, 640, 480};
        fake.scene.Width = 640;
        fake.scene.Height = 480;
        cursor.PointerPosition = FakePointerPosition;
        cursor.Picture = FakePicture;
        cursor.Sprites = &sprites;
        cursor.SceneWindow = FakeScene;
        cursor.GetCursorPos = FakeGetCursorPos;
        cursor.ClientToScreen = FakeClientToScreen;
        cursor.SetCursorPos = FakeSetCursorPos;
    }
    void TearDown() override { desk = nullptr; }

    FakeDesk fake;
    RecordingSprites sprites;
    TCursor cursor;
};

} // namespace

TEST_F(CursorTest, PictureLandsAtThePointerPlusOffsetNeverLeftOrAboveTheScreen) {
    const struct { POINT pointer; int ox, oy; WORD x, y; } rows[] = {
        {{3, 2}, -8, -8, 0, 0},       {{100, 50}, -8, -8, 92, 42}, {{8, 9}, -8, -8, 0, 1},
        {{0, 0}, 127, 5, 127, 5},     {{-20, 300}, 0, -128, 0, 172}, {{70000, 10}, 0, 0, 0xFFFF, 10},
    };
    for (const auto& r : rows) {
        sprites.calls.clear();
        fake.clientPointer = r.pointer;
        cursor.Draw(static_cast<std::int8_t>(r.ox), static_cast<std::int8_t>(r.oy), 1.0f, 0xFFFFFFFF);
        ASSERT_EQ(sprites.calls.size(), 1u);
        EXPECT_EQ(sprites.calls[0].x, r.x) << r.pointer.x << "," << r.pointer.y;
        EXPECT_EQ(sprites.calls[0].y, r.y) << r.pointer.x << "," << r.pointer.y;
    }
}

TEST_F(CursorTest, ScaleOneDrawsAtOwnSizeOtherScalesOnBothAxes) {
    fake.clientPointer = POINT{200, 100};
    cursor.Draw(-4, -4, 1.0f, 0xCCFF00FF);
    cursor.Draw(-4, -4, 1.25f, 0x80FFFFFF);
    ASSERT_EQ(sprites.calls.size(), 2u);
    EXPECT_FALSE(sprites.calls[0].sized);
    EXPECT_EQ(sprites.calls[0].texture, &fake.picture);
    EXPECT_EQ(sprites.calls[1].texture, &fake.picture);
    EXPECT_EQ(sprites.calls[0].color, 0xCCFF00FFu);
    const SpriteCall& big = sprites.calls[1];
    EXPECT_TRUE(big.sized);
    EXPECT_TRUE(big.asFactors);
    EXPECT_EQ(big.w, 1.25f);
    EXPECT_EQ(big.h, 1.25f);
    EXPECT_EQ(big.color, 0x80FFFFFFu);
    EXPECT_EQ(big.x, 196);  // the offset is not scaled with the picture
    EXPECT_EQ(big.y, 96);
}

TEST_F(CursorTest, NoPictureDrawsNothing) {
    fake.cursorTexture = nullptr;
    cursor.Draw(0, 0, 1.0f, 0xFFFFFFFF);
    cursor.Picture = nullptr;
    cursor.Draw(0, 0, 1.25f, 0xFFFFFFFF);
    EXPECT_TRUE(sprites.calls.empty());
}

TEST_F(CursorTest, PointerOutsideTheClientAreaGoesBackToItsMiddle) {
    // Client area on the screen: x 100..740, y 50..530; its middle (420, 290).
    const struct { POINT pointer; bool moved; } rows[] = {
        {{400, 300}, false}, {{100, 50}, false}, {{740, 530}, false}, {{740, 50}, false},
        {{741, 300}, true},  {{99, 300}, true},  {{400, 49}, true},   {{400, 531}, true},
        {{-5000, -5000}, true},
    };
    for (const auto& r : rows) {
        fake.moves.clear();
        fake.pointer = r.pointer;
        cursor.ConfineToWindow();
        if (r.moved) {
            ASSERT_EQ(fake.moves.size(), 1u) << r.pointer.x << "," << r.pointer.y;
            EXPECT_EQ(fake.moves[0].x, 420);
            EXPECT_EQ(fake.moves[0].y, 290);
        } else {
            EXPECT_TRUE(fake.moves.empty()) << r.pointer.x << "," << r.pointer.y;
        }
    }
    // An odd size: the middle is the size divided by two, rounded down.
    fake.scene.ClientRect = RECT{0, 0, 801, 601};
    fake.scene.Width = 801;
    fake.scene.Height = 601;
    fake.pointer = POINT{0, 0};
    cursor.ConfineToWindow();
    ASSERT_FALSE(fake.moves.empty());
    EXPECT_EQ(fake.moves.back().x, 100 + 400);
    EXPECT_EQ(fake.moves.back().y, 50 + 300);
}

TEST_F(CursorTest, FullScreenNeverMovesThePointer) {
    fake.scene.Fullscreen = true;
    for (POINT p : {POINT{741, 300}, POINT{-1, -1}, POINT{5000, 5000}}) {
        fake.pointer = p;
        cursor.ConfineToWindow();
    }
    EXPECT_TRUE(fake.moves.empty());
}

TEST_F(CursorTest, PuttingThePointerBackIsNotMouseMovement) {
    DInputFeedEvent(FocusEvent(false));
    DInputFeedEvent(FocusEvent(true));
    TQDInputEngine input(&fake.window);
    ASSERT_TRUE(input.Ready);
    fake.pointer = POINT{745, 300};
    cursor.ConfineToWindow();
    ASSERT_EQ(fake.moves.size(), 1u);
    // SDL reports the jump from the right edge to the middle as motion.
    SDL_Event jump = MotionEvent(-320, -10);
    jump.motion.x = 320;
    jump.motion.y = 240;
    DInputFeedEvent(jump);
    ASSERT_EQ(input.Update(), DI_OK);
    EXPECT_EQ(input.MouseDX(), 0.0f);
    EXPECT_EQ(input.MouseDY(), 0.0f);
    DInputFeedEvent(FocusEvent(false));
}

TEST_F(CursorTest, ReadsTheWindowFromTheEnginesScene) {
    TCursor plain;  // the scene is found through the engine
    plain.GetCursorPos = FakeGetCursorPos;
    plain.ClientToScreen = FakeClientToScreen;
    plain.SetCursorPos = FakeSetCursorPos;
    fake.pointer = POINT{901, 300};
    plain.ConfineToWindow();  // no scene yet: nothing to keep the pointer in
    EXPECT_TRUE(fake.moves.empty());

    TBasisScene scene;
    scene.Window = &fake.window;
    scene.ClientRect = RECT{0, 0, 800, 600};
    scene.Width = 800;
    scene.Height = 600;
    plain.ConfineToWindow();
    ASSERT_EQ(fake.moves.size(), 1u);
    EXPECT_EQ(fake.moves[0].x, 100 + 400);
    EXPECT_EQ(fake.moves[0].y, 50 + 300);
    scene.Fullscreen = true;
    fake.pointer = POINT{901, 300};
    plain.ConfineToWindow();
    EXPECT_EQ(fake.moves.size(), 1u);
}

namespace {

// The engine with its sprite engine on a recording device of 800 x 600.
class CursorOnDevice : public testing::Test {
protected:
    void SetUp() override {
        d3d_ = D3D8CreateRecordingObject();
        D3DPRESENT_PARAMETERS p{};
        p.BackBufferWidth = 800;
        p.BackBufferHeight = 600;
        p.BackBufferFormat = D3DFMT_X8R8G8B8;
        p.BackBufferCount = 1;
        p.SwapEffect = D3DSWAPEFFECT_DISCARD;
        p.Windowed = 1;
        ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &p, &device_), D3D_OK);
        sprites_.Init(device_);
        savedEngine_ = Engine;
        Engine = &engine_;
        engine_.Sprites = &sprites_;
        IDirect3DTexture8* t = nullptr;
        ASSERT_EQ(device_->CreateTexture(32, 32, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
        picture_.Texture = t;
        picture_.Width = 32;
        picture_.Height = 32;
        picture = &picture_;
        pointer = POINT{3, 2};
        cursor_.PointerPosition = [] { return pointer; };
        cursor_.Picture = [] { return picture; };
    }
    void TearDown() override {
        engine_.Sprites = nullptr;
        Engine = savedEngine_;
        picture_.ReleaseTexture();
        sprites_.Release();
        if (device_) device_->Release();
        d3d_->Release();
    }

    // The screen rectangle of the one quad the cursor drew: left, top, right, bottom.
    std::vector<float> DrawnQuad() {
        struct Vertex {
            float x, y, z, rhw;
            D3DCOLOR c;
            float u, v;
        };
        std::vector<D3D8RecordedDraw>& draws = *D3D8RecordedDraws(device_);
        EXPECT_EQ(draws.size(), 1u);
        if (draws.size() != 1 || draws[0].Stride != sizeof(Vertex) || draws[0].Vertices.size() < 4 * sizeof(Vertex))
            return {};
        EXPECT_EQ(draws[0].Textures[0], picture_.Texture);
        std::vector<Vertex> v(4);
        std::memcpy(v.data(), draws[0].Vertices.data(), 4 * sizeof(Vertex));
        float l = v[0].x, t = v[0].y, r = v[0].x, b = v[0].y;
        for (const Vertex& q : v) {
            l = std::min(l, q.x), r = std::max(r, q.x);
            t = std::min(t, q.y), b = std::max(b, q.y);
        }
        color = v[0].c;
        draws.clear();
        return {l + 0.5f, t + 0.5f, r + 0.5f, b + 0.5f};  // the sprite's half-pixel shift undone
    }

    static POINT pointer;
    static const TQDTexture* picture;
    D3DCOLOR color = 0;
    IDirect3D8* d3d_ = nullptr;
    IDirect3DDevice8* device_ = nullptr;
    TQDEngine engine_;
    TQDEngine* savedEngine_ = nullptr;
    TQDSpriteEngine sprites_;
    TQDTexture picture_;
    TCursor cursor_;
};
POINT CursorOnDevice::pointer;
const TQDTexture* CursorOnDevice::picture = nullptr;

} // namespace

TEST_F(CursorOnDevice, HotSpotClampAndScaleOnTheScreen) {
    sprites_.BeginDraw();
    D3D8RecordedDraws(device_)->clear();
    cursor_.Draw(-8, -8, 1.0f, 0xCCFF00FF);
    EXPECT_EQ(DrawnQuad(), (std::vector<float>{0, 0, 32, 32}));
    EXPECT_EQ(color, 0xCCFF00FFu);

    pointer = POINT{100, 60};
    cursor_.Draw(-8, -8, 1.25f, 0xFFFFFFFF);
    EXPECT_EQ(DrawnQuad(), (std::vector<float>{92, 52, 132, 92}));  // 40 x 40 from (92, 52)
    sprites_.EndDraw();
}
