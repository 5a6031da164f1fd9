// The game program itself, started on a copy of the demo data: the start-up checks that end it
// before any window exists, and the list of level sets.
#include "AppFixture.h"
#include "GameProcess.h"

#include "Project1.h"
#include "u_CheckSystem.h"
#include "u_Cursor.h"
#include "u_Effects.h"
#include "u_Menu.h"
#include "u_SkyBox.h"
#include "u_texture.h"

#include "DataSet.h"
#include "Generators.h"
#include "support/TempDir.h"

#include "cairnfall_config.h"

#include "vcl/Paths.h"
#include "win32/win32.h"

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

using testing_support::GameProcess;
using testing_support::RunResult;
using testing_support::RunGame;
using testing_support::TempDir;
using testing_support::WaitForWindow;

namespace {

namespace fs = std::filesystem;

// A copy of the shipped demo data with one level-set folder, in a fresh folder.
class GameRun : public ::testing::Test {
protected:
    // The tests below delete files and add their own, so they work on this private copy and leave
    // the shared demo data alone.
    void SetUp() override {
        fs::copy(testing_support::BinDir() + "/DATAS", Data(), fs::copy_options::recursive);
        // Makes LEVELS too if the copy has none, and does nothing for folders that already exist.
        fs::create_directories(Data() + "/LEVELS/SET1");
        fs::create_directories(Runtime());
    }
    std::string Data() const { return dir_.Host("DATAS"); }
    std::string Runtime() const { return dir_.Host("run"); }
    TempDir dir_{false};
};

// The game looks for its lock in the runtime folder, so holding cairnfall.lock there from this
// process makes the new start believe that another instance runs.
TEST_F(GameRun, SecondStartIsRefused) {
    // This test holds the lock a running game would hold.
    ASSERT_FALSE(win32::AnotherInstanceRunning(Runtime() + "/cairnfall.lock"));
    const RunResult r = RunGame(Data(), Runtime());
    // Let go right after the run, before anything is checked, so the lock does not outlast the
    // part that needs it.
    win32::ReleaseInstanceLock();
    // A refused second start counts as a normal end, unlike the failed start-up checks below,
    // which end with status 1.
    EXPECT_EQ(r.status, 0);
    // The two escaped bytes are the UTF-8 form of an acute accent. The t after them is no
    // hexadecimal digit, so the escape ends where it should.
    EXPECT_NE(r.err.find("You can\xC2\xB4t run multiple instances!"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("some files are missing"), std::string::npos) << "nothing else ran";
}

TEST_F(GameRun, MissingListedFileEndsTheProgram) {
    fs::remove(Data() + "/DEFRESO.TXT");
    const RunResult r = RunGame(Data(), Runtime());
    EXPECT_EQ(r.status, 1);
    // The three trailing spaces belong to the message and are part of the match.
    EXPECT_NE(r.err.find("some files are missing!   "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Program terminates..."), std::string::npos) << r.err;
    // The log names the file to restore.
    EXPECT_NE(r.err.find("missing file: DEFRESO.TXT"), std::string::npos) << r.err;
}

// Without a usable display the game says so and ends, instead of running where no one sees it;
// the off-screen driver is used only when asked for by name. The data lacks a listed file, so a
// start that gets past the display ends at the file check.
TEST_F(GameRun, AStartWithoutADisplaySaysSoAndEnds) {
    fs::remove(Data() + "/DEFRESO.TXT");
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> environment;
        const char* says;
        bool displayRefused;
    } cases[] = {
        {"no display at all", {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""}},
         "neither DISPLAY nor WAYLAND_DISPLAY is set", true},
        {"a display without a server", {{"DISPLAY", ":579"}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""}},
         "the display :579 cannot be opened", true},
        {"the off-screen driver asked for", {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", "offscreen"}},
         "some files are missing!", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The row's variables go to the started game; this process keeps its own environment.
        const RunResult r = RunGame(Data(), Runtime(), c.environment);
        // Both ways of ending give status 1, so only the texts checked next tell a refused display
        // from a failed file check.
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        // Checked in both directions: the sentence has to be there in the first two rows and has
        // to be absent in the off-screen one.
        EXPECT_EQ(r.err.find("No usable display was found") != std::string::npos, c.displayRefused) << r.err;
        if (c.displayRefused) {
            EXPECT_EQ(r.err.find("some files are missing"), std::string::npos) << "nothing after the display check ran";
        }
    }
}

TEST_F(GameRun, MissingDataFolderIsNamed) {
    // A sibling name that is never created. The real copy still exists next to it, so a game that
    // fell back to it would not print this path.
    const std::string gone = Data() + "-gone";
    const RunResult r = RunGame(gone, Runtime());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("The data folder " + gone + " does not exist."), std::string::npos) << r.err;
    // The path of the temporary folder is part of the error text, so that path must not contain
    // LEVELS itself.
    EXPECT_EQ(r.err.find("LEVELS"), std::string::npos) << "the folder that is missing is the data folder" << r.err;
}

// What killed saves of an earlier run left is gone once the program has started (it ends here
// at the file check, which comes after the clean-up); the files themselves stay.
TEST_F(GameRun, TemporaryFilesOfInterruptedSavesGoAtStart) {
    fs::create_directories(Data() + "/LEVELS/SET1/HISCORE");
    // The names are a dot, the name of the file being saved, ".tmp-" and a varying tail. Two lie
    // in the data folder and one deep inside a level set, so cleaning the top folder alone would
    // not pass.
    const std::string stale[] = {"/.FIRSTINT.CFG.tmp-4711", "/.CAIRNFALL.CFG.tmp-Qx81bN2mZ0aa",
                                 "/LEVELS/SET1/HISCORE/.3.REC.tmp-77Ab"};
    for (const auto& name : stale)
        std::ofstream(Data() + name) << "half a file";
    // The finished record beside the stale 3.REC temporary must survive, which a clean-up that
    // matched on "3.REC" alone would break.
    std::ofstream(Data() + "/LEVELS/SET1/HISCORE/3.REC") << "a record";
    fs::remove(Data() + "/DEFRESO.TXT");
    const RunResult r = RunGame(Data(), Runtime());
    EXPECT_EQ(r.status, 1) << r.err;
    for (const auto& name : stale)
        EXPECT_FALSE(fs::exists(Data() + name)) << name;
    EXPECT_TRUE(fs::exists(Data() + "/LEVELS/SET1/HISCORE/3.REC"));
    EXPECT_TRUE(fs::exists(Data() + "/FILELIST.TXT"));
}

TEST_F(GameRun, MissingLevelFolderEndsTheProgram) {
    // Takes the SET1 folder made in SetUp along with it.
    fs::remove_all(Data() + "/LEVELS");
    const RunResult r = RunGame(Data(), Runtime());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("LEVELS cannot be opened"), std::string::npos) << r.err;
}

// The settings file as the game itself would have written it.
void WriteSettingsFile(const std::string& data, const std::string& code) {
    const std::string text = mkdata::SettingsFileLines(code, 0, 0).Text();
    // The file name goes into the cipher together with the key, so the bytes can be read back only
    // under FIRSTINT.CFG, as the second-start test does.
    const vcl::Bytes bytes = mkdata::Encipher("FIRSTINT.CFG", CAIRNFALL_CIPHER_KEY, vcl::Bytes(text.begin(), text.end()));
    vcl::WriteHostFile(data + "/FIRSTINT.CFG", bytes.data(), bytes.size());
}

// Reads in binary because the settings are enciphered bytes. A file that cannot be opened gives an
// empty string and no error.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class WindowRun : public GameRun {
protected:
    void SetUp() override {
        GameRun::SetUp();
        // Skipping in SetUp keeps the test body from running, so no game is started without a
        // display.
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X server (the tests run under xvfb-run)";
    }
};

