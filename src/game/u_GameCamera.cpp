// The in-game camera: it orbits the tower at a fixed yaw and pitch, follows the spawn point of the
// next stone, frames the tower during the stability countdown, flies in after a level load,
// backs away after a failure and shakes when a stone hits the floor.
#include "u_MainGame_round.h"
#include "u_PlayScene.h"

#include "u_camera.h"
#include "u_helperfunctions.h"

#include <algorithm>
#include <cmath>

D3DXMATRIX CameraEyeMatrix;

namespace {

constexpr float kMinDistance = 30.0f;
constexpr float kMaxDistance = 80.0f;
constexpr float kKeyZoomRate = 15.0f;       // units per second
constexpr float kWheelZoom = 0.04f;         // units per wheel unit (120 a notch)
constexpr float kIntroDistance = 45.0f;
constexpr float kIntroRate = 15.0f;
constexpr float kIntroEndSpeed = 4.5f;      // the flight ends once the look-at point is this slow
constexpr float kIntroMaxSpeed = 5.0f;
constexpr float kMinLookAtSpeed = 0.2f;
constexpr float kCountdownStarted = 0.0005f;
constexpr float kFailLookAtY = 10.0f;
constexpr float kMinSpawnLookAtY = 3.0f;
constexpr float kFailFarPoint = 100.0f;     // the zoom-out eases towards it, stopping at kMaxDistance
constexpr double kUpsideDownElevation = 1.4835298641951802;  // 85 degrees
constexpr double kShakeDivisorX = 5.0, kShakeDivisorY = 8.0, kShakeScale = 500.0;

// Value moved towards Goal by at most Step, never past it.
float Approach(float value, float goal, float step) {
    if (value < goal)
        return std::min(goal, value + step);
    if (value > goal)
        return std::max(goal, value - step);
    return value;
}

void PlayerZoom(float dt) {
    if (CameraIntro || FailZoomOut)
        return;
    if (PlayServices.KeyDown(DIK_UP)) {
        CameraDistance = std::max(kMinDistance, CameraDistance - kKeyZoomRate * dt);
        ChosenCameraDistance = CameraDistance;
    }
    if (PlayServices.KeyDown(DIK_DOWN)) {
        CameraDistance = std::min(kMaxDistance, CameraDistance + kKeyZoomRate * dt);
        ChosenCameraDistance = CameraDistance;
    }
    const float wheel = PlayServices.MouseDZ();
    if (wheel != 0.0f) {
        CameraDistance = std::clamp(CameraDistance + kWheelZoom * wheel, kMinDistance, kMaxDistance);
        ChosenCameraDistance = CameraDistance;
    }
}

// The flight holds the distance at 45 until the look-at point (speed of the previous frame) has
// slowed down.
void IntroFlight(float dt) {
    if (!CameraIntro || GameState != gsPlay)
        return;
    if (CameraDistance <= kIntroDistance) {
        CameraDistance += kIntroRate * dt;
        if (CameraDistance > kIntroDistance) {
            CameraDistance = kIntroDistance;
            if (LookAtSpeedY < kIntroEndSpeed)
                CameraIntro = false;
        }
    } else {
        CameraDistance -= kIntroRate * dt;
        if (CameraDistance < kIntroDistance) {
            CameraDistance = kIntroDistance;
            if (LookAtSpeedY < kIntroEndSpeed)
                CameraIntro = false;
        }
    }
}

void LookAtSpeeds() {
    LookAtSpeedX = std::fabs(LookAtTarget.x - LookAtPoint.x);
    LookAtSpeedY = std::fabs(LookAtTarget.y - LookAtPoint.y);
    if (CameraIntro && LookAtSpeedY > kIntroMaxSpeed) {
        LookAtSpeedX = 0.0f;
        LookAtSpeedY = kIntroMaxSpeed;
    }
    LookAtSpeedX = std::max(LookAtSpeedX, kMinLookAtSpeed);
    LookAtSpeedY = std::max(LookAtSpeedY, kMinLookAtSpeed);
}

void ChooseTarget(float dt) {
    if (StableTime > kCountdownStarted) {
        LookAtTarget.x = 0.0f;
        LookAtTarget.y = TowerHeight / 2.0f;
        const float rate = std::max(kMinLookAtSpeed, std::fabs(CountdownDistance - CameraDistance));
        CameraDistance = Approach(CameraDistance, CountdownDistance, rate * dt);
    } else if (FailedStone > 0) {
        LookAtTarget.x = 0.0f;
        LookAtTarget.y = kFailLookAtY;
    } else {
        LookAtTarget.x = SpawnMatrix._41;
        LookAtTarget.y = std::max(SpawnMatrix._42, kMinSpawnLookAtY);
    }
}

} // namespace

void TMainGame::UpdateCameraShake() {
    if (NowTicks < ShakeDeadline) {
        const double d = static_cast<double>(ShakeDeadline - NowTicks);
        ShakeOffset.x = static_cast<float>(d * std::sin(d / kShakeDivisorX) / kShakeScale);
        ShakeOffset.y = static_cast<float>(d * std::sin(d / kShakeDivisorY) / kShakeScale);
    } else {
        ShakeOffset = D3DXVECTOR2(0.0f, 0.0f);
    }
}

void TMainGame::UpdateCamera() {
    const float dt = playscene::FrameTime();
    PlayerZoom(dt);
    IntroFlight(dt);
    LookAtSpeeds();
    ChooseTarget(dt);

    LookAtPoint.y = Approach(LookAtPoint.y, LookAtTarget.y, LookAtSpeedY * dt);
    LookAtPoint.x = Approach(LookAtPoint.x, LookAtTarget.x, LookAtSpeedX * dt);

    if (CameraDistance < kMaxDistance && FailZoomOut)
        CameraDistance = std::min(kMaxDistance, CameraDistance + (kFailFarPoint - CameraDistance) / 20.0f * dt * 6.0f);

    const double pitch = CameraPitch * playscene::kRadiansPerDegree;
    const double yaw = CameraYaw * playscene::kRadiansPerDegree;
    const double h = std::sin(pitch) * CameraDistance;
    const double v = std::cos(pitch) * CameraDistance;
    const double elevation = UpsideDown ? kUpsideDownElevation : pitch;
    const D3DXVECTOR3 eye(static_cast<float>(LookAtPoint.x + std::sin(yaw) * h),
                          static_cast<float>(LookAtPoint.y + std::cos(elevation) * v),
                          static_cast<float>(LookAtPoint.z + std::cos(yaw) * h));
    BuildWorldMatrix(CameraEyeMatrix, eye.x, eye.y, eye.z, 0.0f, 0.0f, 0.0f);

    if (!Camera)
        return;
    Camera->Eye = eye;
    Camera->LookAt = D3DXVECTOR3(LookAtPoint.x + ShakeOffset.x, LookAtPoint.y + ShakeOffset.y, LookAtPoint.z);
    Camera->ApplyView();
}
