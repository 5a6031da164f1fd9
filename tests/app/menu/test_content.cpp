// The content lists, the menu's starting defaults, the cursor, the sound bank and the menu
// music: what each reads, and what a missing, empty or damaged list gives instead.
#include "LoadingFixture.h"

#include "Project1.h"
#include "u_music.h"

#include "Sounds.h"
#include "audio/dsound.h"
#include "audio/wave.h"

#include <filesystem>
#include <optional>

namespace {

// Checks how the menu turns its data files into settings, sound slots and music calls, and what it
// falls back on. The table tests that use files empty the data folder for each row, write that
// row's enciphered files, put marker values into the shared globals, call one menu method and
// compare the globals or the slots. Cursor list parsing is also tested directly on lines, without
// files. SoundBankTest puts a real music engine behind the loading services, while the menu music
// test reads the recorded events. The last test reads the shipped demo data.
struct Lists {
    // No value means that the file is not written at all, while an empty string means a file of no
    // length. The two can give different results: a missing SPLASH.TXT leaves 0 seconds, an empty
    // one gives 5.
    std::optional<std::string> langs, music, fonts, splash;
};

// The track count is the number of names divided by the number of languages listed, rounded down:
// seven names for two languages give 3. The division uses the listed languages even where
// LanguageCount is held at 2, so six names under three languages give 2 tracks, not 3. In
// SPLASH.TXT a number out of range goes to the nearest limit: 300 seconds become 255, and -4
// become 0.
TEST_F(LoadingTest, ContentListsAndTheirFallbacks) {
    const struct {
        const char* what;
        Lists files;
        int languages, tracks, fontCount, pictures, slide, last;
        bool stay;
    } rows[] = {
        {"no lists at all", {}, 1, 0, 1, 0, 0, 0, false},
        {"two languages, seven track names: the seventh is left over",
         {"ENGLISH\r\nDEUTSCH\r\n", "A\r\nB\r\nC\r\nD\r\nE\r\nF\r\nG\r\n", {}, {}}, 2, 3, 1, 0, 0, 0, false},
        {"an empty last line is not counted",
         {"ENGLISH\r\nDEUTSCH\r\n\r\n", "A\r\nB\r\n\r\n", "ONE\r\nTWO\r\n\r\n", {}}, 2, 1, 2, 0, 0, 0, false},
        {"lines ending in LF alone or CR alone", {"ENGLISH\nDEUTSCH\n", "A\rB\rC\rD\r", {}, {}}, 2, 2, 1, 0, 0, 0,
         false},
        // An empty language list would divide the track names by zero.
        {"an empty language list counts as one language", {"", "A\r\nB\r\n", {}, {}}, 1, 2, 1, 0, 0, 0, false},
        // Only English and German texts exist; the track names still come in three blocks.
        {"three languages", {"EN\r\nDE\r\nFR\r\n", "A\r\nB\r\nC\r\nD\r\nE\r\nF\r\n", {}, {}}, 2, 2, 1, 0, 0, 0,
         false},
        {"an empty font list counts as a missing one", {{}, {}, "", {}}, 1, 0, 1, 0, 0, 0, false},
        {"an empty music list has no tracks", {{}, "", {}, {}}, 1, 0, 1, 0, 0, 0, false},
        {"the four exit-picture lines", {{}, {}, {}, "3\r\n4\r\n5\r\nTRUE\r\n"}, 1, 0, 1, 3, 4, 5, true},
        {"the switch in lower-case letters", {{}, {}, {}, "1\r\n2\r\n3\r\ntrue\r\nignored\r\n"}, 1, 0, 1, 1, 2, 3,
         true},
        {"any other word keeps the last picture from staying", {{}, {}, {}, "2\r\n2\r\n2\r\nYES\r\n"}, 1, 0, 1, 2, 2, 2,
         false},
        {"words where numbers belong give 0 pictures and 5 seconds", {{}, {}, {}, "many\r\nlong\r\nlonger\r\n-\r\n"},
         1, 0, 1, 0, 5, 5, false},
        // Only the first three pictures have a transition.
        {"more than three pictures", {{}, {}, {}, "7\r\n1\r\n1\r\nFALSE\r\n"}, 1, 0, 1, 3, 1, 1, false},
        {"counts out of a byte's range", {{}, {}, {}, "-1\r\n300\r\n-4\r\nFALSE\r\n"}, 1, 0, 1, 0, 255, 0, false},
        {"a short list: the missing lines take their defaults", {{}, {}, {}, "2\r\n9\r\n"}, 1, 0, 1, 2, 9, 5, false},
        {"an empty list", {{}, {}, {}, ""}, 1, 0, 1, 0, 5, 5, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        // Files of the previous row must not remain. The third row writes a FONTS.TXT with two
        // fonts, and the fourth expects the single font of a missing list. The folder itself is
        // removed too, so it is made again.
        std::filesystem::remove_all(dir.Path());
        std::filesystem::create_directories(dir.Path());
        const std::pair<const char*, const std::optional<std::string>*> files[] = {
            {"LANGS.TXT", &r.files.langs}, {"MUSIC.TXT", &r.files.music},
            {"FONTS.TXT", &r.files.fonts}, {"SPLASH.TXT", &r.files.splash}};
        // `*text` asks whether the row has this file, and `**text` is its content. Testing the
        // content instead would skip the empty files that several rows are about.
        for (const auto& [name, text] : files)
            if (*text)
                WriteData(name, **text);
        // Values a previous reading left behind must not survive.
        LanguageCount = MusicTrackCount = FontCount = 77;
        // Unlike the counts above, these start at 0, the value that rows without SPLASH.TXT expect
        // afterwards.
        ExitPicturesLeft = SlideSeconds = LastSlideSeconds = 0;
        StayOnLastPicture = false;
        menu.ReadContentLists();
        EXPECT_EQ(LanguageCount, r.languages);
        EXPECT_EQ(MusicTrackCount, r.tracks);
        EXPECT_EQ(FontCount, r.fontCount);
        EXPECT_EQ(ExitPicturesLeft, r.pictures);
        EXPECT_EQ(SlideSeconds, r.slide);
        EXPECT_EQ(LastSlideSeconds, r.last);
        EXPECT_EQ(StayOnLastPicture, r.stay);
    }
}

// Offsets must fit a signed byte, -128 to 127, and the colour an unsigned 32-bit number, written
// in decimal: 4278190335 is 0xFF0000FF. Three lines are needed. Numbers out of range are refused
// here, not moved to the nearest limit as in the exit-picture list.
TEST(ContentLists, CursorListLinesAndDamage) {
    const struct {
        const char* what;
        vcl::TStringList lines;
        bool read;
        int x, y;
        std::uint32_t colour;
    } rows[] = {
        {"offsets and a colour", {"5", "-3", "4278190335"}, true, 5, -3, 0xFF0000FFu},
        {"the whole colour range", {"-128", "127", "4294967295"}, true, -128, 127, 0xFFFFFFFFu},
        {"blanks around the numbers", {" 2 ", "\t1", " 16777215 "}, true, 2, 1, 0x00FFFFFFu},
        {"a fourth line is not read", {"1", "1", "0", "whatever"}, true, 1, 1, 0},
        {"an offset past a byte", {"128", "0", "0"}, false, 0, 0, 0},
        {"an offset below a byte", {"0", "-129", "0"}, false, 0, 0, 0},
        {"a colour past 32 bits", {"0", "0", "4294967296"}, false, 0, 0, 0},
        {"a negative colour", {"0", "0", "-1"}, false, 0, 0, 0},
        {"a word", {"left", "0", "0"}, false, 0, 0, 0},
        {"two lines", {"1", "1"}, false, 0, 0, 0},
        {"nothing", {}, false, 0, 0, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        TCursorSettings s;
        // No row expects an offset of 9, so the marker shows whether a refused list has changed
        // anything.
        s.HotSpotX = 9;
        s.HotSpotY = 9;
        s.Color = 0x12345678;
        EXPECT_EQ(ReadCursorSettings(r.lines, s), r.read);
        if (r.read) {
            EXPECT_EQ(s.HotSpotX, r.x);
            EXPECT_EQ(s.HotSpotY, r.y);
            EXPECT_EQ(s.Color, r.colour);
        } else {
            // All or nothing: in the row "0", "-129", "0" the first line is valid, yet HotSpotX
            // must still be 9 and not 0. A reader that stored each line as it went would fail
            // here.
            EXPECT_EQ(s.HotSpotX, 9) << "nothing is handed out";
            EXPECT_EQ(s.HotSpotY, 9);
            EXPECT_EQ(s.Color, 0x12345678u);
        }
    }
}

// Picture and list are independent of each other: without the picture the list's offsets still
// count, and without a usable list the picture is still loaded. In the damaged list the valid 3 on
// the first line is dropped with the rest, so the hot spot is 0, 0.
TEST_F(LoadingTest, CursorPictureAndHotSpot) {
    const struct {
        const char* what;
        bool picture;
        const char* list;
        int x, y;
        std::uint32_t colour;
    } rows[] = {
        {"picture and list", true, "3\r\n-2\r\n2164260863\r\n", 3, -2, 0x80FFFFFFu},
        {"no list: the picture's corner in white", true, nullptr, 0, 0, 0xFFFFFFFFu},
        {"a damaged list counts as none", true, "3\r\nright\r\n0\r\n", 0, 0, 0xFFFFFFFFu},
        {"no picture", false, "1\r\n1\r\n255\r\n", 1, 1, 0x000000FFu},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        std::filesystem::remove_all(dir.Path());
        std::filesystem::create_directories(dir.Path());
        if (r.picture)
            WritePicture("GRAPHICS\\CURSOR.K7P", 32, 32);
        if (r.list)
            WriteData("CURSOR.TXT", r.list);
        // A fresh object for each row, so a texture found afterwards comes from this LoadCursor
        // and not from the row before.
        cursorPicture = TQDTexture{};
        // The fallback has to be written, not merely left alone: with these markers a missing list
        // passes only if LoadCursor itself sets 0, 0 and white.
        MouseState.HotSpotX = MouseState.HotSpotY = 99;
        MouseState.CursorColor = 0x11111111;
        menu.LoadCursor();
        EXPECT_EQ(cursorPicture.Texture != nullptr, r.picture);
        EXPECT_EQ(MouseState.HotSpotX, r.x);
        EXPECT_EQ(MouseState.HotSpotY, r.y);
        EXPECT_EQ(MouseState.CursorColor, r.colour);
    }
}

TEST_F(LoadingTest, MenuDefaultsFollowTheMachine) {
    const struct {
        bool stencil, sound;
    } rows[] = {{true, true}, {false, true}, {true, false}, {false, false}};
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string("stencil ") + (r.stencil ? "yes" : "no") + ", sound " + (r.sound ? "yes" : "no"));
        // MenuTest::SetUp has already filled this table with the starting styles. Without clearing
        // it, the checks below would pass even if SetMenuDefaults set no style.
        ColorFades.fill(TColorFade{});
        StencilAvailable = r.stencil;
        SoundDevicePresent = r.sound;
        // Both switches start as the opposite of what the row expects, so one that is left
        // untouched fails in every row.
        ShadowsOn = !r.stencil;
        SoundOn = !r.sound;
        HintsOn = ChangeBackground = false;
        // Also moved away from the expected 0 and -4, which the fixture set earlier.
        HintLines.FadeIndex = 3;
        HintLines.LetterSpacing = 0;
        menu.SetMenuDefaults();
        EXPECT_EQ(ShadowsOn, r.stencil);
        EXPECT_EQ(SoundOn, r.sound);
        EXPECT_TRUE(HintsOn);
        EXPECT_TRUE(ChangeBackground);
        EXPECT_EQ(HintLines.FadeIndex, 0);
        EXPECT_EQ(HintLines.LetterSpacing, -4);
        // Styles 0 and 2 as two samples of the table, every field.
        const TColorFade& a = ColorFades[0];
        // Compared as one tuple, so a single check covers all nine fields, and the u suffixes give
        // the expected numbers the unsigned type of the speed and colour fields.
        EXPECT_EQ(std::make_tuple(a.LowValue, a.HighValue, a.PulseMin, a.PulseMax, a.RiseSpeed, a.FallSpeed,
                                  a.LowColor, a.HighColor, a.UseAlpha),
                  std::make_tuple(0, 255, 140, 250, 850u, 1250u, 0x00FF00u, 0x00FFFFu, true));
        const TColorFade& c = ColorFades[2];
        EXPECT_EQ(std::make_tuple(c.LowValue, c.HighValue, c.PulseMin, c.PulseMax, c.RiseSpeed, c.FallSpeed,
                                  c.LowColor, c.HighColor, c.UseAlpha),
                  std::make_tuple(170, 170, 140, 250, 750u, 450u, 0xAA0000u, 0xAA0000u, true));
        EXPECT_FALSE(ColorFades[1].UseAlpha);
        EXPECT_EQ(ColorFades[5].LowColor, 0x007777u);
    }
}

// The sound bank on a real engine that mixes into memory: which file lands in which slot.
class SoundBankTest : public LoadingTest {
protected:
    void SetUp() override {
        // The base binds its recorders first; BindMusicEngineServices below has to follow it, or
        // sounds would be written down as events and never reach the engine's slots.
        LoadingTest::SetUp();
        // Chosen before the engine is made and initialised, so that no audio device is needed from
        // the start.
        DirectSoundSetBackend(TAudioBackend::Pull);
        music = std::make_unique<TQDMusicEngine>();
        ASSERT_EQ(music->Init(nullptr, 128, DMUS_APATH_DYNAMIC_STEREO), S_OK);
        MusicEngine = music.get();
        BindMusicEngineServices();
    }
    void TearDown() override {
        // The global is cleared before the engine is destroyed, so it never points at a dead one.
        // The backend goes back to the device only once the engine is gone, as it applies to the
        // whole process and would carry over into later tests.
        MusicEngine = nullptr;
        music.reset();
        DirectSoundSetBackend(TAudioBackend::Device);
        LoadingTest::TearDown();
    }
    // A sound of `frames` stereo frames, so each file can be told apart by its length.
    void WriteSound(const std::string& spelled, std::size_t frames) {
        // Two samples a frame, one for each channel: 100 frames need 200 values. The value itself
        // does not matter, as only the length is compared.
        const std::vector<std::int16_t> pcm(frames * 2, 1000);
        dir.Write(mkdata::DiskPathFor(spelled), mkdata::Encipher(spelled, FileCipherKey, mkdata::MakeWave(pcm, 2, 44100)));
    }
    // The length in frames of each slot's sound, 0 for a slot without one.
    std::vector<std::size_t> SlotLengths() {
        std::vector<std::size_t> out;
        // A slot may lack its sound, its segment or its samples; each case counts as 0 frames
        // instead of being followed through a null pointer. The first element of the result
        // belongs to slot 1.
        for (const auto& s : music->Sounds)
            out.push_back(s && s->Segment && s->Segment->Pcm() ? s->Segment->Pcm()->Frames() : 0);
        return out;
    }
    std::unique_ptr<TQDMusicEngine> music;
};

// Slot 1 holds the default sound and number n goes into slot n + 2, so three numbered sounds fill
// four slots while SoundCount stays 3. Only names made of S and a number are counted: WIN, SX and
// S1A are passed over. Without a numbered sound even an existing X.K7V gets no slot.
TEST_F(SoundBankTest, SoundFilesGoIntoTheirSlots) {
    const struct {
        const char* what;
        bool device;
        std::vector<std::pair<std::string, std::size_t>> files;
        int soundCount;
        std::vector<std::size_t> slots;  // frames of slots 1, 2, ...
    } rows[] = {
        {"the default sound and three numbered ones", true,
         {{"SOUNDS\\X.K7V", 100}, {"SOUNDS\\S0.K7V", 200}, {"SOUNDS\\S1.K7V", 300}, {"SOUNDS\\S2.K7V", 400}}, 3,
         {100, 200, 300, 400}},
        {"no default sound: the first numbered one is the default too", true,
         {{"SOUNDS\\S0.K7V", 200}, {"SOUNDS\\S1.K7V", 300}, {"SOUNDS\\S2.K7V", 400}}, 3, {200, 200, 300, 400}},
        {"other sounds in the folder are not numbered ones", true,
         {{"SOUNDS\\S0.K7V", 200}, {"SOUNDS\\WIN.K7V", 50}, {"SOUNDS\\SX.K7V", 60}, {"SOUNDS\\S1A.K7V", 70}}, 1,
         {200, 200}},
        // A gap: three numbered files are listed, so 0, 1 and 2 are loaded; 2 is missing and its
        // slot stays silent, so that no later number moves.
        {"a gap in the numbers", true, {{"SOUNDS\\S0.K7V", 200}, {"SOUNDS\\S1.K7V", 300}, {"SOUNDS\\S3.K7V", 500}},
         3, {200, 200, 300, 0}},
        {"no numbered sound: no slot at all", true, {{"SOUNDS\\X.K7V", 100}}, 0, {}},
        {"no sound device", false, {{"SOUNDS\\X.K7V", 100}, {"SOUNDS\\S0.K7V", 200}}, 0, {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        std::filesystem::remove_all(dir.Path());
        std::filesystem::create_directories(dir.Path());
        for (const auto& [name, frames] : r.files)
            WriteSound(name, frames);
        // A new engine for each row starts without slots; on the old one the previous row's sounds
        // would still be counted. The assignment destroys the old engine, so MusicEngine must be
        // pointed at the new one before anything is loaded.
        music = std::make_unique<TQDMusicEngine>();
        ASSERT_EQ(music->Init(nullptr, 128, DMUS_APATH_DYNAMIC_STEREO), S_OK);
        MusicEngine = music.get();
        SoundDevicePresent = r.device;
        SoundCount = 0;
        menu.LoadSoundBank(true);
        EXPECT_EQ(SoundCount, r.soundCount);
        // The engine's own count includes the default sound and silent slots, so it is compared
        // with the length of the row's list and not with SoundCount.
        EXPECT_EQ(music->SoundCount, static_cast<std::int32_t>(r.slots.size()));
        EXPECT_EQ(SlotLengths(), r.slots);
    }
}

// The menu music: the first call appends Ogg slot 1, later calls replace it; it loops at the
// chosen volume. Without the file nothing happens.
TEST_F(LoadingTest, MenuMusicGoesIntoOggSlotOne) {
    MenuMusicFirstLoad = true;
    // The volume setting reaches the engine as a percentage. Both values used here fit (setting +
    // 1) * 2: 39 gives 80 and 49 gives 100.
    MusicVolume = 39;
    menu.StartMenuMusic();
    EXPECT_TRUE(TakeEvents().empty()) << "no music file";
    // A start without a file does not use up the first load: the flag stays set, so the next start
    // that finds the file still counts as the first.
    EXPECT_TRUE(MenuMusicFirstLoad);

    // Plain text will do, because the recorder behind LoadOgg accepts whatever it is given; what
    // matters is that the file is there.
    WriteData("MUSIC\\MENU.OGG", "not even Ogg");
    const std::vector<std::string> start = {"ogg MUSIC\\MENU.OGG -> 1", "ogg loops -1 -> 1", "ogg volume 80 -> 1",
                                            "play ogg 1"};
    menu.StartMenuMusic();
    EXPECT_EQ(TakeEvents(), start);
    EXPECT_FALSE(MenuMusicFirstLoad);
    MusicVolume = 49;
    // The flag is now clear, yet the same slot is named and the four steps keep their order. Only
    // the volume line differs from the first start.
    menu.StartMenuMusic();
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"ogg MUSIC\\MENU.OGG -> 1", "ogg loops -1 -> 1",
                                                      "ogg volume 100 -> 1", "play ogg 1"}));
}

