#pragma once

namespace lumo {

// What the scenery needs of the runner: the effects it carries through a special stretch
// (Vfx_Ref) and while a transition lasts. The runner component on the run controller's
// `PlayerTransform` implements it; the scenery controller finds it there by type.
class SceneryRunner {
public:
    virtual ~SceneryRunner() = default;
    // Start (once; a playing effect is not restarted) or stop and hide the effect.
    virtual void ShowVfx_RefParticle(bool active) = 0;
    virtual void ShowScene_TraParticle(bool active) = 0;
};

}  // namespace lumo
