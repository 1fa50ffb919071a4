/*
 * Turns blocks of samples into magnitude spectra. Analyze checks the sizes, picks the plan for
 * that bin count, building it on first use, then windows the samples into the plan's input, runs
 * the real FFT and writes scaled magnitudes. Plans stay for the analyzer's lifetime and hold the
 * working buffers, so calls on one analyzer must not overlap.
 */
#include "engine/audio/spectrum_analyzer.h"

#include <kiss_fftr.h>

#include <bit>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

namespace engine {

struct SpectrumAnalyzer::Plan {
    explicit Plan(int size) : cfg(kiss_fftr_alloc(size, 0, nullptr, nullptr)), window(static_cast<std::size_t>(size)),
                              input(static_cast<std::size_t>(size)), output(static_cast<std::size_t>(size / 2 + 1)) {
        if (!cfg) throw std::bad_alloc();
        // Four-term Blackman-Harris.
        constexpr double a0 = 0.35875, a1 = 0.48829, a2 = 0.14128, a3 = 0.01168;
        const double twoPi = 2.0 * std::numbers::pi;
        double sum = 0.0;
        for (int i = 0; i < size; ++i) {
            // Dividing by size - 1 makes the window symmetric: both ends come to 0.00006 and the
            // middle to nearly 1.
            const double x = twoPi * i / (size - 1);
            const double w = a0 - a1 * std::cos(x) + a2 * std::cos(2 * x) - a3 * std::cos(3 * x);
            window[static_cast<std::size_t>(i)] = static_cast<float>(w);
            sum += w;
        }
        // A centred sine of amplitude a puts a × sum / 2 into its bin, the other half going to the
        // negative frequency, so 2 / sum brings it back to a.
        scale = static_cast<float>(2.0 / sum);
    }
    ~Plan() { kiss_fftr_free(cfg); }
    Plan(const Plan&) = delete;
    Plan& operator=(const Plan&) = delete;

    kiss_fftr_cfg cfg;
    std::vector<float> window;
    std::vector<float> input;
    std::vector<kiss_fft_cpx> output;
    float scale = 1.0f;
};

// Defined here because destroying plans_ needs the complete Plan.
SpectrumAnalyzer::SpectrumAnalyzer() = default;
SpectrumAnalyzer::~SpectrumAnalyzer() = default;

void SpectrumAnalyzer::CheckBins(std::size_t n) {
    if (n < kMinBins || n > kMaxBins || !std::has_single_bit(n))
        throw std::invalid_argument("spectrum size " + std::to_string(n) + " is not a power of two from " +
                                    std::to_string(kMinBins) + " to " + std::to_string(kMaxBins));
}

void SpectrumAnalyzer::Analyze(std::span<const float> samples, std::span<float> bins) {
    CheckBins(bins.size());
    if (samples.size() != 2 * bins.size()) throw std::invalid_argument("spectrum needs twice as many samples as bins");
    // 64 bins give slot 0, 1024 give 16 and so slot 4, and 8192 give 128 and so slot 7, the last
    // one.
    const auto index = static_cast<std::size_t>(std::countr_zero(bins.size() / kMinBins));
    auto& plan = plans_[index];
    if (!plan) plan = std::make_unique<Plan>(static_cast<int>(samples.size()));
    for (std::size_t i = 0; i < samples.size(); ++i) plan->input[i] = samples[i] * plan->window[i];
    kiss_fftr(plan->cfg, plan->input.data(), plan->output.data());
    // The FFT yields one value more than there are bins; the last, at half the rate, is left out.
    for (std::size_t k = 0; k < bins.size(); ++k) {
        const auto& c = plan->output[k];
        bins[k] = std::sqrt(c.r * c.r + c.i * c.i) * plan->scale;
    }
}

}  // namespace engine
