// Physics figures: does a straight column of stones stand without ever sleeping, does an
// overhanging one fall, and what one update of a 40-stone tower costs, through the game's
// physics objects and through plain Bullet with the same settings.
//
// Prints one figure per line (stack20_max_speed=, stack20_top_drop=, offset_column_toppled=,
// tip_010_s=, tip_020_s=, tip_050_s=, inside_010_fell=, tower40_update_us=, layer_over_bullet=),
// then runs the timing benchmarks. A stone that has not tipped after 30 s shows 30.00.
#include "u_hvxEvents.h"
#include "u_zrBody.h"
#include "u_zrMaterial.h"
#include "u_zrWorld.h"

#include <btBulletDynamicsCommon.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr float kFrame = 1.0f / 61.0f;  // one play frame; one library update
constexpr float kStoneX = 1.0f, kStoneY = 0.5f, kStoneZ = 1.0f;
constexpr float kFriction = 0.8f;
constexpr float kElasticity = 0.1f;
constexpr float kSoftness = 0.1f;

D3DMATRIX Translation(float x, float y, float z) {
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    m._41 = x;
    m._42 = y;
    m._43 = z;
    return m;
}

float Length(const D3DVECTOR& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

struct Position {
    float x, y, z;
};

// A level the way the game sets one up: ground, stone material, gravity event, stones.
class Scene {
public:
    // Blocks are static stones (stone material) standing on the ground.
    explicit Scene(const std::vector<Position>& stones, const std::vector<Position>& blocks = {}) {
        world_.SetWorldSize({-300, -50, -300}, {300, 300, 300});
        ground_.reset(world_.CreateMaterial());
        stone_.reset(world_.CreateMaterial());
        for (TZRMaterial* m : {stone_.get(), ground_.get()}) {
            m->SetFriction(stone_->GetGroupID(), kFriction, kFriction);
            m->SetElasticity(stone_->GetGroupID(), kElasticity);
            m->SetSoftness(stone_->GetGroupID(), kSoftness);
            m->SetCollidable(stone_->GetGroupID(), true);
            m->SetCollisionEvent(stone_->GetGroupID(), &contacts_);
        }
        NewtonCollision* g = NewtonCreateBox(world_.GetHandle(), 40.0f, 1.0f, 40.0f, nullptr);
        groundBody_ = std::make_unique<TZRBody>(world_.GetHandle(), g);
        NewtonReleaseCollision(world_.GetHandle(), g);
        groundBody_->SetEvent(&gravity_);
        groundBody_->SetMassMatrix(0, 1, 1, 1);
        groundBody_->SetMatrix(Translation(0, -0.5f, 0));
        groundBody_->SetAutoFreeze(false);
        groundBody_->SetMaterialGroupID(ground_->GetGroupID());

        NewtonCollision* box = NewtonCreateBox(world_.GetHandle(), kStoneX, kStoneY, kStoneZ, nullptr);
        for (const Position& p : blocks) {
            auto body = std::make_unique<TZRBody>(world_.GetHandle(), box);
            body->SetEvent(&gravity_);
            body->SetMassMatrix(0, 1, 1, 1);
            body->SetMatrix(Translation(p.x, p.y, p.z));
            body->SetMaterialGroupID(stone_->GetGroupID());
            blocks_.push_back(std::move(body));
        }
        for (const Position& p : stones) {
            auto body = std::make_unique<TZRBody>(world_.GetHandle(), box);
            body->SetEvent(&gravity_);
            body->SetMassMatrix(1, 1, 1, 1);
            body->SetMatrix(Translation(p.x, p.y, p.z));
            body->SetAutoFreeze(false);
            body->SetMaterialGroupID(stone_->GetGroupID());
            bodies_.push_back(std::move(body));
        }
        NewtonReleaseCollision(world_.GetHandle(), box);
    }
    ~Scene() {
        bodies_.clear();
        blocks_.clear();
        groundBody_.reset();
    }

    void Update() { world_.Update(kFrame); }
    const std::vector<std::unique_ptr<TZRBody>>& Stones() const { return bodies_; }

    float MaxSpeed() const {
        float fastest = 0;
        for (const auto& b : bodies_) {
            D3DVECTOR v, w;
            b->GetVelocity(v);
            b->GetOmega(w);
            fastest = std::max(fastest, Length(v));
        }
        return fastest;
    }

private:
    THVXBodyEvent gravity_;
    THVXMaterialEvent contacts_;
    TZRWorld world_;
    std::unique_ptr<TZRMaterial> ground_, stone_;
    std::unique_ptr<TZRBody> groundBody_;
    std::vector<std::unique_ptr<TZRBody>> bodies_, blocks_;
};

std::vector<Position> Column(int count, float overhangFrom = 1e9f, float overhang = 0) {
    std::vector<Position> p;
    for (int i = 0; i < count; ++i)
        p.push_back({i >= overhangFrom ? overhang : 0.0f, kStoneY * 0.5f + kStoneY * i, 0.0f});
    return p;
}

// Seconds until a stone resting on a block with its centre `past` beyond the block's edge
// (negative: inside it) has tipped off, its centre below the block's top; the limit when it stays.
float SecondsToTipOff(float past, float limit = 30.0f) {
    const float blockTop = kStoneY;
    Scene scene({{0.5f * kStoneX + past, blockTop + 0.5f * kStoneY, 0.0f}}, {{0.0f, 0.5f * kStoneY, 0.0f}});
    for (int f = 1; f * kFrame <= limit; ++f) {
        scene.Update();
        D3DMATRIX m;
        scene.Stones().front()->GetMatrix(m);
        if (m._42 < blockTop)
            return f * kFrame;
    }
    return limit;
}

std::vector<Position> Tower40() {
    std::vector<Position> p;
    for (int layer = 0; layer < 10; ++layer)
        for (int k = 0; k < 4; ++k)
            p.push_back({(k % 2) * 1.02f - 0.51f, kStoneY * 0.5f + kStoneY * layer, (k / 2) * 1.02f - 0.51f});
    return p;
}

// The same tower in plain Bullet with the layer's solver settings (the contact breaking threshold
// is Bullet's global, which the layer's world has already set).
class PlainBullet {
public:
    PlainBullet() {
        world_.setGravity(btVector3(0, -9.81f, 0));
        btContactSolverInfo& info = world_.getSolverInfo();
        info.m_numIterations = 60;
        info.m_warmstartingFactor = 0.9f;
        info.m_solverMode |= SOLVER_USE_2_FRICTION_DIRECTIONS | SOLVER_ENABLE_FRICTION_DIRECTION_CACHING;
        info.m_splitImpulse = 1;
        groundShape_ = std::make_unique<btBoxShape>(btVector3(20, 0.5f, 20));
        stoneShape_ = std::make_unique<btBoxShape>(btVector3(kStoneX, kStoneY, kStoneZ) * 0.5f);
        stoneShape_->setMargin(0.005f);
        Add(groundShape_.get(), 0, btVector3(0, -0.5f, 0));
        for (const Position& p : Tower40())
            Add(stoneShape_.get(), 1, btVector3(p.x, p.y, p.z));
    }
    ~PlainBullet() {
        for (auto& b : bodies_)
            world_.removeRigidBody(b.get());
    }
    void Update() { world_.stepSimulation(kFrame, 0, kFrame); }

private:
    void Add(btCollisionShape* shape, float mass, const btVector3& at) {
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, mass > 0 ? btVector3(1, 1, 1) : btVector3());
        info.m_startWorldTransform.setOrigin(at);
        info.m_friction = std::sqrt(kFriction);
        info.m_restitution = std::sqrt(kElasticity);
        info.m_linearDamping = info.m_angularDamping = 0.1f;
        auto body = std::make_unique<btRigidBody>(info);
        body->setActivationState(DISABLE_DEACTIVATION);
        body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_HAS_FRICTION_ANCHOR);
        world_.addRigidBody(body.get());
        bodies_.push_back(std::move(body));
    }

    btDefaultCollisionConfiguration config_;
    btCollisionDispatcher dispatcher_{&config_};
    btDbvtBroadphase broadphase_;
    btSequentialImpulseConstraintSolver solver_;
    btDiscreteDynamicsWorld world_{&dispatcher_, &broadphase_, &solver_, &config_};
    std::unique_ptr<btBoxShape> groundShape_, stoneShape_;
    std::vector<std::unique_ptr<btRigidBody>> bodies_;
};

