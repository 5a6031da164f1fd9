// The settings file, the design resolution, the choice of the start-up mode and the
// screen-mode switch.
#include "AppFixture.h"

#include "Generators.h"
#include "support/TempDir.h"

#include "vcl/Paths.h"

#include "vcl/Streams.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>

using testing_support::TempDir;

namespace {

// Checks how TMenu writes and reads its settings file, picks the start-up mode and switches the
// screen mode. A test usually enciphers plain lines into FIRSTINT.CFG, calls ReadStartupSettings
// for mode, language and anti-aliasing or ReadLateSettings for the rest, and then looks at the
// globals these calls fill. Screen and brightness requests end in members of the fixture, and a
// derived fixture writes the engine calls of ApplyScreenMode down as strings, which pins their
// order too. Because the results live in globals, a leftover value could pass for a fresh one, so
// several tests plant a marker value or reset first.
class SettingsTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        DesktopWidth = 1024;
        DesktopHeight = 768;
        DesktopDepth = 32;
        // A mode code is two digits of colour depth, or 99 for a window, then four digits of width
        // and four of height: 32102407682 is 1024 x 768 in 32 bits, fullscreen. The fullscreen
        // entries carry an eleventh digit that the settings file does not store, so a saved
        // 3210240768 still has to find this entry.
        DisplayModes = vcl::TStringList{"9906400480", "9908000600", "16064004800", "32064004801", "32102407682",
                                        "32128010243"};
        SoundDevicePresent = true;
        StencilAvailable = true;
        MusicTrackCount = 3;
        LanguageCount = 2;
        // The lambda reads the member at each call, so a test that assigns screen later changes
        // what the menu sees without binding the service again.
        ScreenServices.Current = [this] { return screen; };
        ScreenServices.SetBrightness = [this](std::int32_t v) { brightness = v; };
    }
    void WriteSettingsFile(const vcl::TStringList& lines) {
        Cipher->SaveList("FIRSTINT.CFG", TEncrypt::kEncipher, lines, SettingsCipherKey, false, true);
    }
    vcl::TStringList Settings(const std::string& code = "9908000600", int language = 0, int aa = 0) {
        return mkdata::SettingsFileLines(code, language, aa);
    }
    // Name and key must be the same as in WriteSettingsFile, because the key in use is derived
    // from the file name together with SettingsCipherKey.
    vcl::TStringList ReadBack() {
        vcl::TStringList lines;
        Cipher->LoadList("FIRSTINT.CFG", TEncrypt::kDecipher, lines, SettingsCipherKey, false, true);
        return lines;
    }

    TempDir dir_;
    TMenu menu_;
    TScreenState screen{800, 600, 32, false};
    // A start value far from the expected results, so that -36 in RoundTrip can only come from a
    // call of SetBrightness.
    std::int32_t brightness = 12345;
};

