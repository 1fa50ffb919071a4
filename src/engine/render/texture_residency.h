#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

namespace engine {

// Which GPU copies of pictures a renderer keeps. Every copy drawn this frame stays, however large.
// Of the others (idle): a copy whose picture is gone goes at once, one idle for more than
// keepFrames goes, and copies idle for more than kGraceFrames never hold more than idleBytes
// together, the longest idle going first. So pictures on the screen are never uploaded again,
// one hidden for a moment (a blink, a tab switch) is not either, and a long list flicked through
// (its covers held by the cover cache but no longer shown) does not pile up copies.
class TextureResidency {
public:
    static constexpr std::uint64_t kKeepFrames = 120;
    static constexpr std::uint64_t kGraceFrames = 10;
    // Twice the cover cache: idle pictures that come back soon (a tab shown again) are not uploaded again.
    static constexpr std::size_t kIdleBytes = std::size_t(8) << 20;

    explicit TextureResidency(std::uint64_t keepFrames = kKeepFrames, std::size_t idleBytes = kIdleBytes)
        : keepFrames_(keepFrames), idleLimit_(idleBytes) {}

    // The copy of `key` (`bytes` large) is drawn in `frame`.
    void Use(const void* key, std::size_t bytes, std::uint64_t frame);
    // Calls release(key) for every copy to go at the end of `frame` and forgets it; `gone(key)`
    // answers whether the picture of that copy no longer exists.
    void Evict(std::uint64_t frame, const std::function<bool(const void*)>& gone,
               const std::function<void(const void*)>& release);
    // Forgets a copy the renderer let go of itself.
    void Forget(const void* key);
    void Clear() { entries_.clear(); }

    bool holds(const void* key) const { return entries_.count(key) != 0; }
    std::size_t count() const { return entries_.size(); }
    std::size_t bytes() const;
    // Bytes of the copies not drawn for more than `grace` frames before `frame`.
    std::size_t idleBytes(std::uint64_t frame, std::uint64_t grace = 0) const;

private:
    struct Entry {
        std::size_t bytes = 0;
        std::uint64_t usedFrame = 0;
    };
    std::uint64_t keepFrames_;
    std::size_t idleLimit_;
    std::unordered_map<const void*, Entry> entries_;
    std::vector<std::pair<std::uint64_t, const void*>> idle_;  // reused each frame
};

}  // namespace engine
