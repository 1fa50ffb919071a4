/*
 * Checks a group of small static helpers for hex colours, angles, Unix time stamps, node
 * transforms, log lines and vibration. Most tests compare direct calls or table rows with known
 * values. Logging and vibration go through process-wide state, namely spdlog's default logger and
 * the vibration backend, so their tests install recorders and put the old state back or clear it
 * afterwards.
 */
#include <chrono>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include "engine/scene/node.h"
#include "framework/core/color_util.h"
#include "framework/core/console_util.h"
#include "framework/core/date_time_extension.h"
#include "framework/core/static_utlis.h"
#include "framework/core/transform_extension.h"
#include "framework/core/vibration_util.h"
#include "test_support.h"

namespace {

using framework::ColorUtil;
using framework::StaticUtlis;
using framework::TransformExtension;
using framework::VibrationUtil;

// ---- colours

TEST(ColorUtil, ReadsTheFirstSixDigits) {
    struct Case {
        const char* hex;
        glm::vec4 color;
    };
    const Case cases[] = {
        {"FF8000", {1, 128 / 255.0f, 0, 1}},
        {"ff8000cc", {1, 128 / 255.0f, 0, 1}},
        {"fF8000", {1, 128 / 255.0f, 0, 1}},
        {"000000", {0, 0, 0, 1}},
        {"0a1B2c", {10 / 255.0f, 27 / 255.0f, 44 / 255.0f, 1}},
        {"123456zz", {0x12 / 255.0f, 0x34 / 255.0f, 0x56 / 255.0f, 1}},
    };
    // Each pair of digits is divided by 255, so "80" gives 128 / 255. Alpha stays 1 even when the
    // text carries a fourth pair such as "cc", and what follows the sixth digit is not checked,
    // which is why "123456zz" passes.
    for (const Case& c : cases) {
        glm::vec4 got = ColorUtil::HexToColor(c.hex);
        for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(c.color[i], got[i]) << c.hex << " channel " << i;
    }
}

TEST(ColorUtil, RefusesShortOrNonHexTextByName) {
    // Length alone is not enough: "0x1234" and "12 456" have six characters, but x and the space
    // are not hex digits. In "#FF8000" the leading # already fails.
    for (const char* hex : {"", "FF80", "FF800", "#FF8000", "FF80G0", "12 456", "0x1234"}) {
        try {
            ColorUtil::HexToColor(hex);
            ADD_FAILURE() << "accepted '" << hex << "'";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string::npos, std::string(e.what()).find("'" + std::string(hex) + "'")) << e.what();
        }
    }
}

// ---- angles and time stamps

TEST(StaticUtlis, FoldsAngles) {
    // Whole turns are added or removed until the angle lies within half a turn: 540 - 360 = 180,
    // -190 + 360 = 170, and 1080 is three full turns, so 0.
    const std::pair<float, float> cases[] = {{540, 180}, {-190, 170}, {190, -170}, {-30, -30}, {1080, 0}};
    for (auto [in, out] : cases) EXPECT_FLOAT_EQ(out, StaticUtlis::AngleTo180(in)) << in;
}

TEST(StaticUtlis, TimeStampsCountWholeSecondsSinceTheUnixEpoch) {
    using namespace std::chrono;
    const system_clock::time_point epoch{};
    EXPECT_EQ(0, StaticUtlis::DateTimeToTimeStamp(epoch));
    EXPECT_EQ(1, StaticUtlis::DateTimeToTimeStamp(epoch + seconds(1)));
    EXPECT_EQ(1, StaticUtlis::DateTimeToTimeStamp(epoch + milliseconds(1999)));  // fractions dropped
    const sys_days newYear2021 = year(2021) / January / 1;
    EXPECT_EQ(1609459200, StaticUtlis::DateTimeToTimeStamp(newYear2021));
    // One hour, one minute and one second make 3600 + 60 + 1 = 3661 seconds after midnight UTC.
    EXPECT_EQ(1609459200 + 3661, framework::DateTimeExtension::ToTimeStamp(newYear2021 + hours(1) + minutes(1) + seconds(1)));

    // The two outer readings bracket the tested one, so the test holds even if the clock moves on
    // to the next second in between.
    const auto before = StaticUtlis::DateTimeToTimeStamp(system_clock::now());
    const auto now = StaticUtlis::TimeStampNow();
    const auto after = StaticUtlis::DateTimeToTimeStamp(system_clock::now());
    EXPECT_LE(before, now);
    EXPECT_LE(now, after);
}

