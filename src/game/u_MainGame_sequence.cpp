// A round's start: the previous round's flags, timers, counters and stones cleared, the socket
// put back, the stone sequence built from the level's list, random draws or the tangram target,
// the first stone put in the player's hand and the start sounds played; and swapping the stone
// in hand with the next one.
#include "u_MainGame.h"
#include "u_MainGame_records.h"
#include "u_MainGame_round.h"

#include "u_smEvent.h"
#include "u_zrBody.h"

#include "vcl/Random.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

constexpr std::uint32_t kStartMessageTime = 5000;  // ms the start message stays up
constexpr float kLookAtHeight = 2.0f;
constexpr float kStartYaw = 180.0f;
constexpr float kStartPitch = 60.0f;

// A kind the level has, or 0 (no stone: the sequence ends there).
std::uint8_t UsableKind(int kind) {
    return kind >= 1 && kind <= KindCount && kind <= kMaxKinds ? static_cast<std::uint8_t>(kind) : 0;
}

std::uint8_t RandomKind() { return static_cast<std::uint8_t>(vcl::Random(KindCount) + 1); }

} // namespace

void TMainGame::BuildStoneSequence() {
    int c = LevelSequenceLength;
    const int s = std::abs(static_cast<int>(StoneCount));
    if (s < c) {
        // For good: every later round of the level hands out the shorter list too.
        c = s;
        LevelSequenceLength = static_cast<std::uint8_t>(c);
    }
    for (int i = 1; i <= c; ++i)
        StoneKinds[static_cast<std::size_t>(i)] = UsableKind(LevelSequence[static_cast<std::size_t>(i)]);

    if (TangramLevel) {
        StoneCount = TargetStoneCount;
        StonesToUse = TargetStoneCount;
        const int n = StoneCount;
        if (n != c)
            for (int i = 1; i <= n; ++i)
                StoneKinds[static_cast<std::size_t>(i)] = UsableKind(TargetKinds[static_cast<std::size_t>(i)]);
        for (int i = n + 1; i <= kMaxSequence; ++i)
            StoneKinds[static_cast<std::size_t>(i)] = 0;
        if (StoneSwapAllowed && c + 2 <= n)
            for (int i = n; i >= c + 2; --i)
                if (vcl::Random(100) < ShufflePercent)
                    std::swap(StoneKinds[static_cast<std::size_t>(i)], StoneKinds[static_cast<std::size_t>(i - 1)]);
    } else {
        for (int i = c + 1; i <= kMaxSequence; ++i) {
            auto& slot = StoneKinds[static_cast<std::size_t>(i)];
            if ((StoneCount != 0 && i > s) || KindCount == 0) {
                slot = 0;
                continue;
            }
            std::uint8_t kind = RandomKind();
            if (NoRepeat && i > 1 && kind == StoneKinds[static_cast<std::size_t>(i - 1)]) {
                kind = RandomKind();
                if (kind == StoneKinds[static_cast<std::size_t>(i - 1)])
                    kind = static_cast<std::uint8_t>(kind % KindCount + 1);
            }
            slot = kind;
        }
    }
    // A round hands out at most kMaxRoundStones stones, so that no stone's number is taken for
    // the tower as a whole.
    for (int i = kMaxRoundStones + 1; i <= kMaxSequence; ++i)
        StoneKinds[static_cast<std::size_t>(i)] = 0;
}

