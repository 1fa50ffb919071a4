#pragma once

#include <coroutine>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/scene/node.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "engine/time/time.h"

namespace engine {

class Component;

// Hooks other modules attach to the tick.
class PhysicsPass {
public:
    virtual ~PhysicsPass() = default;
    virtual void Step(float dt) = 0;  // after every component's fixed update
};
class FramePass {
public:
    virtual ~FramePass() = default;
    virtual void Run() = 0;
};

// A part whose state moves on fixed steps only and is shown as of the frame's own time while the
// frame is drawn (between two fixed steps). The shown state is put back right after the drawing,
// so nothing but the drawing ever sees it and the fixed steps stay as they were.
class DrawnPose {
public:
    virtual void ShowDrawn() = 0;
    virtual void RestoreSimulated() = 0;

protected:
    ~DrawnPose() = default;
};

struct EngineOptions {
    bool headless = true;   // virtual clock, no window
    bool realClock = false; // realtimeSinceStartup from the system clock
};

// The one running engine: open scene, persistent scene, running components and the tick.
// Tick order: input → fixed steps (components, then physics) → updates → async continuations →
// late updates → deferred destroys → rendering.
class Engine {
public:
    explicit Engine(EngineOptions options = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The running engine; Instance() throws std::logic_error when none runs.
    static Engine& Instance();
    static bool HasInstance() { return current_ != nullptr; }

    void Tick(double frameSeconds);
    void RunFrames(int frames, double frameSeconds = 1.0 / 60.0);
    void RunFor(double seconds, double frameSeconds = 1.0 / 60.0);

    bool headless() const { return options_.headless; }
    // Ends the game: every top-level node of both scenes is switched off first, so that every
    // OnDisable runs while all nodes still exist, then both scenes are destroyed. Then tasks
    // waiting for a frame unwind with EngineStopped, and work posted for the next frame is dropped
    // unrun (its owners hear of it: the web client's waiters unwind the same way). The engine runs
    // no frame afterwards. The destructor stops an engine that was not stopped; whoever ends the
    // services stops the engine first, so that these hooks still find them.
    void Stop();
    // True from the start of Stop on.
    bool stopping() const { return stopping_; }
    Scene& scene() { return *scene_; }
    Scene& persistentScene() { return *persistent_; }
    // Replaces the open scene: every node of the old one is destroyed at once.
    Scene& OpenScene(std::unique_ptr<Scene> scene);
    void DontDestroyOnLoad(Node* node);

    // Deferred to the end of the frame.
    void Destroy(Object* object);
    void DestroyImmediate(Object* object);

    // Runs `fn` on the main thread at the async point of the next tick; safe from any thread.
    void Post(std::function<void()> fn);
    // Resumes a coroutine at the async point of the next tick (main thread only).
    void ResumeNextFrame(std::coroutine_handle<> handle);

    // Focus loss and gain, reported to every running component.
    void SetFocus(bool focused);
    bool focused() const { return focused_; }

    void SetInputPass(FramePass* pass) { input_ = pass; }
    void SetPhysicsPass(PhysicsPass* pass) { physics_ = pass; }
    void SetRenderPass(FramePass* pass) { render_ = pass; }
    FramePass* inputPass() const { return input_; }
    PhysicsPass* physicsPass() const { return physics_; }
    // Runs once at the end of every tick (after rendering); used by subsystems that sweep.
    void AddEndOfFrame(std::function<void()> fn) { endOfFrame_.push_back(std::move(fn)); }

    // Shown around every drawn frame (frames without a render pass have none); a part removes
    // itself before it goes.
    void AddDrawnPose(DrawnPose* pose);
    void RemoveDrawnPose(DrawnPose* pose);

    std::size_t runningComponentCount() const { return running_.size() - holes_; }

private:
    friend class Component;
    friend class Node;
    friend class Scene;
    void Register(Component* c);
    void Unregister(Component* c);
    void QueueStart(Component* c);
    void RunStarts();
    void RunAsync();
    void FlushDestroys();
    void Compact();
    void DestroyNodeNow(Node* node);
    void SwitchOffRoots(Scene& scene);
    // Calls f for every started running component, leaving out those with any of the `skip` bits.
    template <class F>
    void ForEachRunning(std::uint8_t skip, F&& f);

    static Engine* current_;
    EngineOptions options_;
    std::unique_ptr<Scene> scene_;
    std::unique_ptr<Scene> persistent_;
    // The running components with, beside each, what the walks may skip without touching it:
    // the hooks it leaves empty and whether it has not started yet.
    struct Running {
        Component* c;
        std::uint8_t skip;
    };
    static constexpr std::uint8_t kNotStarted = 8;
    std::vector<Running> running_;
    std::size_t holes_ = 0;
    std::vector<std::shared_ptr<Lifetime>> pendingStart_;
    std::vector<std::shared_ptr<Lifetime>> pendingStartRun_;
    std::vector<std::shared_ptr<Lifetime>> destroyQueue_;
    std::vector<std::shared_ptr<Lifetime>> destroyRun_;
    std::vector<std::coroutine_handle<>> nextFrame_;
    std::vector<std::coroutine_handle<>> nextFrameRun_;
    std::mutex postMutex_;
    std::vector<std::function<void()>> posted_;
    std::vector<std::function<void()>> postedRun_;
    std::vector<std::function<void()>> endOfFrame_;
    std::vector<DrawnPose*> drawnPoses_;
    double fixedAccumulator_ = 0.0;
    bool focused_ = true;
    bool stopping_ = false;
    bool stopped_ = false;
    FramePass* input_ = nullptr;
    PhysicsPass* physics_ = nullptr;
    FramePass* render_ = nullptr;
};

// Conveniences over the running engine.
inline void Destroy(Object* object) { Engine::Instance().Destroy(object); }
inline void DontDestroyOnLoad(Node* node) { Engine::Instance().DontDestroyOnLoad(node); }
// Top-level search by path in the open scene, then the persistent one; only active nodes.
Node* FindNode(std::string_view path);

}  // namespace engine
