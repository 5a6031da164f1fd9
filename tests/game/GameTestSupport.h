// What the game-play tests share: a data folder with enciphered level files, a record of the
// calls the level load makes outside game play, and a clean start for the game's globals.
#pragma once

#include "u_Encrypt.h"
#include "u_MainGame.h"

#include "DataSet.h"
#include "LevelWriter.h"

#include "support/TempDir.h"
#include "vcl/Cp1252.h"
#include "vcl/Paths.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace gametest {

// A key under which a file reads back only under its own spelling.
constexpr std::int32_t kTestKey = 0x1357246;

// Writes lines as the game reads them: enciphered under the spelled path (disk path upper case).
inline void WriteList(const testing_support::TempDir& dir, const std::string& spelled, std::int32_t key,
                      const vcl::TStringList& lines) {
    const std::string text = lines.Text();
    dir.Write(mkdata::DiskPathFor(spelled), mkdata::Encipher(spelled, key, vcl::Bytes(text.begin(), text.end())));
}

inline void WriteBytes(const testing_support::TempDir& dir, const std::string& spelled, std::int32_t key,
                       const vcl::Bytes& bytes) {
    dir.Write(mkdata::DiskPathFor(spelled), mkdata::Encipher(spelled, key, bytes));
}

inline void WriteLevel(const testing_support::TempDir& dir, int level, const mkdata::LevelSpec& spec,
                       const std::string& set = "SET") {
    WriteList(dir, "LEVELS\\" + set + "\\" + std::to_string(level) + ".LVL", kTestKey, mkdata::WriteLevelLines(spec));
}

// Every call the game makes through MainGameServices, in order, with its values.
struct ServiceLog {
    std::vector<std::string> calls;
    D3DCOLOR clearColor = 0;
    D3DCOLOR fogColor = 0;
    float fogStart = 0, fogEnd = 0;
    D3DCOLORVALUE lightDiffuse{}, lightAmbient{}, lightSpecular{};
    D3DVECTOR lightDirection{};
    float lightRange = -1;
    DWORD lightIndex = 99;
    D3DXVECTOR3 up{0, 0, 0};
    std::vector<std::pair<std::string, int>> sounds;
    std::string skyBase, skyExtension;
    float skySize = 0;
    std::int32_t skyKey = 0;
    bool skyOneForAll = false;
    std::string panelLayout;
    std::vector<int> tutorialSteps;

    int Count(const std::string& name) const {
        int n = 0;
        for (const std::string& c : calls)
            n += c == name;
        return n;
    }
};

inline void BindServices(ServiceLog& log) {
    TMainGameServices s;
    s.ResetSkyBoxRotation = [&log] { log.calls.push_back("ResetSkyBoxRotation"); };
    s.LoadSkyBox = [&log](const std::string& base, const std::string& ext, float size, std::int32_t key, bool one) {
        log.calls.push_back("LoadSkyBox");
        log.skyBase = base;
        log.skyExtension = ext;
        log.skySize = size;
        log.skyKey = key;
        log.skyOneForAll = one;
    };
    s.SetClearColor = [&log](D3DCOLOR c) {
        log.calls.push_back("SetClearColor");
        log.clearColor = c;
    };
    s.SetFog = [&log](D3DCOLOR c, float start, float end) {
        log.calls.push_back("SetFog");
        log.fogColor = c;
        log.fogStart = start;
        log.fogEnd = end;
    };
    s.EnableFog = [&log] { log.calls.push_back("EnableFog"); };
    s.DisableFog = [&log] { log.calls.push_back("DisableFog"); };
    s.SetDirectionalLight = [&log](const D3DCOLORVALUE& d, const D3DCOLORVALUE& a, const D3DCOLORVALUE& sp,
                                   const D3DVECTOR& dir, float range, DWORD index) {
        log.calls.push_back("SetDirectionalLight");
        log.lightDiffuse = d;
        log.lightAmbient = a;
        log.lightSpecular = sp;
        log.lightDirection = dir;
        log.lightRange = range;
        log.lightIndex = index;
    };
    s.SetCameraUp = [&log](const D3DXVECTOR3& up) {
        log.calls.push_back("SetCameraUp");
        log.up = up;
    };
    s.LoadSound = [&log](const std::string& file, int slot) {
        log.calls.push_back("LoadSound");
        log.sounds.emplace_back(file, slot);
    };
    s.ApplyTutorialStep = [&log](std::uint8_t step) {
        log.calls.push_back("ApplyTutorialStep");
        log.tutorialSteps.push_back(step);
    };
    s.LoadPanelLayout = [&log](const std::string& file) {
        log.calls.push_back("LoadPanelLayout");
        log.panelLayout = file;
    };
    MainGameServices = s;
}

// A test in its own data folder with the level set "SET", level 1 chosen, English, the test key
// for every file, services recorded, and no physics left over from an earlier test.
class GameTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetVariables();
        LevelSetList = vcl::TStringList{"SET"};
        CurrentLevelSet = 0;
        CurrentLevel = 1;
        Language = 0;
        savedFileKey_ = FileCipherKey;
        savedSettingsKey_ = SettingsCipherKey;
        FileCipherKey = SettingsCipherKey = kTestKey;
        LevelMusicName.clear();
        BindServices(log);
    }
    void TearDown() override {
        TMainGame::FreeGameObjects();
        MainGameServices = TMainGameServices{};
        FileCipherKey = savedFileKey_;
        SettingsCipherKey = savedSettingsKey_;
        ResetVariables();
    }

    testing_support::TempDir dir;
    ServiceLog log;

private:
    std::int32_t savedFileKey_ = 0;
    std::int32_t savedSettingsKey_ = 0;
};

} // namespace gametest
