// Keyframe animation: the position in the range, its wrap, the throttle and the interpolation
// of position, scale and rotation tracks.
#include "ModelTestSupport.h"

#include <cmath>

namespace {

// One triangle whose position track runs x = frame over frames 0..100, with the given range.
T3DModel LinearScene(float start, float end) {
    // The two position keys lie on a straight line from x = 0 at frame 0 to x = 100 at frame 100,
    // so a test can read the evaluated frame straight from Position.x. The track stays the same
    // whatever range is given, which lets ranges such as 50 to 60 pick out a part of it. The key
    // count is kept beside the vector and has to be set by hand to match it.
    T3DModel scene;
    T3DObject o = SceneObject("MOVER", {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}, {{0, 1, 2}});
    o.PositionKeys = {VKey(0, 0, 0, 0), VKey(100, 100, 0, 0)};
    o.PositionKeyCount = 2;
    AddObject(scene, o);
    scene.StartFrame = start;
    scene.EndFrame = end;
    return scene;
}

// Both fields get the same quaternion. That is exact for a first key, but for later keys Relative
// is then no step from the key before, so expected values must be worked out from Absolute.
T3DRotationKey RotKey(std::uint16_t frame, const D3DXQUATERNION& absolute) {
    T3DRotationKey k;
    k.Frame = frame;
    k.Relative = absolute;
    k.Absolute = absolute;
    return k;
}

} // namespace

TEST(Animation, SetFrameWrapsIntoTheRange) {
    struct Case {
        float frame, pos, shown;
    };
    // The position is the fraction of the range, wrapped into 0 up to but not including 1: frame
    // 150 gives 1.5 and wraps to 0.5, frame -10 gives -0.1 and wraps to 0.9. Frames 100 and -100
    // both land on 0, so the end frame shows the start pose.
    const Case cases[] = {
        {25, 0.25f, 25}, {150, 0.5f, 50}, {-10, 0.9f, 90}, {100, 0.0f, 0}, {-100, 0.0f, 0}, {0, 0.0f, 0},
    };
    // The engine has to exist before the build, because BuildFromScene returns E_FAIL without a
    // device.
    RecordingEngine engine;
    TQDModel model;
    ASSERT_EQ(model.BuildFromScene(LinearScene(0, 100), false), S_OK);
    for (const Case& c : cases) {
        model.SetFrame(c.frame);
        EXPECT_NEAR(model.AnimPos, c.pos, 1e-5) << c.frame;
        EXPECT_GE(model.AnimPos, 0.0f);
        EXPECT_LT(model.AnimPos, 1.0f);
        EXPECT_NEAR(model.Objects[0].Position.x, c.shown, 1e-3) << c.frame;
    }
}

TEST(Animation, InterpolatesPositionAndScaleBetweenKeys) {
    RecordingEngine engine;
    T3DModel scene;
    T3DObject o = SceneObject("O", {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}, {{0, 1, 2}});
    o.PositionKeys = {VKey(0, 0, 0, 0), VKey(10, 2, 4, 6)};
    o.ScaleKeys = {VKey(0, 1, 1, 1), VKey(10, 3, 1, 2)};
    o.PositionKeyCount = o.ScaleKeyCount = 2;
    AddObject(scene, o);
    scene.EndFrame = 10;
    TQDModel model;
    ASSERT_EQ(model.BuildFromScene(scene, false), S_OK);
    // Frame 5 is halfway between the keys at 0 and 10, so each component is the mean of its two
    // key values, for example scale z = (1 + 2) / 2 = 1.5.
    model.SetFrame(5);
    ExpectVec(model.Objects[0].Position, 1, 2, 3);
    ExpectVec(model.Objects[0].Scale, 2, 1, 1.5f);
    // The matrices follow at the next SetMatrix.
    model.SetMatrix(model.Matrix);
    // Direct3D matrices keep the translation in the fourth row, so _41 is the x position. With no
    // rotation, _11 is the plain x scale.
    EXPECT_NEAR(model.Objects[0].WorldMatrix._41, 1, 1e-5);
    EXPECT_NEAR(model.Objects[0].WorldMatrix._11, 2, 1e-5);
}

