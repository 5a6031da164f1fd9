// The play screens: the start of a game from the menu, the fade into the game, the level
// transition that fades out, loads the next level or replays this one and fades in, the big
// hint, the play frame with its fixed order of passes, the game keys, the end of a round and the
// way back to the menu.
#include "u_LevelSetup.h"
#include "u_MainGame.h"
#include "u_MainGame_records.h"
#include "u_MainGame_round.h"

#include "u_Effects.h"
#include "u_zrWorld.h"

#include "vcl/Numbers.h"

#include <algorithm>
#include <cstdlib>

TMainGame* MainGame = nullptr;

namespace {

constexpr float kFadeRate = 300.0f;           // fade units per second
constexpr float kBlack = 255.0f;
constexpr std::uint32_t kHintMessageTime = 5000;
constexpr std::int8_t kNoBigHint = -1;

float FrameTime() { return AppServices.GetElapsedTime(); }

// The black fade, last of the frame's sprites.
void DrawFade() {
    const float clamped = std::clamp(ScreenFade, 0.0f, kBlack);
    PlaySceneServices.DrawScreenFade(static_cast<std::uint8_t>(vcl::Round(clamped)));
}

// The menu screen under a fade into or out of the game, in one sprite batch with the fade.
void DrawMenuUnderFade() {
    PlaySceneServices.BeginSprites();
    PlayServices.DrawMenuScreen();
    DrawFade();
    PlaySceneServices.EndSprites();
}

bool NoStoneFailed() { return FailedStone == 0; }

void UpdateWobble() {
    if (WobbleStones || WobbleTargets)
        PlaySceneServices.UpdateWobbleMatrices();
}

void TurnLight() {
    if (SecondLightSpeed != 0.0f)
        PlaySceneServices.RotateLight();
}

// The scene up to the camera (the play frame's first passes): the reflection picture and the
// sky box.
void SceneStart(bool renderReflection) {
    if (renderReflection && ReflectionOn)
        PlaySceneServices.RenderReflection();
    if (SkyBoxOn)
        PlaySceneServices.DrawSkyBox();
    PlaySceneServices.UpdateCamera();
}

// The rest of the scene: background, stones (with the stone in hand when controlStone), the
// measurement, the tower displays, outlines, shadows and, with goals, the goal and limit markers.
void SceneRest(bool controlStone, bool goals) {
    PlaySceneServices.DrawBackground();
    if (SilhouetteOn)
        PlaySceneServices.DrawSilhouette();
    if (ReflectionOn)
        PlaySceneServices.ApplyReflection();
    else
        PlaySceneServices.UseStoneTexture();
    if (ShineStageOn)
        PlaySceneServices.UpdateShinePulse();
    if (controlStone)
        TMainGame::ControlHeldStone();
    TMainGame::MeasureTower();
    PlaySceneServices.DrawUpcomingStones();
    PlaySceneServices.DrawTargetTower();
    if (ShineStageOn)
        PlaySceneServices.EndShinePulse();
    if (ReflectionOn)
        PlaySceneServices.ResetTextureStages();
    if (ComicLook)
        PlaySceneServices.DrawOutlines();
    if (ShadowsOn && ShadowAlpha > 0)
        PlaySceneServices.DrawShadows();
    if (goals)
        TMainGame::CheckGoalsAndLimits();
}

// A full load of the current level. It replaces the level's bodies, so the round's placed
// stones and the stone in hand go with them. False when the level was not taken (it stays as
// it was, with its round).
bool LoadLevelFull() {
    if (!TMainGame::LoadLevel(0))
        return false;
    PlacedCount = 0;
    TMainGame::FreeHeldStone();
    SpawnPointPending = true;
    return true;
}

std::string SetName() { return LevelSetList.Get(CurrentLevelSet); }

// State 35: the next level or this one again, the resources, the new round.
void PrepareRound() {
    if (RoundSolved && !RestartRequested) {
        const std::int16_t solved = CurrentLevel;
        CurrentLevel = TMainGame::StepLevelNumber(true);
        if (!LoadLevelFull()) {
            // The next level cannot be played; its number must not be given to this level's
            // round, so the game goes back to the menu from the solved level.
            CurrentLevel = solved;
            ReportGameProblem("Level " + std::to_string(solved + 1) + " cannot be loaded; back to the menu.");
            SetComplete = false;
            ScreenFade = kBlack;
            GameState = gsLeaveFadeOut;
            return;
        }
        TargetStoneCount = 0;
        TMainGame::LoadRecordTower();
    } else if (OrderMode && RestartRequested) {
        // The sequence is built anew (it may have grown); the record tower stays on show.
        if (LoadLevelFull()) {
            TargetStoneCount = 0;
            TMainGame::LoadRecordTower();
        }
    }
    if (RestartRequested && RestartWithRecord)
        TMainGame::LoadRecordTower();
    if (!ManualRestart)
        TMainGame::LoadLevelResources(true, true, false);
    ManualRestart = false;
    if (FailedStone != 0) {
        // The level keeps its resume step negated; from now on the tutorial resumes there.
        TutorialResumeStep = static_cast<std::int8_t>(std::min(127, std::abs(static_cast<int>(TutorialResumeStep))));
    }
    TMainGame::ResetRound();
    GameState = gsRoundFadeIn;
    ScreenFade = kBlack;
    PlaySceneServices.UpdateCamera();
}

// State 65: the menu page the game returns to.
void PrepareMenuPage() {
    GameState = gsLeaveFadeIn;
    HoveredItem = 0;
    if (SetComplete) {
        CurrentPage = pgSetSolved;
        const std::string set = SetName();
        PlayServices.LoadMenuBackground(
            SetFileOrShared(set, "LEVELS\\" + set + "\\CONGR.K7G", "GRAPHICS\\CONGR.K7G"));
        if (SoundOn) {
            MainGameServices.LoadSound(SetFileOrShared(set, "SOUNDS\\" + set + "\\WIN.K7V", "SOUNDS\\WIN.K7V"),
                                       sndNextStone);
            PlayServices.PlaySound(sndNextStone);
        }
    } else {
        CurrentPage = pgLevelAndPlayer;
        PlayServices.LoadMenuBackground("GRAPHICS\\M-" + std::to_string(CurrentPage) + ".K7G");
        PlayServices.LoadPreviewFrame("GRAPHICS\\CORNER2.K7P");
    }
    PlayServices.BuildMenuPage();
    PlayServices.StopOgg(kLevelMusicSlot);
    if (MusicChoice != 0 && CurrentPage != pgSetSolved)
        PlayServices.StartMenuMusic();
}

// The menu must not take the click that ended the game for one of its own.
void ReleaseMouse() {
    MouseState.LeftClicked = MouseState.LeftDown = false;
    MouseState.RightClicked = MouseState.RightDown = false;
}

} // namespace

