// The shared pictures: the default background and the mouse cursor.
#include "Generators.h"
#include "Pictures.h"

#include <stb/stb_image_write.h>

#include <cmath>

namespace mkdata {

namespace {

// Write callback for stb, which may hand over the image in several pieces. Each piece goes to the
// end of the vcl::Bytes that EncodePng passes as context, so the file keeps its byte order.
void Append(void* context, void* data, int size) {
    auto* out = static_cast<vcl::Bytes*>(context);
    const auto* p = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), p, p + size);
}

// A calm blue-to-sand gradient with a faint diagonal weave, 512 x 512.
std::vector<std::uint32_t> DefaultBackground(int n) {
    std::vector<std::uint32_t> px(static_cast<size_t>(n) * n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Runs from 0 in the top row to 1 in the bottom row, so n must be at least 2 or this
            // divides by zero.
            double t = double(y) / (n - 1);
            double weave = 0.5 + 0.5 * std::sin((x + y) * 0.09) * std::sin((x - y) * 0.09);
            // The weave stays within 0 to 1, so red peaks at 40 + 150 + 12 = 202, green at 182 and
            // blue at 142. No channel can spill into its neighbour in the shifts below, which is
            // why nothing is clamped.
            int r = int(40 + 150 * t + 12 * weave), g = int(60 + 110 * t + 12 * weave), b = int(110 + 20 * t + 12 * weave);
            px[size_t(y) * n + x] = 0xFF000000u | (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | std::uint32_t(b);
        }
    return px;
}

// An arrow pointer with its tip at the top-left pixel, white with a dark rim, 32 x 32.
std::vector<std::uint32_t> Cursor() {
    const int n = 32;
    std::vector<std::uint32_t> px(static_cast<size_t>(n) * n, 0);
    auto inside = [](int x, int y) {
        if (y < 0 || x < 0 || y > 20) return false;
        // Integer division makes the slanted edge: row 0 holds only x = 0, the tip, and row 15
        // holds x = 0 to 11.
        if (y <= 15) return x <= y * 11 / 15;                 // the head
        return x >= 4 && x <= 7 && y <= 20 && x <= y - 8;     // the tail
    };
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            if (!inside(x, y)) continue;
            // A filled pixel is rim when one of its four neighbours lies outside. Negative
            // coordinates count as outside, so the arrow's left edge at x = 0 is dark too.
            bool rim = !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
            px[size_t(y) * n + x] = rim ? 0xFF202020u : 0xFFFFFFFFu;
        }
    return px;
}

} // namespace

// Splits each pixel into single bytes in the R, G, B, A order stb expects, whatever the byte order
// of the machine. The argb vector must hold width * height pixels, because stb reads that many
// from raw.
vcl::Bytes EncodePng(int width, int height, const std::vector<std::uint32_t>& argb, bool withAlpha) {
    const int channels = withAlpha ? 4 : 3;
    std::vector<std::uint8_t> raw;
    raw.reserve(argb.size() * channels);
    for (std::uint32_t c : argb) {
        raw.push_back(std::uint8_t(c >> 16));
        raw.push_back(std::uint8_t(c >> 8));
        raw.push_back(std::uint8_t(c));
        if (withAlpha) raw.push_back(std::uint8_t(c >> 24));
    }
    vcl::Bytes out;
    stbi_write_png_to_func(Append, &out, width, height, channels, raw.data(), width * channels);
    return out;
}

void AddPictures(DataSet& set, const std::string&) {
    set.Add("GRAPHICS\\DEFAULT.K7G", KeyKind::File, EncodePng(512, 512, DefaultBackground(512), false));
    set.Add("GRAPHICS\\CURSOR.K7P", KeyKind::File, EncodePng(32, 32, Cursor(), true));
}

} // namespace mkdata
