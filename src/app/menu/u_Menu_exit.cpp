// The exit sequence (game state 250): the exit pictures, counted down from the last one, each
// with its own transition and sound, then the end of the program.
#include "u_Menu.h"
#include "u_Menu_internal.h"

#include "u_Cursor.h"
#include "u_Effects.h"
#include "u_surface.h"

#include "dinput/dinput.h"
#include "vcl/Numbers.h"
#include "vcl/Paths.h"

namespace {

constexpr D3DCOLOR kOpaqueWhite = 0xFFFFFFFF;
constexpr std::uint32_t kStaySleepMs = 500;

// How exit picture n (3, 2, 1) comes in.
struct TExitTransition {
    std::uint8_t Kind;
    std::uint32_t Duration;
    std::uint8_t Sound;
};

TExitTransition ExitTransition(std::uint8_t n) {
    switch (n) {
    case 3:
        // After the window's close button the first picture comes at once and silently.
        return {static_cast<std::uint8_t>(CloseRequested ? 0 : 2), 1500, 4};
    case 2:
        return {1, 1500, 2};
    default:
        return {3, 500, 2};
    }
}

// The picture in the player's language where that version exists.
std::string ExitPictureName(std::uint8_t n) {
    const std::string own = "SPLASH" + vcl::IntToStr(n) + "-" + vcl::IntToStr(Language) + ".K7G";
    if (vcl::FileExists("GRAPHICS\\" + own))
        return own;
    return "SPLASH" + vcl::IntToStr(n) + ".K7G";
}

void DrawBackground(TQDSpriteEngine* Sprites) {
    if (Sprites && BackgroundTexture)
        Sprites->DrawSpriteSized(0, 0, static_cast<float>(MenuServices.ScreenWidth()),
                                 static_cast<float>(MenuFrameServices.ScreenHeight()), *BackgroundTexture, false,
                                 kOpaqueWhite);
}

void DrawCursorAndEnd(TQDSpriteEngine* Sprites) {
    if (Cursor)
        Cursor->Draw(MouseState.HotSpotX, MouseState.HotSpotY, ScaleX, MouseState.CursorColor);
    if (Sprites)
        Sprites->EndDraw();
}

// The tick counter wraps after about 49 days; the difference tells the order all the same.
bool Before(std::uint32_t Now, std::uint32_t Deadline) { return static_cast<std::int32_t>(Now - Deadline) < 0; }

bool AnyClick() { return MouseState.LeftClicked || MouseState.MiddleClicked || MouseState.RightClicked; }

} // namespace

void TMenu::SkipOnInput() {
    if (EffectType != 0)
        return;
    const bool escapeHeld = MenuFrameServices.KeyDown(DIK_ESCAPE) && !KeyHits[DIK_ESCAPE];
    const bool spaceHeld = MenuFrameServices.KeyDown(DIK_SPACE) && !KeyHits[DIK_SPACE];
    if (AnyClick() || escapeHeld || spaceHeld)
        SlideDeadline = NowTicks;
}

void TMenu::ExitShowFrame() {
    PollMenuKeys();
    SkipOnInput();
    TQDSpriteEngine* sprites = MenuServices.Sprites();
    if (sprites)
        sprites->BeginDraw();

    if (EffectType != 0) {
        // Picture 3 turns away from the bottom-left corner; the others come in as they are.
        if (Effects) {
            if (ExitPicturesLeft == 2)
                Effects->DrawTransition(1, true, true);
            else
                Effects->DrawTransition(0, false, true);
        }
        if (EffectType == 0)
            DrawBackground(sprites);
        // Clicks made while a picture comes in do not count.
        MouseState.LeftClicked = MouseState.MiddleClicked = MouseState.RightClicked = false;
        DrawCursorAndEnd(sprites);
        return;
    }

    DrawBackground(sprites);
    if (Before(NowTicks, SlideDeadline)) {
        DrawCursorAndEnd(sprites);
        return;
    }

    if (ExitPicturesLeft == 0) {
        if (!StayOnLastPicture) {
            ExitRequested = true;
            if (sprites)
                sprites->EndDraw();
            return;
        }
        // The last picture stays until the player clicks or presses Escape or Space (or closes
        // the window), so the program can always be left.
        if (AnyClick() || MenuFrameServices.KeyDown(DIK_ESCAPE) || MenuFrameServices.KeyDown(DIK_SPACE)) {
            ExitRequested = true;
            if (sprites)
                sprites->EndDraw();
            return;
        }
        MenuFrameServices.Sleep(kStaySleepMs);
        DrawCursorAndEnd(sprites);
        return;
    }

    const std::uint8_t n = ExitPicturesLeft;
    const TExitTransition t = ExitTransition(n);
    menu_detail::StartBackgroundTransition(ExitPictureName(n), t.Kind, t.Duration, t.Sound);
    if (EffectType != 0)
        menu_detail::PlayMenuSound(t.Sound);
    ExitPicturesLeft = static_cast<std::uint8_t>(n - 1);
    if (ExitPicturesLeft == 0)
        SlideSeconds = LastSlideSeconds;
    SlideDeadline = NowTicks + SlideSeconds * 1000u;
    DrawCursorAndEnd(sprites);
}
