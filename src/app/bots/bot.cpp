#include "app/bots/bot.h"

#include <stdexcept>
#include <string>

#include "run/game_controller.h"
#include "tiles/tempo_ctr.h"
#include "track/barrier.h"
#include "track/barrier_ctr.h"

namespace lumo::app {

namespace {

// Reads the tile list: aims at the lane of the next tile not yet behind the runner, and holds
// its lane while a barrier stands beside the tile just met, so it never cuts across one.
class PerfectBot final : public Bot {
public:
    std::optional<float> Aim(const GameController& game) override {
        const TempoCtr* tiles = game.tempoCtr();
        const auto& list = game.tempoPointList();
        if (!tiles || !tiles->isInit() || !list || list->empty()) return std::nullopt;
        const float clock = game.MusicCurrentTime;
        if (clock < lastClock_) next_ = 0;  // a replay starts the list again
        lastClock_ = clock;
        // Tiles are judged on contact at their beat; one a step behind the clock is done with.
        while (next_ < list->size() && (*list)[next_].startTime < clock - kBehind) ++next_;
        if (next_ >= list->size()) return std::nullopt;
        if (BarrierBeside(game, clock)) return held_;
        held_ = tiles->GetLocalPosX(static_cast<int>(next_));
        return held_;
    }

private:
    static constexpr float kBehind = 0.03f;
    static constexpr float kBarrierClear = 0.25f;  // seconds of song time past a barrier's tile

    bool BarrierBeside(const GameController& game, float clock) const {
        const BarrierCtr* barriers = game.BarrierCtr.get();
        const auto& list = game.tempoPointList();
        if (!barriers || !held_) return false;
        for (int i = 0; i < barriers->barrierCount(); ++i) {
            const Barrier* b = barriers->BarrierAt(i);
            if (!b || b->TempoNumber < 0 || static_cast<std::size_t>(b->TempoNumber) >= list->size()) continue;
            const float t = (*list)[static_cast<std::size_t>(b->TempoNumber)].startTime;
            if (clock > t - kBarrierClear && clock < t + kBarrierClear) return true;
        }
        return false;
    }

    std::size_t next_ = 0;
    float lastClock_ = 0.0f;
    std::optional<float> held_;
};

class LazyBot final : public Bot {
public:
    std::optional<float> Aim(const GameController&) override { return std::nullopt; }
};

class NoBot final : public Bot {
public:
    std::optional<float> Aim(const GameController&) override { return std::nullopt; }
    bool touchesAfterStart() const override { return false; }
};

}  // namespace

std::unique_ptr<Bot> MakeBot(std::string_view name) {
    if (name == "perfect") return std::make_unique<PerfectBot>();
    if (name == "lazy") return std::make_unique<LazyBot>();
    if (name == "none") return std::make_unique<NoBot>();
    throw std::invalid_argument("unknown bot \"" + std::string(name) + "\": use perfect, lazy or none");
}

}  // namespace lumo::app
