// The device probes on the recording graphics back end: multisample types, the reflection
// render target and the mode list of the first adapter.
#include "AppFixture.h"

#include "Project1.h"
#include "qd_engine.h"
#include "u_camera.h"
#include "u_music.h"

#include "audio/dsound.h"
#include "audio/mmsystem.h"
#include "d3d8/d3d8test.h"
#include "support/DeviceParams.h"

#include "Music.h"
#include "Sounds.h"

#include <cstdlib>

namespace {

class ProbeTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        d3d_ = D3D8CreateRecordingObject(1024, 768);
        D3DPRESENT_PARAMETERS p = WindowedParams(nullptr, 800, 600);
        ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &p, &dev_), D3D_OK);
    }
    void TearDown() override {
        ReleaseReflectionTarget();
        if (dev_)
            dev_->Release();
        d3d_->Release();
        D3D8RecordingDesktop = TD3D8RecordingDesktop{};
        AppTest::TearDown();
    }
    IDirect3D8* d3d_ = nullptr;
    IDirect3DDevice8* dev_ = nullptr;
    TCheckSystem checks_;
};

TEST_F(ProbeTest, MultisampleTypesUpToWhatTheDeviceTakes) {
    // The recording device takes 2 to 4 samples.
    checks_.CheckMultiSampleTypes(d3d_, 0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_D24S8);
    for (const auto* table : {&MultiSampleCaps.Fullscreen, &MultiSampleCaps.Windowed}) {
        EXPECT_FALSE((*table)[0]);
        EXPECT_TRUE((*table)[1]);
        for (int n = 2; n <= 16; ++n)
            EXPECT_EQ((*table)[static_cast<std::size_t>(n)], n <= 4) << n;
    }
    // A format the device cannot multisample leaves every entry off.
    MultiSampleCaps = TMultiSampleCaps{};
    checks_.CheckMultiSampleTypes(d3d_, 0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_INDEX16);
    EXPECT_FALSE(MultiSampleCaps.Fullscreen[1]);
    EXPECT_FALSE(MultiSampleCaps.Windowed[4]);
}

