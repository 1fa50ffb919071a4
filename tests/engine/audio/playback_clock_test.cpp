#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <utility>
#include <vector>

#include "engine/audio/playback_clock.h"

namespace {

constexpr double kRate = 44100, kBuffer = 1024;

// A device as its callbacks show it: when each came and how far the mixer had rendered by then.
struct Callback {
    double at;
    std::int64_t renderedEnd;
};

struct Reading {
    double worst = 0.0;  // seconds, largest size of the error
    double p99 = 0.0;    // seconds, 99th percentile of its size
    bool monotonic = true;
};

// Reads the clock 60 times a second, as the game does, from `from` to `to` (wall seconds), and
// compares it with `truth` (the frame being heard) from `scoredFrom` on.
Reading ReadAt60Hz(engine::PlaybackClock& clock, const std::vector<Callback>& callbacks, double latency,
                   const std::function<double(double)>& truth, double to, double scoredFrom,
                   const std::function<bool(double)>& scored = {}) {
    Reading r;
    std::vector<double> errors;
    std::size_t next = 0;
    double prev = -1.0;
    for (int frame = 0; frame / 60.0 < to; ++frame) {
        const double t = frame / 60.0 + 0.004;
        for (; next < callbacks.size() && callbacks[next].at <= t; ++next)
            clock.OnCallback(callbacks[next].at, callbacks[next].renderedEnd, latency);
        const double heard = clock.HeardFrame(t);
        r.monotonic &= heard >= prev;
        prev = heard;
        if (t < scoredFrom || (scored && !scored(t))) continue;
        const double error = std::abs(heard - truth(t)) / kRate;
        errors.push_back(error);
        r.worst = std::max(r.worst, error);
    }
    std::sort(errors.begin(), errors.end());
    if (!errors.empty()) r.p99 = errors[errors.size() * 99 / 100];
    return r;
}

// A device without a clock of its own, as SDL's disk and dummy drivers are: it takes a buffer,
// plays it out from that moment at the nominal rate, sleeps for about a buffer's length and asks
// for the next one; a busy machine wakes it late. Buffer k is heard from its callback on.
struct FreeRunning {
    std::vector<Callback> callbacks;
    double HeardAt(double t) const {
        auto it = std::upper_bound(callbacks.begin(), callbacks.end(), t,
                                   [](double x, const Callback& c) { return x < c.at; });
        if (it == callbacks.begin()) return 0.0;
        const double start = static_cast<double>((it - 1)->renderedEnd) - kBuffer;
        return start + std::min(kBuffer, (t - (it - 1)->at) * kRate);
    }
};

FreeRunning MakeFreeRunning(double seconds, const std::function<double(double at)>& wait) {
    FreeRunning d;
    double at = 0.01;
    for (std::int64_t k = 1; at < seconds; ++k) {
        d.callbacks.push_back({at, k * static_cast<std::int64_t>(kBuffer)});
        at += wait(at);
    }
    return d;
}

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

// SDL's disk driver on a loaded machine: buffers 23.2 ms apart give or take, a wake-up 2-13 ms
// late one time in fifty (the device itself is late then, so what is heard shifts with it), and a
// stretch where everything runs 3 % slow (another program's build). The heard position must
// follow within a few ms, never backwards, as the line through the callbacks does, where reading
// it off the last callback would carry each callback's jitter.
TEST(PlaybackClockTest, FollowsAFreeRunningDeviceThroughWakeUpJitterAndLoad) {
    std::mt19937 rng(19);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const FreeRunning device = MakeFreeRunning(120.0, [&](double at) {
        const double slow = at > 40.0 && at < 80.0 ? 1.03 : 1.0;
        const double late = u(rng) < 0.02 ? 0.002 + 0.011 * u(rng) : -0.0003 * std::log(1.0 - u(rng));
        return (kBuffer / kRate - 0.00025) * slow + late;
    });
    engine::PlaybackClock clock(kRate);
    clock.SetFreeRunning(true);
    const Reading r = ReadAt60Hz(clock, device.callbacks, kBuffer / kRate, [&](double t) { return device.HeardAt(t); },
                                 120.0, 2.0);
    EXPECT_TRUE(r.monotonic);
    EXPECT_LT(r.p99, 0.003) << "seconds";
    EXPECT_LT(r.worst, 0.005) << "seconds";
}

// A sound card keeps its own time, whatever its driver's thread does: a callback that wakes late
// (here 3 % of them, 10-30 ms, as a loaded machine does) says nothing of where the card is, and
// must not drag the heard position away from where the card plays.
TEST(PlaybackClockTest, ACardsLateCallbacksDoNotDragTheClock) {
    constexpr double latency = 2 * kBuffer / kRate, pace = 1.003;
    std::mt19937 rng(23);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<Callback> callbacks;
    double at = 0.0;
    for (std::int64_t k = 0; k * kBuffer / (kRate * pace) < 120.0; ++k) {
        const double late = u(rng) < 0.03 ? 0.01 + 0.02 * u(rng) : 0.001 * u(rng);
        // One thread calls: a callback that is late holds up the next, which then comes at once.
        at = std::max(k * kBuffer / (kRate * pace) + late, at + 0.0002);
        callbacks.push_back({at, (k + 1) * static_cast<std::int64_t>(kBuffer)});
    }
    engine::PlaybackClock clock(kRate);
    const Reading r = ReadAt60Hz(clock, callbacks, latency,
                                 [&](double t) { return t * kRate * pace + kBuffer - latency * kRate; }, 120.0, 3.0);
    EXPECT_TRUE(r.monotonic);
    EXPECT_LT(r.p99, 0.0025) << "seconds";
    EXPECT_LT(r.worst, 0.008) << "seconds (two late callbacks in a row do move it a little)";
}

// The device stops calling (a stall of 150 ms, under the jump that is taken at once, and one of
// 1 s) and then carries on from where it stopped: while it is stalled the clock holds at what was
// rendered, and once it calls again the clock locks onto it within a few callbacks instead of
// easing back over seconds, and never runs backwards on the way. Alike for a card (which has
// underrun then) and for a device without a clock of its own.
TEST(PlaybackClockTest, RelocksAfterAStallAndNeverRunsBackwards) {
    for (const bool freeRunning : {true, false})
        for (const double stall : {0.15, 1.0}) {
            SCOPED_TRACE(testing::Message() << (freeRunning ? "free-running, " : "card, ") << stall << " s");
            const double at = 20.0;
            bool stalled = false;
            std::mt19937 rng(29);
            std::uniform_real_distribution<double> late(0.0, 0.0005);
            const FreeRunning device = MakeFreeRunning(40.0, [&](double t) {
                if (t >= at && !stalled) {
                    stalled = true;
                    return stall;
                }
                return kBuffer / kRate - 0.00025 + late(rng);
            });
            engine::PlaybackClock clock(kRate);
            clock.SetFreeRunning(freeRunning);
            // Skipping the 0.2 s after the device came back (where the clock is let lock on again).
            const double back = at + stall;
            const Reading r = ReadAt60Hz(clock, device.callbacks, kBuffer / kRate,
                                         [&](double t) { return device.HeardAt(t); }, 40.0, 2.0,
                                         [&](double t) { return t < back || t > back + 0.2; });
            EXPECT_TRUE(r.monotonic);
            EXPECT_LT(r.worst, 0.002) << "seconds, before, during and from 0.2 s after the stall";
        }
}

}  // namespace
