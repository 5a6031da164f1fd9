// The in-game camera on a fake clock and fake keys: the player's zoom and its limits, the wheel,
// the intro flight after a level load, the look-at point following its target, the zoom-out
// after a failure, the shake after a floor contact, and the eye point handed to the camera.
#include "u_MainGame_round.h"
#include "u_PlayScene.h"

#include "u_camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

// Radians in one degree; the fixture's yaw and pitch are in degrees, std::sin and std::cos take
// radians.
constexpr double kDeg = 0.017453292519943295;

// Fixture that runs TMainGame::UpdateCamera without a window: the globals it reads are set to
// known values, and time, keys and wheel come from the members below. A test changes a member or a
// global, calls Frames and reads the globals back.
class GameCamera : public ::testing::Test {
protected:
    void SetUp() override {
        ResetVariables();
        savedCamera_ = Camera;
        Camera = &camera_;
        // The three hooks capture this and read the members at each call, so a test can change dt,
        // held or wheel between frames. TearDown has to replace them, because they would otherwise
        // outlive the fixture they point to.
        AppServices.GetElapsedTime = [this] { return dt; };
        PlayServices.KeyDown = [this](int code) { return held.count(code) > 0; };
        PlayServices.MouseDZ = [this] { return wheel; };
        GameState = gsPlay;
        // With yaw 180 and pitch 60 the eye sits behind the look-at point on -z, raised by cos 60
        // * cos 60 = a quarter of the distance.
        CameraYaw = 180.0f;
        CameraPitch = 60.0f;
        CameraDistance = ChosenCameraDistance = 50.0f;
        CountdownDistance = 30.0f;
        CameraIntro = FailZoomOut = UpsideDown = false;
        // Point and target start equal, so the first frame that takes time moves the point at the
        // minimum speed only.
        LookAtPoint = D3DXVECTOR3(0, 2, 0);
        LookAtTarget = D3DXVECTOR3(0, 2, 0);
        LookAtSpeedX = LookAtSpeedY = 0.0f;
        ShakeDeadline = 0;
        ShakeOffset = D3DXVECTOR2(0, 0);
        StableTime = 0.0f;
        FailedStone = 0;
        TowerHeight = 0.0f;
        D3DXMatrixTranslation(&SpawnMatrix, 0.0f, 2.0f, 0.0f);
    }
    void TearDown() override {
        // Camera points into this fixture, so the earlier pointer goes back before the fixture is
        // destroyed.
        Camera = savedCamera_;
        AppServices = TAppServices{};
        PlayServices = TPlayServices{};
        ResetVariables();
    }

    // Frames of dt seconds; the wheel moves only in the first.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            TMainGame::UpdateCamera();
            // A wheel turn is a single movement, unlike a held key; left standing, it would zoom
            // again in every further frame.
            wheel = 0.0f;
        }
    }

    float dt = 1.0f / 60.0f;
    std::set<int> held;
    float wheel = 0.0f;
    TCamera camera_{nullptr};

private:
    TCamera* savedCamera_ = nullptr;
};