template <typename Fn>
double MicrosecondsPerCall(int calls, Fn&& fn) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i)
        fn();
    const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
    return took.count() / calls;
}

void PrintFigures() {
    {
        constexpr int N = 20;
        Scene scene(Column(N));
        float fastest = 0;
        const int frames = static_cast<int>(60.0f / kFrame);
        for (int f = 0; f < frames; ++f) {
            scene.Update();
            if (f * kFrame >= 5.0f)
                fastest = std::max(fastest, scene.MaxSpeed());
        }
        D3DMATRIX top;
        scene.Stones().back()->GetMatrix(top);
        const float startY = kStoneY * 0.5f + kStoneY * (N - 1);
        std::printf("stack20_max_speed=%.5f\n", fastest);
        std::printf("stack20_top_drop=%.5f\n", startY - top._42);
    }
    {
        // Ten stones; the upper five stand 0.7 to the side, beyond the edge of the lower five.
        Scene scene(Column(10, 5, 0.7f));
        for (int f = 0; f < static_cast<int>(10.0f / kFrame); ++f)
            scene.Update();
        D3DMATRIX top;
        scene.Stones().back()->GetMatrix(top);
        const bool toppled = top._42 < kStoneY * 10 - 1.0f;
        std::printf("offset_column_toppled=%d\n", toppled ? 1 : 0);
    }
    // A rigid body tips off in about 3.0, 2.6 and 2.0 s (the same stones without any rest damping).
    std::printf("tip_010_s=%.2f\n", SecondsToTipOff(0.01f));
    std::printf("tip_020_s=%.2f\n", SecondsToTipOff(0.02f));
    std::printf("tip_050_s=%.2f\n", SecondsToTipOff(0.05f));
    std::printf("inside_010_fell=%d\n", SecondsToTipOff(-0.10f) < 30.0f ? 1 : 0);
    {
        Scene layer(Tower40());  // made first: its world sets the breaking threshold
        PlainBullet plain;
        for (int f = 0; f < 61; ++f) {
            layer.Update();
            plain.Update();
        }
        // Alternate the two so that both see the same machine load.
        double layerUs = 0, plainUs = 0;
        for (int round = 0; round < 5; ++round) {
            layerUs += MicrosecondsPerCall(200, [&] { layer.Update(); });
            plainUs += MicrosecondsPerCall(200, [&] { plain.Update(); });
        }
        std::printf("tower40_update_us=%.1f\n", layerUs / 5);
        std::printf("layer_over_bullet=%.3f\n", layerUs / plainUs);
    }
    std::fflush(stdout);
}

void BM_Tower40Layer(benchmark::State& state) {
    Scene scene(Tower40());
    for (auto _ : state)
        scene.Update();
}
BENCHMARK(BM_Tower40Layer)->Unit(benchmark::kMicrosecond);

void BM_Tower40PlainBullet(benchmark::State& state) {
    PlainBullet plain;
    for (auto _ : state)
        plain.Update();
}
BENCHMARK(BM_Tower40PlainBullet)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    PrintFigures();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