// ---- node setters

class TransformExtensionTest : public lumo::test::EngineTest {};

TEST_F(TransformExtensionTest, EachSetterChangesOneComponent) {
    engine::Node* parent = engine::Node::Create("parent");
    // The parent is moved, scaled and turned by 90 degrees, so the child's world x depends on its
    // local z. A world setter that wrote straight into the local position would miss its target.
    parent->SetLocalPosition({10, 20, 30});
    parent->SetLocalScale({2, 2, 2});
    parent->SetLocalRotation(engine::math::Euler(0, 90, 0));
    engine::Node* n = engine::Node::Create("child", parent);
    // All components differ, so a setter that touches the wrong one is noticed.
    n->SetLocalPosition({1, 2, 3});
    n->SetLocalScale({4, 5, 6});
    n->SetLocalEulerAngles({10, 20, 30});

    TransformExtension::SetLocalPositionY(n, -7);
    EXPECT_EQ(glm::vec3(1, -7, 3), n->localPosition());

    // Read after the local change above, as the baseline for the two components that SetPositionX
    // must leave alone. World values pass through the parent's transform and are compared with a
    // tolerance, unlike the local ones.
    const glm::vec3 world = n->position();
    TransformExtension::SetPositionX(n, 100);
    EXPECT_NEAR(100.0f, n->position().x, 1e-3f);
    EXPECT_NEAR(world.y, n->position().y, 1e-3f);
    EXPECT_NEAR(world.z, n->position().z, 1e-3f);
    TransformExtension::SetPositionZ(n, -50);
    EXPECT_NEAR(100.0f, n->position().x, 1e-3f);
    EXPECT_NEAR(-50.0f, n->position().z, 1e-3f);

    TransformExtension::SetLocalScaleZ(n, 0.5f);
    EXPECT_EQ(glm::vec3(4, 5, 0.5f), n->localScale());

    TransformExtension::SetLocalEulerAnglesY(n, 70);
    const glm::vec3 e = n->localEulerAngles();
    EXPECT_NEAR(10.0f, e.x, 1e-3f);
    EXPECT_NEAR(70.0f, e.y, 1e-3f);
    EXPECT_NEAR(30.0f, e.z, 1e-3f);

    TransformExtension::SetActive(n, false);
    EXPECT_FALSE(n->activeSelf());
    TransformExtension::SetActive(n, true);
    EXPECT_TRUE(n->activeInHierarchy());

    try {
        TransformExtension::SetLocalScaleX(nullptr, 1);
        ADD_FAILURE() << "a null node was accepted";
    } catch (const std::invalid_argument& e) {
        // The message has to name the setter that was called, so a null node can be traced to its
        // call.
        EXPECT_NE(std::string::npos, std::string(e.what()).find("SetLocalScaleX"));
    }
}

// ---- log lines

struct Tagged {
    std::string name;
    int level;
};
// nlohmann::json finds this by argument-dependent lookup, so it must stay in the same namespace as
// Tagged.
void to_json(nlohmann::json& j, const Tagged& t) { j = {{"name", t.name}, {"level", t.level}}; }

// Swaps in a logger writing to a string for the test's lifetime.
class CapturedLog {
public:
    CapturedLog() : previous_(spdlog::default_logger()) {
        // The sink keeps a reference to out_, so the stream must outlive its use as the default
        // logger. The destructor restores the previous logger before the members are destroyed.
        auto logger = std::make_shared<spdlog::logger>("capture", std::make_shared<spdlog::sinks::ostream_sink_mt>(out_));
        // Only level and message are written, without a time, so the whole text can be compared
        // exactly.
        logger->set_pattern("%l|%v");
        spdlog::set_default_logger(logger);
    }
    ~CapturedLog() { spdlog::set_default_logger(previous_); }
    std::string text() const { return out_.str(); }

private:
    std::ostringstream out_;
    std::shared_ptr<spdlog::logger> previous_;
};