// Up subtracts and Down adds 15 units a second: half a second of Up from 50 gives 50 - 7.5 = 42.5.
// From 100, beyond the range, a key moves at the same rate and ends at 85 after a second instead
// of jumping to 80.
TEST_F(GameCamera, KeysZoomAtFifteenUnitsASecondWithinThirtyToEighty) {
    struct Case {
        const char* name;
        int key;
        float start;
        float seconds;
        float want;
    };
    const Case cases[] = {
        {"up for half a second", DIK_UP, 50.0f, 0.5f, 42.5f},
        {"up for a second", DIK_UP, 50.0f, 1.0f, 35.0f},
        {"up just before 4/3 s", DIK_UP, 50.0f, 1.3f, 30.5f},
        {"up for 10 s stops at 30", DIK_UP, 50.0f, 10.0f, 30.0f},
        {"down for a second", DIK_DOWN, 50.0f, 1.0f, 65.0f},
        {"down for 10 s stops at 80", DIK_DOWN, 50.0f, 10.0f, 80.0f},
        {"up from beyond the range comes down", DIK_UP, 100.0f, 1.0f, 85.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CameraDistance = ChosenCameraDistance = c.start;
        held = {c.key};
        dt = 0.01f;
        // Rounded, not truncated: a quotient such as 1.3 / 0.01 may come out just under 130 in
        // floats and would lose a frame.
        Frames(static_cast<int>(std::lround(c.seconds / dt)));
        EXPECT_NEAR(CameraDistance, c.want, 0.01f);
        EXPECT_EQ(ChosenCameraDistance, CameraDistance) << "the player's choice follows";
    }
}

// (50 - 30) / 15 = 4/3 s, or 80 frames of 1/60 s. The tolerance of one frame allows for rounding
// in the summed steps.
TEST_F(GameCamera, UpHeldFromFiftyReachesThirtyAfterFourThirdsOfASecond) {
    held = {DIK_UP};
    dt = 1.0f / 60.0f;
    int framesToThirty = 0;
    for (int i = 1; i <= 600; ++i) {
        Frames(1);
        // The exact comparison works because the clamp stores 30 itself; only the first frame that
        // reaches it is noted.
        if (CameraDistance == 30.0f && framesToThirty == 0)
            framesToThirty = i;
        ASSERT_GE(CameraDistance, 30.0f);
    }
    EXPECT_EQ(CameraDistance, 30.0f);
    EXPECT_NEAR(framesToThirty * dt, 4.0f / 3.0f, dt + 1e-4f);
}

TEST_F(GameCamera, TheWheelZoomsByFourHundredthsOfAUnitAndIsClamped) {
    struct Case {
        float start;
        float wheelUnits;
        float want;
    };
    const Case cases[] = {
        {78.0f, 120.0f, 80.0f},   // 78 + 4.8 = 82.8, clamped
        {50.0f, 120.0f, 54.8f},   // one notch away
        {50.0f, -120.0f, 45.2f},  // one notch nearer
        {50.0f, 360.0f, 64.4f},
        {32.0f, -120.0f, 30.0f},  // clamped at the near end
        {100.0f, 1.0f, 80.0f},    // any wheel movement brings a far camera into the range
        {50.0f, 0.0f, 50.0f},
    };
    // With no time passing the keys and the easing add nothing, so the change comes from the wheel
    // alone: 120 * 0.04 = 4.8 units.
    dt = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " + wheel " << c.wheelUnits);
        CameraDistance = ChosenCameraDistance = c.start;
        wheel = c.wheelUnits;
        Frames(1);
        EXPECT_NEAR(CameraDistance, c.want, 1e-4f);
        // The choice follows the distance only when the wheel moved; a still wheel leaves it as it
        // was.
        EXPECT_EQ(ChosenCameraDistance, c.wheelUnits != 0.0f ? CameraDistance : c.start);
    }
}

TEST_F(GameCamera, ThePlayerCannotZoomDuringTheIntroFlightOrTheFailureZoomOut) {
    struct Case {
        const char* name;
        bool intro, failed;
    };
    for (const Case& c : {Case{"intro flight", true, false}, Case{"failure zoom-out", false, true}}) {
        SCOPED_TRACE(c.name);
        CameraDistance = ChosenCameraDistance = 60.0f;
        CameraIntro = c.intro;
        FailZoomOut = c.failed;
        GameState = gsRoundFadeIn;  // no intro flight outside play: only the keys could move it
        held = {DIK_UP};
        // Both inputs pull nearer, and strongly: the wheel alone would take 600 * 0.04 = 24 units
        // off, so an input that got through would show at once.
        wheel = -600.0f;
        Frames(30);
        EXPECT_EQ(ChosenCameraDistance, 60.0f);
        // The intro flight stands still outside play, while the failure zoom-out runs in this
        // state too and only moves outwards.
        if (c.intro)
            EXPECT_EQ(CameraDistance, 60.0f);
        else
            EXPECT_GT(CameraDistance, 60.0f) << "it backs away instead";
    }
}

