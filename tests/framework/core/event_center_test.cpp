/*
 * Checks how the EventCenter hands events to listeners: in which order, what happens when the set
 * of listeners changes during a raise, and what payloads and global commands do. Probes stand in
 * for components and write their names to a shared log, so the expected log is the call order. A
 * listener takes one slot per event, and a raise walks the slots in rising order. The tests share
 * the singleton center: exact slot numbers count from an empty list, and the first check on global
 * commands needs a center that has not been created yet.
 */
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/core/event_center.h"
#include "framework/core/event_listener.h"

namespace {

using framework::EventCenter;
using framework::EventData;
using framework::EventID;
using framework::EventListener;

using Log = std::vector<std::string>;

// A listening component stand-in: logs its name on every event it receives.
class Probe : public framework::IHandleEvent {
public:
    Probe(std::string name, std::vector<EventID> events, Log& log)
        : name(std::move(name)), events(std::move(events)), log(log) {}
    // The span views the vector without copying it, so events must stay unchanged for as long as a
    // listener uses the list.
    std::span<const EventID> EventList() const override { return events; }
    void HandleEvent(EventID id, const EventData& data) override {
        log.push_back(name);
        if (onEvent) onEvent(id, data);
    }
    EventListener& Listen(bool registerNow = true) {
        listener = std::make_unique<EventListener>(this, registerNow);
        return *listener;
    }

    std::string name;
    std::vector<EventID> events;
    Log& log;
    std::function<void(EventID, const EventData&)> onEvent;
    // Declared last so that it is destroyed first, and unregisters while the probe's other members
    // still exist.
    std::unique_ptr<EventListener> listener;
};

class EventCenterTest : public ::testing::Test {
protected:
    void Raise(EventID id, const EventData& data = {}) { EventCenter::Instance().Notice(id, data); }
    Probe& Make(std::string name, std::vector<EventID> events = {EventID::ChangeColor}) {
        probes.push_back(std::make_unique<Probe>(std::move(name), std::move(events), log));
        return *probes.back();
    }

