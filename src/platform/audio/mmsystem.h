// The one wave-output call the start-up checks make.
#pragma once

#include "win32/wintypes.h"

// Number of sound output devices the system reports (0 when the audio system cannot start).
UINT waveOutGetNumDevs();
