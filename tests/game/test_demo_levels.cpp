// Every level the demo data ships loads through the game's own loaders, in its own look and in the
// default look: the file, the full set-up, the meshes and pictures; its world then steps with a
// stone of every kind dropped onto the socket.
#include "GameDevice.h"
#include "GameTestSupport.h"

#include "u_hvxEvents.h"
#include "u_smEvent.h"
#include "u_zrMaterial.h"
#include "u_zrWorld.h"

#include "cairnfall_config.h"

#include <algorithm>
#include <cmath>

using namespace gametest;

namespace {

float Y(const TZRBody& b) {
    D3DMATRIX m;
    b.GetMatrix(m);
    return m.m[3][1];
}

bool AtOrigin(const TZRBody& b) {
    D3DMATRIX m;
    b.GetMatrix(m);
    return std::fabs(m.m[3][0]) < 1e-4f && std::fabs(m.m[3][1]) < 1e-4f && std::fabs(m.m[3][2]) < 1e-4f;
}

class DemoLevels : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        const std::string bin = testing_support::BinDir();
        ASSERT_FALSE(bin.empty());
        savedFolder_ = vcl::WorkingFolder();
        vcl::SetWorkingFolder(bin + "/DATAS");
        FileCipherKey = SettingsCipherKey = CAIRNFALL_CIPHER_KEY;
        std::vector<std::string> sets;
        for (const vcl::FolderEntry& e : vcl::ListFolder("LEVELS"))
            if (e.isDirectory && e.name[0] != '.')
                sets.push_back(vcl::UpperCaseAscii(e.name));
        std::sort(sets.begin(), sets.end());
        LevelSetList.Clear();
        for (const std::string& s : sets)
            LevelSetList.Add(s);
        PreviewTexture = &preview_;
        SmallOverlayTexture = &small_;
        LargeOverlayTexture = &large_;
        NextBackgroundTexture = &sky_;
        ParticleTexture = &particle_;
    }
    void TearDown() override {
        GameTest::TearDown();
        for (TQDTexture* t : {&BlackTexture, &AddOnTextures[1], &AddOnTextures[2], &AddOnTextures[3], &TargetTexture,
                              &LowMarkerTexture, &HighMarkerTexture, &ShineTexture, &DistortionTexture, &PanelTexture})
            t->ReleaseTexture();
        PreviewTexture = SmallOverlayTexture = LargeOverlayTexture = NextBackgroundTexture = ParticleTexture = nullptr;
        vcl::SetWorkingFolder(savedFolder_);
    }

    // The level numbers of a set's files.
    static std::vector<int> LevelsOf(const std::string& set) {
        std::vector<int> levels;
        for (const vcl::FolderEntry& e : vcl::ListFolder("LEVELS\\" + set)) {
            const std::string up = vcl::UpperCaseAscii(e.name);
            if (e.isDirectory || up.size() < 5 || up.substr(up.size() - 4) != ".LVL")
                continue;
            levels.push_back(std::stoi(up.substr(0, up.size() - 4)));
        }
        std::sort(levels.begin(), levels.end());
        return levels;
    }

    RecordingDevice device;
    TQDTexture preview_, small_, large_, sky_, particle_;

private:
    std::string savedFolder_;
};

} // namespace