TEST(ConsoleUtil, JoinsValuesIntoOneInfoLine) {
    CapturedLog log;
    std::string name = "song";
    const char* none = nullptr;
    int* noInt = nullptr;
    int seven = 7;
    Tagged tagged{"runner \"A\"", 3};
    std::shared_ptr<Tagged> noTagged;
    framework::ConsoleUtil::Log("score", 120, 0.5f, true, name, std::string_view("view"), 'x');
    // Null raw pointers, null smart pointers and nullptr should print as null, while other
    // pointers print the value they point to, here 7 and 9.
    framework::ConsoleUtil::Log(tagged, none, noInt, &seven, nullptr, noTagged, std::make_unique<int>(9));
    framework::ConsoleUtil::Log(std::vector<int>{1, 2}, std::optional<int>{}, std::optional<std::string>{"opt"},
                                nlohmann::json{{"k", 1}});
    // Strings passed on their own print without quotes, while those inside a JSON value are quoted
    // and escaped. JSON objects keep their keys sorted, so level comes before name although
    // to_json lists name first.
    EXPECT_EQ(
        "info|score , 120 , 0.5 , true , song , view , x\n"
        "info|{\"level\":3,\"name\":\"runner \\\"A\\\"\"} , null , null , 7 , null , null , 9\n"
        "info|[1,2] , null , opt , {\"k\":1}\n",
        log.text());
}

// ---- vibration

class RecordingHaptics final : public framework::Haptics {
public:
    // A length of -1 marks a pulse. It cannot be confused with a continuous call, because
    // LongVibration refuses negative lengths.
    void Pulse(float intensity, float sharpness) override { calls.push_back({intensity, sharpness, -1}); }
    void Continuous(float intensity, float sharpness, float seconds) override {
        calls.push_back({intensity, sharpness, seconds});
    }
    struct Call {
        float intensity, sharpness, seconds;
    };
    std::vector<Call> calls;
};

class VibrationTest : public ::testing::Test {
protected:
    void SetUp() override { VibrationUtil::SetBackend(haptics_); }
    void TearDown() override {
        // Backend and query are static and would leak into later tests. The query set below also
        // captures a local variable by reference, so it must not remain after its test.
        VibrationUtil::SetBackend(nullptr);
        VibrationUtil::SetEnabledQuery(nullptr);
    }
    std::shared_ptr<RecordingHaptics> haptics_ = std::make_shared<RecordingHaptics>();
};

TEST_F(VibrationTest, PulsesWithTheFixedFeel) {
    VibrationUtil::Vibration(framework::HapticTypes::HeavyImpact);
    VibrationUtil::LongVibration(0.5f);
    ASSERT_EQ(2u, haptics_->calls.size());
    EXPECT_FLOAT_EQ(0.2f, haptics_->calls[0].intensity);
    EXPECT_FLOAT_EQ(0.2f, haptics_->calls[0].sharpness);
    EXPECT_FLOAT_EQ(-1.0f, haptics_->calls[0].seconds);  // a pulse, not a continuous buzz
    EXPECT_FLOAT_EQ(0.6f, haptics_->calls[1].intensity);
    EXPECT_FLOAT_EQ(0.6f, haptics_->calls[1].sharpness);
    // Unlike the fixed strength, the length is the caller's own value passed through.
    EXPECT_FLOAT_EQ(0.5f, haptics_->calls[1].seconds);
    EXPECT_THROW(VibrationUtil::LongVibration(-1.0f), std::invalid_argument);
}

TEST_F(VibrationTest, NothingReachesTheBackendWhileSwitchedOff) {
    bool allowed = false;
    // Captured by reference, so changing allowed later changes the answer without setting the
    // query again.
    VibrationUtil::SetEnabledQuery([&] { return allowed; });
    VibrationUtil::Vibration();
    VibrationUtil::LongVibration(0.5f);
    EXPECT_TRUE(haptics_->calls.empty());

    allowed = true;  // the query is asked on every call, not remembered
    VibrationUtil::Vibration();
    EXPECT_EQ(1u, haptics_->calls.size());
}

}  // namespace
