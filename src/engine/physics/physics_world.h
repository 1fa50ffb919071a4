#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/physics/collider.h"
#include "engine/scene/engine.h"

namespace engine {

class Rigidbody;

// The trigger pass of the fixed step. Each step, after every component's fixed update, the
// colliders of kinematic bodies are swept from their pose at the previous step to their pose now
// and tested against every other active collider; the pairs that touch are compared with the last
// step's and reported to the components of both nodes (and of the body's node when the collider
// sits below it): OnTriggerExit first, then OnTriggerEnter and OnTriggerStay, in the order the
// volumes registered (the order they were last enabled), the volume's node before the body's.
//
// A collider that is deactivated or disabled while touching reports its exits at the next step;
// one that is destroyed reports them as it goes, while its node can still be read (a scene being
// unloaded is destroyed node by node, so partners destroyed later still hear them). Components
// receive reports only while active and enabled. Volumes are tested where they are now; only the
// bodies' motion is swept, and a body's rotation within one step is taken as linear.
//
// A process service, ended by the owner of the services; it serves the engine it was made for.
class PhysicsWorld final : public PhysicsPass {
public:
    // The world of the running engine, made on first use: it becomes the engine's physics pass
    // and registers the colliders already enabled in its scenes (a world left by an engine that
    // has gone is replaced). Throws std::logic_error when no engine runs.
    static PhysicsWorld& Instance();
    // Whether the running engine has its world. Never makes one.
    static bool HasInstance();
    // Instance().Build() makes sure the service exists now.
    void Build() {}

    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    void Step(float dt) override;

    // Layers 0..31, as set on nodes; throws std::invalid_argument outside that range. Nodes on
    // other layers meet everything.
    void IgnoreLayerCollision(int a, int b, bool ignore = true);
    bool GetIgnoreLayerCollision(int a, int b) const;

    // Whether the two were touching at the last step.
    bool IsTouching(const Collider& a, const Collider& b) const;
    std::size_t colliderCount() const { return entries_.size(); }
    std::size_t contactCount() const { return contacts_.size(); }

private:
    friend class Collider;
    friend class Rigidbody;

    struct Entry {
        Collider* collider = nullptr;
        std::uint64_t seq = 0;
        bool active = true;
        bool warned = false;
        Rigidbody* body = nullptr;
        Node* bodyNode = nullptr;
        // Volumes: the world shape, kept while the node's transform and the shape settings stay as
        // they were (shape versions start at 1, so 0 means never built).
        std::uint64_t builtShape = 0;
        std::uint64_t builtTransform = 0;
        ConvexCore core;
        Aabb bounds;
        // Bodies: the pose of the previous step.
        bool hasPrevious = false;
        std::uint64_t teleports = 0;
        ConvexCore previous;
    };
    struct Probe {
        std::size_t entry;
        std::array<glm::vec3, 16> points;
        int count;
        float radius;
        Aabb bounds;
        int layer;
    };
    struct Contact {
        std::uint64_t bodySeq, volumeSeq;
        Collider* body;
        Collider* volume;
        Node* bodyNode;
    };
    enum class Kind { Enter, Stay, Exit };
    struct Report {
        Kind kind;
        Collider* body;
        Collider* volume;
        Node* bodyNode;
    };

    PhysicsWorld();
    // The world colliders were registered with, whichever engine it served; null when none.
    static PhysicsWorld* Stored();

    void Add(Collider& c);
    void Deactivate(Collider& c);
    void Remove(Collider& c, bool report);
    void BodiesChanged() { attachmentsDirty_ = true; }

    Entry* Find(std::uint64_t seq);
    const Entry* Find(std::uint64_t seq) const;
    void ResolveAttachments();
    void Attach(Entry& e);
    void Refresh(Entry& e);
    bool Ignored(int a, int b) const;
    bool Hits(const Probe& p, Entry& volume, const Aabb& volumeBounds);
    void Deliver(std::size_t index);
    void Send(std::size_t index, int side);

    std::uint64_t nextSeq_ = 1;
    bool attachmentsDirty_ = false;
    bool delivering_ = false;
    std::vector<Entry> entries_;   // ordered by seq
    std::vector<Probe> probes_;
    std::vector<Contact> contacts_;  // ordered by (volumeSeq, bodySeq)
    std::vector<Contact> fresh_;
    std::vector<Report> reports_;
    std::vector<Report> staged_;
    std::array<std::uint32_t, 32> ignore_{};
};

}  // namespace engine
