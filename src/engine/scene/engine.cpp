#include "engine/scene/engine.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <stdexcept>

#include <spdlog/spdlog.h>

#include "engine/scene/component.h"

namespace engine {

Engine* Engine::current_ = nullptr;

namespace {
// A long stall (a breakpoint, a slow load) must not turn into a burst of catch-up steps.
constexpr double kMaxFrameForFixed = 0.25;

// The engine stops from destructors: a hook that fails is logged, and the rest still go.
template <class F>
bool Guarded(F&& f) {
    // Logging allocates too; out of memory, a line that cannot be written is dropped.
    auto log = [](const char* what) {
        try {
            spdlog::error("{} while the engine stopped", what);
        } catch (...) {
        }
    };
    try {
        f();
    } catch (const std::bad_alloc&) {
        log("out of memory");
        return false;
    } catch (const std::exception& e) {
        try {
            spdlog::error("a component failed while the engine stopped: {}", e.what());
        } catch (...) {
        }
    } catch (...) {
        log("a component failed");
    }
    return true;
}
}  // namespace

Engine::Engine(EngineOptions options) : options_(options) {
    if (current_) throw std::logic_error("only one engine may run at a time");
    current_ = this;
    Time::s_ = Time::State{};
    Time::s_.realClock = options.realClock;
    Time::s_.realStart =
        std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    scene_ = std::make_unique<Scene>("Untitled", "");
    persistent_ = std::make_unique<Scene>("DontDestroyOnLoad", "");
    running_.reserve(1024);
}

Engine::~Engine() {
    Stop();
    scene_.reset();
    persistent_.reset();
    current_ = nullptr;
}

void Engine::SwitchOffRoots(Scene& scene) {
    // A hook may add, move or destroy top-level nodes; walk again until a whole pass finds none on.
    for (int pass = 0; pass < 64; ++pass) {
        bool switched = false;
        for (std::size_t i = 0; i < scene.rootCount(); ++i) {
            Node* root = scene.rootNode(i);
            if (!root->activeSelf()) continue;
            Guarded([&] { root->SetActive(false); });
            switched = true;
        }
        if (!switched) return;
    }
}

void Engine::Stop() {
    if (stopped_) return;
    stopped_ = true;
    stopping_ = true;
    // Every hook of the going scenes runs while every node of both still exists: a component that
    // reaches another as it goes finds it in place.
    SwitchOffRoots(*scene_);
    SwitchOffRoots(*persistent_);
    // The order of the hooks is worked out in lists, which a process out of memory (an engine
    // unwound by std::bad_alloc) cannot make: then what is left is freed without its hooks, with
    // the scenes, rather than the process aborting here.
    bool memory = true;
    for (Scene* scene : {scene_.get(), persistent_.get()})
        for (int round = 0; memory && round < 64 && scene->rootCount() > 0; ++round)
            memory = Guarded([&] { scene->Clear(); });
    for (int round = 0; memory && round < 64 && !destroyQueue_.empty(); ++round) memory = Guarded([&] { FlushDestroys(); });
    if (!memory) {
        destroyQueue_.clear();
        destroyRun_.clear();
    }
    // Tasks still waiting for a frame are resumed with EngineStopped so they unwind properly; work
    // posted for the next frame is dropped unrun, which tells its owners (the web client resumes its
    // waiters the same way). A task that keeps waiting regardless is given a few rounds, then its
    // frame is freed.
    for (int round = 0; round < 8; ++round) {
        {
            std::lock_guard lock(postMutex_);
            postedRun_.swap(posted_);
        }
        postedRun_.clear();
        if (nextFrame_.empty()) {
            std::lock_guard lock(postMutex_);
            if (posted_.empty()) break;
            continue;
        }
        nextFrameRun_.swap(nextFrame_);
        for (auto h : nextFrameRun_) Guarded([&] { h.resume(); });
        nextFrameRun_.clear();
    }
    for (auto h : nextFrame_) h.destroy();
    nextFrame_.clear();
    {
        std::lock_guard lock(postMutex_);
        postedRun_.swap(posted_);
    }
    postedRun_.clear();
}

Engine& Engine::Instance() {
    if (!current_) throw std::logic_error("no engine is running");
    return *current_;
}

Scene& Engine::OpenScene(std::unique_ptr<Scene> scene) {
    scene_->Clear();
    FlushDestroys();
    scene_ = std::move(scene);
    return *scene_;
}

void Engine::DontDestroyOnLoad(Node* node) {
    Node* top = node;
    while (top->parent()) top = top->parent();
    if (top->scene() == persistent_.get() || !top->isLive()) return;
    auto owned = top->DetachFromParent();
    persistent_->root_->AdoptChild(std::move(owned), -1);
    top->SetSceneRecursive(persistent_.get());
}

void Engine::Register(Component* c) {
    c->slot_ = static_cast<int>(running_.size());
    running_.push_back({c, static_cast<std::uint8_t>(c->idleHooks_ | (c->started_ ? 0 : kNotStarted))});
}

void Engine::Unregister(Component* c) {
    if (c->slot_ < 0) return;
    running_[static_cast<std::size_t>(c->slot_)].c = nullptr;
    c->slot_ = -1;
    ++holes_;
}

void Engine::Compact() {
    if (holes_ == 0) return;
    std::size_t w = 0;
    for (std::size_t r = 0; r < running_.size(); ++r) {
        if (Component* c = running_[r].c) {
            c->slot_ = static_cast<int>(w);
            running_[w++] = running_[r];
        }
    }
    running_.resize(w);
    holes_ = 0;
}

template <class F>
void Engine::ForEachRunning(std::uint8_t skip, F&& f) {
    // Components enabled during the walk wait for the next one; disabled ones leave a hole.
    skip |= kNotStarted;
    const std::size_t n = running_.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Running r = running_[i];
        if (r.c && !(r.skip & skip)) f(r.c);
    }
}

