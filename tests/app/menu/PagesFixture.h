// Common set-up of the page tests: the menu item fixture on a screen of 1024 pixels at scale
// 1.28, a bitmap font whose glyphs are all alike, a data folder of its own with the content
// lists ("LANGS.TXT", "MUSIC.TXT") written as the game reads them, a level choice with two
// level sets, and the page services bound to recorders.
#pragma once

#include "MenuFixture.h"

#include "u_Effects.h"
#include "u_MenuText.h"

#include "DataSet.h"
#include "support/TempDir.h"

#include <memory>
#include <string>
#include <vector>

class PagesTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        screenWidth = 1024;
        ScaleX = ScaleY = 1.28f;
        FontScaleX = FontScaleY = 1.28f;
        for (int f = 0; f < 4; ++f)
            SetGlyphStrip(f, [](int) { return 10; }, 2, 20 + 4 * f);
        Menu = &menu;
        MenuText = &text;
        Effects = &effects;
        EffectType = 0;
        // A fresh folder for every set-up, also when a test sets up again for its next case.
        dir.reset();
        dir = std::make_unique<testing_support::TempDir>();
        BackgroundFileName.clear();

        WriteList("LANGS.TXT", {"ENGLISH", "DEUTSCH"});
        WriteList("MUSIC.TXT", {"CALM", "DRIVE", "RUHIG", "TREIBEND"});
        LanguageCount = 2;
        MusicTrackCount = 2;

        LevelSetList = vcl::TStringList{"MAIN", "EXTRA"};
        CurrentLevelSet = 0;
        FirstLevel = 1;
        LastLevel = 5;
        CurrentLevel = 3;
        UnlockedLevel = 4;
        FirstStart = false;
        PlayerName = "BOB";
        ProductName = "CAIRNFALL";
        SoundDevicePresent = true;

        MenuTextServices = TMenuTextServices{};
        MenuTextServices.StartGame = [this] {
            calls.push_back("StartGame");
            return startGameSucceeds;
        };
        MenuTextServices.StepLevelNumber = [this](bool up) {
            calls.push_back(up ? "StepLevelNumber(up)" : "StepLevelNumber(down)");
            return static_cast<std::int16_t>(CurrentLevel + (up ? 1 : -1));
        };
        MenuTextServices.LoadLevel = [this](std::uint8_t preview) {
            calls.push_back("LoadLevel(" + std::to_string(preview) + ")");
        };
        MenuTextServices.SelectLevelSet = [this](std::uint8_t set) {
            calls.push_back("SelectLevelSet(" + std::to_string(set) + ")");
            CurrentLevelSet = set;
        };
        MenuTextServices.StartMenuMusic = [this] { calls.push_back("StartMenuMusic"); };
        MenuTextServices.StopOgg = [this](int slot) { calls.push_back("StopOgg(" + std::to_string(slot) + ")"); };
        MenuTextServices.SetOggVolume = [this](int percent, int slot) {
            calls.push_back("SetOggVolume(" + std::to_string(percent) + ", " + std::to_string(slot) + ")");
        };
    }
    void TearDown() override {
        MenuTextServices = TMenuTextServices{};
        Menu = nullptr;
        MenuText = nullptr;
        Effects = nullptr;
        EffectType = 0;
        BackgroundFileName.clear();
        SoundDevicePresent = false;
        dir.reset();
        MenuTest::TearDown();
    }

    // An empty data folder of its own with the two content lists, also for a test's next case.
    void FreshFolder() {
        dir.reset();  // the old folder gives the working folder back first
        dir = std::make_unique<testing_support::TempDir>();
        WriteList("LANGS.TXT", {"ENGLISH", "DEUTSCH"});
        WriteList("MUSIC.TXT", {"CALM", "DRIVE", "RUHIG", "TREIBEND"});
    }

    // A file of the data folder, enciphered under its spelled path as mkdata writes it.
    void WriteFile(const std::string& spelled, const vcl::Bytes& plain) const {
        dir->Write(mkdata::DiskPathFor(spelled), mkdata::Encipher(spelled, FileCipherKey, plain));
    }
    void WriteList(const std::string& spelled, const vcl::TStringList& lines) const {
        const std::string t = lines.Text();
        WriteFile(spelled, vcl::Bytes(t.begin(), t.end()));
    }

    void Build(std::uint8_t page, std::uint8_t language) {
        CurrentPage = page;
        Language = language;
        text.BuildPage(false);
    }

    std::unique_ptr<testing_support::TempDir> dir;
    TMenuText text;
    TEffects effects;
    std::vector<std::string> calls;
    bool startGameSucceeds = true;
};
