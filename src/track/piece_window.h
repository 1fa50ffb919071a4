#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <utility>
#include <vector>

namespace lumo {

// Which of the objects along the road stand on it at a run clock. Each object is wanted on the
// road over a stretch of song time; as the clock moves on, an object is made once its stretch is
// reached and let go once the clock has left it, so only the few around the runner exist at a
// time, however long the road. The cost of a step is the number of objects standing, not the
// number along the road.
class PieceWindow {
public:
    struct Span {
        float from = 0.0f;   // made once the clock reaches this
        float until = 0.0f;  // let go once the clock is past this
    };

    // Forgets every object (without letting any go) and takes a new road's.
    void Reset(std::vector<Span> spans) {
        spans_ = std::move(spans);
        order_.resize(spans_.size());
        std::iota(order_.begin(), order_.end(), 0u);
        std::stable_sort(order_.begin(), order_.end(),
                         [this](std::uint32_t a, std::uint32_t b) { return spans_[a].from < spans_[b].from; });
        next_ = 0;
        live_.clear();
        standing_.assign(spans_.size(), 0);
    }

    // Lets go of the objects whose stretch the clock has left (free(i)), then makes those whose
    // stretch it has reached (make(i)), in the order their stretches begin. An object whose whole
    // stretch the clock has passed before it was made is never made.
    template <class Make, class Free>
    void Advance(float clock, Make&& make, Free&& free) {
        for (std::size_t k = 0; k < live_.size();) {
            const std::uint32_t i = live_[k];
            if (clock > spans_[i].until) {
                live_[k] = live_.back();
                live_.pop_back();
                standing_[i] = 0;
                free(static_cast<std::size_t>(i));
            } else {
                ++k;
            }
        }
        while (next_ < order_.size() && spans_[order_[next_]].from <= clock) {
            const std::uint32_t i = order_[next_++];
            if (clock > spans_[i].until) continue;
            make(static_cast<std::size_t>(i));
            live_.push_back(i);
            standing_[i] = 1;
        }
    }

    // Lets every standing object go and starts again from the beginning of the road (a replay).
    template <class Free>
    void Restart(Free&& free) {
        for (const std::uint32_t i : live_) {
            standing_[i] = 0;
            free(static_cast<std::size_t>(i));
        }
        live_.clear();
        next_ = 0;
    }

    // The most objects that can stand at once, whatever the clock does: what a pool for them
    // must hold.
    std::size_t MostStanding() const { return MostAtOnce(spans_); }
    static std::size_t MostAtOnce(const std::vector<Span>& spans) {
        std::vector<std::pair<float, int>> edges;  // (time, +1 at a start, -1 after an end)
        edges.reserve(2 * spans.size());
        for (const Span& s : spans) {
            if (!(s.from <= s.until)) continue;
            edges.emplace_back(s.from, 1);
            edges.emplace_back(s.until, -1);
        }
        // At the same time starts come first: an object stands until its end inclusive.
        std::sort(edges.begin(), edges.end(), [](const auto& a, const auto& b) {
            return a.first != b.first ? a.first < b.first : a.second > b.second;
        });
        std::size_t now = 0, most = 0;
        for (const auto& [time, step] : edges) {
            if (step > 0) most = std::max(most, ++now);
            else --now;
        }
        return most;
    }

    std::size_t size() const { return spans_.size(); }
    bool standing(std::size_t i) const { return i < standing_.size() && standing_[i]; }
    std::size_t standingCount() const { return live_.size(); }

private:
    std::vector<Span> spans_;
    std::vector<std::uint32_t> order_;  // by the start of the stretch
    std::size_t next_ = 0;              // into order_: the next object to make
    std::vector<std::uint32_t> live_;
    std::vector<char> standing_;
};

}  // namespace lumo
