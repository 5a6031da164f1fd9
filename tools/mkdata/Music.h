// Music of the demo data: short synthesised pieces encoded as Ogg Vorbis.
#pragma once

#include "DataSet.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mkdata {

// Encodes interleaved 16-bit PCM as an Ogg Vorbis file (variable bit rate at the given quality,
// -0.1 … 1). The same input always gives the same bytes.
vcl::Bytes EncodeOggVorbis(const std::vector<std::int16_t>& samples, int channels, long rate, float quality = 0.3f,
                           int serial = 1);

// MUSIC\MENU.OGG, MUSIC\DEFAULT.OGG and the level tracks MUSIC\CALM.OGG and MUSIC\DRIVE.OGG,
// 44.1 kHz stereo, each a seamless loop of a few seconds; and "MUSIC.TXT", the tracks' names in
// English and German, when the content folder has none.
void AddMusic(DataSet& set, const std::string& contentDir);

} // namespace mkdata
