// The pages over the shipped demo data and its bitmap font: every information text is found in
// both languages, and every line of every text page, like every item of every page, is made of
// the font's glyphs and fits on the screen; every picture the pages show loads, and every demo
// level has a preview picture of its own.
#include "MenuFixture.h"

#include "u_Effects.h"
#include "u_MenuText.h"
#include "u_texture.h"

#include "d3d8/d3d8test.h"
#include "support/DeviceParams.h"
#include "support/EngineOnDevice.h"
#include "support/TempDir.h"

#include "vcl/Cp1252.h"
#include "vcl/Paths.h"

#include "cairnfall_config.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>

namespace {

// Runs the page code on the demo files with a recording Direct3D device, so fonts and pictures
// really load without a display. The globals it fills point at members of this object and are
// cleared in TearDown.
class DemoPagesTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        // The working folder belongs to the whole process. It is kept here and put back in
        // TearDown, or later tests would look for their files in the demo folder.
        saved_ = vcl::WorkingFolder();
        vcl::SetWorkingFolder(testing_support::BinDir() + "/DATAS");
        // Set ahead of the first load, because the demo files are read with these keys; the
        // picture test hands one of them to LoadTexture itself.
        FileCipherKey = SettingsCipherKey = CAIRNFALL_CIPHER_KEY;
        d3d_ = D3D8CreateRecordingObject();
        D3DPRESENT_PARAMETERS p = WindowedParams(nullptr, 1024, 768);
        // A failure here ends SetUp and skips the test body, but TearDown still runs, which is why
        // it checks both pointers before releasing them.
        ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &p, &device_), D3D_OK);
        engine_ = std::make_unique<EngineOnDevice>(device_, 1024, 768);
        screenWidth = 1024;
        // 1.28 is 1024 / 800, the scale that goes with the screen width of 1024 used throughout.
        ScaleX = ScaleY = 1.28f;
        // The font texture has to be in place before LoadFont, and the font scale is renewed after
        // the font is there.
        FontTexture = &font_;
        Menu = &menu;
        ASSERT_TRUE(menu.LoadFont(0));
        UpdateFontScale();
        LanguageCount = 2;
        MusicTrackCount = 2;
        // A second level set matters: with a single one the menu uses shorter texts, so the longer
        // variants would go unmeasured.
        LevelSetList = vcl::TStringList{"MAIN", "MORE"};
        FirstLevel = 1;
        LastLevel = 6;
        CurrentLevel = 2;
        UnlockedLevel = 3;
        PlayerName = "PLAYER";
        ProductName = "CAIRNFALL";
        DisplayModes = vcl::TStringList{"3216001200", "9908000600"};
        MultiSampleCaps.Fullscreen[1] = MultiSampleCaps.Fullscreen[16] = true;
        MultiSampleCaps.EditLevel = 16;
        MusicVolume = 49;
        StencilAvailable = true;
        // Gives the current level, 2, a five-digit score and a name of fifteen letters, so the
        // width check meets a long record line.
        RecordPoints[static_cast<std::size_t>(RecordSlot(2))] = 65535;
        RecordNames[static_cast<std::size_t>(RecordSlot(2))] = "MMMMMMMMMMMMMMM";
    }
    void TearDown() override {
        // The texture and the engine go while the device still exists, and the device goes before
        // the object that created it. The base fixture is torn down last, the reverse of SetUp.
        font_.ReleaseTexture();
        FontTexture = nullptr;
        Menu = nullptr;
        engine_.reset();
        if (device_)
            device_->Release();
        if (d3d_)
            d3d_->Release();
        vcl::SetWorkingFolder(saved_);
        MenuTest::TearDown();
    }

    // Every drawn item: its glyphs are the font's, and it lies inside the screen.
    void ExpectItemsFit(const std::string& where) {
        // Empty items and items without text are passed over. Callers that need something on the
        // page must check that themselves, as the information test does with item 5.
        for (int i = 1; i <= 25; ++i) {
            const TLine& l = Item(i);
            if (l.Kind == ikEmpty || l.Text.empty())
                continue;
            SCOPED_TRACE(where + ", item " + std::to_string(i) + " \"" + vcl::Cp1252ToUtf8(l.Text) + "\"");
            // The cast in the message prints a letter such as \xDC as 220, where a signed char
            // would show a negative number.
            for (char c : l.Text)
                EXPECT_NE(menu.GetGlyphIndex(c), kNoGlyph) << "character " << int(static_cast<unsigned char>(c));
            EXPECT_GE(l.X, 0);
            // X plus Width is the first column after the item, so 1024 is still allowed: the item
            // then ends on the last column.
            EXPECT_LE(l.X + l.Width, 1024);
        }
    }

    TMenuText text;
    TQDTexture font_;
    std::string saved_;
    IDirect3D8* d3d_ = nullptr;
    IDirect3DDevice8* device_ = nullptr;
    std::unique_ptr<EngineOnDevice> engine_;
};

