// The menu frame (game state 10) and the keys the menu and game play share: Escape back to the
// main page and the frames-per-second readout.
#include "u_Menu.h"
#include "u_Menu_internal.h"

#include "u_Cursor.h"
#include "u_Effects.h"
#include "u_surface.h"

#include "dinput/dinput.h"
#include "vcl/Numbers.h"

TMenuFrameServices MenuFrameServices;

namespace {

constexpr D3DCOLOR kOpaqueWhite = 0xFFFFFFFF;
constexpr D3DCOLOR kFpsShadow = 0xFF400000;
constexpr D3DCOLOR kFpsText = 0xFFFF0000;

void DrawBackground(TQDSpriteEngine* Sprites) {
    if (Sprites && BackgroundTexture)
        Sprites->DrawSpriteSized(0, 0, static_cast<float>(MenuServices.ScreenWidth()),
                                 static_cast<float>(MenuFrameServices.ScreenHeight()), *BackgroundTexture, false,
                                 kOpaqueWhite);
}

void DrawCursor() {
    if (Cursor)
        Cursor->Draw(MouseState.HotSpotX, MouseState.HotSpotY, ScaleX, MouseState.CursorColor);
}

bool PictureSlotsShown() { return CurrentPage == pgMain || CurrentPage == pgLevelAndPlayer; }

} // namespace

void TMenu::PollMenuKeys() {
    // What the previous poll read, before the new reading replaces it.
    const bool escapeWasDown = MenuFrameServices.KeyDown(DIK_ESCAPE);
    const bool spaceWasDown = MenuFrameServices.KeyDown(DIK_SPACE);
    MenuFrameServices.UpdateInput();
    KeyHits[DIK_ESCAPE] = MenuFrameServices.KeyDown(DIK_ESCAPE) && !escapeWasDown && EffectType == 0;
    KeyHits[DIK_SPACE] = MenuFrameServices.KeyDown(DIK_SPACE) && !spaceWasDown;
}

void TMenu::HandleEscape() {
    if (MenuFrameServices.KeyDown(DIK_LSHIFT) || MenuFrameServices.KeyDown(DIK_RSHIFT)) {
        if (MenuFrameServices.KeyDown(DIK_I))
            ShowFps = true;
    } else {
        ShowFps = false;
    }
    // The name editor ends the entry on the same Escape before this frame runs; that press
    // only ends the entry. The mark lives for this one frame.
    const bool entryEndedByEscape = NameEntryEscaped;
    NameEntryEscaped = false;

    if (!KeyHits[DIK_ESCAPE])
        return;
    switch (CurrentPage) {
    case pgLanguageChoice:
        return;
    case pgSetSolved:
        if (MusicChoice > 0)
            StartMenuMusic();
        break;
    case pgManual:
        // The manual shown before the first game is left only by starting that game.
        if (StartAfterManual)
            return;
        InfoKind = 0;
        InfoSubPage = 0;
        break;
    case pgLevelAndPlayer:
        ChangeBackground = true;
        if (NameEntryActive || entryEndedByEscape) {
            NameEntryActive = false;
            return;
        }
        break;
    default:
        break;
    }
    EffectType = 0;
    PreviousPage = CurrentPage;
    ClickedItemFont = 0;
    if (CurrentPage != pgMain) {
        CurrentPage = pgMain;
        MenuServices.BuildPage(true);
    }
}

void TMenu::DrawFps() {
    const std::string text = "FPS: " + vcl::IntToStr(MenuFrameServices.GetFPS());
    MenuFrameServices.DrawSystemText(2, 10, text, kFpsShadow);
    MenuFrameServices.DrawSystemText(1, 10, text, kFpsText);
}

void TMenu::DrawMenuScreen() const {
    DrawBackground(MenuServices.Sprites());
    if (PictureSlotsShown())
        DrawPictureSlots();
    DrawHoverBar();
    DrawItemTexts();
    if (HintsOn)
        DrawHintLines();
    DrawCursor();
}

void TMenu::MenuFrame() {
    PollMenuKeys();
    HandleEscape();
    TQDSpriteEngine* sprites = MenuServices.Sprites();
    if (sprites)
        sprites->BeginDraw();

    if (EffectType == 0) {
        DrawBackground(sprites);
        DrawHoverBar();
        DrawItemTexts();
        if (PictureSlotsShown())
            DrawPictureSlots();
        if (HintsOn)
            DrawHintLines();
        DrawCursor();
        if (sprites)
            sprites->EndDraw();
        UpdateHover();
        HandleClicks();
        if (ShowFps)
            DrawFps();
        return;
    }

    if (EffectType == 4) {
        // The new page's items under the old background, which fades out over them.
        DrawBackground(sprites);
        DrawHoverBar();
        DrawItemTexts();
        if (HintsOn)
            DrawHintLines();
        if (PictureSlotsShown())
            DrawPictureSlots();
        if (Effects)
            Effects->DrawTransition(255, true, true);
        DrawCursor();
        if (sprites)
            sprites->EndDraw();
        UpdateHover();
        return;
    }

    if (Effects)
        Effects->DrawTransition(0, true, true);
    if (EffectType == 0) {
        if (PageTransition.PlainEffect != 0)
            menu_detail::StartBackgroundTransition("X", PageTransition.PlainEffect, PageTransition.PlainDuration, 0);
        DrawBackground(sprites);
    }
    DrawCursor();
    if (sprites)
        sprites->EndDraw();
}
