// The program unit: start-up in its fixed order, the start-up checks, the list of level sets
// and the clean-up at the end.
#pragma once

#include <functional>
#include <string>

// The engine window's caption, also the title of the program's message boxes.
constexpr const char* kProgramCaption = "Cairnfall";

// The program's entry; it does not return (the process ends inside it).
[[noreturn]] void MainProgram();

// Start-up up to the run loop: everything MainProgram does before Engine->Run (a failed check
// ends the process inside it).
void StartProgram();

// Ends the process with Status; once the engine exists its device and window go first, so the
// desktop is left as it was.
[[noreturn]] void EndProgram(int Status);

// The wiring (the only place that binds services): the checks' system services, the process
// end, the music stops and the tick count before anything else runs; the engine's services
// (frame clock, screen modes, sprite draws of the transitions and the cursor, the device
// callbacks) once Engine exists.
void BindSystemServices();
void BindEngineServices();
// The menu pages' entries: the page builder, its hints and click actions, and what the pages
// call in game play and the music engine (part of BindEngineServices).
void BindPageServices();
// The loading sequence's sound and music loads, on MusicEngine (part of BindEngineServices).
void BindMusicEngineServices();

// The picture records the shared pictures point at (background, next background, cursor, font,
// preview and its frames, particles), kept for the life of the process.
void CreatePictureRecords();
// The play screens' handlers in the dispatcher and the round's sound, music and input services.
void BindGameServices();

// Set when the start-up checks refused the graphics runtime and asked the application to end.
extern bool StartupRefused;

// Makes the controller objects, kept for the life of the process.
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
