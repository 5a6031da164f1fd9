#include "audio/mmsystem.h"

#include <SDL.h>

UINT waveOutGetNumDevs() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return 0;
    int count = SDL_GetNumAudioDevices(0);
    if (count < 0) {
        // The driver cannot list its devices: there is one when the default device opens.
        SDL_AudioSpec want{};
        want.freq = 44100;
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = 1024;
        const SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
        count = dev ? 1 : 0;
        if (dev)
            SDL_CloseAudioDevice(dev);
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return static_cast<UINT>(count);
}
