#pragma once

#include <array>
#include <memory>
#include <span>
#include <vector>

namespace engine {

// Magnitude spectra with a Blackman-Harris window, through kissfft. A spectrum of n bins
// (a power of two from 64 to 8192) is taken over the last 2n samples, so bin k is centred on
// k × rate / (2n) and the bins span 0 up to half the rate. Magnitudes are scaled so that a sine
// of amplitude a centred on a bin reads about a there.
class SpectrumAnalyzer {
public:
    static constexpr int kMinBins = 64;
    static constexpr int kMaxBins = 8192;

    SpectrumAnalyzer();
    ~SpectrumAnalyzer();
    // Throws std::invalid_argument unless n is a power of two within kMinBins … kMaxBins.
    static void CheckBins(std::size_t n);
    // samples.size() == 2 × bins.size(), oldest first.
    void Analyze(std::span<const float> samples, std::span<float> bins);

private:
    struct Plan;
    std::array<std::unique_ptr<Plan>, 8> plans_;  // by log2(bins / kMinBins)
};

}  // namespace engine