TEST(Animation, FramesPastTheLastKeyAndOneKeyTracksKeepTheirValue) {
    RecordingEngine engine;
    T3DModel scene;
    T3DObject o = SceneObject("O", {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}, {{0, 1, 2}});
    o.PositionKeys = {VKey(0, 0, 0, 0), VKey(50, 5, 0, 0)};
    o.ScaleKeys = {VKey(0, 2, 2, 2)};
    D3DXQUATERNION q;
    const D3DXVECTOR3 axis(1, 0, 0);
    D3DXQuaternionRotationAxis(&q, &axis, 0.5f);
    o.RotationKeys = {RotKey(30, q)};
    o.PositionKeyCount = 2;
    o.ScaleKeyCount = o.RotationKeyCount = 1;
    AddObject(scene, o);
    scene.EndFrame = 100;
    TQDModel model;
    ASSERT_EQ(model.BuildFromScene(scene, false), S_OK);
    // Frame 40 lies at 40 / 50 of the track, so x = 0.8 * 5 = 4.
    model.SetFrame(40);
    EXPECT_NEAR(model.Objects[0].Position.x, 4, 1e-4);
    model.SetFrame(80);  // after the last position key: the value of frame 40 stays
    // The result depends on the call before: x stays at 4 and does not go to the last key's 5. The
    // tracks of one key hold their value at the same frame, although the rotation key sits at
    // frame 30.
    EXPECT_NEAR(model.Objects[0].Position.x, 4, 1e-4);
    ExpectVec(model.Objects[0].Scale, 2, 2, 2);
    EXPECT_NEAR(model.Objects[0].Rotation.x, q.x, 1e-6);
    EXPECT_NEAR(model.Objects[0].Rotation.w, q.w, 1e-6);
}

TEST(Animation, RotationSlerpsTheAbsoluteKeys) {
    RecordingEngine engine;
    const D3DXVECTOR3 up(0, 1, 0);
    D3DXQUATERNION identity(0, 0, 0, 1), quarter, eighth, negated;
    D3DXQuaternionRotationAxis(&quarter, &up, 1.5707963f);
    // Halfway through a quarter turn is an eighth, which is what frame 5 of 10 has to show.
    D3DXQuaternionRotationAxis(&eighth, &up, 0.78539816f);
    negated = D3DXQUATERNION(-quarter.x, -quarter.y, -quarter.z, -quarter.w);
    for (const D3DXQUATERNION& end : {quarter, negated}) {  // the same turn either way round
        T3DModel scene;
        T3DObject o = SceneObject("O", {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}, {{0, 1, 2}});
        o.RotationKeys = {RotKey(0, identity), RotKey(10, end)};
        o.RotationKeyCount = 2;
        AddObject(scene, o);
        scene.EndFrame = 10;
        TQDModel model;
        ASSERT_EQ(model.BuildFromScene(scene, false), S_OK);
        model.SetFrame(5);
        const D3DXQUATERNION& r = model.Objects[0].Rotation;
        // A quaternion and its negative are the same rotation, and the interpolation may return
        // either one. Turning the sign so that w is positive allows a comparison by component.
        const float sign = r.w < 0 ? -1.0f : 1.0f;
        EXPECT_NEAR(sign * r.y, eighth.y, 1e-5);
        EXPECT_NEAR(sign * r.w, eighth.w, 1e-5);
        EXPECT_NEAR(r.x, 0, 1e-6);
    }
}

