#include "app/bots/bot.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "chart/tile_reach.h"
#include "player/player.h"
#include "run/game_controller.h"
#include "shared/name_tables.h"
#include "tiles/tempo_base.h"
#include "tiles/tempo_ctr.h"
#include "track/barrier.h"
#include "track/barrier_ctr.h"
#include "track/road_ctr.h"

namespace lumo::app {

namespace {

// Reads the tile list: aims at the lane of the next tile not yet behind the runner, and holds
// its lane while a barrier stands beside the tile just met, so it never cuts across one. It
// steers as fast as the runner can move: towards the road's edge until one more step lands on
// its aim, then onto it (the runner's sideways offset moves a fixed share of the way to the
// steering target each step, chart/tile_reach.h).
class PerfectBot final : public Bot {
public:
    std::optional<float> Aim(const GameController& game) override {
        const std::optional<float> aim = Goal(game);
        const Player* runner = game.PlayerPlayer.get();
        if (!aim || !runner) return aim;
        const float x = runner->LocalPosX();
        return std::clamp(x + (*aim - x) / Player::kSteerShare, -Player::kMaxPosX, Player::kMaxPosX);
    }

private:
    std::optional<float> Goal(const GameController& game) {
        const TempoCtr* tiles = game.tempoCtr();
        const auto& list = game.tempoPointList();
        if (!tiles || !tiles->isInit() || !list || list->empty()) return std::nullopt;
        const float clock = game.MusicCurrentTime;
        if (clock < lastClock_ - 1.0f) next_ = 0;  // a replay starts the list again (the clock may dip a little)
        lastClock_ = clock;
        // Aim at a tile until it has been judged, then at the next: leaving a lane early loses it.
        while (next_ < list->size() && Done(*tiles, (*list)[next_], next_, clock)) ++next_;
        if (next_ >= list->size()) return std::nullopt;
        // Near a barrier its tile decides, on the side away from the models, until they are passed.
        if (const Barrier* barrier = BarrierNear(game, clock)) {
            // The next tile where the models leave room for it, else the barrier's own tile.
            const float x = tiles->GetLocalPosX(static_cast<int>(next_));
            const float safe = SafeX(*barrier, x);
            held_ = Clearance(*barrier, safe) >= kClear ? safe : SafeX(*barrier, tiles->GetLocalPosX(barrier->TempoNumber));
            return held_;
        }
        const MusicPoint& point = (*list)[next_];
        if (point.tag == TempoTag::Tempo_flash) {
            // A pair of portals two lanes apart: the nearer one, as the runner comes out of the other.
            const int r = point.roadNum < 2 ? point.roadNum + 2 : point.roadNum;
            const float a = TempoBase::LaneOffset(r - 2), b = TempoBase::LaneOffset(r);
            const float from = held_.value_or(0.0f);
            held_ = std::fabs(from - a) <= std::fabs(from - b) ? a : b;
        } else {
            const float x = tiles->GetLocalPosX(static_cast<int>(next_));
            if (const Barrier* barrier = BarrierOf(game, static_cast<int>(next_))) {
                held_ = SafeX(*barrier, x);
            } else {
                // Meet the tile on the side of the one after it, for a head start there.
                const float reach = point.tag == TempoTag::Tempo_tr ? kTrailLean : kLean;
                float lean = 0.0f;
                if (next_ + 1 < list->size() && (*list)[next_ + 1].startTime - point.startTime < kLeanWithin)
                    lean = std::clamp(tiles->GetLocalPosX(static_cast<int>(next_ + 1)) - x, -reach, reach);
                held_ = x + lean;
            }
        }
        return held_;
    }

    static constexpr float kBehind = 0.2f;
    // How far off a tile's centre the runner may meet it, with room to spare.
    static constexpr float kLean = TempoCtr::TempoGetOffsetX - 0.25f;
    static constexpr float kLeanWithin = 0.2f;  // only when the next tile follows this closely
    // Sideways room between the runner's line and a barrier model's centre that is safe.
    static constexpr float kClear = 2.6f;
    static constexpr float kTrailLean = 0.0f;  // a trail pays only while ridden near its line

    static bool Done(const TempoCtr& tiles, const MusicPoint& point, std::size_t i, float clock) {
        // Well past its time it is done with, judged or not (a trail never entered is never judged).
        if ((point.longPress ? point.endTime : point.startTime) < clock - kBehind) return true;
        if (const engine::Node* tile = tiles.TileAt(static_cast<int>(i)))
            if (const auto* judged = tile->GetComponent<TempoBase>()) return judged->HasGet || judged->IsMiss;
        return false;
    }

    // Around a barrier's tile the lane is kept: from just before the tile until past the models.
    static constexpr float kBarrierLead = 0.2f;
    static constexpr float kBarrierClear = RoadCtr::TileAhead + static_cast<float>(kBarrierPassSeconds);

    static const Barrier* BarrierOf(const GameController& game, int tempoNumber) {
        const BarrierCtr* barriers = game.BarrierCtr.get();
        if (!barriers) return nullptr;
        for (int i = barriers->barrierCount() - 1; i >= 0; --i)
            if (const Barrier* b = barriers->BarrierAt(i); b && b->TempoNumber == tempoNumber) return b;
        return nullptr;
    }

    static float Clearance(const Barrier& barrier, float x) {
        float clear = 1e9f;
        for (const engine::Node* m : {barrier.model0(), barrier.model1()})
            if (m && m->activeSelf()) clear = std::min(clear, std::fabs(x - m->localPosition().x));
        return clear;
    }

    // Tiles between two lanes can have a barrier model close by: meet the tile (within its reach)
    // on the side furthest from the models.
    static float SafeX(const Barrier& barrier, float tileX) {
        float models[2];
        int n = 0;
        for (const engine::Node* m : {barrier.model0(), barrier.model1()})
            if (m && m->activeSelf()) models[n++] = m->localPosition().x;
        if (n == 0) return tileX;
        float best = tileX, bestClear = -1.0f;
        constexpr float kReach = TempoCtr::TempoGetOffsetX - 0.1f;
        for (float x = tileX - kReach; x <= tileX + kReach + 1e-4f; x += 0.05f) {
            if (std::fabs(x) > 7.5f) continue;
            float clear = std::fabs(x - models[0]);
            if (n == 2) clear = std::min(clear, std::fabs(x - models[1]));
            if (clear > bestClear) {
                bestClear = clear;
                best = x;
            }
        }
        return best;
    }

    const Barrier* BarrierNear(const GameController& game, float clock) const {
        const BarrierCtr* barriers = game.BarrierCtr.get();
        const auto& list = game.tempoPointList();
        if (!barriers) return nullptr;
        for (int i = 0; i < barriers->barrierCount(); ++i) {
            const Barrier* b = barriers->BarrierAt(i);
            if (!b || b->TempoNumber < 0 || static_cast<std::size_t>(b->TempoNumber) >= list->size()) continue;
            const float t = (*list)[static_cast<std::size_t>(b->TempoNumber)].startTime;
            if (clock > t - kBarrierLead && clock < t + kBarrierClear) return b;
        }
        return nullptr;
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
