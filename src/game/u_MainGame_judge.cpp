// Judging the tower every frame: its height and reach measured from the placed stones' hulls,
// the failure rules, the level's goals and limits with their markers, and the stability
// countdown that solves the round and may set the level's record.
#include "u_MainGame.h"
#include "u_MainGame_hull.h"
#include "u_MainGame_records.h"
#include "u_MainGame_round.h"

#include "u_smEvent.h"
#include "u_zrBody.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kFallDepth = -3.0f;          // a hull vertex this low has fallen off
constexpr float kLimitTime = 2.0f;           // seconds a limit may stay exceeded while calm
constexpr float kNoStoneTime = 2.5f;         // seconds without a solvable tower after the last stone
constexpr float kQuietTime = 0.3f;           // quiet before the countdown starts
constexpr float kTickFrom = 0.5f;            // the countdown ticks from here on
constexpr float kCountdown = 5.9f;           // seconds of countdown that solve the round
constexpr std::uint32_t kShakeTime = 500;    // ms the camera shakes after a stone hit the floor
constexpr float kOrderGap = 0.5f;            // order mode: each stone this much above the one before
constexpr float kMarkerSpeed = 2.0f;         // units per second the side markers move
constexpr double kTiltLow = 0.342, kTiltHigh = 0.9396926208;

float FrameTime() { return AppServices.GetElapsedTime(); }

void StopIfPlaying(int slot) {
    if (PlayServices.IsSoundPlaying(slot))
        PlayServices.StopSound(slot);
}

// The largest speed of the placed stones.
float LargestStoneSpeed() {
    float largest = 0.0f;
    for (int i = 1; i <= PlacedCount; ++i) {
        const TZRBody* body = StoneBodies[static_cast<std::size_t>(i)];
        if (!body)
            continue;
        D3DXVECTOR3 v(0.0f, 0.0f, 0.0f);
        body->GetVelocity(v);
        const float speed = D3DXVec3Length(&v);
        if (std::isfinite(speed))
            largest = std::max(largest, speed);
        else
            largest = std::max(largest, 1e30f);  // a body that blew up is anything but still
    }
    return largest;
}

// A failure the judge decides itself: the tower as a whole, with no body freed.
void JudgeFails(bool ambientToo) {
    if (SoundOn) {
        StopIfPlaying(sndCountdownTick);
        if (ambientToo)
            StopIfPlaying(sndAmbient);
        PlayServices.PlaySound(sndFail);
    }
    CoachMessageRequest = kBuildMessage;
    FailedStone = 1;
}

void SetMarker(TGoalMarkerIndex index, bool active, const D3DXVECTOR3& position, bool bright) {
    TGoalMarker& m = GoalMarkers[static_cast<std::size_t>(index)];
    m.Active = active;
    m.Position = position;
    m.Bright = active && bright;
}

} // namespace

void TMainGame::MeasureTower() {
    TowerHeight = TowerMinX = TowerMaxX = 0.0f;
    TiltBonus = 0;

    if (FailedStone == 0) {
        const bool floor = FloorContactEvent && FloorContactEvent->ContactMarker > 0;
        if (floor || LimitTimer > kLimitTime) {
            if (floor) {
                FailCause = fcFloor;
                ShakeDeadline = NowTicks + kShakeTime;
            }
            FailRound(kWholeTower);
        }
    }

    std::int32_t tilt = 0;
    for (int i = 1; i <= PlacedCount; ++i) {
        const auto slot = static_cast<std::size_t>(i);
        const TZRBody* body = StoneBodies[slot];
        if (!body)
            continue;
        D3DMATRIX& m = StoneMatrices[slot];
        body->GetMatrix(m);
        const std::uint8_t kind = StoneKinds[slot];

        if (OrderMode && FailedStone == 0 && i > 1 && StoneMatrices[slot - 1]._42 + kOrderGap > m._42) {
            FailRound(static_cast<std::uint8_t>(i));
            FailCause = fcOrder;
        }

        const double a = std::fabs(static_cast<double>(m._11));
        if (a >= kTiltLow && a <= kTiltHigh && kind >= 1 && kind <= kMaxKinds)
            tilt += KindTiltBonus[kind];

        bool fell = false;
        ForEachHullVertex(kind, m, [&](const D3DXVECTOR3& p) {
            if (p.y > TowerHeight) {
                TowerHeight = p.y;
                HighestStone = static_cast<std::uint8_t>(i);
            }
            TowerMinX = std::min(TowerMinX, p.x);
            TowerMaxX = std::max(TowerMaxX, p.x);
            if (p.y <= kFallDepth)
                fell = true;
        });
        if (fell && FailedStone == 0) {
            FailRound(static_cast<std::uint8_t>(i));
            FailCause = fcFell;
        }

        PlaySceneServices.DrawStone(static_cast<std::uint8_t>(i), kind, m, 255, false);
    }
    // At most 254 stones of at most 127 points each: the sum fits the 16 bits.
    TiltBonus = static_cast<std::int16_t>(tilt);
}