bool TMainGame::StartGame() {
    if (!LoadLevelFull())
        return false;  // the level's file is missing or damaged: the menu stays
    StartAfterManual = false;
    FirstStart = false;
    ManualRestart = false;
    ScreenFade = 0.0f;
    GameState = gsEnterGame;
    TargetStoneCount = 0;
    RoundSolved = false;
    LoadRecordTower();
    LevelMusicPending = true;
    return true;
}

void TMainGame::EnterGameFrame() {
    PlayServices.KeepCursorInWindow();
    UpdateWobble();
    HandleGameKeys();
    ScreenFade += kFadeRate * FrameTime();
    if (ScreenFade > kBlack) {
        for (int slot = 5; slot <= 7; ++slot) {
            MenuItems[static_cast<std::size_t>(slot)].OffsetX = 0;
            MenuItems[static_cast<std::size_t>(slot)].LetterSpacing = 0;
        }
        ScreenFade = kBlack;
        GameState = gsRoundReset;
    }
    DrawMenuUnderFade();
}

void TMainGame::LevelTransitionFrame() {
    PlayServices.KeepCursorInWindow();
    UpdateWobble();
    HandleGameKeys();
    TurnLight();

    // The message panel shows while the round fades out, under the fade.
    const bool panelShown = GameState == gsRoundFadeOut;
    if (GameState == gsRoundFadeOut || GameState == gsRoundFadeIn) {
        const bool fadingIn = GameState == gsRoundFadeIn;
        SceneStart(true);
        SceneRest(NoStoneFailed() || fadingIn, true);
    }

    const float dt = FrameTime();
    if (GameState == gsRoundFadeOut) {
        ScreenFade += kFadeRate * dt;
        if (ScreenFade > kBlack) {
            ScreenFade = kBlack;
            GameState = gsRoundReset;
        }
    } else if (GameState == gsRoundReset) {
        PrepareRound();
    } else if (GameState == gsRoundFadeIn) {
        ScreenFade -= kFadeRate * dt;
        if (ScreenFade < 0.0f) {
            ScreenFade = 0.0f;
            GameState = BigHintNumber > 0 ? gsBigHint : gsPlay;
        }
    }
    PlaySceneServices.BeginSprites();
    if (panelShown)
        PlaySceneServices.DrawMessagePanel();
    DrawFade();
    PlaySceneServices.EndSprites();
}

