// Stones at rest and stones that must not be: a stone whose load falls beyond its support tips as
// a rigid body does, whatever damps the slow bodies of a stack, and the speeds read back are the
// ones the stones move with.
#include "PhysicsScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace physics_test;

namespace {

constexpr float kFrame = 1.0f / 61.0f;

// A static block 1 x 0.5 x 1 whose top is at y = 0.5 and whose right edge is at x = 0.5, with
// stones of 1 x 0.5 x 1 (mass 1, the game's mass matrix) stacked on it at the given offsets of
// their centres from that edge, the lowest first.
class Ledge {
public:
    explicit Ledge(const std::vector<float>& offsets) {
        block_ = scene.MakeBox(1, 0.5f, 1, Translation(0, 0.25f, 0), 0.0f, scene.stoneMaterial->GetGroupID());
        for (std::size_t i = 0; i < offsets.size(); ++i)
            scene.AddStone(Translation(0.5f + offsets[i], 0.75f + 0.5f * i, 0));
    }
    ~Ledge() {
        scene.bodies.clear();
        block_.reset();
    }

    // Seconds until the lowest stone has turned by more than 30 degrees or dropped below the
    // block's top; 0 when it has not within `limit`.
    float SecondsToTip(float limit) {
        for (int f = 1; f * kFrame <= limit; ++f) {
            scene.world.Update(kFrame);
            D3DMATRIX m;
            scene.bodies.front()->GetMatrix(m);
            if (std::fabs(m._12) > 0.5f || m._42 < 0.5f)
                return f * kFrame;
        }
        return 0.0f;
    }

    float FastestStone() const {
        float fastest = 0;
        for (const auto& b : scene.bodies) {
            D3DVECTOR v;
            b->GetVelocity(v);
            fastest = std::max(fastest, Length(v));
        }
        return fastest;
    }