TEST_F(DemoPagesTest, EveryInformationTextIsShownAndFits) {
    const struct {
        // Page and text kind are separate: the pair 11 and 12 shows the credits on the manual's
        // page.
        std::uint8_t page, kind;
    } texts[] = {{10, 10}, {11, 11}, {11, 12}, {12, 12}, {13, 13}};
    for (const auto& t : texts)
        for (std::uint8_t language : {lgEnglish, lgGerman}) {
            Language = language;
            InfoKind = t.kind;
            StartAfterManual = false;
            // Counts the global the page code reads and has no end condition of its own; the end
            // is found from the built page below.
            for (InfoSubPage = 0;; ++InfoSubPage) {
                const std::string where = "page " + std::to_string(t.page) + " text " + std::to_string(t.kind) +
                                          " language " + std::to_string(language) + " text page " +
                                          std::to_string(InfoSubPage);
                CurrentPage = t.page;
                text.BuildPage(false);
                // A text that was not found is reported on the page itself, in the page's
                // language, so its absence has to be checked as well as the presence of lines.
                EXPECT_NE(Item(8).Text, language ? "FILE NICHT GEFUNDEN..." : "FILE NOT FOUND...") << where;
                EXPECT_NE(Item(5).Kind, ikEmpty) << where << ": a text page without lines";
                ExpectItemsFit(where);
                // The manual ends at text page 3, where item 4 is OK and still active. Elsewhere
                // an inactive item 4 marks the last page. The limit of 10 ends the loop when that
                // never happens.
                const bool last = t.kind == pgManual ? InfoSubPage == 3 : Item(4).Kind != ikActive;
                if (last || InfoSubPage > 10)
                    break;
            }
        }
}

TEST_F(DemoPagesTest, EveryPageFitsInBothLanguages) {
    // The text pages are left to the test above, because they need a kind and a text page number
    // as well.
    for (std::uint8_t page : {pgMain, pgSetup, pgInformation, pgLevelAndPlayer, pgSetSolved, pgLanguageChoice,
                              pgQuitQuestion})
        for (std::uint8_t language : {lgEnglish, lgGerman}) {
            CurrentPage = page;
            Language = language;
            text.BuildPage(false);
            ExpectItemsFit("page " + std::to_string(page) + " language " + std::to_string(language));
        }
}