void TMainGame::ResetRound() {
    PlaySceneServices.SetShineStage(ShineStageOn);
    if (LevelMusicPending)
        StartLevelMusic();
    if (MusicChoice != 0) {
        // A stream reports that it plays as soon as it was started; one that does not will not
        // start by waiting either, so the music is switched off at once.
        PlayServices.PlayOgg(kLevelMusicSlot);
        if (!PlayServices.IsOggPlaying(kLevelMusicSlot)) {
            MusicChoice = 0;
            PlayingMusicChoice = 0;
        }
    }
    UpdateUnlockedLevel();
    ItemCount = TutorialActive ? 12 : 9;

    RecordRingShown = RoundSolved = SetComplete = RestartRequested = RestartWithRecord = NewRecordPending = false;
    LimitExceeded = SwapLatch = IgnoreButtons = HeldStoneTilted = FailZoomOut = false;
    FailedStone = 0;
    LastStoneSettled = GoalMissing = RotateAllowed = MoveAllowed = DropArmed = true;
    ShakeDeadline = 0;
    ShakeOffset = D3DXVECTOR2(0.0f, 0.0f);

    TutorialActive = TutorialPresent;
    if (TutorialActive) {
        TutorialStep = static_cast<std::uint8_t>(std::max<int>(0, TutorialResumeStep));
        MainGameServices.ApplyTutorialStep(TutorialStep);
    }

    MessageUntil = NowTicks + kStartMessageTime;
    MaxStoneSpeed = 0.0f;
    NextStoneDeadline = 0;

    if (SocketBody) {
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        SocketBody->SetMatrix(identity);
        SocketBody->SetVelocity(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
        SocketBody->SetOmega(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    }
    if (FloorContactEvent)
        FloorContactEvent->ContactMarker = 0;

    FailCause = fcNone;
    CoachMessageRequest = kBuildMessage;
    AppearValue = kAppearShown;
    CountdownRunning = false;
    EndTimer = 0;
    StableTime = SettleTimer = QuietTimer = LimitTimer = NoStoneTimer = GoalMarkerY = 0.0f;
    PanelFade = 0.0f;
    RecordRingRadius = 0.0f;

    if (!CameraIntro) {
        CameraDistance = ChosenCameraDistance;
        LookAtPoint.y = LookAtTarget.y = kLookAtHeight;
    }
    CameraYaw = kStartYaw;
    CameraPitch = kStartPitch;
    LookAtPoint.x = LookAtPoint.z = 0.0f;
    LookAtSpeedX = LookAtSpeedY = 0.0f;

    for (TZRBody*& body : StoneBodies) {
        delete body;
        body = nullptr;
    }
    FreeHeldStone();

    PlacedCount = 0;
    StonePoints = StartPoints;
    TowerHeight = TowerMinX = TowerMaxX = 0.0f;

    SilhouetteOn = TangramLevel && (SilhouetteAlways || TangramTarget);
    ClearCoverage();

    HeldMinX = HeldMaxX = HeldMaxY = 0.0f;

    if (!OrderMode) {
        BuildStoneSequence();
        ComputeFirstSpawnPoint();
    } else if (SpawnPointPending) {
        // The level was just loaded: there is no earlier round to leave a spawn point.
        ComputeFirstSpawnPoint();
    } else {
        // The stone appears where the last round's stone was held, upright: the spawn point
        // never has a rotation.
        const float x = SpawnMatrix._41, y = SpawnMatrix._42, z = SpawnMatrix._43;
        D3DXMatrixTranslation(&SpawnMatrix, x, y, z);
    }

    PlaySceneServices.UpdateHudTexts(1);
    CreateHeldStone();

    PlaySceneServices.SetRoundLight();
    if (SoundOn) {
        PlayServices.PlaySound(sndRoundStart);
        if (AmbientLoopOn) {
            PlayServices.StopSound(sndAmbient);
            PlayServices.SetSoundRepeats(kEndlessRepeats, sndAmbient);
            PlayServices.PlaySound(sndAmbient);
        }
    }
}

void TMainGame::SwapCurrentStone() {
    if (SwapLatch || AppearValue < 255.25f || KindOfSlot(PlacedCount + 1) == 0 || KindOfSlot(PlacedCount + 2) == 0)
        return;
    SwapLatch = true;
    std::swap(StoneKinds[static_cast<std::size_t>(PlacedCount + 1)], StoneKinds[static_cast<std::size_t>(PlacedCount + 2)]);
    FreeHeldStone();
    ComputeNextSpawnPoint(true);
    CreateHeldStone();
    if (SoundOn)
        PlayServices.PlaySound(sndSwap);
}
