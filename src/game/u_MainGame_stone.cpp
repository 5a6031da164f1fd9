// The stone in hand: where the next stone appears, its body and the pull towards its target, how
// the mouse and the level's wobble move and turn that target, the fade-in of the next stone, the
// drop into the tower and the wait until the dropped stone rests.
#include "u_MainGame.h"
#include "u_MainGame_hull.h"
#include "u_MainGame_round.h"

#include "u_hvxEvents.h"
#include "u_smEvent.h"
#include "u_zrBody.h"
#include "u_zrMaterial.h"
#include "u_zrWorld.h"

#include "vcl/Numbers.h"
#include "vcl/Random.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr float kSpawnClearance = 2.0f;    // a new stone appears this far above what it lands on
constexpr float kMouseStep = 0.03f;        // target units per mouse count at camera distance 80
constexpr float kCameraReference = 80.0f;
constexpr float kLiftAboveTower = 10.0f;   // the target never rises more than this above the tower
constexpr float kReachX = 15.0f;           // nor leaves -15..15 in x
constexpr float kFadeRate = 800.0f;        // appear value per second
constexpr float kSettleTime = 0.3f;        // the dropped stone rests this long before the next one
constexpr float kSettleLow = -0.5f, kSettleHigh = 1.0f;  // vertical speeds counted as resting
constexpr double kTiltLow = 0.342, kTiltHigh = 0.9396926208;  // |m11| of a stone turned 20..70 degrees

float Radians(float degrees) { return degrees * D3DX_PI / 180.0f; }

float FrameTime() { return AppServices.GetElapsedTime(); }

D3DXMATRIX Translation(float x, float y, float z) {
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, x, y, z);
    return m;
}

D3DXMATRIX Identity() {
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    return m;
}

// A new body of the kind's shape, mass matrix (m, m, m, m), in the stone material, with gravity.
TZRBody* NewStoneBody(std::uint8_t kind, const D3DMATRIX& matrix) {
    TZRCollision* shape = StoneCollisions[kind];
    if (!PhysicsWorld || !shape)
        return nullptr;
    auto* body = new TZRBody(PhysicsWorld->GetHandle(), shape->GetHandle());
    const float m = KindMasses[kind];
    body->SetEvent(GravityEvent);
    body->SetMassMatrix(m, m, m, m);
    body->SetMatrix(matrix);
    body->SetAutoFreeze(false);
    if (StoneMaterial)
        body->SetMaterialGroupID(StoneMaterial->GetGroupID());
    return body;
}

// A wobble angle kept within -360..360, whichever way it turns.
float WrapDegrees(float angle) {
    if (!std::isfinite(angle))
        return 0.0f;
    return std::fmod(angle, 360.0f);
}

bool Tilted(const D3DMATRIX& m) {
    const double a = std::fabs(static_cast<double>(m._11));
    return a >= kTiltLow && a <= kTiltHigh;
}

// The top of the socket as its model stands at the socket body's matrix; 0 without either.
float SocketTop() {
    D3DXMATRIX m = Identity();
    if (SocketBody)
        SocketBody->GetMatrix(m);
    const THullExtent e = ModelExtent(SocketModel, m);
    return e.Valid ? e.MaxY : 0.0f;
}

std::uint8_t AlphaOf(float appear) {
    if (!(appear > 0.0f))
        return 0;
    return static_cast<std::uint8_t>(std::min<std::int64_t>(255, vcl::Round(std::min(appear, 255.0f))));
}

} // namespace

void TMainGame::ComputeFirstSpawnPoint() {
    const std::uint8_t kind = KindOfSlot(1);
    if (kind == 0)
        return;  // an empty sequence: nothing appears
    const THullExtent hull = HullExtent(kind, Identity());
    const float h = hull.Valid ? (hull.MaxY - hull.MinY) / 2.0f : 0.0f;
    SpawnMatrix = Translation(0.0f, SocketTop() + h + kSpawnClearance, 0.0f);
    SpawnPointPending = false;
}

