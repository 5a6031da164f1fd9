// Sound effects of the demo data: synthesised tones and noise written as RIFF WAVE files.
#pragma once

#include "DataSet.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mkdata {

// A RIFF WAVE file of 16-bit PCM (interleaved samples).
vcl::Bytes MakeWave(const std::vector<std::int16_t>& samples, int channels, int rate);

// One note of a MIDI file: start and length in seconds, key 0..127 (60 is middle C), velocity
// 1..127, channel 0..15 (9 is the drum channel).
struct MidiNote {
    double start = 0;
    double length = 0;
    int key = 60;
    int velocity = 100;
    int channel = 0;
};

// A standard MIDI file of format 0: one track at 120 beats per minute and 480 ticks per beat
// (a tick is 1/960 s), the General MIDI program of each channel used, the notes, and the end of
// the track at endSeconds (or right after the last note when that is later).
vcl::Bytes MakeMidi(const std::vector<MidiNote>& notes, int program = 0, double endSeconds = 0);

// SOUNDS\X.K7V, SOUNDS\S0.K7V … S15.K7V, SOUNDS\WIN.K7V, the sound set SOUNDS\CAVE\ with its
// own ambient loop (S12), and a MIDI jingle SOUNDS\JINGLE.mid (kDemoMidiSound).
void AddSounds(DataSet& set, const std::string& contentDir);

// The name of the demo sound set that brings its own ambient loop.
extern const char* const kDemoSoundSet;
// The demo MIDI sound, as the engine's loader spells it, and its notes.
extern const char* const kDemoMidiSound;
std::vector<MidiNote> DemoMidiNotes();

} // namespace mkdata
