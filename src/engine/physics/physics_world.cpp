/*
 * Finds which trigger pairs touch at each physics step and tells the components on both sides when
 * contact starts, lasts and ends. A collider gets a growing number when registered, and that
 * number orders the entries, the contacts and the reports. A step sweeps the colliders that belong
 * to a body into probes, tests them against those without one, merges the sorted result with the
 * last step's contacts, and only then calls out. Those calls may change the world, so delivery
 * works by index and looks everything up again. Switching a collider off only marks its entry,
 * leaving the next step to report the exits, while removal reports them at once.
 */
#include "engine/physics/physics_world.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include <spdlog/spdlog.h>

#include "engine/physics/convex_overlap.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/tube_collider.h"
#include "engine/scene/services.h"

namespace engine {

namespace {

std::unique_ptr<PhysicsWorld>& Slot() {
    static std::unique_ptr<PhysicsWorld> world;
    return world;
}

void CheckLayer(int layer) {
    if (layer < 0 || layer > 31)
        throw std::invalid_argument("physics layer must be 0..31, got " + std::to_string(layer));
}

}  // namespace

PhysicsWorld::PhysicsWorld() {
    entries_.reserve(512);
    probes_.reserve(8);
    contacts_.reserve(64);
    fresh_.reserve(64);
    reports_.reserve(64);
    staged_.reserve(64);
}

// Zeroes the number held by each registered collider, so none keeps one that a later world could
// have given to another. The engine's pass is cleared only if it is still this world.
PhysicsWorld::~PhysicsWorld() {
    for (auto& e : entries_) e.collider->worldSeq_ = 0;
    if (Engine::HasInstance() && Engine::Instance().physicsPass() == this) Engine::Instance().SetPhysicsPass(nullptr);
}

PhysicsWorld& PhysicsWorld::Instance() {
    Engine& engine = Engine::Instance();
    auto& slot = Slot();
    // A stored world counts only while the running engine uses it as its pass; otherwise it
    // belongs to an engine that has gone and is replaced below.
    if (slot && engine.physicsPass() == slot.get()) return *slot;
    slot.reset();
    slot.reset(new PhysicsWorld());
    Services::Adopt(typeid(PhysicsWorld), "PhysicsWorld", [] { Slot().reset(); });
    std::vector<Collider*> found;
    for (Scene* scene : {&engine.scene(), &engine.persistentScene()})
        for (std::size_t i = 0; i < scene->rootCount(); ++i) scene->rootNode(i)->GetComponentsInChildren(found);
    for (Collider* c : found)
        if (c->isActiveAndEnabled()) slot->Add(*c);
    engine.SetPhysicsPass(slot.get());
    return *slot;
}

bool PhysicsWorld::HasInstance() {
    PhysicsWorld* w = Slot().get();
    return w && Engine::HasInstance() && Engine::Instance().physicsPass() == w;
}

PhysicsWorld* PhysicsWorld::Stored() { return Slot().get(); }

void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore) {
    CheckLayer(a);
    CheckLayer(b);
    // Both rows are written so the table stays symmetric and lookups may pass the layers in either
    // order. Ignoring 2 and 5 sets bit 5 (value 32) in row 2 and bit 2 (value 4) in row 5.
    auto bitB = 1u << static_cast<unsigned>(b), bitA = 1u << static_cast<unsigned>(a);
    auto& rowA = ignore_[static_cast<std::size_t>(a)];
    auto& rowB = ignore_[static_cast<std::size_t>(b)];
    rowA = ignore ? rowA | bitB : rowA & ~bitB;
    rowB = ignore ? rowB | bitA : rowB & ~bitA;
}

bool PhysicsWorld::GetIgnoreLayerCollision(int a, int b) const {
    CheckLayer(a);
    CheckLayer(b);
    return Ignored(a, b);
}

bool PhysicsWorld::Ignored(int a, int b) const {
    // Node layers reach this unchecked from Step, so the range test also guards the array index
    // and the shift.
    if (a < 0 || a > 31 || b < 0 || b > 31) return false;
    return (ignore_[static_cast<std::size_t>(a)] >> static_cast<unsigned>(b)) & 1u;
}

bool PhysicsWorld::IsTouching(const Collider& a, const Collider& b) const {
    for (const auto& c : contacts_)
        if ((c.body == &a && c.volume == &b) || (c.body == &b && c.volume == &a)) return true;
    return false;
}

