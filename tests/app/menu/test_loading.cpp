// The loading sequence frame by frame: the splash and its progress bar, the one step each frame
// does and the globals it sets, the end of loading on the first page, and a font that cannot be
// loaded.
#include "LoadingFixture.h"

#include "Generators.h"

#include <filesystem>
#include <functional>
#include <map>
#include <tuple>

namespace {

// The shared values the steps set, so that a frame without a step can be seen to change none.
auto Snapshot() {
    return std::make_tuple(LanguageCount, MusicTrackCount, FontCount, ExitPicturesLeft, SlideSeconds,
                           LastSlideSeconds, StayOnLastPicture, MouseState.HotSpotX, MouseState.HotSpotY,
                           MouseState.CursorColor, SoundOn, ShadowsOn, HintsOn, ChangeBackground, MusicVolume,
                           MusicChoice, SoundCount, FontGlyphCount, CurrentPage, GameState, HintLines.LetterSpacing,
                           ColorFades[1].LowColor, ColorFades[4].HighColor, ScaleX, ScaleY, EffectType);
}

// The splash covers the screen; the cover, while there is one, lies over the bar's end.
void ExpectLoadingScreen(const std::vector<RecordedQuad>& quads, std::uint8_t step, float scaleX, float scaleY,
                         IDirect3DBaseTexture8* splash, IDirect3DBaseTexture8* cover, float width, float height) {
    SCOPED_TRACE("step " + std::to_string(step));
    const TProgressCover c = ProgressCover(step, scaleX, scaleY);
    ASSERT_EQ(quads.size(), c.Width > 0 ? 2u : 1u);
    EXPECT_EQ(quads[0].texture, splash);
    EXPECT_EQ(quads[0].x, 0.0f);
    EXPECT_EQ(quads[0].y, 0.0f);
    EXPECT_FLOAT_EQ(quads[0].w, width);
    EXPECT_FLOAT_EQ(quads[0].h, height);
    EXPECT_EQ(quads[0].colour, 0xFFFFFFFFu);
    if (c.Width > 0) {
        EXPECT_EQ(quads[1].texture, cover);
        EXPECT_EQ(quads[1].x, float(c.X));
        EXPECT_EQ(quads[1].y, float(c.Y));
        EXPECT_FLOAT_EQ(quads[1].w, float(c.Width));
        EXPECT_FLOAT_EQ(quads[1].h, float(c.Height));
    }
}

// Where the cover lies: the part of the bar 362..757 x 497..533 that step n has not reached.
TEST(ProgressCover, LiesOverTheBarNotReachedYet) {
    const struct {
        std::uint8_t step;
        float scaleX, scaleY;
        TProgressCover expected;
    } rows[] = {
        // 757 - 98 x 3.95 = 369.9, width 387.1
        {2, 1.0f, 1.0f, {370, 497, 387, 36}},
        {1, 1.0f, 1.0f, {366, 497, 391, 36}},    // 365.95 and 391.05
        {94, 1.0f, 1.0f, {733, 497, 24, 36}},    // 733.3 and 23.7
        // 757 - 39.5 = 717.5 and 39.5: both halves go to the even neighbour.
        {90, 1.0f, 1.0f, {718, 497, 40, 36}},
        {50, 1.0f, 1.0f, {560, 497, 198, 36}},   // 559.5 and 197.5
        {95, 1.0f, 1.0f, {0, 0, 0, 0}},          // the bar shows full from here on
        {100, 1.0f, 1.0f, {0, 0, 0, 0}},
        {0, 1.0f, 1.0f, {0, 0, 0, 0}},
        // 1024 x 768: scale 1.28 on both axes; 369.9 x 1.28 = 473.472, 387.1 x 1.28 = 495.488.
        {2, 1.28f, 1.28f, {473, 636, 495, 46}},
        // 640 x 480: 0.8; 717.5 x 0.8 = 574, 39.5 x 0.8 = 31.6, 497 x 0.8 = 397.6, 36 x 0.8 = 28.8.
        {90, 0.8f, 0.8f, {574, 398, 32, 29}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE("step " + std::to_string(r.step) + " at scale " + std::to_string(r.scaleX));
        const TProgressCover c = ProgressCover(r.step, r.scaleX, r.scaleY);
        EXPECT_EQ(c.X, r.expected.X);
        EXPECT_EQ(c.Y, r.expected.Y);
        EXPECT_EQ(c.Width, r.expected.Width);
        EXPECT_EQ(c.Height, r.expected.Height);
    }
}

// Frame by frame over the shipped demo data, with no settings file: what each step calls, the
// values it sets, and that the other frames only move the bar.
TEST_F(LoadingTest, EachFrameDoesItsOneStepWithTheDemoData) {
    UseDemoData();
    SoundDevicePresent = true;
    StencilAvailable = true;
    screenWidth = 1024;
    screenHeight = 768;
    engine.engine().Width = 1024;
    engine.engine().Height = 768;

    std::vector<std::string> bank;
    bank.push_back("sound SOUNDS\\X.K7V -> 1");
    for (int n = 0; n < 16; ++n) {
        bank.push_back("sound SOUNDS\\S" + std::to_string(n) + ".K7V -> " + std::to_string(n + 2));
        bank.push_back("volume 100 -> " + std::to_string(n + 2));
    }
    struct Step {
        std::vector<std::string> calls;
        std::function<void()> check;
    };
    const std::map<int, Step> steps = {
        {10, {{}, [] {
              // Two languages, four track names (two tracks), one font, three exit pictures.
              EXPECT_EQ(LanguageCount, 2);
              EXPECT_EQ(MusicTrackCount, 2);
              EXPECT_EQ(FontCount, 1);
              EXPECT_EQ(ExitPicturesLeft, 3);
              EXPECT_EQ(SlideSeconds, 3);
              EXPECT_EQ(LastSlideSeconds, 4);
              EXPECT_FALSE(StayOnLastPicture);
          }}},
        {20, {{}, [] {
              EXPECT_TRUE(SoundOn);
              EXPECT_TRUE(ShadowsOn);
              EXPECT_TRUE(HintsOn);
              EXPECT_TRUE(ChangeBackground);
              EXPECT_EQ(HintLines.FadeIndex, 0);
              EXPECT_EQ(HintLines.LetterSpacing, -4);
              EXPECT_EQ(ColorFades[1].LowColor, 0xCC9900u);
              EXPECT_EQ(ColorFades[4].HighColor, 0x00FFFFu);
          }}},
        {30, {{}, [this] {
              EXPECT_EQ(MouseState.HotSpotX, 0);
              EXPECT_EQ(MouseState.HotSpotY, 0);
              EXPECT_EQ(MouseState.CursorColor, 0xFFFFFFFFu);
              EXPECT_EQ(cursorPicture.Width, 32);
              EXPECT_NE(cursorPicture.Texture, nullptr);
          }}},
        {40, {{"game defaults"}, nullptr}},
        {50, {{}, [] {
              EXPECT_EQ(MusicVolume, 39);
              EXPECT_EQ(MusicChoice, 1) << "more than one track: random";
          }}},
        {55, {bank, [] { EXPECT_EQ(SoundCount, 16); }}},
        {60, {{"progress file"}, nullptr}},
        {65, {{"records"}, nullptr}},
        {70, {{"physics world"}, nullptr}},
        {75, {{"level, preview 1"}, nullptr}},
        {80, {{"resources: meshes fixed"}, nullptr}},
        {90, {{"tile footprints"}, nullptr}},
        {95, {{"resources: textures fixed"}, nullptr}},
        {97, {{"normalize normals"}, nullptr}},
        {98, {{}, [this] {
              EXPECT_NE(font.Texture, nullptr);
              EXPECT_EQ(FontGlyphCount, 58);
              EXPECT_FLOAT_EQ(FontScaleX, FontSizePercent * 1.28f / 100.0f);
          }}},
        {101, {{"ogg MUSIC\\MENU.OGG -> 1", "ogg loops -1 -> 1", "ogg volume 80 -> 1", "play ogg 1",
                "page with hints reset"},
               [this] {
                   EXPECT_EQ(CurrentPage, pgLanguageChoice) << "a first start with two languages";
                   EXPECT_EQ(EffectType, 2);
                   EXPECT_EQ(EffectDuration, 1500u);
                   EXPECT_EQ(BackgroundFileName, "LANGUAGE.K7G");
                   EXPECT_EQ(sounds, (std::vector<PlayedSound>{{0x4080, 5}}));
                   EXPECT_EQ(GameState, gsMenu);
               }}},
    };

    // The first frame loads the splash and its cover, sets the scale and draws nothing.
    menu.LoadingFrame();
    EXPECT_TRUE(recorder.Quads().empty());
    EXPECT_EQ(GameState, gsLoading);
    EXPECT_EQ(LoadingStep, 1);
    EXPECT_FLOAT_EQ(ScaleX, 1.28f);
    EXPECT_FLOAT_EQ(ScaleY, 1.28f);
    EXPECT_EQ(background.Width, 1024) << "the splash";
    EXPECT_EQ(next.Width, 256) << "the cover";
    IDirect3DBaseTexture8* splash = background.Texture;
    IDirect3DBaseTexture8* cover = next.Texture;
    EXPECT_TRUE(TakeEvents().empty());

    for (int frame = 2; frame <= 101; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        recorder.Clear();
        const auto before = Snapshot();
        menu.LoadingFrame();
        ASSERT_EQ(LoadingStep, frame);
        ExpectLoadingScreen(recorder.Quads(), static_cast<std::uint8_t>(frame), 1.28f, 1.28f, splash, cover, 1024.0f,
                            768.0f);
        const auto it = steps.find(frame);
        if (it == steps.end()) {
            EXPECT_TRUE(TakeEvents().empty());
            EXPECT_TRUE(Snapshot() == before) << "a frame without a step changes nothing";
            continue;
        }
        EXPECT_EQ(TakeEvents(), it->second.calls);
        if (it->second.check) {
            it->second.check();
        } else {
            EXPECT_TRUE(Snapshot() == before) << "the game's loaders set nothing of the menu's";
        }
        if (frame < 101) {
            EXPECT_EQ(GameState, gsLoading);
        }
    }
}

// How loading ends: the main page with a short cross-fade when the settings file exists or only
// one language is listed, else the language page with the corner rotation and its sound.
TEST_F(LoadingTest, LoadingEndsOnTheFirstPage) {
    WritePicture("GRAPHICS\\DEFAULT.K7G", 8, 8);
    const struct {
        const char* what;
        const char* languages;   // "LANGS.TXT", nullptr for none
        bool settingsFile;
        bool damagedSettings;
        bool soundOn;
        bool pagePictures;       // "M-1.K7G" and "LANGUAGE.K7G" exist
        std::uint8_t page, effect;
        std::uint32_t duration;
        const char* picture;
        std::vector<PlayedSound> played;
    } rows[] = {
        {"first start, two languages", "ENGLISH\r\nDEUTSCH\r\n", false, false, true, true, pgLanguageChoice, 2, 1500,
         "LANGUAGE.K7G", {{0x4080, 5}}},
        {"the same without sound", "ENGLISH\r\nDEUTSCH\r\n", false, false, false, true, pgLanguageChoice, 2, 1500,
         "LANGUAGE.K7G", {}},
        {"no page pictures", "ENGLISH\r\nDEUTSCH\r\n", false, false, true, false, pgLanguageChoice, 2, 1500,
         "DEFAULT.K7G", {{0x4080, 5}}},
        {"a settings file", "ENGLISH\r\nDEUTSCH\r\n", true, false, true, true, pgMain, 3, 500, "M-1.K7G", {}},
        {"a damaged settings file counts as none", "ENGLISH\r\nDEUTSCH\r\n", true, true, true, true,
         pgLanguageChoice, 2, 1500, "LANGUAGE.K7G", {{0x4080, 5}}},
        {"one language", "ENGLISH\r\n", false, false, true, true, pgMain, 3, 500, "M-1.K7G", {}},
        {"no language list", nullptr, false, false, true, true, pgMain, 3, 500, "M-1.K7G", {}},
        {"main page without its picture", nullptr, false, false, true, false, pgMain, 3, 500, "DEFAULT.K7G", {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        std::filesystem::remove_all(dir.Path());
        std::filesystem::create_directories(dir.Path());
        WritePicture("GRAPHICS\\DEFAULT.K7G", 8, 8);
        if (r.pagePictures) {
            WritePicture("GRAPHICS\\M-1.K7G", 16, 16);
            WritePicture("GRAPHICS\\LANGUAGE.K7G", 32, 32);
        }
        if (r.languages)
            WriteData("LANGS.TXT", r.languages);
        if (r.settingsFile) {
            const std::string text =
                r.damagedSettings ? std::string("9908000600\r\n0\r\n") : mkdata::SettingsFileLines("9908000600", 0, 0).Text();
            dir.Write("FIRSTINT.CFG", mkdata::Encipher("FIRSTINT.CFG", SettingsCipherKey,
                                                       vcl::Bytes(text.begin(), text.end())));
        }
        ResetVariables();
        BackgroundTexture = &background;
        NextBackgroundTexture = &next;
        FontTexture = &font;
        AppServices.EndProcess = [](int status) { throw ProcessEnded{status}; };
        EffectType = 0;
        BackgroundFileName.clear();
        sounds.clear();
        SoundOn = r.soundOn;
        menu.ReadContentLists();
        MusicChoice = 0;
        LoadingStep = 100;
        GameState = gsLoading;
        TakeEvents();
        menu.LoadingFrame();
        EXPECT_EQ(LoadingStep, 101);
        EXPECT_EQ(GameState, gsMenu);
        EXPECT_EQ(CurrentPage, r.page);
        EXPECT_EQ(EffectType, r.effect);
        EXPECT_EQ(EffectDuration, r.duration);
        EXPECT_EQ(BackgroundFileName, r.picture);
        EXPECT_EQ(sounds, r.played);
        EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"page with hints reset"})) << "no music when it is off";
    }
}

// Without any background picture, not even the default one, loading still ends on its page:
// the transition does not start and the screen keeps what it shows.
TEST_F(LoadingTest, LoadingEndsWithoutAnyPicture) {
    WriteData("LANGS.TXT", "ENGLISH\r\nDEUTSCH\r\n");
    menu.ReadContentLists();
    LoadingStep = 100;
    GameState = gsLoading;
    SoundOn = true;
    menu.LoadingFrame();
    EXPECT_EQ(GameState, gsMenu);
    EXPECT_EQ(CurrentPage, pgLanguageChoice);
    EXPECT_EQ(EffectType, 0);
    EXPECT_TRUE(sounds.empty()) << "no transition, no transition sound";
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"page with hints reset"}));
}