TEST_F(ProbeTest, ReflectionTargetOnlyWithBumpMapping) {
    checks_.CreateReflectionTarget(dev_, false, 512);
    EXPECT_FALSE(ReflectionTargetReady);
    EXPECT_EQ(ReflectionTexture, nullptr);
    EXPECT_EQ(D3D8LiveDefaultPoolObjects(dev_), 0u);

    checks_.CreateReflectionTarget(dev_, true, 512);
    ASSERT_TRUE(ReflectionTargetReady);
    D3DSURFACE_DESC colour{}, depth{};
    ASSERT_EQ(ReflectionSurface->GetDesc(&colour), D3D_OK);
    ASSERT_EQ(ReflectionDepthSurface->GetDesc(&depth), D3D_OK);
    EXPECT_EQ(colour.Width, 512u);
    EXPECT_EQ(colour.Height, 512u);
    EXPECT_EQ(colour.Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(colour.Usage & D3DUSAGE_RENDERTARGET, D3DUSAGE_RENDERTARGET);
    EXPECT_EQ(depth.Width, 512u);
    EXPECT_EQ(depth.Format, D3DFMT_D24S8);

    // The device loss releases all of it, so the device can be reset.
    ReleaseReflectionTarget();
    EXPECT_FALSE(ReflectionTargetReady);
    EXPECT_EQ(ReflectionTexture, nullptr);
    EXPECT_EQ(ReflectionSurface, nullptr);
    EXPECT_EQ(ReflectionDepthSurface, nullptr);
    EXPECT_EQ(D3D8LiveDefaultPoolObjects(dev_), 0u);
    D3DPRESENT_PARAMETERS p = WindowedParams(nullptr, 800, 600);
    EXPECT_EQ(dev_->Reset(&p), D3D_OK);
}

// The probe runs again after every reset; entry 1 then tells what the device takes in the new
// mode, not what it took before.
TEST_F(ProbeTest, AProbeInAModeWithoutMultisamplingForgetsTheEarlierTypes) {
    checks_.CheckMultiSampleTypes(d3d_, 0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_D24S8);
    ASSERT_TRUE(MultiSampleCaps.Fullscreen[1]);
    ASSERT_TRUE(MultiSampleCaps.Windowed[1]);
    checks_.CheckMultiSampleTypes(d3d_, 0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_INDEX16);
    for (const auto* table : {&MultiSampleCaps.Fullscreen, &MultiSampleCaps.Windowed}) {
        EXPECT_FALSE((*table)[1]);
        for (int n = 2; n <= 16; ++n)
            EXPECT_FALSE((*table)[static_cast<std::size_t>(n)]) << n;
    }
    checks_.CheckMultiSampleTypes(nullptr, 0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_D24S8);
    EXPECT_FALSE(MultiSampleCaps.Fullscreen[1]) << "no Direct3D object, no type";
}

// A second device-ready without a loss in between makes the target anew; the first one is let
// go, so nothing leaks and the next reset still runs.
TEST_F(ProbeTest, ASecondReflectionTargetReplacesTheFirst) {
    checks_.CreateReflectionTarget(dev_, true, 512);
    ASSERT_TRUE(ReflectionTargetReady);
    const UINT live = D3D8LiveDefaultPoolObjects(dev_);
    ASSERT_GT(live, 0u);
    for (int again = 0; again < 3; ++again) {
        checks_.CreateReflectionTarget(dev_, true, 256);
        ASSERT_TRUE(ReflectionTargetReady);
        EXPECT_EQ(D3D8LiveDefaultPoolObjects(dev_), live) << again;
    }
    D3DSURFACE_DESC colour{};
    ASSERT_EQ(ReflectionSurface->GetDesc(&colour), D3D_OK);
    EXPECT_EQ(colour.Width, 256u) << "the target in use is the last one made";

    // Switched off (a device without bump mapping after a reset): the old target goes as well.
    checks_.CreateReflectionTarget(dev_, false, 512);
    EXPECT_FALSE(ReflectionTargetReady);
    EXPECT_EQ(ReflectionTexture, nullptr);
    EXPECT_EQ(D3D8LiveDefaultPoolObjects(dev_), 0u);
    D3DPRESENT_PARAMETERS p = WindowedParams(nullptr, 800, 600);
    EXPECT_EQ(dev_->Reset(&p), D3D_OK);
}

TEST_F(ProbeTest, ModeListFromTheFirstAdapter) {
    D3D8RecordingDesktop = TD3D8RecordingDesktop{1024, 768, D3DFMT_X8R8G8B8, true};
    DesktopWidth = 1024;
    DesktopHeight = 768;
    SystemServices.EnumerateModes = ModesOfFirstAdapter;
    SystemServices.DesktopBitsPerPixel = DesktopBitsOfFirstAdapter;
    checks_.BuildDisplayModeList(640, 480, 1600, 1200, 16, 32, true);
    EXPECT_EQ(DesktopDepth, 32);
    EXPECT_EQ(DisplayModes.Lines(), (std::vector<std::string>{"9906400480", "9908000600", "16064004800",
                                                              "32064004801", "16080006002", "32080006003",
                                                              "16102407684", "32102407685"}));

    D3D8RecordingDesktop.Available = false;
    EXPECT_FALSE(ModesOfFirstAdapter().HasDirect3D);
    EXPECT_EQ(DesktopBitsOfFirstAdapter(), 0);
}

} // namespace

