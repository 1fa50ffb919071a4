#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "engine/anim/animation_clip.h"

namespace engine {
class Animation;
class Animator;
}  // namespace engine

namespace framework {

class StaticUtlis {
public:
    // Degrees folded into -180..180 (the remainder keeps the sign of `angle`).
    static float AngleTo180(float angle);
    // Whole seconds since 1970-01-01 00:00 UTC, fractions dropped.
    static std::int64_t TimeStampNow();
    static std::int64_t DateTimeToTimeStamp(std::chrono::system_clock::time_point dateTime);

    // Per-instance clips: copies that one character can change (add events to) without touching
    // the clip assets other characters share.
    using ClipDic = std::map<std::string, engine::AnimationClipPtr, std::less<>>;
    // Clip name -> clip for every clip the animator's controller plays. Two clips of one name, or
    // an animator without a controller, throw std::invalid_argument naming them.
    static ClipDic GetAnimatorClipsToDic(const engine::Animator& animator);
    // Wraps the animator's controller in an override controller that plays copies (same names) of
    // every clip, or only of the clip named `clipName`, then gives the animator the override
    // controller, which restarts it. Of two clips with one name only the first is copied (the
    // other is logged). An animator without a controller throws std::invalid_argument.
    static void RebuildInstantiateAnimatorClips(engine::Animator& animator, bool allClips, std::string_view clipName = {});
    // The same for the single-clip animation component: its clips, or the one named, are replaced
    // by copies under the same names (the default clip too when it was one of them).
    static void RebuildInstantiateAnimationClips(engine::Animation& animation, bool allClips, std::string_view clipName = {});
};

}  // namespace framework