    Scene scene;

private:
    std::unique_ptr<TZRBody> block_;
};

struct TipCase {
    std::vector<float> offsets;  // of the stones' centres beyond the block's edge, lowest first
    float earliest, latest;      // seconds; latest 0: the stones stay where they are
};

class Tipping : public testing::TestWithParam<TipCase> {};

TEST_P(Tipping, ALoadBeyondTheEdgeTipsAsARigidBodyDoes) {
    const TipCase c = GetParam();
    Ledge ledge(c.offsets);
    const float tipped = ledge.SecondsToTip(c.latest > 0 ? c.latest : 10.0f);
    if (c.latest > 0) {
        EXPECT_GE(tipped, c.earliest);
        EXPECT_GT(tipped, 0.0f) << "still standing after " << c.latest << " s";
    } else {
        EXPECT_EQ(tipped, 0.0f);
        EXPECT_LT(ledge.FastestStone(), 0.005f);
        EXPECT_NEAR(Scene::PositionOf(*ledge.scene.bodies.front()).x, 0.5f + c.offsets[0], 0.01f);
    }
}

// The windows lie about the times of the same stones with no rest damping at all (a rigid body
// under gravity and the solver): 1.8 s for a stone 0.02 past the edge, 1.3 s for 0.05, 1.0 s for
// 0.10, and 1.8 s and 1.3 s for two stones whose common centre lies 0.02 or 0.05 past the edge
// although the lower one's own centre lies 0.1 inside it.
INSTANTIATE_TEST_SUITE_P(Table, Tipping,
                         testing::Values(TipCase{{0.02f}, 1.5f, 2.2f}, TipCase{{0.05f}, 1.05f, 1.6f},
                                         TipCase{{0.10f}, 0.8f, 1.2f}, TipCase{{-0.10f, 0.14f}, 1.4f, 2.15f},
                                         TipCase{{-0.10f, 0.20f}, 1.05f, 1.65f}, TipCase{{-0.10f}, 0, 0},
                                         TipCase{{-0.02f}, 0, 0}, TipCase{{-0.10f, 0.0f}, 0, 0},
                                         TipCase{{-0.10f, 0.06f}, 0, 0}));

// In the slow start of a tip, what the game reads is what moves the stone: the turn and the shift
// of every update are the angular and linear velocity read after it times the step.
TEST(RestDamping, SpeedsReadAreTheOnesTheStoneMovesWith) {
    Ledge ledge({0.05f});
    TZRBody& stone = *ledge.scene.bodies.front();
    D3DMATRIX before;
    stone.GetMatrix(before);
    int compared = 0;
    for (int f = 1; f * kFrame < 1.2f; ++f) {
        ledge.scene.world.Update(kFrame);
        D3DMATRIX after;
        stone.GetMatrix(after);
        D3DVECTOR v, w;
        stone.GetVelocity(v);
        stone.GetOmega(w);
        const float turned = std::atan2(after._12, after._11) - std::atan2(before._12, before._11);
        if (f * kFrame > 0.3f) {
            ASSERT_GT(std::fabs(w.z), 0.01f) << "the stone has started to turn at " << f * kFrame << " s";
            EXPECT_NEAR(turned, w.z * kFrame, 0.02f * std::fabs(turned)) << f * kFrame << " s";
            EXPECT_NEAR(after._41 - before._41, v.x * kFrame, 0.05f * std::fabs(after._41 - before._41) + 1e-6f);
            ++compared;
        }
        before = after;
    }
    EXPECT_GT(compared, 40);
}

// A ramp steeper than the friction allows: however slowly the stone starts, it glides off as
// friction lets it (half of g (sin a - mu cos a) t^2, a little less with the damping).
TEST(RestDamping, AStoneGlidesDownARampItsFrictionCannotHold) {
    Scene scene;
    const float angle = 0.5235988f;  // 30 degrees: tan 0.58
    const float mu = 0.5f;
    auto ramp = scene.MakeBox(20, 1, 4, RotationZ(angle, 0, 5, 0), 0.0f, scene.groundMaterial->GetGroupID());
    scene.groundMaterial->SetFriction(scene.stoneMaterial->GetGroupID(), mu, mu);
    const float up = 0.5f + 0.25f;
    TZRBody& stone = scene.AddStone(RotationZ(angle, -std::sin(angle) * up, 5 + std::cos(angle) * up, 0));
    const D3DVECTOR start = Scene::PositionOf(stone);
    const float seconds = 3.0f;
    scene.Run(seconds);
    const D3DVECTOR end = Scene::PositionOf(stone);
    const float moved = Length({end.x - start.x, end.y - start.y, end.z - start.z});
    const float free = 0.5f * 9.81f * (std::sin(angle) - mu * std::cos(angle)) * seconds * seconds;
    EXPECT_GT(moved, 0.8f * free);
    EXPECT_LT(moved, 1.05f * free);
    ramp.reset();
}

// Stones at rest on each other stay still without ever being put to sleep: no sway builds up
// (without the rest damping the column sways at about 0.02 m/s on average after 5 s, and more
// later), though the solver's contact changes give it a kick of a few cm/s now and then.
TEST(RestDamping, AStraightColumnOfTwentyStandsStill) {
    Scene scene;
    for (int i = 0; i < 20; ++i)
        scene.AddStone(Translation(0, 0.25f + 0.5f * i, 0));
    float sum = 0;
    int frames = 0;
    for (int f = 0; f * kFrame < 15.0f; ++f) {
        scene.world.Update(kFrame);
        if (f * kFrame < 5.0f)
            continue;
        float fastest = 0;
        for (const auto& b : scene.bodies) {
            D3DVECTOR v;
            b->GetVelocity(v);
            fastest = std::max(fastest, Length(v));
        }
        sum += fastest;
        ++frames;
    }
    EXPECT_LT(sum / frames, 0.008f);
    const D3DVECTOR top = Scene::PositionOf(*scene.bodies.back());
    EXPECT_NEAR(top.y, 0.25f + 0.5f * 19, 0.02f);
    EXPECT_NEAR(top.x, 0.0f, 0.02f);
    EXPECT_NEAR(top.z, 0.0f, 0.02f);
}

} // namespace