// Binary search, valid because Add appends ever larger numbers and erasing keeps the order.
// Numbers start at 1, so 0 finds nothing. The pointer is good only until entries_ next grows or
// shrinks.
PhysicsWorld::Entry* PhysicsWorld::Find(std::uint64_t seq) {
    auto it = std::lower_bound(entries_.begin(), entries_.end(), seq,
                               [](const Entry& e, std::uint64_t s) { return e.seq < s; });
    return it != entries_.end() && it->seq == seq ? &*it : nullptr;
}

const PhysicsWorld::Entry* PhysicsWorld::Find(std::uint64_t seq) const {
    return const_cast<PhysicsWorld*>(this)->Find(seq);
}

void PhysicsWorld::Add(Collider& c) {
    if (c.worldSeq_ != 0) {
        if (Entry* e = Find(c.worldSeq_)) {
            // Back before its exits were reported: it simply carries on.
            e->active = true;
            // The number is kept, so existing contacts go on as Stay, but the old pose is dropped:
            // the next step must not sweep across whatever distance was covered while switched
            // off.
            e->hasPrevious = false;
            Attach(*e);
            return;
        }
    }
    Entry e;
    e.collider = &c;
    e.seq = nextSeq_++;
    c.worldSeq_ = e.seq;
    Attach(e);
    entries_.push_back(e);
}

void PhysicsWorld::Deactivate(Collider& c) {
    // The entry stays in place, because the next Step produces the exits by finding no fresh
    // contact for it.
    if (Entry* e = Find(c.worldSeq_)) e->active = false;
}

void PhysicsWorld::Remove(Collider& c, bool report) {
    const std::uint64_t seq = c.worldSeq_;
    Entry* self = Find(seq);
    if (!self) {
        c.worldSeq_ = 0;
        return;
    }
    // Step may be walking reports_ by index right now, so entries are blanked instead of erased;
    // Send stops at a null pair.
    if (delivering_)
        for (auto& r : reports_)
            if (r.body == &c || r.volume == &c) r.body = r.volume = nullptr;

    // Take this collider's contacts out first: the reports below may change the world.
    struct Gone {
        // Held weakly because a component told of one exit may destroy a partner that is still
        // waiting in the list.
        Weak<Collider> other;
        std::uint64_t otherSeq;
        bool otherIsBody;
        Node* bodyNode;
    };
    std::vector<Gone> gone;
    for (const auto& k : contacts_) {
        if (k.bodySeq == seq) gone.push_back({k.volume, k.volumeSeq, false, nullptr});
        else if (k.volumeSeq == seq) gone.push_back({k.body, k.bodySeq, true, k.bodyNode});
    }
    std::erase_if(contacts_, [seq](const Contact& k) { return k.bodySeq == seq || k.volumeSeq == seq; });
    // The entry's index comes from its address, so nothing may alter entries_ between Find and
    // here; self is invalid afterwards.
    entries_.erase(entries_.begin() + (self - entries_.data()));
    c.worldSeq_ = 0;
    if (!report) return;

    for (auto& g : gone) {
        Collider* other = g.other.get();
        const Entry* oe = other ? Find(g.otherSeq) : nullptr;
        // A partner that is itself going (the same tree being destroyed) hears nothing.
        if (!oe || !oe->active) continue;
        Node* targets[2] = {other->node(), nullptr};
        if (g.otherIsBody && g.bodyNode && g.bodyNode != other->node() && other->node()->IsChildOf(g.bodyNode))
            targets[1] = g.bodyNode;
        for (Node* n : targets) {
            // The partner and the component count are checked again on every pass, since the
            // previous call may have destroyed the one or changed the other.
            for (std::size_t i = 0; n && g.other && i < n->componentCount(); ++i) {
                Component* comp = n->component(i);
                if (comp->isActiveAndEnabled()) comp->OnTriggerExit(c);
            }
        }
    }
}

void PhysicsWorld::Attach(Entry& e) {
    Rigidbody* body = e.collider->attachedRigidbody();
    // A pose recorded under another body, or under none, is no starting point for a sweep.
    if (body != e.body) e.hasPrevious = false;
    e.body = body;
    e.bodyNode = body ? body->node() : nullptr;
    if (body && e.collider->shape() == ColliderShape::Tube && !e.warned) {
        e.warned = true;
        spdlog::warn("TubeCollider on \"{}\" is under a Rigidbody; a tube can only be met, so it is ignored",
                     e.collider->node()->name());
    }
}

