/*
 * Makes the engine's own component types known to the shared ComponentRegistry, covering physics,
 * audio, UI, splines, animation and rendering. Each type is passed as a template argument, so
 * adding one takes both its include and a Register line in RegisterEngineComponents. Nothing here
 * runs by itself: the types are registered when that function is called, so the call has to come
 * before whatever looks them up in the registry.
 */
#include "engine/builtin/builtin_components.h"

#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/tube_collider.h"
#include "engine/anim/animation.h"
#include "engine/anim/animator.h"
#include "engine/anim/bone_follower.h"
#include "engine/audio/audio_channel.h"
#include "engine/physics/wind_zone.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_emitter.h"
#include "engine/render/skinned_mesh_renderer.h"
#include "engine/scene/registry.h"
#include "engine/spline/spline_computer.h"
#include "engine/spline/spline_mesh.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace engine {

void RegisterEngineComponents() {
    // Bound by reference, so that the registrations land in the shared instance and not in a local
    // copy that would vanish on return.
    auto& r = ComponentRegistry::Instance();
    r.Register<WindZone>();
    r.Register<BoxCollider>();
    r.Register<SphereCollider>();
    r.Register<CapsuleCollider>();
    r.Register<TubeCollider>();
    r.Register<Rigidbody>();
    r.Register<AudioChannel>();
    r.Register<ui::RectTransform>();
    r.Register<ui::Canvas>();
    r.Register<ui::CanvasScaler>();
    r.Register<ui::Image>();
    r.Register<ui::Text>();
    r.Register<ui::RawImage>();
    r.Register<ui::Button>();
    r.Register<ui::CanvasGroup>();
    r.Register<SplineComputer>();
    r.Register<SplineMesh>();
    r.Register<Animator>();
    r.Register<Animation>();
    r.Register<MeshFilter>();
    r.Register<MeshRenderer>();
    r.Register<Camera>();
    r.Register<ParticleEmitter>();
    r.Register<SkinnedMeshRenderer>();
    r.Register<BoneFollower>();
}

}  // namespace engine