TEST_F(DemoLevels, EveryShippedLevelLoadsSetsUpAndSteps) {
    ASSERT_GE(LevelSetList.Count(), 1);
    int levels = 0, comic = 0, plain = 0, fog = 0, reflection = 0, addOns = 0, ownSounds = 0, ownTextures = 0;
    for (int set = 0; set < LevelSetList.Count(); ++set) {
        CurrentLevelSet = static_cast<std::uint8_t>(set);
        const std::vector<int> numbers = LevelsOf(LevelSetList[set]);
        ASSERT_FALSE(numbers.empty()) << LevelSetList[set];
        // Levels from 1 up without gaps: stepping through them never lands on a missing number.
        for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
            if (numbers[i] >= 1) {
                EXPECT_EQ(numbers[i + 1], numbers[i] + 1) << LevelSetList[set];
            }
        }
        for (int n : numbers) {
            for (bool defaultLook : {false, true}) {
                SCOPED_TRACE(LevelSetList[set] + " level " + std::to_string(n) + (defaultLook ? " default look" : ""));
                CurrentLevel = static_cast<std::int16_t>(n);
                OnlyDefaultGraphics = defaultLook;
                SoundCount = 16;
                ReflectionTargetReady = true;
                log = ServiceLog{};
                TMainGame::CreatePhysicsWorld();
                testing::internal::CaptureStderr();
                const bool loaded = TMainGame::LoadLevel(0);
                const bool resources = loaded && TMainGame::LoadLevelResources(true, true, true);
                const std::string messages = testing::internal::GetCapturedStderr();
                ASSERT_TRUE(loaded) << messages;
                ASSERT_TRUE(resources) << messages;
                EXPECT_EQ(messages, "");
                if (!defaultLook) {
                    ++levels;
                    comic += ComicLook;
                    plain += !ComicLook;
                    fog += FogOn;
                    reflection += ReflectionOn;
                    addOns += AddOnCount > 0;
                    ownTextures += LevelTextureSet != "XX" && vcl::DirectoryExists("TEXTURES\\" + LevelTextureSet);
                }
                EXPECT_GE(KindCount, 1);
                EXPECT_GE(PreviewCount, 1);
                // Every sound slot of the level was given a file that exists.
                EXPECT_EQ(log.sounds.size(), 13u);
                for (const auto& s : log.sounds)
                    EXPECT_TRUE(vcl::FileExists(s.first)) << s.first;
                ownSounds += AmbientLoopOn;
                // The sky box's faces exist as chosen.
                EXPECT_TRUE(vcl::FileExists(log.skyBase + (log.skyOneForAll ? "" : "N") + log.skyExtension))
                    << log.skyBase;
                ASSERT_NE(SocketModel, nullptr);
                ASSERT_NE(GroundModel, nullptr);
                for (int i = 1; i <= KindCount; ++i) {
                    ASSERT_NE(StoneHullModels[static_cast<std::size_t>(i)], nullptr);
                    ASSERT_NE(StoneCollisions[static_cast<std::size_t>(i)], nullptr);
                }
                if (AddOnCount > 0) {
                    EXPECT_FALSE(defaultLook);
                }

                // Its world steps: the ground and a fixed socket stay, a stone of every kind
                // dropped on the socket stays in the world, the first one on the socket.
                std::vector<std::unique_ptr<TZRBody>> stones;
                for (int i = 1; i <= KindCount; ++i) {
                    auto b = std::make_unique<TZRBody>(PhysicsWorld->GetHandle(),
                                                       StoneCollisions[static_cast<std::size_t>(i)]->GetHandle());
                    b->SetEvent(GravityEvent);
                    b->SetMassMatrix(KindMasses[static_cast<std::size_t>(i)], 1, 1, 1);
                    b->SetMaterialGroupID(StoneMaterial->GetGroupID());
                    b->SetAutoFreeze(false);
                    D3DXMATRIX at;
                    D3DXMatrixTranslation(&at, 0, 1.0f + 1.2f * i, 0);
                    b->SetMatrix(at);
                    stones.push_back(std::move(b));
                }
                for (int step = 0; step < 180; ++step)
                    PhysicsWorld->Update(1.0f / 60.0f);
                EXPECT_TRUE(AtOrigin(*GroundBody));
                EXPECT_TRUE(AtOrigin(*SocketBody));
                for (const auto& b : stones) {
                    EXPECT_TRUE(b->Alive);
                    EXPECT_TRUE(std::isfinite(Y(*b)));
                    EXPECT_GT(Y(*b), -1.0f);
                }
                EXPECT_GT(Y(*stones.front()), 0.0f);
                EXPECT_EQ(StoneContactEvent->ContactMarker, 255);
                stones.clear();
                TMainGame::FreeGameObjects();
            }
        }
    }
    // The demo shows every look: plain and comic, fog, a reflection, add-ons, a sound set with its
    // own ambient loop and a texture set of its own.
    EXPECT_GE(levels, 5);
    EXPECT_GE(comic, 1);
    EXPECT_GE(plain, 1);
    EXPECT_GE(fog, 1);
    EXPECT_GE(reflection, 1);
    EXPECT_GE(addOns, 1);
    EXPECT_GE(ownSounds, 1);
    EXPECT_GE(ownTextures, 1);
}

// The shipped footprint file loads and covers every demo stone shape.
TEST_F(DemoLevels, TheShippedFootprintsLoad) {
    TileFootprints = {};
    ASSERT_TRUE(TMainGame::LoadTileFootprints());
    EXPECT_EQ(TileFootprints[8].CellCount, 1);  // the cube
    EXPECT_EQ(TileFootprints[3].CellCount, 3);  // the beam, three long
    EXPECT_EQ(TileFootprints[6].CellCount, 2);  // the arch: two cells wide, its opening under half a cell
}
