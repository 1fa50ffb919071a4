/*
 * Records the size and last drawn frame of each GPU copy and picks the ones to drop. Use stamps
 * entries as they are drawn; Evict then removes gone and expired copies in one pass, and sorts the
 * idle rest only when they exceed the byte limit. Keys serve as plain addresses and are not
 * dereferenced here.
 */
#include "engine/render/texture_residency.h"

#include <algorithm>

namespace engine {

void TextureResidency::Use(const void* key, std::size_t bytes, std::uint64_t frame) {
    Entry& e = entries_[key];
    e.bytes = bytes;
    e.usedFrame = frame;
}

void TextureResidency::Forget(const void* key) { entries_.erase(key); }

std::size_t TextureResidency::bytes() const {
    std::size_t sum = 0;
    for (const auto& [key, e] : entries_) sum += e.bytes;
    return sum;
}

std::size_t TextureResidency::idleBytes(std::uint64_t frame, std::uint64_t grace) const {
    std::size_t sum = 0;
    for (const auto& [key, e] : entries_)
        if (frame - e.usedFrame > grace) sum += e.bytes;
    return sum;
}

void TextureResidency::Evict(std::uint64_t frame, const std::function<bool(const void*)>& gone,
                             const std::function<void(const void*)>& release) {
    idle_.clear();
    std::size_t idle = 0;
    for (auto it = entries_.begin(); it != entries_.end();) {
        const Entry& e = it->second;
        const bool isGone = gone(it->first);
        if (e.usedFrame == frame && !isGone) {
            ++it;
            continue;
        }
        if (isGone || frame - e.usedFrame > keepFrames_) {
            release(it->first);
            it = entries_.erase(it);
            continue;
        }
        if (frame - e.usedFrame > kGraceFrames) {
            idle += e.bytes;
            idle_.emplace_back(e.usedFrame, it->first);
        }
        ++it;
    }
    if (idle <= idleLimit_) return;
    std::sort(idle_.begin(), idle_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Oldest first: with a limit of 8 MiB and three idle copies of 4 MiB, one release brings 12
    // down to 8 and the loop stops.
    for (const auto& [used, key] : idle_) {
        if (idle <= idleLimit_) break;
        idle -= entries_[key].bytes;
        release(key);
        entries_.erase(key);
    }
}

}  // namespace engine
