#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "engine/audio/playback_clock.h"

namespace {

// A device that asks for 1024-frame buffers late by up to 8 ms, read by a 60 Hz game loop that
// itself wobbles: the heard position must move smoothly, stay monotonic and stay close to the
// true playhead (the frame leaving the speaker).
TEST(PlaybackClockTest, SmoothMonotonicAndCloseUnderCallbackJitter) {
    constexpr double rate = 44100, buffer = 1024, latency = 2 * buffer / rate;
    engine::PlaybackClock clock(rate);
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> late(0.0, 0.008), wobble(-0.002, 0.002);
    const double period = buffer / rate;
    int next = 0;
    double nextCallback = 0.0;
    double prev = -1.0, prevT = 0.0;
    double worstStep = 0.0, worstError = 0.0;
    for (int frame = 0; frame < 600; ++frame) {  // 10 s
        const double t = frame / 60.0 + wobble(rng) + 0.01;
        while (nextCallback <= t) {
            clock.OnCallback(nextCallback, static_cast<std::int64_t>((next + 1) * buffer), latency);
            ++next;
            nextCallback = next * period + late(rng);
        }
        const double heard = clock.HeardFrame(t);
        ASSERT_GE(heard, prev) << "at " << t;
        if (frame > 60) {  // after the first second
            const double expected = (t - prevT) * rate;
            worstStep = std::max(worstStep, std::abs((heard - prev) - expected) / expected);
            // Buffer k holds frames up to (k + 1) × 1024 and plays out over the latency after k × period.
            const double truth = t * rate + buffer - latency * rate;
            worstError = std::max(worstError, std::abs(heard - truth));
        }
        prev = heard;
        prevT = t;
    }
    EXPECT_LT(worstStep, 0.1) << "steps between frames follow the wall clock";
    EXPECT_LT(worstError / rate, 0.008) << "seconds off the true playhead";
    // Buffer-sized jumps would show as steps of a whole buffer: far over 10 %.
}

// A device whose own clock runs off the nominal rate (a card's crystal, a driver that sleeps
// whole milliseconds) consumes more or less than the wall clock says: over a five-minute song the
// heard position must follow the device, not drift away from it by the difference.
TEST(PlaybackClockTest, FollowsADeviceWhosePaceIsOffTheNominalRateWithoutDrift) {
    constexpr double rate = 44100, buffer = 1024, latency = buffer / rate;
    for (const double pace : {0.995, 1.0, 1.004}) {
        SCOPED_TRACE(pace);
        engine::PlaybackClock clock(rate);
        std::mt19937 rng(11);
        std::uniform_real_distribution<double> late(0.0, 0.002);
        const double period = buffer / (rate * pace);
        int next = 0;
        double nextCallback = 0.0, worst = 0.0, early = 0.0, lateError = 0.0;
        for (int frame = 0; frame < 300 * 60; ++frame) {
            const double t = frame / 60.0 + 0.005;
            while (nextCallback <= t) {
                clock.OnCallback(nextCallback, static_cast<std::int64_t>((next + 1) * buffer), latency);
                ++next;
                nextCallback = next * period + late(rng);
            }
            const double error = (clock.HeardFrame(t) - (t * rate * pace + buffer - latency * rate)) / rate;
            if (frame >= 5 * 60) worst = std::max(worst, std::abs(error));
            if (frame == 10 * 60) early = error;
            lateError = error;
        }
        EXPECT_LT(worst, 0.002) << "seconds off the device's playhead after the first five seconds";
        EXPECT_LT(std::abs(lateError - early), 0.0005) << "drift in seconds from 10 s to the end";
        EXPECT_TRUE(clock.paceMeasured());
        EXPECT_NEAR(clock.pace() / (rate * pace), 1.0, 1e-4);
    }
}

TEST(PlaybackClockTest, StallsAtTheLastRenderedFrameWhenCallbacksStop) {
    engine::PlaybackClock clock(1000);
    clock.OnCallback(1.0, 100, 0.05);  // frame 50 is heard at t = 1
    EXPECT_DOUBLE_EQ(clock.HeardFrame(1.02), 70.0);
    EXPECT_DOUBLE_EQ(clock.HeardFrame(5.0), 100.0) << "never past what was rendered";
    clock.OnCallback(5.0, 110, 0.05);  // the device came back later: no jump backwards
    EXPECT_DOUBLE_EQ(clock.HeardFrame(5.0), 100.0);
    EXPECT_DOUBLE_EQ(clock.HeardFrame(5.06), 110.0);
}

}  // namespace