TEST_F(SettingsTest, RoundTrip) {
    // Saving needs a finished loading sequence, which is step 100; at 99 the file would not be
    // written and the read below would find nothing.
    LoadingStep = 100;
    screen = {1280, 1024, 32, true};
    Language = 1;
    MeshSet = 2;
    TextureSet = 3;
    MusicChoice = 4;
    PlayingMusicChoice = 3;
    MusicVolume = 25;
    SoundOn = false;
    FontChoice = 1;
    BrightnessStep = -2;
    HintsOn = false;
    MultiSampleCaps.AntiAliasLevel = 4;
    ShadowsOn = true;
    menu_.SaveSettings();

    // Booleans are stored as -1 for true and 0 for false. The sixth line holds PlayingMusicChoice,
    // 3 here, which is written although the read further down leaves that global at 0.
    EXPECT_EQ(ReadBack(), (vcl::TStringList{"3212801024", "1", "2", "3", "4", "3", "25", "0", "-1", "1", "-2", "0",
                                            "4", "-1"}));
    // On disk: the name's key, CR LF after each of the 14 lines.
    vcl::TMemoryStream raw(vcl::ReadDataFile("FIRSTINT.CFG"));
    // Deciphers the raw bytes by hand instead of through LoadList. A change made alike to SaveList
    // and LoadList would still pass ReadBack, but it would break files already on disk and fails
    // here.
    Cipher->DecipherStream(raw, TEncrypt::kDecipher, Cipher->KeyFromName("FIRSTINT.CFG", SettingsCipherKey, false),
                           false);
    const std::string text(raw.Data().begin(), raw.Data().end());
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 14);
    EXPECT_EQ(text.substr(0, 12), "3212801024\r\n");

    // The reset wipes the values set above, so what is found afterwards must come from the file.
    // SetUp has to follow, because the reset also empties the mode list, and ReadStartupSettings
    // ends the program when it has no mode to choose from.
    ResetVariables();
    SetUp();
    menu_.ReadStartupSettings();
    menu_.ReadLateSettings();
    // The ten saved digits 3212801024 match the first ten of the entry 32128010243, which stands
    // at index 5.
    EXPECT_EQ(DisplayModeIndex, 5);
    EXPECT_TRUE(DisplaySettings.Fullscreen);
    EXPECT_EQ(DisplaySettings.Width, 1280);
    EXPECT_EQ(DisplaySettings.Height, 1024);
    EXPECT_EQ(DisplaySettings.Depth, 32);
    EXPECT_EQ(Language, 1);
    EXPECT_EQ(MeshSet, 2);
    EXPECT_EQ(TextureSet, 3);
    EXPECT_EQ(MusicChoice, 4);
    EXPECT_EQ(PlayingMusicChoice, 0) << "never read back";
    EXPECT_EQ(MusicVolume, 25);
    EXPECT_FALSE(SoundOn);
    EXPECT_EQ(FontChoice, 1);
    EXPECT_EQ(BrightnessStep, -2);
    // The step is scaled on its way to the screen: -2 * 18 = -36. Reading the late settings
    // therefore applies the brightness as well as storing it.
    EXPECT_EQ(brightness, -36);
    EXPECT_FALSE(HintsOn);
    EXPECT_EQ(MultiSampleCaps.AntiAliasLevel, 4);
    EXPECT_TRUE(ShadowsOn);
    EXPECT_TRUE(MenuMusicFirstLoad);
}

TEST_F(SettingsTest, WindowCodeAndBooleanWords) {
    LoadingStep = 100;
    screen = {1024, 768, 32, false};
    menu_.WriteSettings();
    // In a window the depth digits are replaced by 99, so the 32 bits of the screen do not appear
    // in the code.
    EXPECT_EQ(ReadBack()[0], "9910240768");

    vcl::TStringList lines = Settings();
    // Booleans are also accepted as words in either case, and a number other than 0, such as the 7
    // below, counts as true.
    lines[7] = "False";
    lines[11] = "TRUE";
    lines[13] = "7";
    WriteSettingsFile(lines);
    menu_.ReadLateSettings();
    EXPECT_FALSE(SoundOn);
    EXPECT_TRUE(HintsOn);
    EXPECT_TRUE(ShadowsOn);
}

TEST_F(SettingsTest, NothingIsWrittenBeforeLoadingHasFinished) {
    LoadingStep = 99;
    menu_.WriteSettings();
    EXPECT_FALSE(vcl::FileExists("FIRSTINT.CFG"));
    // The first call showed that no file is created; this one shows that an existing file is not
    // truncated or replaced either.
    dir_.Write("FIRSTINT.CFG", std::string("old bytes"));
    menu_.WriteSettings();
    EXPECT_EQ(dir_.Read("FIRSTINT.CFG"), "old bytes");
}

