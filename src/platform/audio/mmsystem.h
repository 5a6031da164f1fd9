// The one multimedia-system call the start-up checks make: how many wave output devices exist.
#pragma once

#include "win32/wintypes.h"

// 0 when no audio output can be opened (no driver, or the sound layer set to TAudioBackend::None);
// 1 in pull mode. A driver that cannot list its devices but has a default one counts as 1.
UINT waveOutGetNumDevs();
