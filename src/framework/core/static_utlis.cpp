/*
 * Small helpers for angles and Unix timestamps, and the tools that give one animated object clips
 * of its own. Both rebuild functions clone either every clip or the ones matching a name, but they
 * differ in where the copies go. For an animator the copies become overrides in a new controller
 * wrapped round the current one; for an animation component they are written straight into its
 * states.
 */
#include "framework/core/static_utlis.h"

#include <memory>
#include <set>
#include <stdexcept>

#include <spdlog/spdlog.h>

#include "engine/anim/animation.h"
#include "engine/anim/animator.h"
#include "engine/math/math.h"

namespace framework {

float StaticUtlis::AngleTo180(float angle) { return engine::math::AngleTo180(angle); }

std::int64_t StaticUtlis::TimeStampNow() { return DateTimeToTimeStamp(std::chrono::system_clock::now()); }

// The cast truncates toward zero: 1.9 s after the epoch gives 1, and 1.5 s before it gives -1.
std::int64_t StaticUtlis::DateTimeToTimeStamp(std::chrono::system_clock::time_point dateTime) {
    // The system clock counts from the Unix epoch in UTC, so no zone conversion is left to do.
    return std::chrono::duration_cast<std::chrono::seconds>(dateTime.time_since_epoch()).count();
}

namespace {

std::string AnimatorOwner(const engine::Animator& animator) {
    return animator.node() ? "'" + animator.node()->name() + "'" : "(no node)";
}

}  // namespace

StaticUtlis::ClipDic StaticUtlis::GetAnimatorClipsToDic(const engine::Animator& animator) {
    const auto& controller = animator.runtimeAnimatorController();
    if (!controller)
        throw std::invalid_argument("GetAnimatorClipsToDic: the animator on " + AnimatorOwner(animator) + " has no controller");
    ClipDic dic;
    // emplace keeps the first entry and reports false for a name already present, which is how a
    // duplicate is caught.
    for (auto& clip : controller->animationClips())
        if (!dic.emplace(clip->name(), clip).second)
            throw std::invalid_argument("GetAnimatorClipsToDic: controller '" + controller->name() +
                                        "' has more than one clip named '" + clip->name() + "'");
    return dic;
}

void StaticUtlis::RebuildInstantiateAnimatorClips(engine::Animator& animator, bool allClips, std::string_view clipName) {
    auto controller = animator.runtimeAnimatorController();
    if (!controller)
        throw std::invalid_argument("RebuildInstantiateAnimatorClips: the animator on " + AnimatorOwner(animator) +
                                    " has no controller");
    auto overrides = std::make_shared<engine::AnimatorOverrideController>(controller);
    std::set<std::string, std::less<>> copied;
    for (auto& clip : controller->animationClips()) {
        if (!allClips && clip->name() != clipName) continue;
        // The set does two jobs: it keeps a second clip of the same name from being cloned, and if
        // it is still empty after the loop, nothing matched.
        if (!copied.insert(clip->name()).second) {
            spdlog::error("存在同名的动画片段：{}", clip->name());
            continue;
        }
        overrides->SetOverride(clip, clip->Clone());
    }
    // This is only a warning: the animator still gets the override controller, with no clip
    // replaced.
    if (!allClips && copied.empty())
        spdlog::warn("RebuildInstantiateAnimatorClips: the animator on {} has no clip '{}'", AnimatorOwner(animator), clipName);
    // The animator is not touched before this point, so an exception while cloning leaves it on
    // its old controller.
    animator.SetRuntimeAnimatorController(nullptr);
    animator.SetRuntimeAnimatorController(std::move(overrides));
}

void StaticUtlis::RebuildInstantiateAnimationClips(engine::Animation& animation, bool allClips, std::string_view clipName) {
    auto defaultClip = animation.clip();
    bool defaultReplaced = false;
    engine::AnimationClipPtr defaultCopy;
    for (engine::AnimationState& state : animation.states()) {
        // The name is compared with the state's name here, not with the clip's name as in the
        // animator version.
        if (!state.clip || (!allClips && state.name != clipName)) continue;
        auto original = state.clip;
        state.clip = original->Clone();
        // If two states share the default clip, each gets its own clone and the default becomes
        // the clone of the first.
        if (original == defaultClip && !defaultReplaced) {
            defaultCopy = state.clip;
            defaultReplaced = true;
        }
    }
    if (defaultReplaced) animation.SetClip(defaultCopy);
}

}  // namespace framework