TEST_F(SettingsTest, FailedWriteKeepsTheOldFile) {
    WriteSettingsFile(Settings("3210240768", 1, 2));
    const std::string before = dir_.Read("FIRSTINT.CFG");
    LoadingStep = 100;
    // Every write fails from here on. The previous file must survive byte for byte, so the new
    // content may not be written straight over it.
    vcl::SetWriteFaultHook([](std::size_t) { return false; });
    EXPECT_NO_THROW(menu_.WriteSettings());
    // The hook is not a member of the fixture, so it has to be removed by hand or the writes of
    // later tests would fail too.
    vcl::SetWriteFaultHook(nullptr);
    EXPECT_EQ(dir_.Read("FIRSTINT.CFG"), before);
}

TEST_F(SettingsTest, CommandLineLanguage) {
    struct Case {
        int fileLanguage;
        const char* param;
        int language;
    };
    // The option must be exactly a hyphen and one letter, in either case: -G gives language 1 and
    // -E gives 0, both over the file's value. An unknown letter or a longer word such as -GE
    // leaves the language of the file.
    const Case cases[] = {{0, "-G", 1}, {0, "-g", 1}, {1, "-e", 0}, {1, "-E", 0},
                          {1, "-X", 1}, {1, "", 1},   {0, "-GE", 0}, {1, "G", 1}};
    for (const Case& c : cases) {
        WriteSettingsFile(Settings("9908000600", c.fileLanguage));
        char prog[] = "cairnfall";
        std::string p = c.param;
        char* argv[] = {prog, p.data()};
        // An empty parameter stands for a start without one, so only the program name is counted
        // then.
        SetCommandLine(*c.param ? 2 : 1, argv);
        menu_.ReadStartupSettings();
        EXPECT_EQ(Language, c.language) << c.param;
    }
}

TEST_F(SettingsTest, DamagedFileCountsAsMissing) {
    // Spoils one line of an otherwise good file. The good values, 1024 x 768 fullscreen, language
    // 1 and level 4, all differ from the defaults, so a reader that took over just the intact
    // lines would be noticed.
    auto with = [this](int line, const std::string& value) {
        vcl::TStringList l = Settings("3210240768", 1, 4);
        l[line] = value;
        return l;
    };
    vcl::TStringList shortFile = Settings("3210240768", 1, 4);
    // One line short of the 14 that a complete file has.
    shortFile.Lines().resize(13);
    const std::pair<const char*, vcl::TStringList> cases[] = {
        {"13 lines", shortFile},
        {"no lines", vcl::TStringList{}},
        {"screen code not a number", with(0, "32x0240768")},
        {"screen code too short", with(0, "321024076")},
        {"screen code with a non-digit in its last place", with(0, "321024076x")},
        {"language not a number", with(1, "E")},
        {"language beyond a byte", with(1, "256")},
    };
    for (const auto& [what, lines] : cases) {
        WriteSettingsFile(lines);
        // A marker that is neither the default 39 nor left alone by a correct read: the late read
        // has to reject the whole file too, even where its volume line is intact.
        MusicVolume = 7;
        menu_.ReadStartupSettings();
        EXPECT_EQ(DisplayModeIndex, 1) << what;  // the 800 x 600 window of a first start
        EXPECT_EQ(Language, 0) << what;
        EXPECT_EQ(MultiSampleCaps.AntiAliasLevel, 0) << what;
        menu_.ReadLateSettings();
        EXPECT_EQ(MusicVolume, 39) << what;
    }
    // A file that does not decipher to a settings list at all.
    dir_.Write("FIRSTINT.CFG", std::string("\x01\x02\x03", 3));
    EXPECT_NO_THROW(menu_.ReadStartupSettings());
    EXPECT_EQ(DisplayModeIndex, 1);
}