TEST_F(WindowRun, StartsInTheModeOfTheSettingsFileAndEndsOnACloseRequest) {
    // Digits three to six of the code are the width and seven to ten the height: 9908000600 holds
    // 0800 and 0600, hence 800 x 600.
    const std::pair<const char*, std::pair<int, int>> cases[] = {
        {"9908000600", {800, 600}},
        {"9906400480", {640, 480}},
    };
    for (const auto& [code, size] : cases) {
        WriteSettingsFile(Data(), code);
        const std::string before = ReadAll(Data() + "/FIRSTINT.CFG");
        GameProcess game(Data(), Runtime());
        EXPECT_EQ(WaitForWindow(game), size) << code << game.ErrorOutput();
        game.RequestClose();
        // The game must have ended before the next round, which starts another one with the same
        // data and runtime folders and would otherwise be refused.
        const RunResult r = game.Wait();
        EXPECT_EQ(r.status, 0) << code << r.err;
        // Closed during loading nothing is written; closed after it the exit writes back the
        // values it read. Either way the file is as it was.
        EXPECT_EQ(ReadAll(Data() + "/FIRSTINT.CFG"), before) << code;
    }
}

TEST_F(WindowRun, SecondStartWhileTheFirstRuns) {
    GameProcess first(Data(), Runtime(), "first");
    // Waiting for the window makes sure the first instance is well under way before the second
    // starts; started together, either could be the one refused.
    ASSERT_EQ(WaitForWindow(first), (std::pair<int, int>{800, 600})) << first.ErrorOutput();
    const RunResult second = RunGame(Data(), Runtime());
    EXPECT_EQ(second.status, 0);
    EXPECT_NE(second.err.find("You can\xC2\xB4t run multiple instances!"), std::string::npos) << second.err;
    EXPECT_TRUE(first.Running()) << "the first instance is left alone";
    first.RequestClose();
    EXPECT_EQ(first.Wait().status, 0);
    // Closed during loading, no settings are written; closed once it has finished, the exit
    // writes those of this first start: the window it ran in, English.
    if (fs::exists(Data() + "/FIRSTINT.CFG")) {
        const std::string bytes = ReadAll(Data() + "/FIRSTINT.CFG");
        vcl::TMemoryStream plain(vcl::Bytes(bytes.begin(), bytes.end()));
        TEncrypt cipher;
        // Deciphers the stream in place, with a key derived from the file name, the counterpart of
        // WriteSettingsFile.
        cipher.DecipherStream(plain, TEncrypt::kDecipher,
                              cipher.KeyFromName("FIRSTINT.CFG", CAIRNFALL_CIPHER_KEY, false), false);
        vcl::TStringList lines;
        // The size is passed along because the stream's memory is raw bytes with no promised
        // terminating zero.
        lines.SetText(std::string(reinterpret_cast<const char*>(plain.Memory()), plain.Size()));
        ASSERT_EQ(lines.Count(), 14);
        EXPECT_EQ(lines[0], "9908000600");
        EXPECT_EQ(lines[1], "0");
    }
}