TEST_F(GameCamera, TheIntroFlightFliesToFortyFiveAtFifteenUnitsASecond) {
    struct Case {
        float start;
        float seconds;  // (|start - 45|) / 15
    };
    for (const Case& c : {Case{100.0f, 55.0f / 15.0f}, Case{18.0f, 27.0f / 15.0f}, Case{45.0f, 0.0f}}) {
        SCOPED_TRACE(testing::Message() << "from " << c.start);
        CameraDistance = ChosenCameraDistance = c.start;
        CameraIntro = true;
        held = {DIK_DOWN};  // the keys do nothing meanwhile
        dt = 0.01f;
        std::vector<float> path;
        // The cap of 1000 frames, 10 s on the fake clock, ends the loop if the flight never
        // finishes; the longest one here needs 367.
        for (int i = 0; i < 1000 && CameraIntro; ++i) {
            Frames(1);
            path.push_back(CameraDistance);
        }
        EXPECT_FALSE(CameraIntro);
        EXPECT_EQ(CameraDistance, 45.0f);
        // The flight moves only the current distance and leaves the player's choice alone.
        EXPECT_EQ(ChosenCameraDistance, c.start);
        // Every frame on the way moves by 15 dt towards 45, the last one lands on it.
        float previous = c.start;
        // The last step is left out because it may be shorter: from 100, 366 steps of 0.15 leave
        // 0.1 to go.
        for (std::size_t i = 0; i + 1 < path.size(); ++i) {
            EXPECT_NEAR(std::fabs(path[i] - previous), 15.0f * dt, 1e-3f) << "frame " << i;
            previous = path[i];
        }
        // A flight that starts at 45 still takes one frame to notice that it has arrived, hence at
        // least dt.
        EXPECT_NEAR(static_cast<float>(path.size()) * dt, std::max(c.seconds, dt), 0.011f);
    }
}

TEST_F(GameCamera, TheIntroFlightWaitsAtFortyFiveWhileTheLookAtPointStillRises) {
    CameraDistance = 46.0f;
    CameraIntro = true;
    // The previous frames already aimed far above: the point rises at full speed.
    LookAtPoint.y = 2.0f;
    // Target and spawn point are set alike: a frame takes its speed from the target it finds, then
    // sets the target anew from the spawn point.
    LookAtTarget.y = 40.0f;
    LookAtSpeedY = 5.0f;
    D3DXMatrixTranslation(&SpawnMatrix, 0.0f, 40.0f, 0.0f);
    dt = 0.1f;
    Frames(2);
    EXPECT_EQ(CameraDistance, 45.0f);
    EXPECT_TRUE(CameraIntro) << "the look-at point is still more than 4.5 units per second away";
    // During the flight the point rises at 5 units a second at most, and sideways not at all.
    EXPECT_EQ(LookAtSpeedY, 5.0f);
    // 0.2 is the minimum speed, present even with no sideways distance to cover; the point stays
    // put because a step never passes the target.
    EXPECT_EQ(LookAtSpeedX, 0.2f);
    int frames = 0;
    while (CameraIntro && frames < 400) {
        Frames(1);
        ++frames;
        ASSERT_EQ(CameraDistance, 45.0f);
    }
    EXPECT_FALSE(CameraIntro);
    // The speed equals the remaining height once that is under 5, so it drops to 4.5 at about y =
    // 40 - 4.5 = 35.5.
    EXPECT_GT(LookAtPoint.y, 35.0f) << "it ends once the point has nearly arrived";
}

TEST_F(GameCamera, NoIntroFlightOutsidePlay) {
    CameraDistance = 100.0f;
    CameraIntro = true;
    for (std::uint8_t state : {gsBigHint, gsRoundFadeOut, gsRoundFadeIn, gsLeaveFadeOut}) {
        GameState = state;
        Frames(10);
        EXPECT_EQ(CameraDistance, 100.0f) << int(state);
        // The flag stays set, so the flight is put off until play and not dropped.
        EXPECT_TRUE(CameraIntro);
    }
}

