// The program unit: start-up in its fixed order, the start-up checks, the list of level sets
// and the clean-up at the end.
#pragma once

#include <functional>
#include <string>

// The program's entry; it does not return (the process ends inside it).
[[noreturn]] void MainProgram();

// Makes the controller objects, kept for the life of the process, and points the cursor and the
// transitions at the shared state they read.
void CreateControllers();

void RunStartupChecks();
void ListLevelSets();
// Removes what interrupted saves left in the data folder and the record folders of the sets.
void RemoveInterruptedSaves();
void ExitCleanup();

// Asks for the 4 stencil bits shadows need; when no device offers the mode with them, shadows go
// off and no stencil is asked for (the second answer is not acted on).
void ChooseStencil(const std::function<bool()>& checkDisplaySupport, const std::function<void(int)>& setMinStencilBits);

// A saved anti-aliasing level the device cannot do in the chosen mode, or one above 16, becomes 0.
void DropUnsupportedAntiAliasing(bool fullscreen);

// Stops Ogg slot 1 and every sound slot from 1 to SoundCount + 1 of MusicEngine; then frees it.
void StopMusicAndSounds();
void StopAndFreeMusic();

// The data folder: $CAIRNFALL_DATA when set, else DATAS in the folder of the program file.
std::string DataFolder();
