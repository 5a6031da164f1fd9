// The program's one pseudo-random generator: a 32-bit linear congruential generator
// (state * 134775813 + 1), the same one the cipher borrows for its key stream.
#pragma once

#include <cstdint>

namespace vcl {

constexpr std::uint32_t kRandMultiplier = 134775813u;

std::uint32_t GetRandSeed();
void SetRandSeed(std::uint32_t state);

// Seeds the generator from the clock.
void Randomize();

// Advances the state and returns an integer 0..range-1; a range of 0 or below yields 0.
std::int32_t Random(std::int32_t range);

// Advances the state and returns a real number in [0, 1).
double RandomFloat();

// Saves the generator state and puts it back when it leaves scope.
class RandSeedGuard {
public:
    RandSeedGuard() : saved_(GetRandSeed()) {}
    ~RandSeedGuard() { SetRandSeed(saved_); }
    RandSeedGuard(const RandSeedGuard&) = delete;
    RandSeedGuard& operator=(const RandSeedGuard&) = delete;

private:
    std::uint32_t saved_;
};

} // namespace vcl