// Order of choice: a StableTime above 0.0005 wins and aims at x 0 and half the tower height;
// otherwise a nonzero FailedStone aims at x 0 and the full height; otherwise the spawn point is
// followed, with y at least 3.
TEST_F(GameCamera, TheLookAtTargetFollowsTheSpawnPointTheCountdownOrTheFailure) {
    struct Case {
        const char* name;
        float stableTime;
        std::uint8_t failed;
        float spawnX, spawnY;
        float wantX, wantY;
    };
    const Case cases[] = {
        {"spawn point", 0.0f, 0, 1.5f, 7.0f, 1.5f, 7.0f},
        {"a low spawn point is raised to 3", 0.0f, 0, -2.0f, 1.0f, -2.0f, 3.0f},
        {"countdown not yet at 0.0005", 0.0005f, 0, 1.0f, 6.0f, 1.0f, 6.0f},
        {"countdown: half the tower", 0.0006f, 0, 1.0f, 6.0f, 0.0f, 5.0f},
        {"failure", 0.0f, 3, 1.0f, 6.0f, 0.0f, 10.0f},
        {"the countdown frames a failed tower too", 1.0f, 255, 1.0f, 6.0f, 0.0f, 5.0f},
    };
    // The target is chosen even in a frame of no length, so each row needs just one call.
    dt = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StableTime = c.stableTime;
        FailedStone = c.failed;
        TowerHeight = 10.0f;
        D3DXMatrixTranslation(&SpawnMatrix, c.spawnX, c.spawnY, 0.0f);
        Frames(1);
        EXPECT_FLOAT_EQ(LookAtTarget.x, c.wantX);
        EXPECT_FLOAT_EQ(LookAtTarget.y, c.wantY);
    }
}

TEST_F(GameCamera, TheLookAtPointMovesAtItsDistanceFromTheTargetPerSecondWithoutPassingIt) {
    LookAtPoint = D3DXVECTOR3(0, 2, 0);
    D3DXMatrixTranslation(&SpawnMatrix, 4.0f, 12.0f, 0.0f);
    dt = 0.1f;
    // The first frame's speeds come from the old target (the point itself): the minimum 0.2.
    Frames(1);
    EXPECT_NEAR(LookAtPoint.y, 2.02f, 1e-5f);
    EXPECT_NEAR(LookAtPoint.x, 0.02f, 1e-5f);
    // From then on the speed is the distance to the target: 10 units away, a tenth of a second.
    const float yBefore = LookAtPoint.y, xBefore = LookAtPoint.x;
    Frames(1);
    EXPECT_NEAR(LookAtPoint.y, yBefore + (12.0f - yBefore) * 0.1f, 1e-4f);
    EXPECT_NEAR(LookAtPoint.x, xBefore + (4.0f - xBefore) * 0.1f, 1e-4f);
    // A long frame stops at the target.
    dt = 5.0f;
    Frames(1);
    // The step would be about 9 * 5 = 45 units; it is cut to the distance left and lands exactly
    // on the target.
    EXPECT_EQ(LookAtPoint.y, 12.0f);
    EXPECT_EQ(LookAtPoint.x, 4.0f);
    EXPECT_EQ(LookAtPoint.z, 0.0f) << "z never moves";
}

// The rate per second is the gap itself, at least 0.2. From 45 to 30 the first frame of 0.1 s
// moves 1.5, and the steps shrink with the gap; without the minimum the goal would only be
// approached. From 30.1 the steps are 0.02, so five frames arrive.
TEST_F(GameCamera, TheCountdownEasesTheDistanceToTheLevelsCountdownDistance) {
    struct Case {
        float start, goal;
    };
    for (const Case& c : {Case{45.0f, 30.0f}, Case{45.0f, 60.0f}, Case{30.1f, 30.0f}}) {
        SCOPED_TRACE(testing::Message() << c.start << " -> " << c.goal);
        CameraDistance = c.start;
        CountdownDistance = c.goal;
        StableTime = 1.0f;
        dt = 0.1f;
        float previousGap = std::fabs(c.goal - c.start);
        for (int i = 0; i < 200; ++i) {
            const float before = CameraDistance;
            Frames(1);
            const float rate = std::max(0.2f, std::fabs(c.goal - before));
            const float step = std::min(rate * dt, std::fabs(c.goal - before));
            EXPECT_NEAR(std::fabs(CameraDistance - before), step, 1e-4f) << "frame " << i;
            const float gap = std::fabs(c.goal - CameraDistance);
            ASSERT_LE(gap, previousGap) << "never moves away or overshoots";
            // The shrinking gap alone would accept a step that lands closer on the far side; the
            // sign of the product rules that out.
            ASSERT_TRUE((c.goal - before) * (c.goal - CameraDistance) >= 0.0f) << "never passes the goal";
            previousGap = gap;
        }
        EXPECT_EQ(CameraDistance, c.goal) << "the minimum rate of 0.2 a second arrives";
    }
}

