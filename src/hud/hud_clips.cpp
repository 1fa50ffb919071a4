#include "hud/hud_clips.h"

#include <memory>

#include "engine/anim/animation_library.h"

namespace lumo {

void RegisterHudClips() {
    engine::AnimationLibrary::Instance().AddClip("PerfectText", [] {
        auto clip = std::make_shared<engine::AnimationClip>("PerfectText", 0.5f);
        // Pops up and drops in from above, tilts once each way, settles and shrinks away again: the
        // word rests at scale 0 in the scene, so it shows only while the clip plays.
        clip->SetPositionCurve("text", engine::Vec3Curve()
                                           .Key(0.0f, {0.0f, 40.0f, 0.0f})
                                           .Key(0.12f, {0.0f, -6.0f, 0.0f})
                                           .Key(0.2f, {0.0f, 0.0f, 0.0f})
                                           .Key(0.5f, {0.0f, 0.0f, 0.0f}));
        clip->SetScaleCurve("text", engine::Vec3Curve()
                                        .Key(0.0f, glm::vec3(0.0f))
                                        .Key(0.08f, glm::vec3(1.2f))
                                        .Key(0.2f, glm::vec3(1.0f))
                                        .Key(0.4f, glm::vec3(1.0f))
                                        .Key(0.5f, glm::vec3(0.0f)));
        clip->SetRotationCurve("text", engine::Vec3Curve()
                                           .Key(0.0f, {0.0f, 0.0f, 0.0f})
                                           .Key(0.2f, {0.0f, 0.0f, -8.0f})
                                           .Key(0.32f, {0.0f, 0.0f, 6.0f})
                                           .Key(0.45f, {0.0f, 0.0f, 0.0f})
                                           .Key(0.5f, {0.0f, 0.0f, 0.0f}));
        return clip;
    });
}

}  // namespace lumo