TEST(Animation, AnimateAdvancesAt25FramesPerSecondAndThrottlesEvaluation) {
    RecordingEngine engine;
    TQDModel model;
    ASSERT_EQ(model.BuildFromScene(LinearScene(0, 100), false), S_OK);
    // 0.04 s at 25 frames per second is one frame, which is 0.01 of a range of 100 frames.
    engine.ElapsedTime = 0.04f;
    engine.AppTime = 1.0f;
    model.Animate(false, 1);
    EXPECT_NEAR(model.AnimPos, 0.01f, 1e-6);
    EXPECT_NEAR(model.Objects[0].Position.x, 1, 1e-3);
    EXPECT_EQ(model.LastEvalTime, 1.0f);
    // 0.01 s later: the position moves on but the keys are not evaluated again.
    engine.AppTime = 1.01f;
    // ElapsedTime is still 0.04, so the position gains another 0.01, while the throttle compares
    // AppTime with LastEvalTime and finds only 0.01 s gone. The object therefore still shows frame
    // 1.
    model.Animate(false, 1);
    EXPECT_NEAR(model.AnimPos, 0.02f, 1e-6);
    EXPECT_NEAR(model.Objects[0].Position.x, 1, 1e-3);
    // Forced, with no speed: evaluated at once, the position in the range unchanged.
    model.Animate(true, 0);
    EXPECT_NEAR(model.AnimPos, 0.02f, 1e-6);
    EXPECT_NEAR(model.Objects[0].Position.x, 2, 1e-3);
    // Backwards past the start wraps to the end.
    engine.ElapsedTime = 0.12f;
    // Far enough from the last evaluation for the throttle to let this one through. The step is
    // 0.12 * 25 = 3 frames back: 0.02 - 0.03 = -0.01, which wraps to 0.99.
    engine.AppTime = 2.0f;
    model.Animate(false, -1);
    EXPECT_NEAR(model.AnimPos, 0.99f, 1e-5);
    EXPECT_NEAR(model.Objects[0].Position.x, 99, 1e-3);
}

TEST(Animation, RangeSetBeforeTheLoadIsReplacedAndAfterItTakesEffect) {
    RecordingEngine engine;
    TQDModel model;
    model.SetAnimStart(10);
    model.SetAnimEnd(20);
    model.Animate(true, 1);  // not loaded: nothing
    EXPECT_EQ(model.AnimPos, 0.0f);
    ASSERT_EQ(model.BuildFromScene(LinearScene(0, 100), false), S_OK);
    EXPECT_EQ(model.AnimStart, 0.0f);
    EXPECT_EQ(model.AnimEnd, 100.0f);
    model.SetAnimStart(50);
    model.SetAnimEnd(60);
    // The position is measured from AnimStart: (55 - 50) / 10 = 0.5. The frame shown is 50 + 0.5 *
    // 10 = 55.
    model.SetFrame(55);
    EXPECT_NEAR(model.AnimPos, 0.5f, 1e-6);
    EXPECT_NEAR(model.Objects[0].Position.x, 55, 1e-3);
}

// A model without a frame range (the file has no frames chunk) shows its start frame and never
// computes NaN, however it is driven.
TEST(Animation, AnEmptyRangeGivesFinitePoses) {
    RecordingEngine engine;
    TQDModel model;
    // Start and end are equal, so the length of the range is 0 and a plain division by it would
    // give NaN or infinity.
    ASSERT_EQ(model.BuildFromScene(LinearScene(0, 0), false), S_OK);
    engine.ElapsedTime = 0.02f;
    for (float frame : {0.0f, 37.0f, -5.0f, 1e9f}) {
        model.SetFrame(frame);
        EXPECT_EQ(model.AnimPos, 0.0f);
        EXPECT_TRUE(std::isfinite(model.Objects[0].Position.x));
        EXPECT_NEAR(model.Objects[0].Position.x, 0, 1e-6);
    }
    engine.AppTime = 5;
    model.Animate(false, 3);
    EXPECT_EQ(model.AnimPos, 0.0f);
    // Still an empty range, but away from zero: frame 12 is ignored and the start frame 40 is
    // shown, which tells the start frame apart from a plain 0.
    model.SetAnimStart(40);
    model.SetAnimEnd(40);
    model.SetFrame(12);
    EXPECT_NEAR(model.Objects[0].Position.x, 40, 1e-4);
}
