#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/anim/animation_clip.h"
#include "engine/anim/animator_controller.h"

namespace engine {

// Named controllers and clips that scene and template files may refer to. Each is built on first
// request and then shared, as assets are. The runner's controller ("Runner") and its clips are
// known from the start.
class AnimationLibrary {
public:
    using ControllerFactory = std::function<std::shared_ptr<RuntimeAnimatorController>()>;
    using ClipFactory = std::function<AnimationClipPtr()>;

    static AnimationLibrary& Instance();

    void AddController(std::string name, ControllerFactory factory);
    void AddClip(std::string name, ClipFactory factory);
    // Null for an unknown name.
    std::shared_ptr<RuntimeAnimatorController> Controller(std::string_view name);
    AnimationClipPtr Clip(std::string_view name);

private:
    AnimationLibrary();
    template <class T>
    struct Entry {
        std::function<std::shared_ptr<T>()> factory;
        std::shared_ptr<T> built;
    };
    std::map<std::string, Entry<RuntimeAnimatorController>, std::less<>> controllers_;
    std::map<std::string, Entry<AnimationClip>, std::less<>> clips_;
};

}  // namespace engine