// A settings file far larger than any the game writes counts as damaged, even when its first
// lines are good; a gibibyte of nothing is refused without being read.
TEST_F(SettingsTest, OversizedFileCountsAsMissing) {
    vcl::TStringList padded = Settings("3210240768", 1, 4);
    // (2 << 20) / 4 = 524288 extra lines, each 5 bytes with its CR LF, make about 2.6 million
    // bytes behind 14 good lines.
    padded.Lines().resize(padded.Count() + (std::size_t(2) << 20) / 4, "pad");
    WriteSettingsFile(padded);
    menu_.ReadStartupSettings();
    EXPECT_EQ(DisplayModeIndex, 1) << "the defaults of a first start";
    EXPECT_EQ(Language, 0);
    EXPECT_EQ(MultiSampleCaps.AntiAliasLevel, 0);

    // The same first lines in a file of normal size are taken.
    WriteSettingsFile(Settings("3210240768", 1, 4));
    menu_.ReadStartupSettings();
    EXPECT_EQ(Language, 1);

    // Growing the file keeps its good start and fills the rest with zeros, so only the size can be
    // the reason for the refusal. Language was 1 just before, which makes the 0 below a real
    // change.
    std::filesystem::resize_file(dir_.Host("FIRSTINT.CFG"), std::uintmax_t(1) << 30);
    MusicVolume = 7;
    EXPECT_NO_THROW(menu_.ReadStartupSettings());
    EXPECT_EQ(Language, 0);
    menu_.ReadLateSettings();
    EXPECT_EQ(MusicVolume, 39);
}

TEST_F(SettingsTest, LateValuesAreKeptWithinWhatExists) {
    struct Case {
        const char* what;
        int line;
        std::string value;
        int tracks;
        std::function<int()> get;
        int want;
    };
    // The getters read the globals when they are called, after the file was loaded. The int
    // conversion keeps the byte-sized values from being printed as characters.
    auto volume = [] { return int(MusicVolume); };
    auto choice = [] { return int(MusicChoice); };
    auto bright = [] { return int(BrightnessStep); };
    auto font = [] { return int(FontChoice); };
    // Two rules meet here: a number that fits its type but is out of range goes to the nearest
    // limit, 200 to 49, while one that does not fit the type, or is no number, gives 0. For music,
    // 1 is random and the tracks start at 2, so with 3 tracks the highest choice is 3 + 1 = 4.
    const Case cases[] = {
        {"volume above the menu's 49", 6, "200", 3, volume, 49},
        {"volume beyond a byte", 6, "300", 3, volume, 0},
        {"volume negative", 6, "-1", 3, volume, 0},
        {"brightness above 14", 10, "100", 3, bright, 14},
        {"brightness below -14", 10, "-128", 3, bright, -14},
        {"brightness beyond a signed byte", 10, "128", 3, bright, 0},
        {"brightness in range", 10, "-14", 3, bright, -14},
        {"track beyond the list", 4, "9", 3, choice, 4},
        {"last track", 4, "4", 3, choice, 4},
        {"random", 4, "1", 3, choice, 1},
        {"no tracks at all", 4, "2", 0, choice, 0},
        {"font not a number", 9, "x", 3, font, 0},
    };
    for (const Case& c : cases) {
        vcl::TStringList lines = Settings();
        lines[c.line] = c.value;
        WriteSettingsFile(lines);
        MusicTrackCount = static_cast<std::uint8_t>(c.tracks);
        menu_.ReadLateSettings();
        EXPECT_EQ(c.get(), c.want) << c.what;
    }
}

TEST_F(SettingsTest, LanguageIsKeptWithinTheLanguages) {
    struct Case {
        int fileLanguage;
        int languageCount;
        int atStart;
        int late;
    };
    // The start-up read does not yet go by LanguageCount: 1 is taken even when only one language
    // exists, and the late read then puts it back to 0. Values such as 7 fall to 0 at once. A
    // count of 0 leaves the language alone.
    const Case cases[] = {{1, 2, 1, 1}, {1, 1, 1, 0}, {7, 2, 0, 0}, {255, 5, 0, 0}, {1, 0, 1, 1}};
    for (const Case& c : cases) {
        WriteSettingsFile(Settings("9908000600", c.fileLanguage));
        LanguageCount = static_cast<std::uint8_t>(c.languageCount);
        menu_.ReadStartupSettings();
        EXPECT_EQ(Language, c.atStart) << c.fileLanguage;
        menu_.ReadLateSettings();
        EXPECT_EQ(Language, c.late) << c.fileLanguage << " of " << c.languageCount;
    }
}

