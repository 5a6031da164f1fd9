// The round state with its start values, and the small rules every part of the round shares.
#include "u_MainGame_round.h"

#include "u_MainGame.h"

#include "vcl/Numbers.h"

#include <algorithm>
#include <cmath>
#include <limits>

TPlayServices PlayServices;
TPlaySceneServices PlaySceneServices;

std::int32_t PlacedCount = 0;
std::array<D3DMATRIX, 256> StoneMatrices{};
TZRBody* HeldStone = nullptr;
THVXFollowTarget* HeldStoneFollower = nullptr;
D3DXMATRIX SpawnMatrix;
D3DXMATRIX TargetMatrix;

std::int16_t StonePoints = 0;
std::int16_t TiltBonus = 0;
float TowerHeight = 0.0f, TowerMinX = 0.0f, TowerMaxX = 0.0f;
std::uint8_t HighestStone = 0;
float MaxStoneSpeed = 0.0f;
float HeldMinX = 0.0f, HeldMaxX = 0.0f, HeldMaxY = 0.0f;

float AppearValue = 0.0f;
float SettleTimer = 0.0f, QuietTimer = 0.0f, StableTime = 0.0f, LimitTimer = 0.0f, NoStoneTimer = 0.0f;
std::uint32_t EndTimer = 0;
std::uint32_t NextStoneDeadline = 0;
float GoalMarkerY = 0.0f;
float WobbleAngleX = 0.0f, WobbleAngleY = 0.0f;

bool RoundSolved = false, SetComplete = false, NewRecordPending = false, RestartRequested = false,
     RestartWithRecord = false, ManualRestart = false;
bool StableCondition = false, CountdownRunning = false, GoalMissing = false, LimitExceeded = false;
bool LastStoneSettled = false, DropArmed = false, HeldStoneTilted = false, SwapLatch = false, IgnoreButtons = false,
     MoveAllowed = false, RotateAllowed = false;
std::uint8_t FailedStone = 0;
std::uint8_t FailCause = fcNone;
std::uint8_t CoachMessageRequest = 0;
bool SilhouetteOn = false;
bool SwapRefusalLatch = false;

float ScreenFade = 0.0f;

std::uint32_t MessageUntil = 0;
float PanelFade = 0.0f;

float CameraYaw = 180.0f, CameraPitch = 60.0f;
float LookAtSpeedX = 0.0f, LookAtSpeedY = 0.0f;
std::uint32_t ShakeDeadline = 0;
D3DXVECTOR2 ShakeOffset{0.0f, 0.0f};
bool FailZoomOut = false;

std::array<TGoalMarker, gmCount> GoalMarkers{};

bool SpawnPointPending = true;

std::uint8_t KindOfSlot(std::int32_t Slot) {
    if (Slot < 1 || Slot > kMaxSequence)
        return 0;
    return StoneKinds[static_cast<std::size_t>(Slot)];
}

bool HeightActive(float Value) { return Value > 0.5f; }
bool LeftActive(float Value) { return Value < -0.5f; }
bool RightActive(float Value) { return Value > 0.5f; }

namespace {

// Heights come from the bodies; one thrown far out of the world must not make the rounding
// raise, so they are bounded first (the world box is a few hundred units tall).
std::int64_t RoundHeight(float Height) {
    if (!std::isfinite(Height))
        return 0;
    return vcl::Round(std::clamp(static_cast<double>(Height), -1e9, 1e9));
}

} // namespace

bool HeightBeyond(float Height, float Value) {
    return static_cast<double>(RoundHeight(Height)) > static_cast<double>(Value);
}

std::int64_t TowerPoints() { return RoundHeight(TowerHeight) + std::int64_t{StonePoints} + std::int64_t{TiltBonus}; }

std::uint16_t RecordPointsOf(std::int64_t Points) {
    // The record field holds 16 bits: a larger sum keeps the largest record it can.
    return static_cast<std::uint16_t>(std::clamp<std::int64_t>(Points, 0, std::numeric_limits<std::uint16_t>::max()));
}
