#include <memory>
#include <new>

#include <gtest/gtest.h>

#include "engine/scene/component.h"
#include "engine/scene/node.h"
#include "engine/scene/registry.h"
#include "engine/scene/engine.h"

namespace {

// Stands in for a scene closed by a process out of memory: the hooks' bookkeeping cannot allocate.
class OutOfMemoryOnDestroy : public engine::Component {
public:
    LUMO_COMPONENT(OutOfMemoryOnDestroy)
    void OnDestroy() override { throw std::bad_alloc(); }
};

class Counted : public engine::Component {
public:
    LUMO_COMPONENT(Counted)
    Counted() { ++alive; }
    ~Counted() override { --alive; }
    static inline int alive = 0;
};

// An engine unwound by std::bad_alloc closes its scene without aborting the process (a destructor
// that lets the exception out terminates it), and frees its nodes all the same.
TEST(EngineShutdown, OutOfMemoryWhileClosingTheSceneFreesItWithoutItsHooks) {
    auto engine = std::make_unique<engine::Engine>();
    engine::Node* root = engine::Node::Create("Root");
    engine::Node* child = engine::Node::Create("Child", root);
    child->AddComponent<OutOfMemoryOnDestroy>();
    for (int i = 0; i < 100; ++i) engine::Node::Create("Leaf", child)->AddComponent<Counted>();
    engine->Tick(0.02);
    ASSERT_EQ(Counted::alive, 100);
    engine.reset();
    EXPECT_EQ(Counted::alive, 0);
}

}  // namespace