TEST_F(SettingsTest, DefaultsWithoutAFile) {
    // With several tracks the default is 1, random. A single track is chosen directly as 2, and
    // without tracks the choice is 0.
    for (auto [tracks, choice] : {std::pair{0, 0}, std::pair{1, 2}, std::pair{2, 1}, std::pair{5, 1}}) {
        MusicTrackCount = static_cast<std::uint8_t>(tracks);
        PlayingMusicChoice = 9;
        menu_.ReadLateSettings();
        EXPECT_EQ(MusicVolume, 39);
        EXPECT_EQ(MusicChoice, choice) << tracks;
        EXPECT_EQ(PlayingMusicChoice, 0);
    }
}

TEST_F(SettingsTest, WhatTheMachineLacksStaysOff) {
    for (bool withFile : {true, false}) {
        if (withFile)
            WriteSettingsFile(Settings());
        else
            vcl::DeleteDataFile("FIRSTINT.CFG");
        SoundDevicePresent = false;
        StencilAvailable = false;
        // Both are switched on beforehand, so the method has to turn them off itself. This must
        // hold on the path with a file and on the one with defaults.
        SoundOn = ShadowsOn = true;
        menu_.ReadLateSettings();
        EXPECT_EQ(MusicChoice, 0) << withFile;
        EXPECT_FALSE(SoundOn) << withFile;
        EXPECT_FALSE(ShadowsOn) << withFile;
    }
}

TEST_F(SettingsTest, ModeChoice) {
    struct Case {
        const char* what;
        vcl::TStringList modes;
        const char* savedCode;  // nullptr: no settings file
        int index;
        bool fullscreen;
        int width, height, depth;
    };
    // A copy is needed because the loop below overwrites DisplayModes with the list of each case.
    const vcl::TStringList all = DisplayModes;
    const vcl::TStringList no800 = {"9906400480", "16064004800", "32102407682"};
    const vcl::TStringList windowsOnly = {"9906400480", "9908000600"};
    const vcl::TStringList twice = {"9908000600", "32102407680", "32102407681"};
    // Without a usable saved code the 800 x 600 window is taken on a first start. Where that is
    // missing, or a saved mode is no longer offered, the first fullscreen entry is used, and index
    // 0 if there are only windows. A window takes its depth from the desktop, 32 here.
    const Case cases[] = {
        {"first start", all, nullptr, 1, false, 800, 600, 32},
        {"first start without the 800 x 600 window", no800, nullptr, 1, true, 640, 480, 16},
        {"saved fullscreen mode with its index", all, "3210240768", 4, true, 1024, 768, 32},
        {"saved window", all, "9906400480", 0, false, 640, 480, 32},
        {"saved mode no longer offered", all, "3216001200", 2, true, 640, 480, 16},
        {"only windows offered", windowsOnly, "3216001200", 0, false, 640, 480, 32},
        {"the last match wins", twice, "3210240768", 2, true, 1024, 768, 32},
    };
    for (const Case& c : cases) {
        DisplayModes = c.modes;
        if (c.savedCode)
            WriteSettingsFile(Settings(c.savedCode));
        else
            vcl::DeleteDataFile("FIRSTINT.CFG");
        menu_.ReadStartupSettings();
        EXPECT_EQ(DisplayModeIndex, c.index) << c.what;
        EXPECT_EQ(DisplaySettings.Fullscreen, c.fullscreen) << c.what;
        EXPECT_EQ(DisplaySettings.Width, c.width) << c.what;
        EXPECT_EQ(DisplaySettings.Height, c.height) << c.what;
        EXPECT_EQ(DisplaySettings.Depth, c.depth) << c.what;
    }
}