void Engine::QueueStart(Component* c) { pendingStart_.push_back(c->lifetime()); }

void Engine::RunStarts() {
    while (!pendingStart_.empty()) {
        pendingStartRun_.swap(pendingStart_);
        for (auto& life : pendingStartRun_) {
            auto* c = static_cast<Component*>(life->target);
            if (!c) continue;
            c->startQueued_ = false;  // one that is not live now queues again on its next enable
            if (!c->started_ && c->live_) {
                c->started_ = true;
                if (c->slot_ >= 0) running_[static_cast<std::size_t>(c->slot_)].skip &= static_cast<std::uint8_t>(~kNotStarted);
                c->Start();
            }
        }
        pendingStartRun_.clear();
    }
}

void Engine::Post(std::function<void()> fn) {
    std::lock_guard lock(postMutex_);
    posted_.push_back(std::move(fn));
}

void Engine::ResumeNextFrame(std::coroutine_handle<> handle) { nextFrame_.push_back(handle); }

void Engine::RunAsync() {
    {
        std::lock_guard lock(postMutex_);
        postedRun_.swap(posted_);
    }
    for (auto& fn : postedRun_) fn();
    postedRun_.clear();
    nextFrameRun_.swap(nextFrame_);
    for (auto h : nextFrameRun_) h.resume();
    nextFrameRun_.clear();
}

void Engine::SetFocus(bool focused) {
    focused_ = focused;
    ForEachRunning(0, [&](Component* c) { c->OnApplicationFocus(focused); });
}

void Engine::Destroy(Object* object) {
    if (!object || object->destroyPending_) return;
    object->destroyPending_ = true;
    destroyQueue_.push_back(object->lifetime());
}

void Engine::DestroyImmediate(Object* object) {
    if (!object) return;
    if (auto* node = dynamic_cast<Node*>(object)) {
        DestroyNodeNow(node);
    } else if (auto* c = dynamic_cast<Component*>(object)) {
        c->node_->DestroyComponentNow(c);
    }
}

