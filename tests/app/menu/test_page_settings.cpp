// The text of each setting in English and German: the screen mode from its code, the switches,
// the music track's name, the anti-aliasing level brought to one the chosen mode can do, the
// language's name; lists and values that are missing or out of range give no text.
#include "PagesFixture.h"

#include "vcl/Paths.h"

namespace {

// Asks for the text of one setting at a time, by its kind number, and compares it in both
// languages. FormatSetting is given just the kind and reads the rest from shared settings, so a
// test sets those first, such as DisplayModes or MusicChoice.
class SettingTextTest : public PagesTest {
protected:
    // Language has to be set before the call because FormatSetting reads it. It keeps the new
    // value afterwards, so it is German once ExpectBoth returns.
    std::string Say(std::uint8_t kind, std::uint8_t language) {
        Language = language;
        return text.FormatSetting(kind);
    }
    void ExpectBoth(std::uint8_t kind, const std::string& english, const std::string& german) {
        EXPECT_EQ(Say(kind, lgEnglish), english);
        EXPECT_EQ(Say(kind, lgGerman), german);
    }
};

// Two digits give the kind of screen, 99 for a window or else the colour depth, then four give the
// width and four the height: 16 1024 0768 is 16 bit, 1024 X 768. Digits after these ten do not
// change the text.
TEST_F(SettingTextTest, ScreenMode) {
    const struct {
        const char* code;
        const char* text;
    } cases[] = {
        {"9908000600", "WINDOW 800 X 600"},
        {"1610240768", "FULLSCREEN, 16 BIT 1024 X 768"},
        {"3206400480", "FULLSCREEN, 32 BIT 640 X 480"},
        {"32064004800", "FULLSCREEN, 32 BIT 640 X 480"},  // a mode with its number behind the code
        {"3216001200", "FULLSCREEN, 32 BIT 1600 X 1200"},
        {"99128", ""},                                    // not a code
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // The first entry is a valid mode with a different text, so reading the wrong entry would
        // show as a difference.
        DisplayModes = vcl::TStringList{"1608000600", c.code};
        DisplayModeIndex = 1;
        ExpectBoth(0, c.text, c.text);
    }
    // With two entries the last index is 1, so 2 lies just past the list.
    DisplayModeIndex = 2;
    ExpectBoth(0, "", "");
}

// Kinds 1 and 10 follow the same rule: the text is ON only if the switch is on and the hardware
// can do it.
TEST_F(SettingTextTest, Switches) {
    const struct {
        bool on, possible;
        const char* english;
        const char* german;
    } cases[] = {
        {true, true, "ON", "AN"},
        {false, true, "OFF", "AUS"},
        {true, false, "OFF", "AUS"},
        {false, false, "OFF", "AUS"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.on ? "on" : "off") + (c.possible ? "" : ", not possible"));
        ShadowsOn = c.on;
        StencilAvailable = c.possible;
        ExpectBoth(1, c.english, c.german);
        SoundOn = c.on;
        SoundDevicePresent = c.possible;
        ExpectBoth(10, c.english, c.german);
    }
}

// Choices 0 and 1 are fixed words and the tracks start at 2, so choice 3 is the second name in the
// list.
TEST_F(SettingTextTest, Music) {
    const struct {
        std::uint8_t choice;
        const char* english;
        const char* german;
    } cases[] = {
        {0, "OFF", "AUS"}, {1, "RANDOM", "ZUFALL"}, {2, "CALM", "RUHIG"}, {3, "DRIVE", "TREIBEND"},
        {6, "", ""},       // past the list
        {100, "", ""},     // no track number
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.choice));
        MusicChoice = c.choice;
        ExpectBoth(11, c.english, c.german);
    }
    WriteList("MUSIC.TXT", {});
    MusicChoice = 2;
    ExpectBoth(11, "", "");
}

// The level falls to the highest offered type that is not above it, or to 0 if there is none: 6
// with 2 and 4 gives 4, but 3 with only 4 gives 0.
TEST_F(SettingTextTest, AntiAliasingLevelBroughtToOneTheModeCanDo) {
    const struct {
        const char* what;
        const char* code;
        std::vector<int> fullscreen, windowed;  // the types each table offers
        std::uint8_t level;
        std::uint8_t result;
    } cases[] = {
        {"6 with 2 and 4: 4", "3210240768", {2, 4}, {}, 6, 4},
        {"4 with 2 and 4 stays", "3210240768", {2, 4}, {}, 4, 4},
        {"3 with only 4: off", "3210240768", {4}, {}, 3, 0},
        {"1 is off", "3210240768", {2, 4}, {}, 1, 0},
        {"nothing offered: off", "3210240768", {}, {}, 8, 0},
        {"a window uses its own table", "9908000600", {2, 4, 8}, {2}, 8, 2},
        {"a full screen uses its own table", "1608000600", {8}, {2}, 8, 8},
        {"above 16 counts from 16", "3210240768", {2, 16}, {}, 200, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts from empty tables, otherwise types offered by an earlier case would still count.
        MultiSampleCaps = TMultiSampleCaps{};
        // Entry 1 is set along with any offered type, so an empty list leaves the whole table
        // false.
        for (int t : c.fullscreen)
            MultiSampleCaps.Fullscreen[1] = MultiSampleCaps.Fullscreen[static_cast<std::size_t>(t)] = true;
        for (int t : c.windowed)
            MultiSampleCaps.Windowed[1] = MultiSampleCaps.Windowed[static_cast<std::size_t>(t)] = true;
        DisplayModes = vcl::TStringList{c.code};
        DisplayModeIndex = 0;
        for (std::uint8_t language : {lgEnglish, lgGerman}) {
            // FormatSetting writes the corrected level back, so it is set again for each language;
            // otherwise the German pass would start from an already corrected value.
            MultiSampleCaps.EditLevel = c.level;
            const std::string shown = Say(15, language);
            EXPECT_EQ(MultiSampleCaps.EditLevel, c.result);
            if (c.result == 0) {
                EXPECT_EQ(shown, language ? "AUS" : "OFF");
            } else {
                EXPECT_EQ(shown, std::to_string(c.result) + (language ? "-FACH" : "-FOLD"));
            }
        }
    }
}

TEST_F(SettingTextTest, LanguageName) {
    Language = lgEnglish;
    EXPECT_EQ(text.FormatSetting(30), "ENGLISH");
    Language = lgGerman;
    EXPECT_EQ(text.FormatSetting(30), "DEUTSCH");
    // Language is still German here, and the shortened list has no second name for it.
    WriteList("LANGS.TXT", {"ENGLISH"});
    EXPECT_EQ(text.FormatSetting(30), "") << "a language the list does not name";
    FreshFolder();
    vcl::DeleteDataFile("LANGS.TXT");
    EXPECT_EQ(text.FormatSetting(30), "");
}

TEST_F(SettingTextTest, OtherKindsHaveNoTextAndLayNothingOut) {
    for (std::uint8_t kind : {2, 12, 16, 31, 97, 99, 100, 102, 255}) {
        SCOPED_TRACE(int(kind));
        // Empties the slots first, so an item found below could only come from FormatSetting.
        menu.ClearItems();
        ExpectBoth(kind, "", "");
        for (int i = 1; i <= 25; ++i)
            EXPECT_EQ(Item(i).Kind, ikEmpty);
    }
}

} // namespace
