// Standard MIDI files for the sound layer: the General MIDI synthesiser renders a whole file into
// the mixer's format once, when its segment is set up, so a MIDI slot then plays, repeats, stops
// and takes its volume exactly as a wave slot does.
#pragma once

#include "audio/wave.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Looks like a standard MIDI file: the header chunk and every track chunk lie inside the data.
bool IsStandardMidiFile(const std::uint8_t* data, std::size_t size);

// Renders the file with the synthesiser and the sound font (see MidiSetSoundFont): the notes, then
// their release until the sound has died away (at most kMidiTailSeconds), at most kMidiMaxSeconds
// in all. False with a reason in *error when the data is no MIDI file or no sound font can be read.
bool RenderMidi(const std::uint8_t* data, std::size_t size, TWavePcm& pcm, std::string* error = nullptr);

constexpr double kMidiTailSeconds = 3.0;
constexpr double kMidiMaxSeconds = 300.0;

// The General MIDI sound font the synthesiser plays with. Empty (the start value): the first of
// the system's usual sound fonts that exists (see MidiDefaultSoundFonts).
void MidiSetSoundFont(const std::string& path);
std::string MidiSoundFont();
// The sound fonts looked for, in order, when none is set.
extern const char* const MidiDefaultSoundFonts[];
