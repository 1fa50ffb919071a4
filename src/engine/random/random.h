#pragma once

#include <cstdint>

namespace engine {

// The process's one uniform random source. Time-seeded at start-up; Seed() makes every later draw
// reproducible (--seed). The distributions are our own arithmetic on top of mt19937_64, whose output
// the language fixes, so a seed gives the same run on every compiler and standard library.
// Main thread only, like the rest of the game logic.
class Random {
public:
    static void Seed(std::uint64_t seed);
    // The seed in use, for logging and replaying a run.
    static std::uint64_t seed();

    // An integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
    static int Range(int minInclusive, int maxExclusive);
    // A float in [min, max] (either order).
    static float Range(float minInclusive, float maxInclusive);
    // A float in [0, 1].
    static float Value();
    // 64 raw bits.
    static std::uint64_t NextBits();
};

}  // namespace engine