namespace {

TEST(SoundDevice, CountedThroughTheAudioSystem) {
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    const std::string saved = driver ? driver : "";
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    EXPECT_GE(waveOutGetNumDevs(), 1u);
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    EXPECT_EQ(waveOutGetNumDevs(), 0u);
    if (driver)
        ::setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    else
        ::unsetenv("SDL_AUDIODRIVER");
}

TEST_F(AppTest, StoppingAndFreeingWithoutAMusicEngineIsSafe) {
    MusicEngine = nullptr;
    StopMusicAndSounds();
    StopAndFreeMusic();
    EXPECT_EQ(MusicEngine, nullptr);
}

// Two seconds of a pattern that tells the slots apart, as 44.1 kHz stereo.
std::vector<std::int16_t> Tone(int tag) {
    std::vector<std::int16_t> p(2 * 88200);
    for (std::size_t i = 0; i < p.size(); ++i)
        p[i] = static_cast<std::int16_t>(tag * 1000 + static_cast<int>(i % 200) + 1);
    return p;
}

// Every slot the program plays sounds in (the menu's, the bank's, the game's: 1 to
// SoundCount + 1) and the menu music slot stop, on the engine's own mixer: the slots beyond are
// not the program's and keep playing until the engine itself goes.
TEST_F(AppTest, MusicEngineIsStoppedAndFreed) {
    DirectSoundSetBackend(TAudioBackend::Pull);
    MusicEngine = new TQDMusicEngine;
    ASSERT_EQ(MusicEngine->Init(nullptr, 128, DMUS_APATH_DYNAMIC_STEREO), S_OK);
    SoundCount = 3;
    const int slots = SoundCount + 3;
    for (int slot = 1; slot <= slots; ++slot) {
        vcl::TMemoryStream wave(mkdata::MakeWave(Tone(slot), 2, 44100));
        ASSERT_EQ(MusicEngine->SetSound(wave, wave.Size(), slot, false), S_OK) << slot;
        ASSERT_EQ(MusicEngine->PlaySound(DMUS_SEGF_SECONDARY | DMUS_SEGF_DEFAULT, slot, nullptr), S_OK) << slot;
    }
    for (int slot = 1; slot <= 2; ++slot) {
        vcl::TMemoryStream ogg(mkdata::EncodeOggVorbis(Tone(10 + slot), 2, 44100));
        ASSERT_EQ(MusicEngine->SetOgg(ogg, ogg.Size(), slot), S_OK) << slot;
        ASSERT_EQ(MusicEngine->PlayOgg(slot), S_OK) << slot;
    }
    std::vector<std::int16_t> mix(2 * 441);
    ASSERT_EQ(MusicEngine->Performance->PullMix(mix.data(), 441), S_OK);

    StopMusicAndSounds();
    for (int slot = 1; slot <= slots; ++slot)
        EXPECT_EQ(MusicEngine->IsSoundPlaying(slot), slot > SoundCount + 1) << "sound slot " << slot;
    EXPECT_FALSE(MusicEngine->IsOggPlaying(1));
    EXPECT_TRUE(MusicEngine->IsOggPlaying(2));

    // Freed with its device: nothing is mixed any more.
    const auto performance = MusicEngine->Performance;
    StopAndFreeMusic();
    EXPECT_EQ(MusicEngine, nullptr);
    EXPECT_TRUE(FAILED(performance->PullMix(mix.data(), 441)));
    DirectSoundSetBackend(TAudioBackend::Device);
}

} // namespace

namespace {

TEST_F(AppTest, AspectRatioReachesTheCamera) {
    TQDEngine engine;
    Engine = &engine;
    TCamera camera(nullptr);
    Camera = &camera;
    camera.Fov = 0.7f;
    struct Case {
        bool fullscreen;
        std::uint16_t dw, dh;
        DWORD w, h;
        float aspect;
        bool wide;
    };
    const Case cases[] = {
        {true, 1680, 1050, 1024, 768, 1.6f, true},
        {false, 1680, 1050, 800, 600, 800.0f / 600.0f, false},
        {true, 1024, 768, 800, 600, 800.0f / 600.0f, false},
    };
    TCheckSystem checks;
    for (const Case& c : cases) {
        engine.Fullscreen = c.fullscreen;
        engine.Width = c.w;
        engine.Height = c.h;
        DesktopWidth = c.dw;
        DesktopHeight = c.dh;
        EXPECT_EQ(checks.UpdateAspectRatio(), c.wide);
        EXPECT_FLOAT_EQ(camera.Aspect, c.aspect);
        EXPECT_FLOAT_EQ(camera.Fov, 0.7f) << "the field of view stays";
        EXPECT_FLOAT_EQ(camera.Near, 5.0f);
        EXPECT_FLOAT_EQ(camera.Far, 400.0f);
    }
    Camera = nullptr;
    Engine = nullptr;
}

} // namespace
