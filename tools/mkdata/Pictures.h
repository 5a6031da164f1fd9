// Pictures for the demo data: PNG images, enciphered into .K7G (opaque) and .K7P (with alpha).
#pragma once

#include "vcl/Streams.h"

#include <cstdint>
#include <vector>

namespace mkdata {

// A picture of 0xAARRGGBB pixels, rows top first, as PNG bytes (RGBA when withAlpha, else RGB).
vcl::Bytes EncodePng(int width, int height, const std::vector<std::uint32_t>& argb, bool withAlpha);

} // namespace mkdata
