/*
 * Passes the runner body's trigger contacts on to the game object behind the touched volume. Each
 * handler first checks that the run is going, then uses the volume's tag to decide whether the
 * component to call sits on the volume itself or on its parent. Entering judges common tiles and
 * crashes into barriers, staying judges trails, and leaving reports a passed barrier or the end of
 * a trail.
 */
#include "player/player_collider.h"

#include "engine/physics/collider.h"
#include "shared/name_tables.h"
#include "tiles/tempo_base.h"
#include "track/barrier.h"

namespace lumo {

namespace {

template <class T>
T* On(engine::Node* node) {
    // A null node gives null as well, so a volume without a parent is skipped just like one whose
    // node lacks the component.
    return node ? node->GetComponent<T>() : nullptr;
}

}  // namespace

bool PlayerCollider::RunGoing() const {
    const RunState* run = Run.get();
    return run && run->running();
}

void PlayerCollider::OnTriggerEnter(engine::Collider& other) {
    if (!RunGoing()) return;
    engine::Node* volume = other.node();
    if (volume->CompareTag(Tag::BarrierModel)) {
        // The model is a child of the barrier.
        if (auto* barrier = On<Barrier>(volume->parent())) barrier->CrashBarrier();
    } else if (volume->CompareTag(Tag::TempoCommon)) {
        if (auto* tile = On<TempoBase>(volume)) tile->CheckPos();
    }
}

void PlayerCollider::OnTriggerStay(engine::Collider& other) {
    if (!RunGoing()) return;
    engine::Node* volume = other.node();
    // A trail is judged all along its length.
    if (volume->CompareTag(Tag::TempoTr))
        if (auto* tile = On<TempoBase>(volume->parent())) tile->CheckPos();
}

void PlayerCollider::OnTriggerExit(engine::Collider& other) {
    if (!RunGoing()) return;
    engine::Node* volume = other.node();
    if (volume->CompareTag(Tag::Barrier)) {
        if (auto* barrier = On<Barrier>(volume)) barrier->PassBarrier();
    } else if (volume->CompareTag(Tag::TempoTr)) {
        if (auto* tile = On<TempoBase>(volume->parent())) tile->CheckExitPos();
    }
}

}  // namespace lumo
