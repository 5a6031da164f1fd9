// The cursor: where its picture lands, and how the pointer is kept inside the window.
#include "qd_engine.h"
#include "u_Cursor.h"
#include "u_input.h"
#include "u_scene.h"
#include "u_surface.h"
#include "u_Variables.h"

#include "InputEvents.h"
#include "d3d8/d3d8test.h"
#include "win32/sdl_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace input_test;

namespace {

// One recorded draw. The unsized service has no size to report, so its records carry w and h of 0
// and asFactors false.
struct SpriteCall {
    bool sized;
    WORD x, y;
    float w, h;
    const TQDTexture* texture;
    bool asFactors;
    D3DCOLOR color;
};

// A window whose client area starts at screen (100, 50), and a pointer the test puts anywhere.
struct FakeDesk {
    TWin32Window window;
    POINT pointer{};            // screen position
    std::vector<POINT> moves;   // every SetCursorPos
    TQDTexture picture;
};
// The three fakes below are plain functions with no context argument, so they reach the running
// test's desk through this pointer. It is null outside SetUp..TearDown, and they dereference it
// without a check.
FakeDesk* desk = nullptr;

BOOL FakeGetCursorPos(POINT* p) {
    *p = desk->pointer;
    return 1;
}
// Converts in place by adding the client origin: client (320, 240) becomes screen (420, 290). For
// another window it fails and leaves the point as it was.
BOOL FakeClientToScreen(HWND w, POINT* p) {
    if (w != &desk->window) return 0;
    p->x += 100;
    p->y += 50;
    return 1;
}
// Moves the fake pointer as well as logging the call, so a later FakeGetCursorPos reports the new
// place.
BOOL FakeSetCursorPos(int x, int y) {
    desk->pointer = POINT{x, y};
    desk->moves.push_back(desk->pointer);
    return 1;
}

// The cursor's services bound to the fake desk, the engine's window on it, and the pointer
// where the mouse messages put it (MouseState).
class CursorTest : public testing::Test {
protected:
    void SetUp() override {
        desk = &fake;
        ResetVariables();
        CursorTexture = &fake.picture;
        CursorServices = TCursorServices{};
        // Both draw services append to the same list, in call order. They keep the texture's
        // address, so a test can check that the very same object was drawn.
        CursorServices.DrawSprite = [this](WORD x, WORD y, const TQDTexture& t, D3DCOLOR c) {
            calls.push_back({false, x, y, 0, 0, &t, false, c});
        };
        CursorServices.DrawSpriteSized = [this](WORD x, WORD y, float w, float h, const TQDTexture& t, bool f,
                                                D3DCOLOR c) { calls.push_back({true, x, y, w, h, &t, f, c}); };
        CursorServices.GetCursorPos = FakeGetCursorPos;
        CursorServices.ClientToScreen = FakeClientToScreen;
        CursorServices.SetCursorPos = FakeSetCursorPos;
        scene.Window = &fake.window;
        scene.ClientRect = RECT{0, 0, 640, 480};
        scene.Width = 640;
        scene.Height = 480;
        savedEngine_ = Engine;
        Engine = &scene;
    }
    void TearDown() override {
        Engine = savedEngine_;
        // The bound lambdas capture this fixture and CursorServices is global, so they are dropped
        // before the fixture goes away. Engine is put back for the same reason, since scene is a
        // member.
        CursorServices = TCursorServices{};
        ResetVariables();
        desk = nullptr;
    }
    // Sets the client position that Draw works from. ConfineToWindow asks GetCursorPos instead, so
    // tests of it set fake.pointer, which is in screen coordinates.
    void PointerAt(POINT client) {
        MouseState.X = client.x;
        MouseState.Y = client.y;
    }

    FakeDesk fake;
    std::vector<SpriteCall> calls;
    TQDEngine scene;
    TCursor cursor;

private:
    TQDEngine* savedEngine_ = nullptr;
};

} // namespace

// Each axis is pointer plus offset, clamped to the range of a WORD. (3, 2) with -8 gives (-5, -6)
// and lands at (0, 0), and y 300 with -128 gives 172. x 70000 stops at 0xFFFF, where plain
// truncation would give 4464. The offsets -128 and 127 are the ends of int8_t.
TEST_F(CursorTest, PictureLandsAtThePointerPlusOffsetNeverLeftOrAboveTheScreen) {
    const struct { POINT pointer; int ox, oy; WORD x, y; } rows[] = {
        {{3, 2}, -8, -8, 0, 0},       {{100, 50}, -8, -8, 92, 42}, {{8, 9}, -8, -8, 0, 1},
        {{0, 0}, 127, 5, 127, 5},     {{-20, 300}, 0, -128, 0, 172}, {{70000, 10}, 0, 0, 0xFFFF, 10},
    };
    for (const auto& r : rows) {
        calls.clear();
        PointerAt(r.pointer);
        cursor.Draw(static_cast<std::int8_t>(r.ox), static_cast<std::int8_t>(r.oy), 1.0f, 0xFFFFFFFF);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].x, r.x) << r.pointer.x << "," << r.pointer.y;
        EXPECT_EQ(calls[0].y, r.y) << r.pointer.x << "," << r.pointer.y;
    }
}

