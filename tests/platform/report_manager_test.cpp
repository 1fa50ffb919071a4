/*
 * Checks analytics reports from the ReportManager and VantorSdk calls down to the bytes in the log
 * file. An accepted report becomes one JSON line in the data folder, which PlatformTest keeps
 * temporary. The tests compare raw text for typed values and several pairs, then force the failure
 * paths: an odd argument list, a full log and a place that cannot be written. A refused or dropped
 * report must reach the caller as a log line, not as an exception.
 */
#include "platform/report_manager.h"

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform_fixture.h"
#include "test_helpers.h"

namespace lumo {
namespace {

class ReportManagerTest : public test::PlatformTest {};

TEST_F(ReportManagerTest, EachReportAppendsOneDocumentLineEventNameFirst) {
    struct Case {
        const char* what;
        std::function<void(ReportManager&)> report;
        const char* line;
    };
    // Each row pairs a call with the exact line it must write. Without a value, or with an empty
    // text, the field counts 1; a field name of blanks alone leaves data empty but still writes
    // the event.
    const Case cases[] = {
        {"no value counts one", [](auto& r) { r.ReportData(ReportEvent::Panel, PanelEvent::RevivalPanel); },
         R"({"eventName":"Panel","data":{"RevivalPanel":1}})"},
        {"text", [](auto& r) { r.ReportData(ReportEvent::NormalClick, NormalClickEvent::Home_Start, "星之歌 \"2\""); },
         R"({"eventName":"NormalClick","data":{"Home_Start":"星之歌 \"2\""}})"},
        {"empty text counts one", [](auto& r) { r.ReportData(ReportEvent::RewardAd, RewardAdEvent::scene, ""); },
         R"({"eventName":"RewardAd","data":{"scene":1}})"},
        {"integer", [](auto& r) { r.ReportData(ReportEvent::Load, LoadEvent::load_time, std::int32_t{12}); },
         R"({"eventName":"Load","data":{"load_time":12}})"},
        {"float", [](auto& r) { r.ReportData(ReportEvent::Load, "ratio", 0.5f); },
         R"({"eventName":"Load","data":{"ratio":0.5}})"},
        {"blank field", [](auto& r) { r.ReportData(ReportEvent::Load, "  "); }, R"({"eventName":"Load","data":{}})"},
        {"last click", [](auto& r) { r.ReportData(ReportEvent::NormalClick, NormalClickEvent::GameSetting_GoHome); },
         R"({"eventName":"NormalClick","data":{"GameSetting_GoHome":1}})"},
    };
    for (const Case& c : cases) c.report(ReportManager::Instance());

    // The exact text: the receiving side reads the members in the order written.
    const std::string text = storage_test::ReadAll(data_.path() / AnalyticsLog::kFileName);
    // Split by hand instead of through Reports(), because nlohmann::json sorts object keys by
    // default and the parsed form could not show that eventName came first.
    std::vector<std::string> lines;
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    ASSERT_EQ(lines.size(), std::size(cases)) << text;
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], cases[i].line) << cases[i].what;
    EXPECT_EQ(text.back(), '\n');
}

TEST_F(ReportManagerTest, SeveralPairsShareOneDocumentInTheirOrder) {
    VantorSdk::Instance().DoEventMultiple("Shop", {std::string("item"), std::string("skin_3"), std::string("cost"),
                                                   std::int32_t{500}, std::string("first"), true});
    // A key without a value is refused and logged, never thrown into the game.
    test::LogCapture log;
    // One argument is a key with no partner. The file check below then finds just the first event,
    // so the refused one left no partial line.
    EXPECT_NO_THROW(VantorSdk::Instance().DoEventMultiple("Shop", {std::string("item")}));
    EXPECT_NE(log.text().find("has no value"), std::string::npos) << log.text();

    EXPECT_EQ(storage_test::ReadAll(data_.path() / AnalyticsLog::kFileName),
              R"({"eventName":"Shop","data":{"item":"skin_3","cost":500,"first":true}})" "\n");
}

TEST_F(ReportManagerTest, AFullLogRollsOverKeepingThePreviousFile) {
    const auto file = data_.path() / "a.jsonl";
    AnalyticsLog log(file, 60);  // room for one short line, not two
    // Each line takes 36 bytes with its newline, so two need 72, over the limit of 60. The second
    // report moves the first to a.jsonl.1, and the third moves the second there in its place; the
    // first is gone.
    for (std::int32_t i = 1; i <= 3; ++i) log.ShuShuDotEvent("Load", "n", ReportValue(i));
    EXPECT_EQ(storage_test::ReadAll(file), R"({"eventName":"Load","data":{"n":3}})" "\n");
    EXPECT_EQ(storage_test::ReadAll(data_.path() / "a.jsonl.1"), R"({"eventName":"Load","data":{"n":2}})" "\n");
}

TEST_F(ReportManagerTest, AnUnwritableDataFolderDropsTheReportWithALogLine) {
    std::ofstream(data_.path() / "blocker") << "a file where a folder should be";
    // The first path needs a folder below a regular file, the second is that file itself; neither
    // can hold the log.
    for (const auto& folder : {data_.path() / "blocker" / "lumo", data_.path() / "blocker"}) {
        engine::DataFolder::SetOverride(folder);
        test::LogCapture log;
        EXPECT_NO_THROW(ReportManager::Instance().ReportData(ReportEvent::Panel, PanelEvent::HomePanel));
        EXPECT_NE(log.text().find("analytics report Panel dropped"), std::string::npos) << log.text();
    }
    // The log file itself in the way: a folder of that name.
    engine::DataFolder::SetOverride(data_.path());
    std::filesystem::create_directory(data_.path() / AnalyticsLog::kFileName);
    test::LogCapture log;
    EXPECT_NO_THROW(ReportManager::Instance().ReportData(ReportEvent::Panel, PanelEvent::HomePanel));
    EXPECT_NE(log.text().find("dropped"), std::string::npos) << log.text();
}

}  // namespace
}  // namespace lumo