// Every content list the demo data ships reads without a repair, and its pictures load.
TEST_F(LoadingTest, TheShippedListsAndPicturesRead) {
    UseDemoData();
    vcl::TStringList lines;
    Cipher->LoadList("SPLASH.TXT", TEncrypt::kDecipher, lines, FileCipherKey, false, true);
    TExitPictureSettings exit;
    EXPECT_TRUE(ReadExitPictureSettings(lines, exit));
    // A list without exit pictures would also read correctly, so the demo data is held to at least
    // one.
    EXPECT_GE(exit.Count, 1);
    Cipher->LoadList("CURSOR.TXT", TEncrypt::kDecipher, lines, FileCipherKey, false, true);
    TCursorSettings cursorSettings;
    EXPECT_TRUE(ReadCursorSettings(lines, cursorSettings));
    for (const char* list : {"LANGS.TXT", "MUSIC.TXT", "FONTS.TXT"}) {
        SCOPED_TRACE(list);
        Cipher->LoadList(list, TEncrypt::kDecipher, lines, FileCipherKey, false, true);
        // An empty list would make the menu fall back on its defaults without a word, so the
        // shipped ones must each have a counted line.
        EXPECT_GT(CountedLines(lines), 0);
    }
    // Read again because the loop has left the lines of FONTS.TXT in `lines`.
    Cipher->LoadList("LANGS.TXT", TEncrypt::kDecipher, lines, FileCipherKey, false, true);
    EXPECT_EQ(CountedLines(lines), 2) << "the program has English and German texts";

    std::vector<std::string> pictures = {"SPLASH", "SPLASHB", "M-1", "LANGUAGE", "DEFAULT"};
    // Three is the most exit pictures the menu accepts. Each number has a plain picture and one
    // for each of the two languages, so n = 2 adds SPLASH2, SPLASH2-0 and SPLASH2-1.
    for (int n = 1; n <= 3; ++n) {
        pictures.push_back("SPLASH" + std::to_string(n));
        for (int language = 0; language < 2; ++language)
            pictures.push_back("SPLASH" + std::to_string(n) + "-" + std::to_string(language));
    }
    for (const std::string& p : pictures) {
        SCOPED_TRACE(p);
        // Made anew for each name, so the size and texture checked below cannot be left over from
        // the picture before.
        TQDTexture t;
        EXPECT_EQ(LoadTexture("GRAPHICS\\" + p + ".K7G", 0, 1, t, TEncrypt::kDecipher, FileCipherKey, false, true),
                  D3D_OK);
        EXPECT_GT(t.Width, 0);
        EXPECT_NE(t.Texture, nullptr);
    }
}

} // namespace