TEST_F(AppTest, LevelSetsAreTheFoldersInUpperCaseSorted) {
    TempDir dir(false);
    // ListLevelSets leaves LEVELS as the working folder, so the old one is kept here and put back
    // at the end.
    const std::string saved = vcl::WorkingFolder();
    ::setenv("CAIRNFALL_DATA", dir.Path().c_str(), 1);
    struct Case {
        std::vector<std::string> folders, files;
        std::vector<std::string> sets;
    };
    // The first row covers the rules together: names are put in upper case and sorted, a folder
    // starting with a dot is left out, and ZZZ is left out because it is a file. The second row
    // expects an empty list, so the sets of the row before must not linger.
    const Case cases[] = {
        {{"set2", "Alpha", ".hidden", "beta"}, {"readme.txt", "ZZZ"}, {"ALPHA", "BETA", "SET2"}},
        {{".svn"}, {"a.lvl"}, {}},
        {{}, {}, {}},
    };
    for (const Case& c : cases) {
        fs::remove_all(dir.Host("LEVELS"));
        fs::create_directories(dir.Host("LEVELS"));
        for (const auto& f : c.folders)
            fs::create_directories(dir.Host("LEVELS/" + f));
        for (const auto& f : c.files)
            dir.Write("LEVELS/" + f, std::string("x"));
        ListLevelSets();
        EXPECT_EQ(LevelSetList.Lines(), c.sets);
        EXPECT_EQ(vcl::WorkingFolder(), dir.Host("LEVELS"));
    }
    fs::remove_all(dir.Host("LEVELS"));
    // With no LEVELS folder the listing reports one error and ends the program, which shows up
    // here as the ProcessEnded exception.
    EXPECT_THROW(ListLevelSets(), ProcessEnded);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].second, msError);
    ::unsetenv("CAIRNFALL_DATA");
    vcl::SetWorkingFolder(saved);
}

} // namespace