    Log log;
    // Held by pointer so that a probe keeps its address as the vector grows, since its listener
    // was given that address. Declared after log, so the probes are destroyed before the log they
    // refer to.
    std::vector<std::unique_ptr<Probe>> probes;
};

// A, B and C hold slots 0, 1 and 2. B leaves slot 1 empty and D takes it, so D is called between A
// and C. When B comes back no slot is free and it is given 3.
TEST_F(EventCenterTest, NewcomerTakesMostRecentlyEmptiedSlot) {
    Probe& a = Make("A");
    Probe& b = Make("B");
    Probe& c = Make("C");
    a.Listen();
    b.Listen();
    c.Listen();
    b.listener->UnRegister();
    EXPECT_FALSE(b.listener->IsRegister());
    Probe& d = Make("D");
    d.Listen();
    EXPECT_EQ(d.listener->States()[0].OccupyIndex, 1);

    Raise(EventID::ChangeColor, 3);
    EXPECT_EQ(log, (Log{"A", "D", "C"}));

    // Registering again hands out a fresh slot at the end and overwrites the index.
    log.clear();
    b.listener->Register();
    EXPECT_EQ(b.listener->States()[0].OccupyIndex, 3);
    Raise(EventID::ChangeColor);
    EXPECT_EQ(log, (Log{"A", "D", "C", "B"}));
}

// Removal empties a slot instead of moving the later ones down, so the walk still finds C in slot
// 2 after A and B have gone. Slots 0 and 1 then wait in the index pool.
TEST_F(EventCenterTest, ListenerRemovedDuringRaiseIsNotCalled) {
    Probe& a = Make("A");
    Probe& b = Make("B");
    Probe& c = Make("C");
    a.Listen();
    b.Listen();
    c.Listen();
    // A drops itself and B; C, later in the walk, is still reached.
    a.onEvent = [&](EventID, const EventData&) {
        a.listener->Dispose();
        b.listener.reset();  // destroying a registered listener unregisters it
    };
    Raise(EventID::ChangeColor);
    EXPECT_EQ(log, (Log{"A", "C"}));
    EXPECT_EQ(a.listener->Handler(), nullptr);

    log.clear();
    Raise(EventID::ChangeColor);
    EXPECT_EQ(log, (Log{"C"}));
    EXPECT_EQ(EventCenter::Instance().IndexPool(EventID::ChangeColor)->size(), 2u);
}

TEST_F(EventCenterTest, ListenerRegisteredDuringRaiseIsCalledOnlyWhenItsSlotLiesAhead) {
    Probe& a = Make("A");
    Probe& b = Make("B");
    a.Listen();
    b.Listen();
    Probe& late = Make("Late");
    a.onEvent = [&](EventID, const EventData&) {
        if (!late.listener) late.Listen();
    };
    Raise(EventID::ChangeColor);
    EXPECT_EQ(log, (Log{"A", "B", "Late"})) << "no free slot: appended after the walk's position";

    // Now the newcomer gets A's emptied slot 0, behind the walk: not called in this raise.
    late.listener.reset();
    log.clear();
    // Late's removal freed slot 2, and B's handler then frees slot 0. The slot freed last is
    // handed out first, so Early gets 0. The walk is already at slot 1, so Early is first called
    // in the next raise, ahead of B.
    Probe& early = Make("Early");
    b.onEvent = [&](EventID, const EventData&) {
        if (!early.listener) {
            a.listener->UnRegister();
            early.Listen();
        }
    };
    // Late has no listener again, so A's old handler would register it a second time during the
    // next raise.
    a.onEvent = nullptr;
    Raise(EventID::ChangeColor);
    EXPECT_EQ(log, (Log{"A", "B"}));
    EXPECT_EQ(early.listener->States()[0].OccupyIndex, 0);
    log.clear();
    Raise(EventID::ChangeColor);
    EXPECT_EQ(log, (Log{"Early", "B"}));
}

class Counting : public framework::ICommand {
public:
    // Static because BindGlobalCommand takes only a type, which leaves no way to pass a log to the
    // command. It points into the fixture, so the test sets it back to null before the fixture
    // goes.
    static inline Log* log = nullptr;
    void Execute(const EventData&) override { log->push_back("command"); }
};
class Other : public framework::ICommand {
public:
    void Execute(const EventData&) override { Counting::log->push_back("other"); }
};

// The first command bound to an event stays and later ones are turned down: SimpleCmd keeps its
// SimpleCommand, and Test keeps Counting, so "other" is not logged.
TEST_F(EventCenterTest, GlobalCommandsBindOnceAndRunBeforeListeners) {
    Counting::log = &log;
    // Creating the center binds the do-nothing command to SimpleCmd; nothing listens to it.
    EXPECT_EQ(EventCenter::GlobalCommands(EventID::SimpleCmd), nullptr);
    EventCenter::Instance().Build();
    const auto* simple = EventCenter::GlobalCommands(EventID::SimpleCmd);
    ASSERT_NE(simple, nullptr);
    ASSERT_EQ(simple->size(), 1u);
    EXPECT_NE(dynamic_cast<framework::SimpleCommand*>((*simple)[0].get()), nullptr);
    EventCenter::BindGlobalCommand<Counting>(EventID::SimpleCmd);
    ASSERT_EQ(simple->size(), 1u);
    EXPECT_NE(dynamic_cast<framework::SimpleCommand*>((*simple)[0].get()), nullptr);

    Probe& a = Make("A", {EventID::Test});
    a.Listen();
    Raise(EventID::SimpleCmd);
    EXPECT_TRUE(log.empty());

    EventCenter::BindGlobalCommand<Counting>(EventID::Test);
    EventCenter::BindGlobalCommand<Other>(EventID::Test);
    Raise(EventID::Test);
    EXPECT_EQ(log, (Log{"command", "A"}));
    Counting::log = nullptr;
}

// Disabling works per event and keeps the slot. The first log holds one name from each raise: B
// alone for ChangeColor, then A for SetPanel. After EnableAll, A is again called before B.
TEST_F(EventCenterTest, DisabledStateIsSkippedAndOthersStillCalled) {
    Probe& a = Make("A", {EventID::ChangeColor, EventID::SetPanel});
    Probe& b = Make("B");
    a.Listen();
    b.Listen();
    a.listener->DisableEventHandle(EventID::ChangeColor);
    a.listener->DisableEventHandle(EventID::StopMusic);  // not listed: ignored
    Raise(EventID::ChangeColor);
    Raise(EventID::SetPanel, "HomePanel");
    EXPECT_EQ(log, (Log{"B", "A"}));

    log.clear();
    a.listener->DisableAll();
    Raise(EventID::SetPanel);
    a.listener->EnableAll();
    Raise(EventID::ChangeColor);
    EXPECT_EQ(log, (Log{"A", "B"}));
}

TEST_F(EventCenterTest, RegisteringTwiceOrUnregisteringAStrangerFails) {
    Probe& a = Make("A");
    EventListener& l = a.Listen(false);
    EXPECT_FALSE(EventCenter::Instance().UnRegisterListener(l));
    l.Register();
    ASSERT_TRUE(l.IsRegister());
    EXPECT_FALSE(EventCenter::Instance().RegisterListener(l));
    EXPECT_TRUE(l.IsRegister());
    EXPECT_EQ(EventCenter::Instance().EventDispatches(EventID::ChangeColor)->size(), 1u);

    // A listener that the center took directly but never flagged is still known to the center.
    Probe& b = Make("B");
    EventListener& m = b.Listen(false);
    ASSERT_TRUE(EventCenter::Instance().RegisterListener(m));
    // The center already knows this listener and refuses it, so Register() leaves the listener's
    // own flag false.
    m.Register();
    EXPECT_FALSE(m.IsRegister());
    EXPECT_NE(l.ListenerId(), m.ListenerId());
}

// The repeated event is found before anything is registered: SetPanel, listed between the two
// StopMusic entries, gets no dispatch list.
TEST_F(EventCenterTest, HandlerListingAnEventTwiceIsRejected) {
    Probe& a = Make("A", {EventID::StopMusic, EventID::SetPanel, EventID::StopMusic});
    try {
        a.Listen();
        FAIL() << "expected a failure";
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("StopMusic"), std::string::npos) << e.what();
    }
    EXPECT_EQ(EventCenter::Instance().EventDispatches(EventID::SetPanel), nullptr);
}

