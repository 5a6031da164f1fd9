// The shipped sky boxes and background pictures load through the game's own loaders.
#include "u_Effects.h"
#include "u_SkyBox.h"
#include "u_Variables.h"

#include "SkyTestSupport.h"

#include "vcl/Paths.h"

#include "cairnfall_config.h"

namespace {

// Loads the sky box sets and background pictures from disk and checks what arrives in the global
// textures. The fixture points the working folder at DATAS, because the tests name the pictures by
// relative path, and puts the old folder back after each test.
class DemoSky : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = vcl::WorkingFolder();
        vcl::SetWorkingFolder(testing_support::BinDir() + "/DATAS");
        FileCipherKey = CAIRNFALL_CIPHER_KEY;
    }
    void TearDown() override { vcl::SetWorkingFolder(saved_); }
    std::string saved_;
    skytest::RecordingEngine rec_;
};

TEST_F(DemoSky, BothSkyBoxSetsHaveAllSixFaces) {
    struct {
        const char* base;
        const char* ext;
        D3DFORMAT format;
    } sets[] = {{"TEXTURES\\SKYBOX\\DEFAULT", ".K7G", D3DFMT_R8G8B8}, {"TEXTURES\\SKYBOX\\ZERO", ".K7P", D3DFMT_A8R8G8B8}};
    TSkyBox box;
    for (const auto& s : sets) {
        // Checked before loading, since Load takes a missing face from the DEFAULT set and a
        // texture alone would not show the gap.
        for (int f = 0; f < kSkyBoxFaceCount; ++f)
            EXPECT_TRUE(vcl::FileExists(std::string(s.base) + kSkyBoxFaceLetters[f] + s.ext))
                << s.base << kSkyBoxFaceLetters[f] << " is its own file, not the fallback";
        box.Load(s.base, s.ext, 30.0f, FileCipherKey, false);
        for (int f = 0; f < kSkyBoxFaceCount; ++f) {
            EXPECT_NE(SkyBoxFaces[f].Texture, nullptr) << s.base << kSkyBoxFaceLetters[f];
            EXPECT_EQ(SkyBoxFaces[f].Width, 256);
            EXPECT_EQ(SkyBoxFaces[f].Height, 256);
            EXPECT_EQ(SkyBoxFaces[f].Format, s.format) << s.base << kSkyBoxFaceLetters[f];
            EXPECT_GT(SkyBoxFaces[f].Texture ? SkyBoxFaces[f].Texture->GetLevelCount() : 0u, 1u)
                << "a full mip chain for a picture on a 3D surface";
        }
    }
    box.Destroy();
}

TEST_F(DemoSky, TheBackgroundPicturesLoadUnderTheirOwnNames) {
    TQDTexture background, next;
    BackgroundTexture = &background;
    NextBackgroundTexture = &next;
    // StartTransition loads nothing for the name already recorded, so a leftover BACKPIC.K7G would
    // keep the first picture from loading.
    BackgroundFileName.clear();
    TEffects effects;
    for (const char* name : {"BACKPIC.K7G", "SPLASH1.K7G", "SPLASH2.K7G", "SPLASH3.K7G", "DEFAULT.K7G"}) {
        EXPECT_TRUE(vcl::FileExists(std::string("GRAPHICS\\") + name)) << name;
        effects.StartTransition(name, 0, 0, 0, false);
        // A picture that cannot be found is replaced by DEFAULT.K7G and recorded under that name,
        // so this comparison tells the two apart.
        EXPECT_EQ(BackgroundFileName, name);
        EXPECT_NE(background.Texture, nullptr) << name;
        EXPECT_GT(background.Width, 0) << name;
    }
    // These globals point at locals of this test and must not outlive them.
    BackgroundTexture = NextBackgroundTexture = nullptr;
}

} // namespace
