// Looks at a screenshot of the play screen as a player does: where is the stone in hand, and
// where is the top of the tower below it?
//   stone_finder SHOT.ppm LEFT TOP RIGHT BOTTOM
// Searches the rectangle (pixels, right and bottom excluded) for pixels in the saturated reds
// and blues the demo stones are painted in (the sky, the ground, the socket, shadows and the
// green goal markers are none of them). Rows holding such pixels form bands from the top down:
// the first band is the stone in hand, the next the tower; the tower's top is its first
// `kTopRows` rows. Prints one line:
//   held=<x> top=<x> gap=<rows> heldRows=<rows>   both found (centres in pixels)
//   held=<x> top=none                             only one band (the tower stands alone, or
//                                                 the stone in hand is not there yet)
//   held=none                                     no stone colour at all
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr int kTopRows = 8;     // rows of the tower's top stone measured for its centre
// Empty rows that part the stone in hand from the tower. The stone in hand starts well above
// the tower (twenty rows and more at the farthest view); inside one stone a goal marker or a
// dark edge parts a few rows at most.
constexpr int kMinGap = 8;
constexpr int kMinPixels = 3;   // a row with fewer stone pixels counts as empty

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
};

bool ReadToken(std::istream& in, std::string& token) {
    token.clear();
    int c;
    while ((c = in.get()) != EOF) {
        if (c == '#') {
            while ((c = in.get()) != EOF && c != '\n') {}
            continue;
        }
        if (std::isspace(c)) {
            if (!token.empty())
                return true;
            continue;
        }
        token.push_back(static_cast<char>(c));
    }
    return !token.empty();
}

bool ReadPpm(const char* path, Picture& p) {
    std::ifstream in(path, std::ios::binary);
    std::string magic, w, h, max;
    if (!ReadToken(in, magic) || magic != "P6" || !ReadToken(in, w) || !ReadToken(in, h) || !ReadToken(in, max))
        return false;
    p.width = std::atoi(w.c_str());
    p.height = std::atoi(h.c_str());
    if (p.width <= 0 || p.height <= 0 || p.width > 8192 || p.height > 8192 || max != "255")
        return false;
    p.rgb.resize(static_cast<std::size_t>(p.width) * p.height * 3);
    in.read(reinterpret_cast<char*>(p.rgb.data()), static_cast<std::streamsize>(p.rgb.size()));
    return in.gcount() == static_cast<std::streamsize>(p.rgb.size());
}

// By hue rather than brightness: the faces of a stone turned from the light are dark, the sky
// and the haze over the hills are light but hardly blue.
bool StoneColour(int r, int g, int b) {
    const bool red = r > g + 50 && r > b + 30;
    const bool blue = b > 60 && 2 * b > 3 * r && 4 * b > 5 * g;
    return red || blue;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::cerr << "usage: stone_finder SHOT.ppm LEFT TOP RIGHT BOTTOM\n";
        return 2;
    }
    Picture p;
    if (!ReadPpm(argv[1], p)) {
        std::cerr << "stone_finder: " << argv[1] << " is no 8-bit binary PPM\n";
        return 2;
    }
    const int left = std::max(0, std::atoi(argv[2])), top = std::max(0, std::atoi(argv[3]));
    const int right = std::min(p.width, std::atoi(argv[4])), bottom = std::min(p.height, std::atoi(argv[5]));

    // Per row: how many stone pixels and the sum of their x.
    std::vector<int> count(static_cast<std::size_t>(p.height), 0);
    std::vector<long> sum(static_cast<std::size_t>(p.height), 0);
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            const unsigned char* px = &p.rgb[(static_cast<std::size_t>(y) * p.width + x) * 3];
            if (StoneColour(px[0], px[1], px[2])) {
                ++count[static_cast<std::size_t>(y)];
                sum[static_cast<std::size_t>(y)] += x;
            }
        }
    }
    auto filled = [&](int y) { return count[static_cast<std::size_t>(y)] >= kMinPixels; };

    int y = top;
    while (y < bottom && !filled(y))
        ++y;
    if (y >= bottom) {
        std::puts("held=none");
        return 0;
    }
    // The first band.
    long heldSum = 0, heldCount = 0;
    const int heldStart = y;
    int empty = 0, heldEnd = y;
    for (; y < bottom; ++y) {
        if (filled(y)) {
            if (empty >= kMinGap)
                break;
            empty = 0;
            heldEnd = y;
            heldSum += sum[static_cast<std::size_t>(y)];
            heldCount += count[static_cast<std::size_t>(y)];
        } else {
            ++empty;
        }
    }
    const double held = static_cast<double>(heldSum) / static_cast<double>(heldCount);
    if (y >= bottom) {
        std::printf("held=%.1f top=none\n", held);
        return 0;
    }
    const int gap = y - heldEnd - 1;
    long topSum = 0, topCount = 0;
    for (int rows = 0; y < bottom && rows < kTopRows; ++y, ++rows) {
        topSum += sum[static_cast<std::size_t>(y)];
        topCount += count[static_cast<std::size_t>(y)];
    }
    const double towerTop = topCount ? static_cast<double>(topSum) / static_cast<double>(topCount) : held;
    std::printf("held=%.1f top=%.1f gap=%d heldRows=%d\n", held, towerTop, gap, heldEnd - heldStart + 1);
    return 0;
}
