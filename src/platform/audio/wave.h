// Wave files (RIFF WAVE) decoded into the mixer's own format: 16-bit stereo at 44.1 kHz.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct TWavePcm {
    std::vector<std::int16_t> samples;  // interleaved left, right
    std::size_t Frames() const { return samples.size() / 2; }
};

// Decodes a whole wave file held in memory (uncompressed PCM of 8, 16, 24 or 32 bits or 32-bit
// float, also in the extensible header; 1 to 8 channels at 1 to 192 kHz), converted to 16-bit
// stereo at 44.1 kHz. False with a reason in *error for anything else (compressed formats among
// them); nothing is read outside the data.
bool DecodeWave(const std::uint8_t* data, std::size_t size, TWavePcm& pcm, std::string* error = nullptr);
