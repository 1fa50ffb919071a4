#include "engine/random/random.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <random>

namespace engine {
namespace {

std::uint64_t TimeSeed() {
    // splitmix64 of the clock, so seeds taken close together still differ in every bit.
    std::uint64_t z = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()) +
                      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    z += 0x9e3779b97f4a7c15ull;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

struct State {
    State() : seed(TimeSeed()), engine(seed) {}
    std::uint64_t seed;
    std::mt19937_64 engine;
};

State& state() {
    static State s;
    return s;
}

}  // namespace

void Random::Seed(std::uint64_t seed) {
    state().seed = seed;
    state().engine.seed(seed);
}

std::uint64_t Random::seed() { return state().seed; }

std::uint64_t Random::NextBits() { return state().engine(); }

int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
    // Reject the top sliver that would make low values likelier.
    const std::uint64_t limit = std::numeric_limits<std::uint64_t>::max() - std::numeric_limits<std::uint64_t>::max() % span;
    std::uint64_t bits;
    do bits = NextBits();
    while (bits >= limit);
    return static_cast<int>(minInclusive + static_cast<std::int64_t>(bits % span));
}

float Random::Value() {
    // 24 bits fill a float's mantissa; dividing by 2^24 - 1 reaches both 0 and 1.
    constexpr float kTop = static_cast<float>((1u << 24) - 1);
    return static_cast<float>(NextBits() >> 40) / kTop;
}

float Random::Range(float minInclusive, float maxInclusive) {
    const float t = Value();
    const float v = minInclusive + (maxInclusive - minInclusive) * t;
    // Rounding must not step outside the ends.
    return std::clamp(v, std::min(minInclusive, maxInclusive), std::max(minInclusive, maxInclusive));
}

}  // namespace engine