TEST_F(SettingsTest, NoModeAtAllEndsTheProgram) {
    DisplayModes.Clear();
    EXPECT_THROW(menu_.ReadStartupSettings(), ProcessEnded);
    // ASSERT stops the test when no message was shown; the next line would otherwise index an
    // empty list.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].first,
              "No valid screen-resolution     \r\nwas found. Are you sure\r\nthat you have a graphic-\r\n"
              "card installed ?????\r\n\r\nProgram terminates...");
}

TEST_F(SettingsTest, DesignResolution) {
    struct Case {
        std::optional<vcl::TStringList> file;
        int width, height;
    };
    // Width and height are accepted only as a pair: with 1024 and abc the valid width is dropped
    // too. 0 and numbers above 65535 are invalid. The valid 1024 x 768 comes before the bad files,
    // so their 800 x 600 cannot be left over from an earlier case.
    const Case cases[] = {
        {std::nullopt, 800, 600},
        {vcl::TStringList{"1024", "768"}, 1024, 768},
        {vcl::TStringList{"0", "600"}, 800, 600},
        {vcl::TStringList{"1024", "abc"}, 800, 600},
        {vcl::TStringList{"70000", "600"}, 800, 600},
        {vcl::TStringList{"640"}, 800, 600},
    };
    for (const Case& c : cases) {
        if (c.file)
            Cipher->SaveList("DEFRESO.TXT", TEncrypt::kEncipher, *c.file, FileCipherKey, false, true);
        else
            vcl::DeleteDataFile("DEFRESO.TXT");
        menu_.ReadStartupSettings();
        EXPECT_EQ(DisplaySettings.DesignWidth, c.width);
        EXPECT_EQ(DisplaySettings.DesignHeight, c.height);
    }
}

// The screen-mode switch against a recording engine.
class ScreenModeTest : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        screen = {800, 600, 32, false};
        DisplaySettings.DesignWidth = 800;
        DisplaySettings.DesignHeight = 600;
        FontSizePercent = 150;
        ScreenServices.SetWindowPosition = [this](std::uint32_t x, std::uint32_t y) {
            calls.push_back("pos " + std::to_string(x) + "," + std::to_string(y));
        };
        ScreenServices.SetMultiSample = [this](std::uint32_t t, std::uint32_t s) {
            calls.push_back("ms " + std::to_string(t) + "," + std::to_string(s));
            // Kept so that the next mode change can fail because of the level, as multiSampleWorks
            // demands.
            multiSample = t;
        };
        ScreenServices.ChangeDisplayMode = [this](std::uint32_t w, std::uint32_t h, std::int32_t d, bool f) {
            calls.push_back("mode " + std::to_string(w) + "x" + std::to_string(h) + "x" + std::to_string(d) +
                            (f ? " full" : " window"));
            // A failed change returns before screen is updated, so the recorded state stays that
            // of the mode still running.
            if (failing.count(w) || (multiSample >= 2 && !multiSampleWorks))
                return E_FAIL;
            screen = {w, h, d, f};
            return S_OK;
        };
        ScreenServices.UpdateAspectRatio = [this] {
            calls.push_back("aspect");
            return screen.Fullscreen;
        };
        AppServices.StopMusicAndSounds = [this] { calls.push_back("stop"); };
    }
    std::vector<std::string> calls;
    std::set<std::uint32_t> failing;
    std::uint32_t multiSample = 0;
    bool multiSampleWorks = true;
};