// The outer raise logs A, whose handler raises StopMusic (A, B) and then ChangeColor again (A, C).
// Only then does the outer walk go on to its own C. The depth guard stops A's handler from raising
// without end.
TEST_F(EventCenterTest, NestedRaiseCompletesBeforeOuterWalkContinues) {
    Probe& a = Make("A", {EventID::ChangeColor, EventID::StopMusic});
    Probe& b = Make("B", {EventID::StopMusic});
    Probe& c = Make("C", {EventID::ChangeColor});
    a.Listen();
    b.Listen();
    c.Listen();
    int depth = 0;
    a.onEvent = [&](EventID id, const EventData&) {
        if (id != EventID::ChangeColor || depth > 0) return;
        ++depth;
        Raise(EventID::StopMusic);
        Raise(EventID::ChangeColor);  // the same event, re-entered
        --depth;
    };
    Raise(EventID::ChangeColor);
    EXPECT_EQ(log, (Log{"A", "A", "B", "A", "C", "C"}));
}

struct Position : framework::EventRecord {
    int row = 4;
};
struct OtherRecord : framework::EventRecord {};

// A payload answers to at most one of the readers, and an empty one to none. There is no
// conversion: the number 7 does not read as "7", and a Position does not read as another record
// type.
TEST_F(EventCenterTest, PayloadOfAnotherTypeReadsAsAbsent) {
    std::string owned = "MusicPanel";
    auto record = std::make_shared<Position>();
    // The temporary string is gone once the array is built, so reading "temp" later relies on the
    // payload holding its own text.
    const EventData cases[] = {{}, 7, "Road_Jump", owned, std::string("temp"), record};
    for (const EventData& d : cases) {
        const bool isInt = d.AsInt().has_value();
        const bool isString = d.AsString().has_value();
        const bool isRecord = d.AsRecord<Position>() != nullptr;
        EXPECT_LE(int(isInt) + int(isString) + int(isRecord), 1);
        EXPECT_EQ(d.IsEmpty(), !isInt && !isString && !isRecord);
        EXPECT_EQ(d.AsRecord<OtherRecord>(), nullptr);
    }
    EXPECT_EQ(cases[1].AsInt(), 7);
    EXPECT_EQ(cases[2].AsString(), "Road_Jump");
    EXPECT_EQ(cases[3].AsString(), "MusicPanel");
    EXPECT_EQ(cases[4].AsString(), "temp");
    EXPECT_EQ(cases[5].AsRecord<Position>()->row, 4);
    EXPECT_EQ(cases[5].Record(), record);
    EXPECT_FALSE(cases[1].AsString() == "7");

    // Handlers see the raiser's payload.
    Probe& a = Make("A", {EventID::PlayTempoAim});
    a.Listen();
    std::string seen;
    a.onEvent = [&](EventID, const EventData& d) { seen = std::string(d.AsString().value_or("none")); };
    Raise(EventID::PlayTempoAim, "Tempo_sf");
    EXPECT_EQ(seen, "Tempo_sf");
    Raise(EventID::PlayTempoAim, 2);
    EXPECT_EQ(seen, "none");
}

}  // namespace
