// The pages' pictures: which background a page fades in (its own, its language's, the text
// page's, the default), the plain page transition when the picture stays, and the level preview
// with its frames, each with its fall-back, on a recording device.
#include "PagesFixture.h"

#include "Pictures.h"
#include "d3d8/d3d8test.h"
#include "support/DeviceParams.h"
#include "support/EngineOnDevice.h"

namespace {

// Calls the choice of the background directly, without building a page, and reads the result from
// BackgroundFileName, EffectType and EffectDuration.
class BackgroundTest : public PagesTest {
protected:
    // These two values let a change of picture take place: without ChangeBackground the choice
    // does nothing. Tests that need other values set them after this.
    void SetUp() override {
        PagesTest::SetUp();
        ChangeBackground = true;
        ClickedItemFont = 0;
    }
    // Three bytes are no real picture. The file just has to exist, since these tests look at the
    // chosen name and not at an image.
    void Picture(const std::string& name) { WriteFile("GRAPHICS\\" + name, vcl::Bytes{1, 2, 3}); }
    // The picture the page starts, "" for none, and the transition it runs.
    void Choose(std::uint8_t page) {
        CurrentPage = page;
        // A transition still running would keep the old picture, so it is cleared before the
        // choice.
        EffectType = 0;
        menu.ClearItems();  // the page's transition parameters
        text.ChooseBackground();
    }
};

// Each case offers its expected file along with some of lower rank, so a wrong order picks another
// name. The short names run their numbers together: with language 1, text 12 and sub-page 2,
// MpX122 is text then sub-page, and Mp1212 is language, sub-page, then text.
TEST_F(BackgroundTest, ThePagesOwnPictureFirst) {
    const struct {
        const char* what;
        std::vector<std::string> pictures;
        std::uint8_t page, language, kind, subPage;
        const char* shown;
    } cases[] = {
        {"the page's own", {"M-2.K7G", "M-1-2.K7G", "DEFAULT.K7G"}, 2, lgGerman, 0, 0, "M-2.K7G"},
        {"the page's in the language", {"M-1-2.K7G", "M-0-2.K7G", "DEFAULT.K7G"}, 2, lgGerman, 0, 0, "M-1-2.K7G"},
        {"no picture of the page's own", {"M-0-2.K7G", "DEFAULT.K7G"}, 2, lgGerman, 0, 0, "DEFAULT.K7G"},
        {"a text page's own", {"Mp11-11-2.K7G", "Mp11-1-11-2.K7G", "MpX112.K7G", "Mp1211.K7G", "DEFAULT.K7G"},
         11, lgGerman, 11, 2, "Mp11-11-2.K7G"},
        {"a text page's in the language", {"Mp11-1-11-2.K7G", "MpX112.K7G", "Mp1211.K7G", "DEFAULT.K7G"}, 11,
         lgGerman, 11, 2, "Mp11-1-11-2.K7G"},
        {"a text page's short name", {"MpX122.K7G", "Mp1212.K7G", "DEFAULT.K7G"}, 11, lgGerman, 12, 2, "MpX122.K7G"},
        {"a text page's name by language, page and text", {"Mp1212.K7G", "DEFAULT.K7G"}, 11, lgGerman, 12, 2,
         "Mp1212.K7G"},
        {"a text page without a picture", {"Mp11-11-0.K7G", "DEFAULT.K7G"}, 11, lgGerman, 11, 1, "DEFAULT.K7G"},
        {"the information page's own before the text page's", {"M-13.K7G", "Mp13-13-0.K7G"}, 13, lgEnglish, 13, 0,
         "M-13.K7G"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FreshFolder();
        // A name left from the case before would count as the picture on show. Choosing it again
        // gives the plain page fade, type 4, instead of the cross-fade expected below.
        BackgroundFileName.clear();
        for (const std::string& p : c.pictures)
            Picture(p);
        Language = c.language;
        InfoKind = c.kind;
        InfoSubPage = c.subPage;
        Choose(c.page);
        EXPECT_EQ(BackgroundFileName, c.shown);
        EXPECT_EQ(EffectType, 3) << "a cross-fade";
        EXPECT_EQ(EffectDuration, 250u);
    }
}

TEST_F(BackgroundTest, ThePictureStaysOrNothingChanges) {
    Picture("M-2.K7G");
    Picture("DEFAULT.K7G");
    // M-2.K7G is the picture this page would choose. The last two cases start from OLD.K7G, so a
    // choice made against the rule would change the name.
    const struct {
        const char* what;
        bool change;
        std::uint8_t clickedFont;
        std::uint8_t running;
        const char* current;
        std::uint8_t effect;
        std::uint32_t duration;
    } cases[] = {
        {"the same picture: the page fades", true, 0, 0, "M-2.K7G", 4, 350},
        {"the same picture, clicked on a larger font: nothing", true, 1, 0, "M-2.K7G", 0, 0},
        {"no change of background asked", false, 0, 0, "OLD.K7G", 0, 0},
        {"a transition running: it goes on", true, 0, 1, "OLD.K7G", 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CurrentPage = pgSetup;
        menu.ClearItems();
        ChangeBackground = c.change;
        ClickedItemFont = c.clickedFont;
        BackgroundFileName = c.current;
        EffectType = c.running;
        // Starting from 0 shows that a duration of 350 was set by the call, and that the other
        // cases leave it alone.
        EffectDuration = 0;
        text.ChooseBackground();
        EXPECT_EQ(EffectType, c.effect);
        EXPECT_EQ(EffectDuration, c.duration);
        EXPECT_EQ(BackgroundFileName, c.current);
    }
}

// ---------------------------------------------------------------------------------------------

class PreviewTest : public PagesTest {
protected:
    // The device has to exist before the engine is put on it, and the global texture pointers must
    // point at this fixture's textures before a page is built. With ChangeBackground off, the
    // builds leave the background alone.
    void SetUp() override {
        PagesTest::SetUp();
        d3d_ = D3D8CreateRecordingObject();
        D3DPRESENT_PARAMETERS p = WindowedParams(nullptr, 1024, 768);
        // If this fails, the rest of SetUp and the test body are skipped but TearDown still runs,
        // which is why it checks both interfaces for null.
        ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &p, &device_), D3D_OK);
        engine_ = std::make_unique<EngineOnDevice>(device_, 1024, 768);
        PreviewTexture = &preview_;
        SmallOverlayTexture = &small_;
        LargeOverlayTexture = &large_;
        LevelPictureNumber = 7;
        ChangeBackground = false;
    }
    void TearDown() override {
        // The textures go first, while their device is alive; then the engine, the device and the
        // Direct3D object, in the reverse order of SetUp. The globals are cleared because the
        // textures they point at die with the fixture.
        for (TQDTexture* t : {&preview_, &small_, &large_})
            t->ReleaseTexture();
        PreviewTexture = SmallOverlayTexture = LargeOverlayTexture = nullptr;
        engine_.reset();
        if (device_)
            device_->Release();
        if (d3d_)
            d3d_->Release();
        PagesTest::TearDown();
    }
    // A picture Width pixels wide tells which file was loaded.
    void Picture(const std::string& spelled, int width) {
        // One plain colour, four rows high; the width is the part that carries information.
        std::vector<std::uint32_t> px(static_cast<std::size_t>(width) * 4, 0xFF336699u);
        WriteFile(spelled, mkdata::EncodePng(width, 4, px, true));
    }

    // The global pointers refer to these members. The two interfaces are counted by Release and
    // not owned by a smart pointer.
    TQDTexture preview_, small_, large_;
    IDirect3D8* d3d_ = nullptr;
    IDirect3DDevice8* device_ = nullptr;
    std::unique_ptr<EngineOnDevice> engine_;
};

// The order is the level set's folder, the shared folder, then NA.K7G. A picture of the same level
// in another set, or of another level in this set, must not be taken; the first three cases give
// each file its own width to tell them apart.
TEST_F(PreviewTest, TheLevelsPictureWithItsFallBacks) {
    const struct {
        const char* what;
        std::vector<std::pair<std::string, int>> pictures;
        std::int32_t shown;  // width of the picture loaded, 0 for none
    } cases[] = {
        {"the set's own picture", {{"LEVELS\\MAIN\\7.K7G", 16}, {"LEVELS\\7.K7G", 32}, {"LEVELS\\NA.K7G", 64}}, 16},
        {"the shared picture", {{"LEVELS\\EXTRA\\7.K7G", 16}, {"LEVELS\\7.K7G", 32}, {"LEVELS\\NA.K7G", 64}}, 32},
        {"no picture of the level", {{"LEVELS\\MAIN\\8.K7G", 16}, {"LEVELS\\NA.K7G", 64}}, 64},
        // The pictures must be there; when one is not, nothing is drawn and the page still builds.
        {"not even the stand-in", {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FreshFolder();
        for (const auto& p : c.pictures)
            Picture(p.first, p.second);
        Picture("GRAPHICS\\CORNER.K7P", 8);
        Picture("GRAPHICS\\CORNER2.K7P", 4);
        // A stale picture from before must not stay on show.
        Picture("OLD.K7G", 2);
        // The old picture is 2 pixels wide, a width no case expects. If the build kept it, the
        // width check would fail, or in the last case the check for no texture.
        ASSERT_EQ(LoadTexture("OLD.K7G", 0, 1, preview_, 1, FileCipherKey, false, true), D3D_OK);
        Build(pgMain, lgEnglish);
        if (c.shown) {
            EXPECT_NE(preview_.Texture, nullptr);
            EXPECT_EQ(preview_.Width, c.shown);
        } else {
            EXPECT_EQ(preview_.Texture, nullptr);
        }
        // The frame is loaded even when there is no picture to put in it.
        EXPECT_EQ(small_.Width, 8);
    }
}

TEST_F(PreviewTest, FramesByPage) {
    Picture("LEVELS\\NA.K7G", 64);
    Picture("GRAPHICS\\CORNER.K7P", 8);
    Picture("GRAPHICS\\CORNER2.K7P", 4);
    // The main page comes first: after the level page the large frame would already be loaded, and
    // its absence could not be checked.
    Build(pgMain, lgEnglish);
    EXPECT_EQ(small_.Width, 8);
    EXPECT_EQ(large_.Texture, nullptr) << "the main page has the small frame only";
    Build(pgLevelAndPlayer, lgEnglish);
    EXPECT_EQ(small_.Width, 8);
    EXPECT_EQ(large_.Width, 4);
    // Emptied first, so that a preview found below can only have been loaded by the page just
    // built.
    for (TQDTexture* t : {&preview_, &small_, &large_})
        t->ReleaseTexture();
    for (std::uint8_t page : {pgSetup, pgInformation, pgCredits, pgQuitQuestion}) {
        Build(page, lgEnglish);
        EXPECT_EQ(preview_.Texture, nullptr) << "page " << int(page) << " has no preview";
    }
}

} // namespace