TEST_F(DemoPagesTest, EveryHintIsMadeOfTheFontsGlyphs) {
    for (std::uint8_t page : {pgMain, pgSetup, pgInformation, pgLevelAndPlayer, pgProgramInfo, pgManual, pgCredits,
                              pgSetSolved})
        for (std::uint8_t language : {lgEnglish, lgGerman})
            for (int item = 1; item <= 25; ++item) {
                CurrentPage = page;
                Language = language;
                for (int i = 1; i <= 25; ++i)
                    Item(i).Hovered = i == item;
                // Emptied for each item, so the characters checked come from this item's hint. An
                // item without one leaves three empty lines and checks nothing.
                HintLines.Texts = {"", "", ""};
                text.BuildHint();
                for (const std::string& line : HintLines.Texts)
                    for (char c : line)
                        EXPECT_NE(menu.GetGlyphIndex(c), kNoGlyph)
                            << "page " << int(page) << " item " << item << ": \"" << vcl::Cp1252ToUtf8(line) << "\"";
            }
}

TEST_F(DemoPagesTest, EveryPictureOfThePagesLoads) {
    std::ifstream manifest(testing_support::BinDir() + "/datas-manifest.tsv");
    ASSERT_TRUE(manifest.good());
    std::string disk, spelled, key;
    int pictures = 0;
    // Each line holds three fields, the first two ended by tabs and the last by the line end. A
    // line that lacks a field ends the loop.
    while (std::getline(manifest, disk, '\t') && std::getline(manifest, spelled, '\t') && std::getline(manifest, key)) {
        // rfind with position 0 can match at the start alone, so this asks whether the path begins
        // with the given text.
        const bool page = disk.rfind("GRAPHICS/M-", 0) == 0 || disk.rfind("GRAPHICS/MP", 0) == 0 ||
                          disk.rfind("GRAPHICS/CORNER", 0) == 0;
        // The length check comes first because size() - 4 would wrap around for a shorter name.
        const bool preview = disk.rfind("LEVELS/", 0) == 0 && disk.size() > 4 &&
                             disk.compare(disk.size() - 4, 4, ".K7G") == 0;
        if (!page && !preview)
            continue;
        SCOPED_TRACE(spelled);
        TQDTexture t;
        // The first picture that fails ends the whole test; the trace above names it.
        ASSERT_EQ(LoadTexture(spelled, 0, 1, t, 1, FileCipherKey, false, true), D3D_OK);
        EXPECT_GT(t.Width, 0);
        EXPECT_GT(t.Height, 0);
        t.ReleaseTexture();
        ++pictures;
    }
    EXPECT_TRUE(vcl::FileExists("LEVELS\\NA.K7G"));
    EXPECT_TRUE(vcl::FileExists("GRAPHICS\\CORNER.K7P"));
    EXPECT_TRUE(vcl::FileExists("GRAPHICS\\CORNER2.K7P"));
    // Guards against an empty manifest or changed paths, with which the loop would check nothing
    // and pass.
    EXPECT_GE(pictures, 3);
}

// A level without a picture number of its own shows the picture of its number; the tutorials
// (levels below 1) share picture 0.
TEST_F(DemoPagesTest, EveryDemoLevelHasItsOwnPreview) {
    int levels = 0;
    for (const vcl::FolderEntry& set : vcl::ListFolder("LEVELS")) {
        if (!set.isDirectory)
            continue;
        for (const vcl::FolderEntry& e : vcl::ListFolder("LEVELS\\" + set.name)) {
            // The ending counts from the first dot and is compared in upper case, so "3.lvl" is
            // taken and "3.old.lvl" is not. A name without a dot must be sorted out before substr,
            // which would throw.
            const std::size_t dot = e.name.find('.');
            if (e.isDirectory || dot == std::string::npos || vcl::UpperCaseAscii(e.name.substr(dot)) != ".LVL")
                continue;
            // "007.LVL" looks for 7.K7G. A number below 0, and a name that does not begin with a
            // number, looks for 0.K7G.
            const int number = std::max(0, std::atoi(e.name.substr(0, dot).c_str()));
            EXPECT_TRUE(vcl::FileExists("LEVELS\\" + set.name + "\\" + std::to_string(number) + ".K7G"))
                << set.name << "\\" << e.name;
            ++levels;
        }
    }
    EXPECT_GE(levels, 1);
}

} // namespace