void TMainGame::CheckGoalsAndLimits() {
    if (OrderMode) {
        // Order mode has no goals or limits: the order of the stones is the whole task.
        GoalMissing = false;
        LimitExceeded = false;
        LimitTimer = 0.0f;
        for (TGoalMarker& m : GoalMarkers)
            m = TGoalMarker{};
        return;
    }
    const float dt = FrameTime();
    const bool calm = MaxStoneSpeed < StabilityThreshold;

    if (!RoundSolved && StableTime == 0.0f) {
        const float goal = SpawnMatrix._42;
        const float step = kMarkerSpeed * dt;
        if (GoalMarkerY < goal)
            GoalMarkerY = std::min(goal, GoalMarkerY + step);
        else if (GoalMarkerY > goal)
            GoalMarkerY = std::max(goal, GoalMarkerY - step);
    }

    GoalMissing = false;
    auto goal = [](TGoalMarkerIndex index, bool active, const D3DXVECTOR3& at, bool met, bool heldReaches) {
        if (active && !met)
            GoalMissing = true;
        SetMarker(index, active, at, met || heldReaches);
    };
    goal(gmHeightGoal, HeightActive(HeightGoal), D3DXVECTOR3(0.0f, HeightGoal, 0.0f),
         HeightBeyond(TowerHeight, HeightGoal), HeldMaxY > HeightGoal);
    goal(gmLeftGoal, LeftActive(LeftGoal), D3DXVECTOR3(LeftGoal, GoalMarkerY, 0.0f), TowerMinX < LeftGoal,
         HeldMinX < LeftGoal);
    goal(gmRightGoal, RightActive(RightGoal), D3DXVECTOR3(RightGoal, GoalMarkerY, 0.0f), TowerMaxX > RightGoal,
         HeldMaxX > RightGoal);

    const bool previous = LimitExceeded;
    LimitExceeded = false;
    auto limit = [](TGoalMarkerIndex index, bool active, const D3DXVECTOR3& at, bool exceeded, bool heldBeyond) {
        if (active && exceeded)
            LimitExceeded = true;
        SetMarker(index, active, at, exceeded || heldBeyond);
    };
    limit(gmHeightLimit, HeightActive(HeightLimit), D3DXVECTOR3(0.0f, HeightLimit, 0.0f),
          HeightBeyond(TowerHeight, HeightLimit), HeldMaxY > HeightLimit);
    limit(gmLeftLimit, LeftActive(LeftLimit), D3DXVECTOR3(LeftLimit, GoalMarkerY, 0.0f), TowerMinX < LeftLimit,
          HeldMinX < LeftLimit);
    limit(gmRightLimit, RightActive(RightLimit), D3DXVECTOR3(RightLimit, GoalMarkerY, 0.0f), TowerMaxX > RightLimit,
          HeldMaxX > RightLimit);

    PlaySceneServices.DrawGoalMarkers();

    // Only a limit exceeded by a tower at rest counts, and only from its second frame on.
    if (LimitExceeded && previous && calm) {
        if (LimitTimer == 0.0f && SoundOn && !PlayServices.IsSoundPlaying(sndLimit))
            PlayServices.PlaySound(sndLimit);
        LimitTimer += dt;
    } else {
        LimitTimer = 0.0f;
    }
}

