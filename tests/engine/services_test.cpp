#include "engine/scene/services.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>


namespace {

using engine::Services;

std::vector<std::string>* gEnded = nullptr;

// A plain service of the engine's kind, in a slot of its own.
template <int N>
class Counted {
public:
    static Counted& Instance() {
        return slot_.Get([] { return new Counted(); });
    }
    static bool HasInstance() { return slot_.has(); }
    ~Counted() {
        if (gEnded) gEnded->push_back("Counted" + std::to_string(N));
    }
    void Build() {}
    int value = 0;

private:
    Counted() = default;
    static inline engine::ServiceSlot<Counted> slot_{"Counted"};
};
using First = Counted<1>;
using Second = Counted<2>;
using Third = Counted<3>;

class ServicesTest : public ::testing::Test {
protected:
    void SetUp() override { gEnded = &ended; }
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
    EXPECT_EQ(First::Instance().value, 0) << "made afresh";
}

TEST_F(ServicesTest, ANestedOwnerEndsOnlyItsOwnAndTheOuterOneIsCurrentAgain) {
    Services outer;
    First::Instance().value = 1;
    {
        Services inner;
        EXPECT_EQ(&Services::Instance(), &inner);
        First::Instance().value = 2;  // made before: still the outer one's
        Second::Instance().Build();
        EXPECT_FALSE(inner.Holds<First>());
    }
    EXPECT_EQ(&Services::Instance(), &outer);
    EXPECT_EQ(ended, (std::vector<std::string>{"Counted2"}));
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
    EXPECT_EQ(ended, (std::vector<std::string>{"Counted1"}));
    EXPECT_TRUE(Second::HasInstance());
    EXPECT_EQ(First::Instance().value, 0);
    EXPECT_TRUE(owner.Holds<First>());
}

TEST_F(ServicesTest, AServiceMadeAsAnotherEndsIsEndedToo) {
    {
        Services owner;
        Services::Adopt(typeid(Third), "Reviver", [] {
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
        Services::Adopt(typeid(Third), "Failing", [] { throw std::runtime_error("broken"); });
    }
    EXPECT_EQ(ended, (std::vector<std::string>{"Counted1"}));
}

TEST_F(ServicesTest, OwnersThatEndOutOfOrderLeaveTheChainWhole) {
    Services base;
    auto a = std::make_unique<Services>();
    auto b = std::make_unique<Services>();
    a.reset();
    EXPECT_EQ(&Services::Instance(), b.get());
    b.reset();
    EXPECT_EQ(&Services::Instance(), &base);
}

}  // namespace