// Without a usable font nothing can be written on the pages: the program ends at step 98 with a
// failure status, before anything is saved.
TEST_F(LoadingTest, AFontThatCannotBeLoadedEndsTheProgram) {
    const char* const lists[] = {nullptr, "NOFONT\r\n"};
    for (const char* list : lists) {
        SCOPED_TRACE(list ? "a font list naming a missing font" : "no font at all");
        if (list)
            WriteData("FONTS.TXT", list);
        LoadingStep = 97;
        GameState = gsLoading;
        TakeEvents();
        try {
            menu.LoadingFrame();
            ADD_FAILURE() << "the program went on";
        } catch (const ProcessEnded& e) {
            EXPECT_EQ(e.status, 1);
        }
        EXPECT_EQ(LoadingStep, 98);
        EXPECT_LT(LoadingStep, kLoadingFinished) << "so the settings file is not written";
        EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"quit"}));
    }
}

// Without the splash the default picture is shown; without a cover the bar is not covered.
TEST_F(LoadingTest, MissingSplashAndCover) {
    WritePicture("GRAPHICS\\DEFAULT.K7G", 16, 8);
    menu.LoadingFrame();
    EXPECT_EQ(background.Width, 16) << "the default picture";
    EXPECT_EQ(next.Texture, nullptr);
    recorder.Clear();
    menu.LoadingFrame();
    const auto quads = recorder.Quads();
    ASSERT_EQ(quads.size(), 1u) << "the splash alone";
    EXPECT_EQ(quads[0].texture, background.Texture);

    // No picture at all: nothing is drawn, and loading goes on.
    std::filesystem::remove(dir.Host("GRAPHICS/DEFAULT.K7G"));
    ResetVariables();
    BackgroundTexture = &background;
    NextBackgroundTexture = &next;
    background = TQDTexture{};
    recorder.Clear();
    menu.LoadingFrame();
    menu.LoadingFrame();
    EXPECT_EQ(LoadingStep, 2);
    EXPECT_TRUE(recorder.Quads().empty());
}

// A design size of 0 counts as the default one: the layout is never scaled by infinity.
TEST_F(LoadingTest, AZeroDesignSizeScalesAsTheDefault) {
    DisplaySettings.DesignWidth = 0;
    DisplaySettings.DesignHeight = 0;
    menu.LoadingFrame();
    EXPECT_FLOAT_EQ(ScaleX, 1.0f);
    EXPECT_FLOAT_EQ(ScaleY, 1.0f);
    DisplaySettings.DesignWidth = 400;
    DisplaySettings.DesignHeight = 300;
    LoadingStep = 0;
    menu.LoadingFrame();
    EXPECT_FLOAT_EQ(ScaleX, 2.0f);
    EXPECT_FLOAT_EQ(ScaleY, 2.0f);
}

} // namespace