void TMainGame::BigHintFrame() {
    PlayServices.KeepCursorInWindow();
    UpdateWobble();
    if (BigHintNumber > 0 && !PlaySceneServices.LoadBigHint())
        BigHintNumber = kNoBigHint;
    TurnLight();
    SceneStart(true);
    SceneRest(NoStoneFailed(), false);
    PlaySceneServices.BeginSprites();
    PlaySceneServices.DrawBigHint();
    PlaySceneServices.EndSprites();

    PlayServices.UpdateInput();
    if (PlayServices.MouseButton(kLeftButton) || PlayServices.MouseButton(kRightButton) || BigHintNumber < 0) {
        // The click that took the hint away must not turn the stone.
        IgnoreButtons = true;
        BigHintNumber = 0;
        GameState = gsPlay;
        MessageUntil = CoachMessage.LineCount > 0 ? NowTicks + kHintMessageTime : NowTicks - 1;
        NextStoneDeadline = 0;
        ItemCount = 9;
        CoachMessageRequest = kBuildMessage;
        PlaySceneServices.UpdateHudTexts(1);
    }
}

void TMainGame::PlayFrame() {
    const float dt = FrameTime();
    PlayServices.KeepCursorInWindow();
    PlaySceneServices.UpdateCameraShake();
    UpdateWobble();
    TurnLight();
    if (FailedStone != 0 && EndTimer == 0)
        EndTimer = NowTicks + kRoundEndDelay;
    SceneStart(true);
    // A solved tower freezes; a failed one keeps moving until the round ends.
    const bool solved = EndTimer != 0 && FailedStone == 0;
    if (!solved && PhysicsWorld)
        PhysicsWorld->Update(dt);
    CheckStoneSettled();
    SceneRest(NoStoneFailed(), true);
    if (FailedStone == 0)
        JudgeTower();

    // The 2D layer in one sprite batch, over the scene.
    PlaySceneServices.BeginSprites();
    PlaySceneServices.DrawMessagePanel();
    PlaySceneServices.UpdateHudTexts(0);
    PlayServices.DrawItemTexts();
    if (RecordRingShown)
        PlaySceneServices.DrawRecordRing();
    PlaySceneServices.EndSprites();

    HandleGameKeys();
    // What follows belongs to the round being played: a key that just ended it (R) or left the
    // game (Escape) must not drop a stone into it or end it a second time.
    const bool stillPlaying = GameState == gsPlay;
    if (stillPlaying && AppearValue >= 255.0f && FailedStone == 0 && EndTimer == 0)
        DropStone();
    if (SlowFrame)
        PlaySceneServices.DrawSlowFrameIcon();
    if (ShowFps)
        PlayServices.DrawFps();
    if (!stillPlaying)
        return;
    if (!PlayServices.MouseButton(kLeftButton) && !PlayServices.KeyDown(keyDrop) && AppearValue > 254.0f)
        DropArmed = true;
    // Holding SPACE keeps a finished round on the screen.
    if (EndTimer != 0 && NowTicks > EndTimer && !PlayServices.KeyDown(keyDrop))
        EndRound();
    if (TutorialActive && GameState == gsPlay)
        PlaySceneServices.UpdateTutorial();
}