void PhysicsWorld::ResolveAttachments() {
    attachmentsDirty_ = false;
    for (auto& e : entries_) Attach(e);
}

void PhysicsWorld::Refresh(Entry& e) {
    // Most volumes stand still: rebuild only when the node's world transform or the shape changed.
    const Node* n = e.collider->node();
    const std::uint64_t version = n->transformVersion();
    if (e.builtShape == e.collider->shapeVersion() && e.builtTransform == version) return;
    e.collider->BuildCore(n->localToWorldMatrix(), e.core);
    e.bounds = e.core.Bounds();
    e.builtShape = e.collider->shapeVersion();
    e.builtTransform = version;
}

bool PhysicsWorld::Hits(const Probe& p, Entry& volume, const Aabb& volumeBounds) {
    if (!p.bounds.Overlaps(volumeBounds)) return false;
    std::span<const glm::vec3> body(p.points.data(), static_cast<std::size_t>(p.count));
    // The cores are compared with the two radii added as margin: radii 0.5 and 0.25 touch once the
    // cores come within 0.75.
    if (volume.collider->shape() != ColliderShape::Tube)
        return ConvexWithin(body, std::span(volume.core.points.data(), static_cast<std::size_t>(volume.core.count)),
                            p.radius + volume.core.radius);
    auto* tube = static_cast<TubeCollider*>(volume.collider);
    auto line = tube->centreLine();
    const float r = tube->radius();
    // A tube is tested as one capsule per pair of neighbouring points, so 5 points make 4 tests
    // and a single point can never be hit. The box around each segment spares most of the exact
    // tests on a long line.
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        Aabb seg{glm::min(line[i], line[i + 1]) - glm::vec3(r), glm::max(line[i], line[i + 1]) + glm::vec3(r)};
        if (seg.Overlaps(p.bounds) && ConvexWithin(body, line.subspan(i, 2), p.radius + r)) return true;
    }
    return false;
}

