/*
 * Maps names to factories and keeps what each factory made, so later requests for a name share one
 * object. The single instance is made on the first call of Instance, and its constructor registers
 * the runner's controller and clips.
 */
#include "engine/anim/animation_library.h"

#include "engine/anim/runner_clips.h"

namespace engine {

AnimationLibrary& AnimationLibrary::Instance() {
    static AnimationLibrary library;
    return library;
}

AnimationLibrary::AnimationLibrary() {
    // The runner's clips are built once as a set so the controller and the clip entries share them.
    auto clips = std::make_shared<RunnerClipSet>(BuildRunnerClips());
    AddController(std::string(kRunnerControllerName), [clips] { return BuildRunnerAnimatorController(*clips); });
    // The init-capture copies the shared pointer, so each entry keeps its own clip alive.
    for (auto& [name, clip] : *clips) AddClip(name, [clip = clip] { return clip; });
}

void AnimationLibrary::AddController(std::string name, ControllerFactory factory) {
    // Registering a name again replaces the entry and forgets what was built; holders of the old
    // controller keep it.
    controllers_[std::move(name)] = {std::move(factory), nullptr};
}

void AnimationLibrary::AddClip(std::string name, ClipFactory factory) { clips_[std::move(name)] = {std::move(factory), nullptr}; }

std::shared_ptr<RuntimeAnimatorController> AnimationLibrary::Controller(std::string_view name) {
    auto it = controllers_.find(name);
    if (it == controllers_.end()) return nullptr;
    // A factory that returned null is asked again on the next request.
    if (!it->second.built) it->second.built = it->second.factory();
    return it->second.built;
}

AnimationClipPtr AnimationLibrary::Clip(std::string_view name) {
    auto it = clips_.find(name);
    if (it == clips_.end()) return nullptr;
    if (!it->second.built) it->second.built = it->second.factory();
    return it->second.built;
}

}  // namespace engine