// The speed is (100 - distance) / 20 * 6 units a second, aimed at 100 but cut off at 80. The
// camera therefore still moves at 6 units a second when it reaches 80, where aiming at 80 would
// make it creep.
TEST_F(GameCamera, AfterAFailureTheCameraBacksAwayToEighty) {
    CameraDistance = 45.0f;
    FailZoomOut = true;
    dt = 0.05f;
    float expected = 45.0f;
    for (int i = 0; i < 400; ++i) {
        Frames(1);
        if (expected < 80.0f)
            expected = std::min(80.0f, expected + (100.0f - expected) / 20.0f * dt * 6.0f);
        ASSERT_NEAR(CameraDistance, expected, 1e-3f) << "frame " << i;
        ASSERT_LE(CameraDistance, 80.0f);
    }
    EXPECT_EQ(CameraDistance, 80.0f);
    EXPECT_EQ(ChosenCameraDistance, 50.0f) << "the player's choice is kept for the next round";
    // The first frame moves by (100 - 45) / 20 * 6 * dt.
    CameraDistance = 45.0f;
    Frames(1);
    EXPECT_NEAR(CameraDistance, 45.0f + 0.825f, 1e-4f);
}

// Pitch is measured from the vertical. The eye lies sin(pitch) * distance out, in the direction of
// the yaw, and cos(pitch) * cos(pitch) * distance up; upside down, one cosine becomes cos 85. For
// pitch 60 and distance 40 that is 34.64 out and 10 up, or about 1.74 up when upside down.
TEST_F(GameCamera, TheEyeOrbitsTheLookAtPointFromYawAndPitch) {
    struct Case {
        const char* name;
        float yaw, pitch, distance;
        bool upsideDown;
        D3DXVECTOR3 lookAt;
        D3DXVECTOR3 eye;
    };
    const double s60 = std::sin(60 * kDeg), c60 = std::cos(60 * kDeg);
    const Case cases[] = {
        {"start: behind on -z, a quarter of the distance up", 180, 60, 40, false, {0, 2, 0},
         {0.0f, 12.0f, -34.641016f}},
        {"upside down", 180, 60, 40, true, {0, 2, 0},
         {0.0f, static_cast<float>(2 + std::cos(85 * kDeg) * c60 * 40), static_cast<float>(-s60 * 40)}},
        {"yaw 90 puts the eye on +x", 90, 60, 30, false, {1, 5, 0},
         {static_cast<float>(1 + s60 * 30), static_cast<float>(5 + c60 * c60 * 30), 0.0f}},
        {"pitch 30", 180, 30, 50, false, {0, 3, 0},
         {0.0f, static_cast<float>(3 + std::cos(30 * kDeg) * std::cos(30 * kDeg) * 50),
          static_cast<float>(-std::sin(30 * kDeg) * 50)}},
    };
    dt = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CameraYaw = c.yaw;
        CameraPitch = c.pitch;
        CameraDistance = c.distance;
        UpsideDown = c.upsideDown;
        LookAtPoint = LookAtTarget = c.lookAt;
        D3DXMatrixTranslation(&SpawnMatrix, c.lookAt.x, c.lookAt.y, c.lookAt.z);
        Frames(1);
        EXPECT_NEAR(Camera->Eye.x, c.eye.x, 1e-3f);
        EXPECT_NEAR(Camera->Eye.y, c.eye.y, 1e-3f);
        EXPECT_NEAR(Camera->Eye.z, c.eye.z, 1e-3f);
        // The matrix carries the eye as a plain translation in its fourth row.
        EXPECT_NEAR(CameraEyeMatrix._41, c.eye.x, 1e-3f);
        EXPECT_NEAR(CameraEyeMatrix._42, c.eye.y, 1e-3f);
        EXPECT_NEAR(CameraEyeMatrix._43, c.eye.z, 1e-3f);
        EXPECT_EQ(CameraEyeMatrix._11, 1.0f);
        EXPECT_EQ(Camera->LookAt, c.lookAt);
        // The view matrix was rebuilt for the new eye: the look-at point lies straight ahead.
        D3DXVECTOR3 ahead;
        D3DXVec3TransformCoord(&ahead, &c.lookAt, &Camera->View);
        EXPECT_NEAR(ahead.x, 0.0f, 1e-3f);
        EXPECT_NEAR(ahead.y, 0.0f, 1e-3f);
        const D3DXVECTOR3 offset = c.eye - c.lookAt;
        // The true eye distance is compared, not CameraDistance: the squared cosine shortens it,
        // in the first row to sqrt(34.64² + 10²) = 36.06 instead of 40.
        EXPECT_NEAR(ahead.z, D3DXVec3Length(&offset), 1e-2f);
    }
}