TEST_F(ScreenModeTest, Decisions) {
    struct Case {
        const char* what;
        std::string code;
        int level, edit;
        std::vector<std::string> calls;
    };
    // Positions centre the new size on the 1024 x 768 desktop: (1024 - 800) / 2 = 112 and (768 -
    // 600) / 2 = 84. A mode larger than the desktop goes to 0,0 instead of a negative place. The
    // ms call appears only when the level changes, and it comes before the mode change that puts
    // it into effect.
    const Case cases[] = {
        {"same mode, same level: nothing", "9908000600", 0, 0, {}},
        {"only the level changed: reset in the same mode", "9908000600", 0, 4,
         {"ms 4,1", "stop", "pos 112,84", "mode 800x600x32 window", "aspect"}},
        {"level off again", "9908000600", 4, 0,
         {"ms 0,3", "stop", "pos 112,84", "mode 800x600x32 window", "aspect"}},
        {"a smaller window", "9906400480", 0, 0, {"stop", "pos 192,144", "mode 640x480x32 window", "aspect"}},
        {"window to fullscreen of the same size", "16080006003", 0, 0,
         {"stop", "pos 112,84", "mode 800x600x16 full", "aspect"}},
        {"fullscreen larger than the desktop", "32160012005", 0, 0,
         {"stop", "pos 0,0", "mode 1600x1200x32 full", "aspect"}},
        {"a code with a non-digit in its last place is no mode", "990640048x", 0, 0, {}},
        {"no mode but a new level: the reset runs in the mode there is", "990640048x", 0, 4,
         {"ms 4,1", "stop", "pos 112,84", "mode 800x600x32 window", "aspect"}},
        {"an empty code and the level off again", "", 4, 0,
         {"ms 0,3", "stop", "pos 112,84", "mode 800x600x32 window", "aspect"}},
    };
    for (const Case& c : cases) {
        // Each case starts from the same window, since a successful change in the case before has
        // overwritten screen.
        screen = {800, 600, 32, false};
        calls.clear();
        MultiSampleCaps.AntiAliasLevel = static_cast<std::uint8_t>(c.level);
        MultiSampleCaps.EditLevel = static_cast<std::uint8_t>(c.edit);
        menu_.ApplyScreenMode(c.code, false);
        EXPECT_EQ(calls, c.calls) << c.what;
        EXPECT_EQ(MultiSampleCaps.AntiAliasLevel, c.edit) << c.what;
    }
}

TEST_F(ScreenModeTest, ANewLevelWithoutAModeResetsTheFullscreenModeThereIs) {
    screen = {1024, 768, 16, true};
    MultiSampleCaps.EditLevel = 2;
    // Eight digits are too few for a mode, so only the new level counts and size, depth and
    // fullscreen state are taken from the running mode.
    menu_.ApplyScreenMode("16102407", false);
    EXPECT_EQ(calls, (std::vector<std::string>{"ms 2,1", "stop", "pos 0,0", "mode 1024x768x16 full", "aspect"}));
    EXPECT_EQ(MultiSampleCaps.AntiAliasLevel, 2);
}

TEST_F(ScreenModeTest, FullscreenDepthMatters) {
    screen = {1024, 768, 32, true};
    menu_.ApplyScreenMode("32102407682", false);
    EXPECT_TRUE(calls.empty());
    menu_.ApplyScreenMode("16102407680", false);
    EXPECT_EQ(calls, (std::vector<std::string>{"stop", "pos 0,0", "mode 1024x768x16 full", "aspect"}));
}

TEST_F(ScreenModeTest, ScalesFollowTheNewMode) {
    WideDesktop = true;
    menu_.ApplyScreenMode("32128010243", false);
    // The scales are the new size over the design size: 1280 / 800 = 1.6. The font scales multiply
    // this by the font size, 150 percent, giving 2.4.
    EXPECT_FLOAT_EQ(ScaleX, 1.6f);
    EXPECT_FLOAT_EQ(ScaleY, 1024.0f / 600.0f);
    EXPECT_FLOAT_EQ(FontScaleX, 2.4f);
    EXPECT_FLOAT_EQ(FontScaleY, 1.5f * 1024.0f / 600.0f);
    EXPECT_TRUE(WideDesktop);
}