void Engine::DestroyNodeNow(Node* node) {
    node->destroyPending_ = true;
    // Hooks first, on an intact tree: disable and destroy every component, parents before children.
    std::vector<Node*> order{node};
    for (std::size_t i = 0; i < order.size(); ++i)
        for (std::size_t k = 0; k < order[i]->children_.size(); ++k) order.push_back(order[i]->children_[k].get());
    std::vector<std::shared_ptr<Lifetime>> lives;
    lives.reserve(order.size());
    for (Node* n : order) lives.push_back(n->lifetime());
    for (auto& life : lives) {
        auto* n = static_cast<Node*>(life->target);
        if (!n) continue;
        for (std::size_t i = 0; i < n->components_.size(); ++i) n->components_[i]->Kill();
    }
    if (!lives.front()->target) return;
    auto owned = node->DetachFromParent();
    owned.reset();
}

void Engine::FlushDestroys() {
    while (!destroyQueue_.empty()) {
        destroyRun_.swap(destroyQueue_);
        for (auto& life : destroyRun_) {
            Object* o = life->target;
            if (!o) continue;
            if (auto* node = dynamic_cast<Node*>(o))
                DestroyNodeNow(node);
            else if (auto* c = dynamic_cast<Component*>(o))
                c->node_->DestroyComponentNow(c);
        }
        destroyRun_.clear();
    }
}

void Engine::Tick(double frameSeconds) {
    if (frameSeconds < 0) frameSeconds = 0;
    auto& t = Time::s_;
    t.frameCount += 1;
    t.unscaledDelta = static_cast<float>(frameSeconds);
    t.delta = static_cast<float>(frameSeconds) * t.timeScale;
    t.unscaledTime += frameSeconds;
    t.time += frameSeconds * t.timeScale;
    t.virtualRealtime += frameSeconds;

    if (input_) input_->Run();
    RunStarts();

    fixedAccumulator_ += std::min(frameSeconds, kMaxFrameForFixed);
    const double step = Time::kFixedStep;
    while (fixedAccumulator_ + 1e-9 >= step) {
        fixedAccumulator_ -= step;
        t.fixedStepCount += 1;
        t.inFixed = true;
        ForEachRunning(Component::kIdleFixedUpdate, [](Component* c) { c->FixedUpdate(); });
        if (physics_) physics_->Step(Time::fixedDeltaTime());
        t.inFixed = false;
        RunStarts();
    }

    ForEachRunning(Component::kIdleUpdate, [](Component* c) { c->Update(); });
    RunAsync();
    RunStarts();
    ForEachRunning(Component::kIdleLateUpdate, [](Component* c) { c->LateUpdate(); });
    FlushDestroys();
    Compact();
    if (render_) {
        for (DrawnPose* pose : drawnPoses_) pose->ShowDrawn();
        render_->Run();
        for (auto it = drawnPoses_.rbegin(); it != drawnPoses_.rend(); ++it) (*it)->RestoreSimulated();
    }
    for (auto& fn : endOfFrame_) fn();
}

void Engine::AddDrawnPose(DrawnPose* pose) {
    if (std::find(drawnPoses_.begin(), drawnPoses_.end(), pose) == drawnPoses_.end()) drawnPoses_.push_back(pose);
}

void Engine::RemoveDrawnPose(DrawnPose* pose) {
    drawnPoses_.erase(std::remove(drawnPoses_.begin(), drawnPoses_.end(), pose), drawnPoses_.end());
}

void Engine::RunFrames(int frames, double frameSeconds) {
    for (int i = 0; i < frames; ++i) Tick(frameSeconds);
}

void Engine::RunFor(double seconds, double frameSeconds) {
    int frames = static_cast<int>(seconds / frameSeconds + 0.5);
    RunFrames(frames, frameSeconds);
}

Node* FindNode(std::string_view path) {
    Engine& e = Engine::Instance();
    for (Scene* s : {&e.scene(), &e.persistentScene()}) {
        Node* n = s->Find(path);
        if (n && n->activeInHierarchy()) return n;
    }
    return nullptr;
}

}  // namespace engine