void TMainGame::EndRound() {
    if (SoundOn) {
        for (int slot : {sndCountdownTick, sndLimit, sndAmbient})
            if (PlayServices.IsSoundPlaying(slot))
                PlayServices.StopSound(slot);
    }
    if (NewRecordPending)
        SaveRecordTower();
    ScreenFade = 0.0f;
    GameState = gsRoundFadeOut;
    SetComplete = RoundSolved && CurrentLevel == LastLevel && !ManualRestart;
    if (SetComplete)
        GameState = gsLeaveFadeOut;
}

void TMainGame::HandleGameKeys() {
    PlayServices.UpdateInput();
    auto down = [](int key) { return PlayServices.KeyDown(key); };

    if (down(keyLeftShift) || down(keyRightShift)) {
        if (down(keyFps))
            ShowFps = true;
    } else {
        ShowFps = false;
    }

    if (down(keyRestart) && EndTimer != 0) {
        if (NewRecordPending)
            RestartWithRecord = true;
        EndTimer = NowTicks - 1;  // the round ends at once
        CameraIntro = false;
        RestartRequested = true;
    }

    // Swapping and the record ring belong to play; the latches let go wherever TAB is released.
    if (!down(keySwap)) {
        SwapLatch = false;
        SwapRefusalLatch = false;
    } else if (GameState == gsPlay) {
        if (StoneSwapAllowed) {
            SwapCurrentStone();
        } else {
            if (SoundOn && !SwapRefusalLatch && !PlayServices.IsSoundPlaying(sndNoSwap))
                PlayServices.PlaySound(sndNoSwap);
            SwapRefusalLatch = true;
        }
    }
    if (GameState == gsPlay && down(keyRecordRing))
        RecordRingShown = true;

    if (GameState == gsPlay && down(keyRestart)) {
        // R during play replays the level without reloading its meshes and pictures.
        ManualRestart = true;
        CameraIntro = false;
        EndRound();
    }

    // Escape leaves only from play itself, never during a fade.
    if (GameState == gsPlay && down(keyEscape) && ScreenFade == 0.0f) {
        GameState = gsLeaveFadeOut;
        if (SoundOn)
            for (int slot : {sndLimit, sndAmbient, sndCountdownTick})
                PlayServices.StopSound(slot);
        if (NewRecordPending)
            SaveRecordTower();
        UpdateUnlockedLevel();
    }
}

void TMainGame::LeaveGameFrame() {
    UpdateWobble();
    const float dt = FrameTime();
    switch (GameState) {
    case gsLeaveFadeOut:
        TurnLight();
        SceneStart(false);
        SceneRest(NoStoneFailed(), true);
        PlaySceneServices.BeginSprites();
        PlaySceneServices.DrawMessagePanel();
        PlayServices.DrawItemTexts();
        ScreenFade += kFadeRate * dt;
        if (ScreenFade > kBlack) {
            ScreenFade = kBlack;
            GameState = gsLeavePrepareMenu;
        }
        DrawFade();
        PlaySceneServices.EndSprites();
        break;
    case gsLeavePrepareMenu:
        PrepareMenuPage();
        ScreenFade = kBlack;
        PlaySceneServices.BeginSprites();
        DrawFade();
        PlaySceneServices.EndSprites();
        break;
    case gsLeaveFadeIn:
        PlayServices.PollMenuKeys();
        if (CurrentPage == pgMain) {
            // Escape in the menu already went back to the main page: no fade to wait for.
            GameState = gsMenu;
            ReleaseMouse();
            break;
        }
        PlayServices.HandleMenuEscape();
        ScreenFade -= kFadeRate * dt;
        DrawMenuUnderFade();
        if (ScreenFade <= 0.0f) {
            ScreenFade = 0.0f;
            GameState = gsMenu;
            EffectType = 0;
            ReleaseMouse();
        }
        PlayServices.UpdateMenuHover();
        if (ShowFps)
            PlayServices.DrawFps();
        break;
    default:
        break;
    }
}
