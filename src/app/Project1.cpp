#include "Project1.h"

#include "u_CheckSystem.h"
#include "u_Menu.h"
#include "u_Encrypt.h"
#include "u_Variables.h"
#include "u_music.h"

#include "vcl/Cp1252.h"
#include "vcl/Paths.h"

#include "cairnfall_config.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

std::string ExecutableFolder() {
    char buf[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return ".";
    std::string path(buf, static_cast<std::size_t>(n));
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// The working folder cannot be entered: the program cannot read a single file. A data folder
// that is not there at all is named as such, since that is what the player has to fix.
void FolderError(const std::string& folder) {
    struct stat st;
    const std::string data = DataFolder();
    const std::string text = ::stat(data.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)
                                 ? "The data folder " + data + " does not exist."
                                 : "The folder " + folder + " cannot be opened.";
    ShowSystemMessage(text + "\r\n\r\nProgram terminates...", msError);
    AppServices.EndProcess(1);
}

} // namespace

std::string DataFolder() {
    const char* env = std::getenv("CAIRNFALL_DATA");
    if (env && *env)
        return env;
    return vcl::JoinHostPath(ExecutableFolder(), "DATAS");
}

void ListLevelSets() {
    LevelSetList.Clear();
    const std::string levels = vcl::JoinHostPath(DataFolder(), "LEVELS");
    vcl::SetWorkingFolder(DataFolder());
    const auto resolved = vcl::DirectoryExists("LEVELS") ? vcl::ResolveExisting("LEVELS") : std::nullopt;
    if (!resolved) {
        FolderError(levels);
        return;
    }
    vcl::SetWorkingFolder(*resolved);
    std::vector<std::string> names;
    for (const auto& e : vcl::ListFolder(""))
        if (e.isDirectory && !e.name.empty() && e.name[0] != '.')
            names.push_back(vcl::AnsiUpperCase(e.name));
    // The file system's own order differs between machines; the sets are shown sorted.
    std::sort(names.begin(), names.end());
    for (auto& n : names)
        LevelSetList.Add(n);
}

void RemoveInterruptedSaves() {
    // A save that was interrupted (power cut, killed process) left its temporary file beside
    // the file it was replacing. This is the only instance (the lock is held), so none of them
    // is being written now.
    vcl::RemoveStaleTemporaryFiles("");
    for (const auto& set : LevelSetList.Lines())
        vcl::RemoveStaleTemporaryFiles("LEVELS\\" + set + "\\HISCORE");
}

void RunStartupChecks() {
    ExitRequested = false;
    ProductName = "CAIRNFALL";
    CloseRequested = false;
    ListLevelSets();
    vcl::SetWorkingFolder(DataFolder());
    RemoveInterruptedSaves();
    SlowFrameLimit = 1.0f / 15.0f;
    FileCipherKey = CAIRNFALL_CIPHER_KEY;
    SettingsCipherKey = FileCipherKey;
    // Everything from the graphics check on needs the display; without one the game could only
    // run where no one sees it.
    const std::string noDisplay = SystemServices.DisplayProblem();
    if (!noDisplay.empty()) {
        std::fprintf(stderr, "CAIRNFALL: %s\n", noDisplay.c_str());
        ShowSystemMessage("No usable display was found:\r\n" + noDisplay + ".\r\n\r\nProgram terminates...", msError);
        AppServices.EndProcess(1);
    }
    CheckSystem->CheckDirectXVersion();
    SoundDevicePresent = CheckSystem->HasSoundDevice();
    CheckSystem->BuildDisplayModeList(640, 480, 1600, 1200, 16, 32, true);
    std::string problem;
    if (!CheckSystem->CheckFileList("FILELIST.TXT", &problem)) {
        std::fprintf(stderr, "CAIRNFALL: %s\n", problem.c_str());
        ShowSystemMessage("some files are missing!   \r\nProgram terminates...", msError);
        AppServices.EndProcess(1);
    }
}

void ExitCleanup() {
    DisplayModes.Clear();
    AppServices.StopAndFreeMusic();
    MusicEngine = nullptr;
    if (Menu)
        Menu->SaveSettings();
    if (LoadingStep >= kLoadingFinished)
        AppServices.SaveConfigAtExit();
    AppServices.FreeGameObjects();
}

void ChooseStencil(const std::function<bool()>& checkDisplaySupport, const std::function<void(int)>& setMinStencilBits) {
    StencilAvailable = true;
    setMinStencilBits(4);
    if (!checkDisplaySupport()) {
        StencilAvailable = false;
        ShadowsOn = false;
        setMinStencilBits(0);
        checkDisplaySupport();
    }
}

void DropUnsupportedAntiAliasing(bool fullscreen) {
    const std::uint8_t level = MultiSampleCaps.AntiAliasLevel;
    const auto& table = fullscreen ? MultiSampleCaps.Fullscreen : MultiSampleCaps.Windowed;
    if (level > 16 || !table[level])
        MultiSampleCaps.AntiAliasLevel = 0;
}

void StopMusicAndSounds() {
    if (!MusicEngine)
        return;
    MusicEngine->StopOgg(1);
    for (int slot = 1; slot <= SoundCount + 1; ++slot)
        MusicEngine->StopSound(slot);
}

void StopAndFreeMusic() {
    StopMusicAndSounds();
    delete MusicEngine;
    MusicEngine = nullptr;
}