void TMainGame::ComputeNextSpawnPoint(bool KeepPosition) {
    const std::uint8_t kind = KindOfSlot(PlacedCount + 1);
    if (kind == 0)
        return;
    const THullExtent hull = HullExtent(kind, Identity());
    // Before the first drop of a round the stone stands on the socket, not on a tower of height
    // 0: a tall socket must not swallow a stone swapped in before anything was placed.
    float base = TowerHeight;
    if (PlacedCount == 0)
        base = std::max(base, SocketTop());
    const float y = std::fabs(hull.Valid ? hull.MinY : 0.0f) + base + kSpawnClearance;
    if (HighestStone == 0) {
        SpawnMatrix = Translation(0.0f, y, 0.0f);
        return;
    }
    D3DMATRIX& highest = StoneMatrices[HighestStone];
    highest._41 += static_cast<float>(vcl::Random(11) - 5) / 10.0f;
    if (KeepPosition)
        SpawnMatrix = Translation(SpawnMatrix._41, y, SpawnMatrix._43);
    else
        SpawnMatrix = Translation(highest._41, y, highest._43);
}

void TMainGame::CreateHeldStone() {
    const std::uint8_t kind = KindOfSlot(PlacedCount + 1);
    if (kind == 0)
        return;
    FreeHeldStone();
    HeldStone = NewStoneBody(kind, SpawnMatrix);
    if (!HeldStone)
        return;
    if (StoneContactEvent)
        StoneContactEvent->Watch(*HeldStone);
    TargetMatrix = SpawnMatrix;
    HeldStoneFollower = new THVXFollowTarget(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    HeldStoneFollower->SetTarget(SpawnMatrix);
    // The pull applies gravity itself, the level's.
    if (GravityEvent) {
        HeldStoneFollower->GravityDirection = GravityEvent->GravityDirection;
        HeldStoneFollower->SetGravity(GravityEvent->Gravity);
    }
    HeldStone->SetEvent(HeldStoneFollower);
}

void TMainGame::FreeHeldStone() {
    // The body first: its destruction still reports to its event.
    delete HeldStone;
    HeldStone = nullptr;
    delete HeldStoneFollower;
    HeldStoneFollower = nullptr;
}

void TMainGame::ControlHeldStone() {
    const std::uint8_t kind = KindOfSlot(PlacedCount + 1);
    if (CountdownRunning || !LastStoneSettled || kind == 0)
        return;
    const float dt = FrameTime();

    if (GameState == gsPlay && AppearValue >= 255.0f) {
        const float f = CameraDistance / kCameraReference;
        if (!RoundSolved && MoveAllowed && !CameraIntro) {
            TargetMatrix._41 += PlayServices.MouseDX() * f * kMouseStep * static_cast<float>(MouseFactorX);
            TargetMatrix._42 -= PlayServices.MouseDY() * f * kMouseStep * static_cast<float>(MouseFactorY);
        }
        TargetMatrix._42 = std::min(TargetMatrix._42, TowerHeight + kLiftAboveTower);
        // The wobble's offset is added every frame: the target drifts along the running sum.
        WobbleAngleX = WrapDegrees(WobbleAngleX + static_cast<float>(WobbleSpeedX) * dt);
        WobbleAngleY = WrapDegrees(WobbleAngleY + static_cast<float>(WobbleSpeedY) * dt);
        TargetMatrix._41 += std::sin(Radians(WobbleAngleX)) * WobbleAmplitude;
        TargetMatrix._42 += std::sin(Radians(WobbleAngleY)) * WobbleAmplitude;
    }

    // The reach of the stone at its target, for the goal markers (measured before the clamp).
    HeldMinX = HeldMaxX = HeldMaxY = 0.0f;
    const THullExtent held = HullExtent(kind, TargetMatrix);
    if (AppearValue >= 255.0f && held.Valid) {
        HeldMaxY = std::max(HeldMaxY, held.MaxY);
        HeldMinX = std::min(HeldMinX, held.MinX);
        HeldMaxX = std::max(HeldMaxX, held.MaxX);
    }
    TargetMatrix._41 = std::clamp(TargetMatrix._41, -kReachX, kReachX);

    const bool left = PlayServices.MouseButton(kLeftButton);
    const bool right = PlayServices.MouseButton(kRightButton);
    if (IgnoreButtons) {
        if (!left && !right)
            IgnoreButtons = false;
    } else if (RotateAllowed) {
        auto turn = [](float angle) {
            D3DXMATRIX r;
            if (OrderMode)
                D3DXMatrixRotationY(&r, angle);
            else
                D3DXMatrixRotationZ(&r, angle);
            TargetMatrix = r * TargetMatrix;
            if (!OrderMode)
                HeldStoneTilted = Tilted(TargetMatrix);
        };
        if (left)
            turn(dt);
        if (right)
            turn(-dt);
    }

    const bool wasShown = AppearValue >= 255.0f;
    if (!wasShown) {
        // The fade waits at its start until the tower is calm or the deadline has passed; once
        // above 0 it runs on regardless.
        if (MaxStoneSpeed < CalmThreshold || AppearValue > 0.0f || NowTicks > NextStoneDeadline) {
            const float next = AppearValue + kFadeRate * dt;
            if (SoundOn && AppearValue < 0.0f && next >= 0.0f)
                PlayServices.PlaySound(sndNextStone);
            AppearValue = next;
        } else {
            AppearValue = kAppearHidden;
        }
        if (AppearValue >= 255.0f) {
            AppearValue = kAppearShown;
            CreateHeldStone();
        }
    }

    const auto slot = static_cast<std::uint8_t>(PlacedCount + 1);
    if (!wasShown) {
        if (AppearValue > 0.0f)
            PlaySceneServices.DrawStone(slot, kind, SpawnMatrix, AlphaOf(AppearValue), true);
    } else {
        if (HeldStoneFollower)
            HeldStoneFollower->SetTarget(TargetMatrix);
        if (HeldStone)
            HeldStone->GetMatrix(SpawnMatrix);
        PlaySceneServices.DrawStone(slot, kind, SpawnMatrix, 255, false);
    }
}

void TMainGame::DropStone() {
    if (!DropArmed || !HeldStone)
        return;
    const bool touched = StoneContactEvent && StoneContactEvent->IsTouched();
    if (!touched && !PlayServices.KeyDown(keyDrop))
        return;
    const std::uint8_t kind = KindOfSlot(PlacedCount + 1);
    if (kind == 0 || PlacedCount >= kMaxRoundStones)
        return;

    HeldStoneTilted = false;
    NextStoneDeadline = static_cast<std::uint32_t>(std::max<std::int64_t>(0, std::int64_t{NowTicks} + NextStoneDelay));
    PlacedCount += 1;
    // At least 1 point, and no more than the 16 bits hold.
    StonePoints = static_cast<std::int16_t>(
        std::clamp<std::int32_t>(std::int32_t{StonePoints} + KindPoints[kind], 1, std::numeric_limits<std::int16_t>::max()));

    D3DXVECTOR3 velocity(0.0f, 0.0f, 0.0f);
    HeldStone->GetVelocity(velocity);
    TZRBody* placed = NewStoneBody(kind, SpawnMatrix);
    if (placed) {
        placed->SetOmega(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
        placed->SetVelocity(velocity);
    }
    delete StoneBodies[static_cast<std::size_t>(PlacedCount)];
    StoneBodies[static_cast<std::size_t>(PlacedCount)] = placed;

    if (SoundOn)
        PlayServices.PlaySound(touched ? sndContactDrop : sndSpaceDrop);

    DropArmed = false;
    LastStoneSettled = false;
    FreeHeldStone();
    StableTime = 0.0f;
    EndTimer = 0;
    AppearValue = kAppearHidden;
}

void TMainGame::CheckStoneSettled() {
    if (LastStoneSettled || FailedStone != 0 || PlacedCount < 1)
        return;
    TZRBody* last = StoneBodies[static_cast<std::size_t>(PlacedCount)];
    if (!last)
        return;
    D3DXVECTOR3 v(0.0f, 0.0f, 0.0f);
    last->GetVelocity(v);
    if (v.y > kSettleLow && v.y < kSettleHigh)
        SettleTimer += FrameTime();
    else
        SettleTimer = 0.0f;
    if (SettleTimer > kSettleTime) {
        LastStoneSettled = true;
        HeldStoneTilted = false;
        SettleTimer = 0.0f;
        ComputeNextSpawnPoint(false);
    }
}
