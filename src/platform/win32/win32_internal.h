// Shared between the files of the window layer.
#pragma once

#include "win32/sdl_window.h"
#include "win32/win32.h"

namespace win32 {

int VirtualKeyFromSdl(int sdlKeycode);

// Windows-1252 to the UTF-8 SDL wants.
std::string ToUtf8(const char* cp1252);

// Destroys every window and forgets classes, timers and the queue (ResetForTests).
void ResetWindows();
void ResetSystem();

} // namespace win32