namespace {

// ChooseStencil gets two callbacks, one that tells whether a stencil is available and one that
// asks for a number of stencil bits. With a stencil it asks for 4 and checks once. Without one it
// asks for 4, is refused, asks for 0 and checks again, and the shadows go off.
TEST_F(AppTest, StencilFallback) {
    for (bool withStencil : {true, false}) {
        std::vector<int> asked;
        int checks = 0;
        // Set in both rounds so that the result comes from this call and not from the round
        // before.
        ShadowsOn = true;
        ChooseStencil(
            [&] {
                ++checks;
                return withStencil;
            },
            [&](int bits) { asked.push_back(bits); });
        EXPECT_EQ(StencilAvailable, withStencil);
        EXPECT_EQ(ShadowsOn, withStencil);
        EXPECT_EQ(asked, (withStencil ? std::vector<int>{4} : std::vector<int>{4, 0}));
        EXPECT_EQ(checks, withStencil ? 1 : 2);
    }
    // A second refusal is not acted on either.
    ChooseStencil([] { return false; }, [](int) {});
    EXPECT_FALSE(StencilAvailable);
}

TEST_F(AppTest, AntiAliasingFallback) {
    struct Case {
        int level;
        bool fullscreen;
        int after;
    };
    // Full screen supports level 2 and a window levels 4 and 16; the rows below rely on the two
    // tables being different.
    MultiSampleCaps.Fullscreen[2] = MultiSampleCaps.Fullscreen[1] = true;
    MultiSampleCaps.Windowed[4] = MultiSampleCaps.Windowed[1] = true;
    MultiSampleCaps.Windowed[16] = true;
    // An unsupported level drops straight to 0, not to the next lower one: 4 in full screen
    // becomes 0 although 2 is supported there. The values 17 and 255 lie above the highest level
    // used in the tables and must drop to 0 as well.
    const Case cases[] = {
        {4, false, 4}, {4, true, 0}, {2, true, 2}, {2, false, 0}, {16, false, 16},
        {17, false, 0}, {255, true, 0}, {0, true, 0},
    };
    for (const Case& c : cases) {
        MultiSampleCaps.AntiAliasLevel = static_cast<std::uint8_t>(c.level);
        DropUnsupportedAntiAliasing(c.fullscreen);
        EXPECT_EQ(MultiSampleCaps.AntiAliasLevel, c.after) << c.level << (c.fullscreen ? " full" : " window");
    }
}

TEST_F(AppTest, ExitCleanupWritesSettingsOnlyAfterLoading) {
    TempDir dir;
    TMenu menu;
    Menu = &menu;
    std::vector<std::string> calls;
    AppServices.StopAndFreeMusic = [&] { calls.push_back("music"); };
    AppServices.SaveConfigAtExit = [&] { calls.push_back("progress"); };
    AppServices.FreeGameObjects = [&] { calls.push_back("free"); };
    ScreenServices.Current = [] { return TScreenState{800, 600, 32, false}; };
    // Plain text that the game would never write, so an unwanted save is noticed at once.
    dir.Write("FIRSTINT.CFG", std::string("previous run"));
    DisplayModes = vcl::TStringList{"9908000600"};

    // One step short of the 100 that marks loading as finished: the music and the objects are
    // still freed, but neither progress nor settings are saved.
    LoadingStep = 99;
    ExitCleanup();
    EXPECT_EQ(dir.Read("FIRSTINT.CFG"), "previous run");
    EXPECT_EQ(calls, (std::vector<std::string>{"music", "free"}));
    EXPECT_TRUE(DisplayModes.Empty());

    calls.clear();
    LoadingStep = 100;
    ExitCleanup();
    EXPECT_EQ(calls, (std::vector<std::string>{"music", "progress", "free"}));
    vcl::TStringList written;
    Cipher->LoadList("FIRSTINT.CFG", TEncrypt::kDecipher, written, SettingsCipherKey, false, true);
    // The mode list was already emptied by the first clean-up, so this code cannot come from it;
    // it matches the 800 x 600 window that ScreenServices.Current reports.
    EXPECT_EQ(written.Get(0), "9908000600");
    // The menu is a local object, so the global pointer must not outlive it.
    Menu = nullptr;
}

} // namespace

TEST_F(AppTest, CreateControllersMakesEveryController) {
    // CreateControllers overwrites these globals without freeing what they held, so the old
    // pointers are kept here for restoring.
    TEncrypt* const savedCipher = Cipher;
    TCursor* const savedCursor = Cursor;
    CreateControllers();
    EXPECT_NE(Variables, nullptr);
    // Compared with the old pointer, because a check against null would also pass if the cipher
    // had simply been left as it was.
    EXPECT_NE(Cipher, savedCipher);
    EXPECT_NE(CheckSystem, nullptr);
    EXPECT_NE(Effects, nullptr);
    EXPECT_NE(SkyBox, nullptr);
    EXPECT_NE(Menu, nullptr);
    EXPECT_NE(Cursor, nullptr);
    // The new controllers belong to this test. After the deletes the globals would dangle, so five
    // are set to null and the cipher and cursor get their earlier objects back.
    delete Variables; delete Cipher; delete CheckSystem; delete Effects; delete SkyBox; delete Menu; delete Cursor;
    Variables = nullptr; CheckSystem = nullptr; Effects = nullptr; SkyBox = nullptr; Menu = nullptr;
    Cipher = savedCipher;
    Cursor = savedCursor;
}