// With d milliseconds left the offset is d * sin(d / 5) / 500 in x and d * sin(d / 8) / 500 in y,
// so d / 500 bounds both and 500 ms gives at most one unit.
TEST_F(GameCamera, TheShakeStartsAtAboutOneUnitAndDiesDownLinearly) {
    struct Case {
        std::uint32_t left;  // milliseconds before the deadline
    };
    ShakeDeadline = 200000;
    for (std::uint32_t left : {500u, 400u, 250u, 100u, 37u, 1u}) {
        SCOPED_TRACE(testing::Message() << left << " ms left");
        NowTicks = ShakeDeadline - left;
        TMainGame::UpdateCameraShake();
        const double d = left;
        EXPECT_NEAR(ShakeOffset.x, d * std::sin(d / 5) / 500, 1e-5);
        EXPECT_NEAR(ShakeOffset.y, d * std::sin(d / 8) / 500, 1e-5);
        EXPECT_LE(std::fabs(ShakeOffset.x), d / 500 + 1e-6) << "within the linear envelope";
        EXPECT_LE(std::fabs(ShakeOffset.y), d / 500 + 1e-6);
    }
    // 100 ms before the deadline: about 0.183 and -0.013.
    NowTicks = ShakeDeadline - 100;
    TMainGame::UpdateCameraShake();
    EXPECT_NEAR(ShakeOffset.x, 0.1826, 1e-4);
    EXPECT_NEAR(ShakeOffset.y, -0.0133, 1e-4);
    // The deadline itself already counts as over, and the offset is set to exactly zero, so no
    // remnant of the last shake stays in the view.
    for (std::uint32_t past : {0u, 1u, 5000u}) {
        NowTicks = ShakeDeadline + past;
        TMainGame::UpdateCameraShake();
        EXPECT_EQ(ShakeOffset.x, 0.0f) << past;
        EXPECT_EQ(ShakeOffset.y, 0.0f) << past;
    }
    ShakeDeadline = 0;
    NowTicks = 0;
    TMainGame::UpdateCameraShake();
    EXPECT_EQ(ShakeOffset, D3DXVECTOR2(0, 0)) << "no shake when none was set";
}

TEST_F(GameCamera, TheShakeMovesWhereTheCameraLooksButNotTheLookAtPoint) {
    ShakeDeadline = 10100;
    NowTicks = 10000;
    // The offset has to be computed first, since UpdateCamera adds whatever ShakeOffset holds to
    // the camera's look-at point. LookAtPoint itself stays clean, or the shakes would add up in it
    // from frame to frame.
    TMainGame::UpdateCameraShake();
    dt = 0.0f;
    Frames(1);
    EXPECT_EQ(LookAtPoint, D3DXVECTOR3(0, 2, 0));
    EXPECT_NEAR(Camera->LookAt.x, ShakeOffset.x, 1e-6f);
    EXPECT_NEAR(Camera->LookAt.y, 2.0f + ShakeOffset.y, 1e-6f);
    EXPECT_EQ(Camera->LookAt.z, 0.0f);
    // Guards the checks above, which a zero offset would pass without showing anything.
    EXPECT_NE(ShakeOffset.x, 0.0f);
}

// Zoom and eye matrix do not depend on a camera object: 50 - 15 * 0.1 = 48.5, with the eye a
// quarter of that above the look-at point. That point is read back because it may have moved in
// the same frame.
TEST_F(GameCamera, WithoutACameraTheStateStillAdvances) {
    Camera = nullptr;
    held = {DIK_UP};
    dt = 0.1f;
    Frames(1);
    EXPECT_NEAR(CameraDistance, 48.5f, 1e-4f);
    EXPECT_NEAR(CameraEyeMatrix._42, LookAtPoint.y + 0.25f * 48.5f, 1e-3f);
}

} // namespace
