/*
 * Answers from the sound layer's chosen backend first, and asks SDL to count output devices only
 * when that backend plays through a real one.
 */
#include "audio/mmsystem.h"

#include "audio/dsound.h"

#include <SDL.h>

UINT waveOutGetNumDevs() {
    switch (DirectSoundBackend()) {
    case TAudioBackend::None:
        return 0;
    case TAudioBackend::Pull:
        return 1;
    case TAudioBackend::Device:
        break;
    }
    // SDL counts subsystem starts, so this start and the quit below leave audio already running
    // elsewhere untouched.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return 0;
    const int n = SDL_GetNumAudioDevices(0);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return n < 0 ? 1 : static_cast<UINT>(n);
}
