// Sound effects of the demo data: synthesised tones and noise written as RIFF WAVE files.
#pragma once

#include "DataSet.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mkdata {

// A RIFF WAVE file of 16-bit PCM (interleaved samples).
vcl::Bytes MakeWave(const std::vector<std::int16_t>& samples, int channels, int rate);

// SOUNDS\X.K7V, SOUNDS\S0.K7V … S15.K7V, SOUNDS\WIN.K7V and the sound set SOUNDS\CAVE\ with its
// own ambient loop (S12).
void AddSounds(DataSet& set, const std::string& contentDir);

// The name of the demo sound set that brings its own ambient loop.
extern const char* const kDemoSoundSet;

} // namespace mkdata