TEST_F(CursorTest, ScaleOneDrawsAtOwnSizeOtherScalesOnBothAxes) {
    PointerAt(POINT{200, 100});
    cursor.Draw(-4, -4, 1.0f, 0xCCFF00FF);
    cursor.Draw(-4, -4, 1.25f, 0x80FFFFFF);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_FALSE(calls[0].sized);
    EXPECT_EQ(calls[0].texture, &fake.picture);
    EXPECT_EQ(calls[1].texture, &fake.picture);
    EXPECT_EQ(calls[0].color, 0xCCFF00FFu);
    // The reference is taken after both draws, because a further push_back could reallocate the
    // vector and leave it dangling.
    const SpriteCall& big = calls[1];
    EXPECT_TRUE(big.sized);
    EXPECT_TRUE(big.asFactors);
    EXPECT_EQ(big.w, 1.25f);
    EXPECT_EQ(big.h, 1.25f);
    EXPECT_EQ(big.color, 0x80FFFFFFu);
    EXPECT_EQ(big.x, 196);  // the offset is not scaled with the picture
    EXPECT_EQ(big.y, 96);
}

// Both scales are tried because each goes through a different draw service, and neither may be
// handed a null texture.
TEST_F(CursorTest, NoPictureDrawsNothing) {
    CursorTexture = nullptr;
    cursor.Draw(0, 0, 1.0f, 0xFFFFFFFF);
    cursor.Draw(0, 0, 1.25f, 0xFFFFFFFF);
    EXPECT_TRUE(calls.empty());
}

// The right and bottom edges count as inside: x 740 = 100 + 640 stays, 741 is moved. A move goes
// to the middle, 100 + 640 / 2 = 420 and 50 + 480 / 2 = 290.
TEST_F(CursorTest, PointerOutsideTheClientAreaGoesBackToItsMiddle) {
    // Client area on the screen: x 100..740, y 50..530; its middle (420, 290).
    const struct { POINT pointer; bool moved; } rows[] = {
        {{400, 300}, false}, {{100, 50}, false}, {{740, 530}, false}, {{740, 50}, false},
        {{741, 300}, true},  {{99, 300}, true},  {{400, 49}, true},   {{400, 531}, true},
        {{-5000, -5000}, true},
    };
    for (const auto& r : rows) {
        fake.moves.clear();
        // Set anew for each row, since a move in the row before left the fake pointer in the
        // middle.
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
    scene.ClientRect = RECT{0, 0, 801, 601};
    scene.Width = 801;
    scene.Height = 601;
    // Screen (0, 0) lies left of and above the client origin (100, 50), so a move is certain. 801
    // / 2 is 400 and 601 / 2 is 300, which puts the pointer at (500, 350).
    fake.pointer = POINT{0, 0};
    cursor.ConfineToWindow();
    ASSERT_FALSE(fake.moves.empty());
    EXPECT_EQ(fake.moves.back().x, 100 + 400);
    EXPECT_EQ(fake.moves.back().y, 50 + 300);
}

TEST_F(CursorTest, FullScreenNeverMovesThePointer) {
    scene.Fullscreen = true;
    // In a window, each of these points would be outside the client area and cause a move.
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
    // 745 is past the right edge at 740, so this confinement makes exactly one move. The fake
    // SetCursorPos only records it, so word of the placement must reach the input layer by way of
    // ConfineToWindow.
    fake.pointer = POINT{745, 300};
    cursor.ConfineToWindow();
    ASSERT_EQ(fake.moves.size(), 1u);
    // SDL reports the jump from the right edge to the middle as motion.
    SDL_Event jump = MotionEvent(-320, -10);
    // The jump is recognised by where it lands. (320, 240) is the middle in client coordinates,
    // while the fake pointer was placed in screen coordinates at (420, 290).
    jump.motion.x = 320;
    jump.motion.y = 240;
    DInputFeedEvent(jump);
    ASSERT_EQ(input.Update(), DI_OK);
    EXPECT_EQ(input.MouseDX(), 0.0f);
    EXPECT_EQ(input.MouseDY(), 0.0f);
    // This fixture's TearDown does not touch the input layer, whose focus and held state outlive
    // the test.
    DInputFeedEvent(FocusEvent(false));
}

TEST_F(CursorTest, ReadsTheWindowFromTheEngine) {
    Engine = nullptr;
    fake.pointer = POINT{901, 300};
    cursor.ConfineToWindow();  // no engine yet: nothing to keep the pointer in
    EXPECT_TRUE(fake.moves.empty());

    // A second engine with another size shows that the window is looked up through Engine on each
    // call: the middle is now (500, 350), not the (420, 290) of scene.
    TQDEngine other;
    other.Window = &fake.window;
    other.ClientRect = RECT{0, 0, 800, 600};
    other.Width = 800;
    other.Height = 600;
    Engine = &other;
    cursor.ConfineToWindow();
    ASSERT_EQ(fake.moves.size(), 1u);
    EXPECT_EQ(fake.moves[0].x, 100 + 400);
    EXPECT_EQ(fake.moves[0].y, 50 + 300);
    other.Fullscreen = true;
    // The move above left the pointer in the middle. It has to be outside again, or the
    // full-screen check would pass without testing anything.
    fake.pointer = POINT{901, 300};
    cursor.ConfineToWindow();
    EXPECT_EQ(fake.moves.size(), 1u);
    // other is a local, so Engine must stop pointing at it before the test body ends.
    Engine = &scene;
}

TEST_F(CursorTest, NothingBoundDrawsNothingAndLeavesThePointer) {
    CursorServices = TCursorServices{};
    // The pointer is far outside and the picture is still set, so only the unbound services can
    // account for nothing happening.
    fake.pointer = POINT{5000, 5000};
    cursor.Draw(0, 0, 1.0f, 0xFFFFFFFF);
    cursor.ConfineToWindow();
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(fake.moves.empty());
}