TEST_F(ScreenModeTest, AtStartResetsTheCurrentModeWithTheSavedLevel) {
    MultiSampleCaps.AntiAliasLevel = 4;
    MultiSampleCaps.EditLevel = 4;
    ScaleX = 0.5f;
    DesktopDepth = 24;
    menu_.ApplyScreenMode("", true);
    // At the start no sound is stopped and the window is not moved, while the level is set even if
    // it has not changed. A window takes the desktop's depth, 24, not the 32 reported by the
    // screen; the fullscreen case below keeps its own 16.
    EXPECT_EQ(calls, (std::vector<std::string>{"ms 4,1", "mode 800x600x24 window", "aspect"}));
    EXPECT_FLOAT_EQ(ScaleX, 0.5f) << "the loading sequence sets the scales";

    calls.clear();
    screen = {1024, 768, 16, true};
    MultiSampleCaps.AntiAliasLevel = 0;
    menu_.ApplyScreenMode("", true);
    EXPECT_EQ(calls, (std::vector<std::string>{"ms 0,3", "mode 1024x768x16 full", "aspect"}));
}

TEST_F(ScreenModeTest, FailedChangeRestoresThePreviousMode) {
    DisplayModeIndex = 1;
    MultiSampleCaps.EditLevel = 2;
    failing = {1024};
    menu_.ApplyScreenMode("32102407682", false);
    // The way back also switches the level off before it returns to the old size. Music was
    // stopped before the first attempt and is not stopped again, and the aspect ratio is updated
    // once, after the mode that worked.
    EXPECT_EQ(calls, (std::vector<std::string>{"ms 2,1", "stop", "pos 0,0", "mode 1024x768x32 full", "ms 0,3",
                                               "pos 112,84", "mode 800x600x32 window", "aspect"}));
    EXPECT_EQ(screen.Width, 800u);
    EXPECT_FALSE(screen.Fullscreen);
    EXPECT_EQ(DisplayModeIndex, 1);
    EXPECT_EQ(MultiSampleCaps.AntiAliasLevel, 0) << "a failing level is not kept either";
    EXPECT_EQ(MultiSampleCaps.EditLevel, 0);

    // What is saved afterwards is the mode that runs.
    LoadingStep = 100;
    menu_.WriteSettings();
    EXPECT_EQ(ReadBack()[0], "9908000600");
}

TEST_F(ScreenModeTest, NoModeWorksAnyMoreEndsTheProgram) {
    // Both the wanted width and the one to fall back to fail, so no mode is left to run in.
    failing = {1024, 800};
    EXPECT_THROW(menu_.ApplyScreenMode("32102407682", false), ProcessEnded);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].first.substr(0, 26), "No valid screen-resolution");
}

TEST_F(ScreenModeTest, AtStartFallsBackToNoAntiAliasing) {
    multiSampleWorks = false;
    MultiSampleCaps.AntiAliasLevel = 8;
    menu_.ApplyScreenMode("", true);
    EXPECT_EQ(calls, (std::vector<std::string>{"ms 8,1", "mode 800x600x32 window", "ms 0,3", "mode 800x600x32 window",
                                               "aspect"}));
    EXPECT_EQ(MultiSampleCaps.AntiAliasLevel, 0);

    calls.clear();
    // Now the size itself fails, so the second attempt without anti-aliasing fails too and the
    // program ends before the aspect ratio is updated.
    failing = {800};
    MultiSampleCaps.AntiAliasLevel = 8;
    EXPECT_THROW(menu_.ApplyScreenMode("", true), ProcessEnded);
    EXPECT_EQ(calls, (std::vector<std::string>{"ms 8,1", "mode 800x600x32 window", "ms 0,3", "mode 800x600x32 window"}));
}

} // namespace
