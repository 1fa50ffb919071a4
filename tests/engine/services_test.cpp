/*
 * Checks how long services live: a new Services becomes the current owner, a service first made
 * through its slot is adopted by that owner, and the owner's destructor ends what it adopted,
 * newest first. The first tests use tiny counting types that log their destruction in a list
 * shared through a global pointer, so both the fact and the order of ending can be compared. The
 * later ones do the same with real engine services and also look at what the engine and the screen
 * keep after them. The inner braces matter: the closing one is where an owner ends.
 */
#include "engine/scene/services.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio/audio_channel.h"
#include "engine/audio/audio_mixer.h"
#include "engine/input/back_key.h"
#include "engine/input/pointer_input.h"
#include "engine/net/web_client.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/engine.h"
#include "engine/ui/event_system.h"
#include "engine/ui/screen.h"
#include "test_support.h"

namespace {

using engine::Services;

// Points at the running fixture's list and is null otherwise, which is why the destructor of
// Counted tests it before logging.
std::vector<std::string>* gEnded = nullptr;

// A plain service of the engine's kind, in a slot of its own.
template <int N>
class Counted {
public:
    static Counted& Instance() {
        // The constructor is private, so the slot is handed a lambda written inside the class,
        // which is allowed to call it.
        return slot_.Get([] { return new Counted(); });
    }
    static bool HasInstance() { return slot_.has(); }
    ~Counted() {
        if (gEnded) gEnded->push_back("Counted" + std::to_string(N));
    }
    // Empty on purpose for the callers: Instance() in front of it is what brings the service into
    // being.
    void Build() {}
    int value = 0;

private:
    Counted() = default;
    // Each N has a slot of its own, but the name given is the same for all. So names() shows
    // "Counted" twice below, while the destructor's log tells them apart by N.
    static inline engine::ServiceSlot<Counted> slot_{"Counted"};
};
using First = Counted<1>;
using Second = Counted<2>;
using Third = Counted<3>;

class ServicesTest : public ::testing::Test {
protected:
    void SetUp() override { gEnded = &ended; }
    // Runs before the fixture's members are destroyed, so a service ending later cannot write to a
    // dead list.
    void TearDown() override { gEnded = nullptr; }
    std::vector<std::string> ended;
};

TEST_F(ServicesTest, AnOwnerEndsWhatItAdoptedNewestFirstAndTheNextInstanceIsFresh) {
    {
        Services owner;
        ASSERT_EQ(&Services::Instance(), &owner);
        First::Instance().value = 7;
        Second::Instance().Build();
        EXPECT_EQ(&First::Instance(), &First::Instance());
        EXPECT_TRUE(owner.Holds<First>());
        EXPECT_EQ(owner.names(), (std::vector<std::string>{"Counted", "Counted"}));
        EXPECT_TRUE(ended.empty());
    }
    EXPECT_EQ(ended, (std::vector<std::string>{"Counted2", "Counted1"}));
    EXPECT_FALSE(First::HasInstance());
    EXPECT_FALSE(Second::HasInstance());
    Services next;
    // The ended instance held 7, so reading 0 proves that a new object was made.
    EXPECT_EQ(First::Instance().value, 0) << "made afresh";
}

TEST_F(ServicesTest, ANestedOwnerEndsOnlyItsOwnAndTheOuterOneIsCurrentAgain) {
    Services outer;
    First::Instance().value = 1;
    {
        Services inner;
        EXPECT_EQ(&Services::Instance(), &inner);
        First::Instance().value = 2;  // made before: still the outer one's
        // The slot was empty, so Second is made while inner is current, and inner ends it at the
        // brace.
        Second::Instance().Build();
        EXPECT_FALSE(inner.Holds<First>());
    }
    EXPECT_EQ(&Services::Instance(), &outer);
    EXPECT_EQ(ended, (std::vector<std::string>{"Counted2"}));
    // Both writes went to one object, which outlived inner with the later value.
    EXPECT_EQ(First::Instance().value, 2);
    EXPECT_FALSE(Second::HasInstance());
}

TEST_F(ServicesTest, EndingOneServiceLeavesTheOthersAndItsNextInstanceIsAdoptedAgain) {
    Services owner;
    First::Instance().value = 5;
    Second::Instance().Build();
    EXPECT_TRUE(owner.End<First>());
    EXPECT_FALSE(owner.End<First>()) << "held no more";
    EXPECT_FALSE(owner.End<Third>()) << "never made";
    // Must come before First is made again below; until then its slot is empty and only one ending
    // has been logged.
    EXPECT_EQ(ended, (std::vector<std::string>{"Counted1"}));
    EXPECT_TRUE(Second::HasInstance());
    EXPECT_EQ(First::Instance().value, 0);
    EXPECT_TRUE(owner.Holds<First>());
}

TEST_F(ServicesTest, AServiceMadeAsAnotherEndsIsEndedToo) {
    {
        Services owner;
        // Third serves only as the key here; no Counted<3> is made. The lambda is what the owner
        // runs to end the entry.
        Services::Adopt(typeid(Third), "Reviver", [] {
            // Second is adopted while the owner is already ending, so an owner walking a list
            // fixed beforehand would leave it alive.
            Second::Instance().Build();  // it should not, but an ending service may reach for one
        });
    }
    EXPECT_FALSE(Second::HasInstance());
    EXPECT_EQ(ended, (std::vector<std::string>{"Counted2"}));
}

TEST_F(ServicesTest, AServiceThatFailsAsItEndsDoesNotKeepTheOthers) {
    {
        Services owner;
        First::Instance().Build();
        // Adopted last, so ended first: First can only be logged if the exception is caught around
        // this one entry. Left to escape the owner's destructor, it would by default terminate the
        // program.
        Services::Adopt(typeid(Third), "Failing", [] { throw std::runtime_error("broken"); });
    }
    EXPECT_EQ(ended, (std::vector<std::string>{"Counted1"}));
}

TEST_F(ServicesTest, OwnersThatEndOutOfOrderLeaveTheChainWhole) {
    Services base;
    auto a = std::make_unique<Services>();
    auto b = std::make_unique<Services>();
    // Ends the middle owner while b is current. The link from b must now skip to base, or ending b
    // would restore an owner that no longer exists.
    a.reset();
    EXPECT_EQ(&Services::Instance(), b.get());
    b.reset();
    EXPECT_EQ(&Services::Instance(), &base);
}

// The engine's own services, each ended with the owner that made it.
class EngineServicesTest : public lumo::test::EngineTest {};

TEST_F(EngineServicesTest, EachEndsWithItsOwnerAndIsMadeAfreshAfterwards) {
    {
        Services run;
        engine::ui::EventSystem::Instance().SetDragThreshold(3.0f);
        engine::ui::EventSystem::Instance().SetScreenSize({640, 480});
        engine::input::PointerInput::Instance().Install(eng());
        // State is left in the services on purpose: one queued press, one back handler, a volume
        // of 0.25. The fresh instances below must show 0 pending, no handler and 1.0.
        engine::input::PointerInput::Instance().QueuePress(0, {1, 1});
        engine::input::BackKey::Instance().Add([] {});
        engine::AudioMixer::Instance().SetMasterVolume(0.25f);
        engine::WebClient::Instance().Build();
        engine::PhysicsWorld::Instance().Build();
        EXPECT_EQ(eng().inputPass(), &engine::input::PointerInput::Instance());
        EXPECT_EQ(eng().physicsPass(), &engine::PhysicsWorld::Instance());
    }
    EXPECT_FALSE(engine::ui::EventSystem::HasInstance());
    EXPECT_FALSE(engine::input::PointerInput::HasInstance());
    EXPECT_FALSE(engine::input::BackKey::HasInstance());
    EXPECT_FALSE(engine::AudioMixer::HasInstance());
    EXPECT_FALSE(engine::WebClient::HasInstance());
    EXPECT_FALSE(engine::PhysicsWorld::HasInstance());
    EXPECT_EQ(eng().inputPass(), nullptr) << "the engine lets go of the input it had";
    EXPECT_EQ(eng().physicsPass(), nullptr);
    // The size is read without an instance and so outlives the event system that was given 640 by
    // 480; ending has to put it back.
    EXPECT_EQ(engine::ui::Screen::size(), engine::ui::Screen::kDefaultSize);

    EXPECT_FLOAT_EQ(engine::ui::EventSystem::Instance().dragThreshold(), engine::ui::EventSystem::kDefaultDragThreshold);
    EXPECT_EQ(engine::input::PointerInput::Instance().pendingCount(), 0u);
    EXPECT_FALSE(engine::input::BackKey::Instance().Press());
    EXPECT_FLOAT_EQ(engine::AudioMixer::Instance().masterVolume(), 1.0f);
}

TEST_F(EngineServicesTest, APressDeliveredAfterTheBackKeyEndedReachesNothing) {
    int pressed = 0;
    {
        Services run;
        engine::input::BackKey::Instance().Add([&] { ++pressed; });
        // Press() reports true yet pressed is still 0 at the end, so the handler is not called
        // from here; the press waits, and the owner ends before Step().
        EXPECT_TRUE(engine::input::BackKey::Instance().Press());
    }
    Step();
    EXPECT_EQ(pressed, 0);
}

TEST_F(EngineServicesTest, AChannelThatOutlivesItsMixerStillLetsGoOfItsVoice) {
    std::unique_ptr<engine::Node> kept;  // a template a store would keep
    {
        Services run;
        // Held by a pointer declared outside the braces, so the channel is destroyed after the
        // mixer.
        kept = engine::Node::CreateDetached("Template");
        kept->AddComponent<engine::AudioChannel>()->SetVolume(0.5f);
    }
    EXPECT_FALSE(engine::AudioMixer::HasInstance());
    EXPECT_FLOAT_EQ(kept->GetComponent<engine::AudioChannel>()->volume(), 0.5f);
    kept.reset();  // under ASan: no use of the mixer that ended
}

TEST_F(EngineServicesTest, ANewEngineGetsAWorldOfItsOwn) {
    engine::PhysicsWorld& first = engine::PhysicsWorld::Instance();
    EXPECT_TRUE(engine::PhysicsWorld::HasInstance());
    // From here on first refers to a world that has ended. The test compares second with the new
    // engine's pass and not with first's address, as memory may be reused.
    engine_.reset();
    EXPECT_FALSE(engine::PhysicsWorld::HasInstance()) << "its engine is gone";
    engine_ = std::make_unique<engine::Engine>();
    EXPECT_FALSE(engine::PhysicsWorld::HasInstance());
    engine::PhysicsWorld& second = engine::PhysicsWorld::Instance();
    EXPECT_EQ(eng().physicsPass(), &second);
    (void)first;
}

TEST(EngineServicesWithoutEngine, InstanceOfTheWorldNeedsAnEngine) {
    EXPECT_THROW(engine::PhysicsWorld::Instance(), std::logic_error);
    // The failed call must leave the slot empty, not half filled.
    EXPECT_FALSE(engine::PhysicsWorld::HasInstance());
}

}  // namespace
