/*
 * Produces pseudo-random numbers from one 32-bit state shared by the whole process, so the same
 * seed and the same order of calls repeat the same sequence.
 */
#include "vcl/Random.h"

#include <chrono>

namespace vcl {
namespace {
std::uint32_t g_randSeed = 0;

// Unsigned arithmetic wraps at 2^32, which is the generator's modulus.
std::uint32_t Step() {
    g_randSeed = g_randSeed * kRandMultiplier + 1u;
    return g_randSeed;
}
} // namespace

std::uint32_t GetRandSeed() { return g_randSeed; }
void SetRandSeed(std::uint32_t state) { g_randSeed = state; }

void Randomize() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    g_randSeed = static_cast<std::uint32_t>(ms);
}

std::int32_t Random(std::int32_t range) {
    // The state advances even when the range is 0 or below, so such a call still shifts later
    // results.
    const std::uint32_t state = Step();
    if (range <= 0)
        return 0;
    // The high half of the 64-bit product of the range and the new state.
    return static_cast<std::int32_t>((static_cast<std::uint64_t>(state) * static_cast<std::uint32_t>(range)) >> 32);
}

double RandomFloat() {
    return static_cast<double>(Step()) * (1.0 / 4294967296.0);
}

} // namespace vcl