void TMainGame::JudgeTower() {
    const float dt = FrameTime();
    const bool stonesLeft = KindOfSlot(PlacedCount + 1) != 0;

    if (TangramLevel && PlacedCount > 0 && FailedStone == 0 && (AppearValue > 254.5f || StableTime + dt >= 0.5f)) {
        CheckTangramCoverage();
        if (StoneOutside) {
            if (StrictTangram) {
                if (SoundOn) {
                    StopIfPlaying(sndAmbient);
                    PlayServices.PlaySound(sndFail);
                }
                CoachMessageRequest = kBuildMessage;
                FailedStone = 1;
                FailCause = fcOrder;
                return;
            }
            if (stonesLeft) {
                // Judging waits for the remaining stones; the next stone's fade still needs to
                // know whether the tower is calm.
                MaxStoneSpeed = LargestStoneSpeed();
                return;
            }
        }
    }

    StableCondition = false;
    if (PlacedCount > 0) {
        StableCondition = !GoalMissing && !LimitExceeded && StonesToUse <= PlacedCount;
        // Order mode is done only when every stone of its sequence lies in the tower.
        if (OrderMode && stonesLeft)
            StableCondition = false;
        if (!stonesLeft) {
            NoStoneTimer += dt;
            if (!StableCondition && NoStoneTimer > kNoStoneTime)
                JudgeFails(true);
        }
        MaxStoneSpeed = LargestStoneSpeed();
        if (MaxStoneSpeed > StabilityThreshold)
            StableCondition = false;
    }

    if (StableCondition) {
        QuietTimer += dt;
        if (QuietTimer > kQuietTime)
            CountdownRunning = true;
    } else {
        CountdownRunning = false;
        QuietTimer = 0.0f;
    }

    if (StableCondition && CountdownRunning) {
        StableTime += dt;
    } else {
        if (StableTime > 0.0f) {
            MenuItems[5].Text.clear();
            PlayServices.ParsePlacement("5-30,");
        }
        StableTime = 0.0f;
        EndTimer = 0;
        if (SoundOn)
            StopIfPlaying(sndCountdownTick);
    }

    if (StableTime >= kTickFrom && StableTime - dt < kTickFrom && SoundOn && FailedStone == 0 &&
        !PlayServices.IsSoundPlaying(sndCountdownTick)) {
        PlayServices.SetSoundRepeats(kEndlessRepeats, sndCountdownTick);
        PlayServices.PlaySound(sndCountdownTick);
    }

    if (StableTime < kCountdown || EndTimer != 0)
        return;

    const int slot = RecordSlot(CurrentLevel);
    if (FailedStone == 0 && slot >= 0) {
        std::uint16_t& record = RecordPoints[static_cast<std::size_t>(slot)];
        if (!TangramLevel) {
            const std::uint16_t points = RecordPointsOf(TowerPoints());
            if (points > record) {
                record = points;
                NewRecordPending = true;
            }
        } else if (TangramTarget && record == 0 && !StoneOutside) {
            record = 1;
            NewRecordPending = true;
            CopyTowerToRecord();
        }
    }

    if (StableTime - dt < kCountdown) {
        CoachMessageRequest = kBuildMessage;
        if (TangramLevel && StoneOutside) {
            JudgeFails(true);
            return;
        }
        if (SoundOn) {
            PlayServices.StopSound(sndCountdownTick);
            StopIfPlaying(sndAmbient);
            PlayingMusicChoice = 0;
            PlayServices.StopOgg(kLevelMusicSlot);
            PlayServices.PlaySound(NewRecordPending ? sndNewRecord : sndSolved);
        }
    }

    if (NewRecordPending)
        RecordRingShown = true;
    RoundSolved = true;
    EndTimer = NowTicks + kRoundEndDelay;
}

void TMainGame::FailRound(std::uint8_t Stone) {
    FailZoomOut = true;
    FailedStone = Stone;
    if (FloorContactEvent)
        FloorContactEvent->ContactMarker = 0;
    CoachMessageRequest = kBuildMessage;
    if (SoundOn) {
        StopIfPlaying(sndCountdownTick);
        StopIfPlaying(sndAmbient);
        PlayServices.PlaySound(FailCause == fcFloor ? sndFloorFail : sndFail);
    }
    FreeHeldStone();
}

void TMainGame::CopyTowerToRecord() {
    // Kept as a record file keeps its tower: beside the socket, wherever the socket has moved.
    D3DXMATRIX socket;
    D3DXMatrixIdentity(&socket);
    if (SocketBody)
        SocketBody->GetMatrix(socket);
    const float s = UpsideDown ? -1.0f : 1.0f;
    for (int i = 1; i <= PlacedCount; ++i) {
        const auto slot = static_cast<std::size_t>(i);
        TargetKinds[slot] = static_cast<std::int8_t>(StoneKinds[slot]);
        D3DMATRIX m = StoneMatrices[slot];
        m._41 += -socket._41 + static_cast<float>(RecordOffset.x) * s;
        m._42 += static_cast<float>(RecordOffset.y);
        m._43 += -socket._43 + static_cast<float>(RecordOffset.z);
        TargetMatrices[slot] = m;
    }
}
