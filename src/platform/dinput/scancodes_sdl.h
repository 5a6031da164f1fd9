// Inside the input layer: the key-code table.
#pragma once

#include "win32/wintypes.h"

namespace dinput_sdl {

// The DirectInput key code of an SDL scancode; 0 for a key that has none.
BYTE KeyFromScancode(int scancode);

} // namespace dinput_sdl