void PhysicsWorld::Step(float /*dt*/) {
    // A nested step would clear reports_ while the outer one is still walking it.
    if (delivering_) throw std::logic_error("PhysicsWorld::Step called from inside a trigger report");
    if (attachmentsDirty_) ResolveAttachments();

    // Each body collider's path since the last step: the hull of where it was and where it is.
    probes_.clear();
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        Entry& e = entries_[i];
        if (!e.active || !e.body || e.collider->shape() == ColliderShape::Tube) continue;
        ConvexCore now;
        e.collider->BuildCore(e.collider->node()->localToWorldMatrix(), now);
        Probe p{};
        p.entry = i;
        p.count = 0;
        p.radius = now.radius;
        p.layer = e.collider->node()->layer();
        // After a teleport, or without an earlier pose, only the present shape is tested, so
        // volumes lying in between are not touched.
        const bool sweep = e.hasPrevious && e.teleports == e.body->teleportCount();
        if (sweep) {
            // Old and new cores hold up to 8 points each, which fills the 16 of a probe. A sphere
            // going from x = 0 to x = 10 becomes a segment and so meets a volume at x = 5. The
            // hull has a single radius, hence the larger of the two.
            for (int k = 0; k < e.previous.count; ++k) p.points[static_cast<std::size_t>(p.count++)] = e.previous.points[static_cast<std::size_t>(k)];
            p.radius = std::max(p.radius, e.previous.radius);
        }
        for (int k = 0; k < now.count; ++k) p.points[static_cast<std::size_t>(p.count++)] = now.points[static_cast<std::size_t>(k)];
        p.bounds = Aabb{p.points[0], p.points[0]};
        for (int k = 1; k < p.count; ++k) {
            p.bounds.min = glm::min(p.bounds.min, p.points[static_cast<std::size_t>(k)]);
            p.bounds.max = glm::max(p.bounds.max, p.points[static_cast<std::size_t>(k)]);
        }
        p.bounds.min -= glm::vec3(p.radius);
        p.bounds.max += glm::vec3(p.radius);
        e.previous = now;
        e.hasPrevious = true;
        e.teleports = e.body->teleportCount();
        probes_.push_back(p);
    }

    // What touches now, in volume order, then body order.
    fresh_.clear();
    if (!probes_.empty()) {
        for (auto& v : entries_) {
            // Colliders with a body are never volumes, so two bodies do not report each other.
            if (!v.active || v.body) continue;
            Aabb bounds;
            if (v.collider->shape() == ColliderShape::Tube) {
                auto* tube = static_cast<TubeCollider*>(v.collider);
                if (tube->centreLine().empty()) continue;
                bounds = tube->bounds();
            } else {
                Refresh(v);
                bounds = v.bounds;
            }
            const int layer = v.collider->node()->layer();
            for (const Probe& p : probes_) {
                Entry& b = entries_[p.entry];
                if (!v.collider->isTrigger() && !b.collider->isTrigger()) continue;
                if (Ignored(layer, p.layer)) continue;
                // Volumes in the outer loop and bodies in the inner one, both by rising number,
                // leave fresh_ sorted as the merge below requires.
                if (Hits(p, v, bounds)) fresh_.push_back({b.seq, v.seq, b.collider, v.collider, b.bodyNode});
            }
        }
    }

    // Compare with the last step: both lists are in (volume, body) order.
    reports_.clear();
    staged_.clear();
    auto before = [](const Contact& x, const Contact& y) {
        return x.volumeSeq != y.volumeSeq ? x.volumeSeq < y.volumeSeq : x.bodySeq < y.bodySeq;
    };
    std::size_t i = 0, j = 0;
    // Walks both sorted lists at once: a pair only in the old list is an Exit, only in the new one
    // an Enter, in both a Stay. With old (volume 3, body 1), (3, 2) and new (3, 2), (4, 1), the
    // result is Exit, Stay, Enter.
    while (i < contacts_.size() || j < fresh_.size()) {
        if (j == fresh_.size() || (i < contacts_.size() && before(contacts_[i], fresh_[j]))) {
            const Contact& k = contacts_[i++];
            reports_.push_back({Kind::Exit, k.body, k.volume, k.bodyNode});
        } else if (i == contacts_.size() || before(fresh_[j], contacts_[i])) {
            const Contact& k = fresh_[j++];
            staged_.push_back({Kind::Enter, k.body, k.volume, k.bodyNode});
        } else {
            const Contact& k = fresh_[j++];
            ++i;
            staged_.push_back({Kind::Stay, k.body, k.volume, k.bodyNode});
        }
    }
    // Exits went straight into reports_ and the rest was staged, so every exit is delivered before
    // the first Enter or Stay.
    reports_.insert(reports_.end(), staged_.begin(), staged_.end());
    // Done before delivery, so IsTouching already answers for this step when a component asks from
    // inside a report.
    contacts_.swap(fresh_);
    // Switched-off colliders have had their exits; they leave now.
    for (auto& e : entries_)
        if (!e.active) e.collider->worldSeq_ = 0;
    std::erase_if(entries_, [](const Entry& e) { return !e.active; });

    delivering_ = true;
    // Clears the flag even if a report throws; otherwise each later Step would refuse to run.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{delivering_};
    for (std::size_t k = 0; k < reports_.size(); ++k) Deliver(k);
}

void PhysicsWorld::Deliver(std::size_t index) {
    Send(index, 0);  // the volume's node
    Send(index, 1);  // the body collider's node
    Send(index, 2);  // the body's own node, when the collider sits below it
}

void PhysicsWorld::Send(std::size_t index, int side) {
    for (std::size_t i = 0;; ++i) {
        // Re-read each time: a report may remove either collider.
        const Report& r = reports_[index];
        if (!r.body || !r.volume) return;
        Node* n = side == 0 ? r.volume->node() : r.body->node();
        if (side == 2) {
            // Skips the body's node when it holds the collider itself, which side 1 has already
            // served, or when the collider no longer sits below it.
            if (!r.bodyNode || r.bodyNode == n || !n->IsChildOf(r.bodyNode)) return;
            n = r.bodyNode;
        }
        if (i >= n->componentCount()) return;
        Component* c = n->component(i);
        if (!c->isActiveAndEnabled()) continue;
        Collider& other = side == 0 ? *r.body : *r.volume;
        switch (r.kind) {
            case Kind::Enter: c->OnTriggerEnter(other); break;
            case Kind::Stay: c->OnTriggerStay(other); break;
            case Kind::Exit: c->OnTriggerExit(other); break;
        }
    }
}

}  // namespace engine
