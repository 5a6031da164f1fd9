// What the heads-up tests share: the real menu's layout parsers and item drawing behind the
// services the game reaches them through, a bitmap font of known glyph widths, the engine's
// sprites on a recording device (every quad drawn is read back), a panel layout and picture, a
// fake clock, and keys the test holds down.
#pragma once

#include "GameTestSupport.h"
#include "SpriteRecorder.h"

#include "u_MainGame_hud.h"
#include "u_MainGame_round.h"
#include "u_MainGame_tutorial.h"
#include "u_Menu.h"

#include "qd_engine.h"
#include "u_texture.h"

#include "vcl/Random.h"

#include <set>
#include <string>
#include <vector>

namespace hudtest {

constexpr std::uint32_t kScreenWidth = 800;
// Every glyph of every size is 10 pixels wide with 4 pixels after it; size s is 12 + 4s high.
constexpr int kGlyphWidth = 10, kGlyphSpacing = 4;

inline void SetKnownFont() {
    for (int size = 0; size < 4; ++size) {
        TFontSlot& slot = FontSlots[static_cast<std::size_t>(size)];
        slot = TFontSlot{};
        for (int g = 0; g < 58; ++g)
            slot.GlyphPos[static_cast<std::size_t>(g + 1)] =
                static_cast<std::uint16_t>(slot.GlyphPos[static_cast<std::size_t>(g)] + kGlyphWidth);
        slot.GlyphSpacing = kGlyphSpacing;
        slot.GlyphHeight = static_cast<std::int16_t>(12 + 4 * size);
        FontRowStarts[static_cast<std::size_t>(size)].fill(65535);
    }
    FontGlyphCount = 58;
    FontSizePercent = 100;
    FontScaleX = FontScaleY = 1.0f;
}

// The colour-fade styles the game starts with.
inline void SetStartingFadeStyles() {
    const TColorFade styles[6] = {
        {0, 255, 140, 250, 850, 1250, 0x00FF00, 0x00FFFF, true},
        {170, 255, 140, 250, 650, 650, 0xCC9900, 0xFFFF00, false},
        {170, 170, 140, 250, 750, 450, 0xAA0000, 0xAA0000, true},
        {240, 240, 50, 255, 750, 450, 0x00FF00, 0x00FF00, true},
        {240, 240, 50, 255, 750, 450, 0x007777, 0x00FFFF, true},
        {240, 240, 50, 255, 750, 450, 0x007777, 0x007777, true},
    };
    for (int i = 0; i < 6; ++i)
        ColorFades[static_cast<std::size_t>(i)] = styles[i];
}

// A panel layout whose every value can be told apart from the others.
inline TPanelLayout KnownPanelLayout() {
    TPanelLayout l;
    l.PanelX = 180;
    l.PanelY = 64;
    l.PanelRects = {{{0, 0, 440, 110}, {0, 112, 440, 222}, {0, 224, 440, 334}, {0, 336, 440, 446}}};
    l.LineOffsetX = {{{36, 30, 24}, {-36, -30, -24}}};
    l.LineY = {100, 115, 130};
    l.FigureRects = {{{448, 0, 512, 96}, {448, 112, 512, 208}}};
    l.FigureX = {188, 548};
    l.FigureY = {71, 73};
    return l;
}

class HudTest : public gametest::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        Cipher = &cipher_;
        savedEngine_ = Engine;
        // Pictures the game loads are made on the recorder's device, and drawn with its sprites.
        engine_.Device = recorder.Device();
        engine_.Device->AddRef();  // the engine lets its own reference go when it ends
        engine_.Sprites = &recorder.Sprites();
        Engine = &engine_;
        MenuServices = TMenuServices{};
        MenuServices.ScreenWidth = [] { return kScreenWidth; };
        MenuServices.Sprites = [this] { return &recorder.Sprites(); };
        AppServices.LayoutItem = [this](const std::string& p, const std::string& r, const std::string& b) {
            menu.LayoutItem(p, r, b);
        };
        AppServices.TickCount = [this] { return clock; };
        AppServices.GetElapsedTime = [this] { return frameTime; };
        PlayServices.DrawItemTexts = [this] { menu.DrawItemTexts(); };
        PlayServices.ParsePlacement = [this](const std::string& p) { menu.ParsePlacement(p); };
        PlayServices.KeyDown = [this](int code) { return keys.count(code) > 0; };
        PlayServices.PlaySound = [this](int slot) { soundsPlayed.push_back(slot); };
        SetKnownFont();
        SetStartingFadeStyles();
        ScaleX = ScaleY = 1.0f;
        LanguageCount = 2;
        NowTicks = clock;
        PanelLayout = KnownPanelLayout();
        panelPicture_ = recorder.Picture(512, 512);
        PanelTexture = *panelPicture_;
        MessageColors = {0, 0x8080FF, 0xFFFF00, 0x00FF00, 0xFF0000};
        vcl::SetRandSeed(4711u);
    }
    void TearDown() override {
        PanelTexture.ReleaseTexture();
        ForgetBigHint();
        engine_.Sprites = nullptr;
        Engine = savedEngine_;
        MenuServices = TMenuServices{};
        PlayServices = TPlayServices{};
        PlaySceneServices = TPlaySceneServices{};
        ResetHudGlobals();
        GameTest::TearDown();
        Cipher = nullptr;
    }

    // The globals these tests write, back to where a fresh program has them.
    static void ResetHudGlobals() {
        for (TLine& l : MenuItems)
            l = TLine{};
        ItemCount = 0;
        CoachMessage = TCoachMessage{};
        LevelMessages.Clear();
        TutorialScript.Clear();
        TutorialActive = TutorialPresent = false;
        TutorialStep = 0;
        TutorialWait = 0;
        TutorialStepStart = 0;
        TutorialStoneMark = 0;
        TutorialMessageIndex = 0;
        BackspaceWasDown = false;
        PanelFade = 0.0f;
        MessageUntil = 0;
        CoachMessageRequest = 0;
        FailedStone = 0;
        FailCause = fcNone;
        RoundSolved = false;
        PlacedCount = 0;
        StoneKinds.fill(0);
        TowerHeight = TowerMinX = TowerMaxX = 0.0f;
        StonePoints = TiltBonus = 0;
        StableTime = 0.0f;
        EndTimer = 0;
        StoneCount = 0;
        StonesToUse = 0;
        TangramLevel = TangramTarget = false;
        LeftGoal = RightGoal = HeightGoal = LeftLimit = RightLimit = HeightLimit = 0.0f;
        RandomFailureMessage = false;
        CameraIntro = false;
        BigHintNumber = 0;
        IgnoreButtons = false;
        HeldStoneTilted = false;
        MoveAllowed = RotateAllowed = false;
        PanelLayout = TPanelLayout{};
    }

    TLine& Item(int i) { return MenuItems[static_cast<std::size_t>(i)]; }

    // A level's message blocks: the start, success and failure lines of both languages, English
    // first in each block.
    static void SetMessages(const std::vector<std::string>& start, const std::vector<std::string>& success,
                            const std::vector<std::string>& failure) {
        LevelMessages.Clear();
        for (const auto* block : {&start, &success, &failure})
            for (const std::string& s : *block)
                LevelMessages.Add(s);
        CoachMessage.BlockSizes = {static_cast<std::uint8_t>(start.size()), static_cast<std::uint8_t>(success.size()),
                                   static_cast<std::uint8_t>(failure.size())};
    }

    void Tick(std::uint32_t ms) {
        clock += ms;
        NowTicks = clock;
        frameTime = static_cast<float>(ms) / 1000.0f;
    }

    SpriteRecorder recorder;
    TMenu menu;
    std::uint32_t clock = 500000;
    float frameTime = 0.016f;
    std::set<int> keys;
    std::vector<int> soundsPlayed;

private:
    TEncrypt cipher_;
    TQDEngine engine_;
    TQDEngine* savedEngine_ = nullptr;
    TQDTexture* panelPicture_ = nullptr;
};

} // namespace hudtest
