/*
 * Gives platform tests an isolated data folder and a scriptable native channel. PlatformTest
 * points the DataFolder override at a temporary folder for the length of one test and clears the
 * static hooks of AdManager and VantorSdk before and after it. FakeChannel can be plugged into
 * VantorSdk, where it notes the actions it is asked for and lets the test decide when a video
 * outcome arrives. Analytics lines land in the temporary folder and are read back by Reports.
 */
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/storage/temp_folder.h"
#include "engine/storage/data_folder.h"
#include "engine/storage/player_prefs.h"
#include "platform/ad_manager.h"
#include "platform/analytics_log.h"
#include "platform/vantor_sdk.h"
#include "progress/data_manager.h"
#include "tables/all_tables.h"
#include "tables/table_helper.h"
#include "test_support.h"

namespace lumo::test {

// A fresh engine, an empty data folder, a new facade without a channel and clean ad services.
class PlatformTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::DataFolder::SetOverride(data_.path());
        // Closed once the override is set, so that prefs left open by earlier code are not carried
        // into this test.
        engine::PlayerPrefs::Close();
        Reset();
    }
    void TearDown() override {
        Reset();
        EngineTest::TearDown();
        // Prefs are closed while the override still points at the test's folder; the folder itself
        // goes later, with the data_ member.
        engine::PlayerPrefs::Close();
        engine::DataFolder::ClearOverride();
    }
    static void Reset() {
        AdManager::ShowTip = nullptr;
        VantorSdk::OnVideoRewardSuccessEvent = {};
    }

    // Every analytics line written so far, parsed.
    std::vector<nlohmann::json> Reports() const {
        std::vector<nlohmann::json> out;
        std::string text = storage_test::ReadAll(data_.path() / AnalyticsLog::kFileName);
        std::size_t start = 0;
        for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            out.push_back(nlohmann::json::parse(text.substr(start, end - start)));
        // start ends just past the last newline, so it equals the size only if the text is empty
        // or ends with a newline: "a\nb" stops at 2 of 3.
        EXPECT_EQ(start, text.size()) << "the last line is not finished: " << text;
        return out;
    }

    storage_test::TempFolder data_;
};

// A native channel that answers from its flags and writes down what it was asked to do.
class FakeChannel final : public IDalvoSdk {
public:
    bool video = true, inters = true, bigNative = true;
    std::vector<std::string> calls;
    std::function<void(bool)> videoResult;

    // The callback is only stored. ShowVideo does not call it, so a test reports the outcome
    // itself with videoResult(true) or videoResult(false), as often as it likes.
    void InitializeSdk(std::function<void(bool)> cb) override { videoResult = std::move(cb); }
    void Login(std::function<void()> success, std::function<void()>) override {
        calls.push_back("Login");
        if (success) success();
    }
    void ShowVideo(std::string_view) override { calls.push_back("ShowVideo"); }
    void ShowVideo() override { calls.push_back("ShowVideo"); }
    bool GetVideoFlag() override { return video; }
    bool GetIntersFlag() override { return inters; }
    void ShowInters() override { calls.push_back("ShowInters"); }
    void ShowInters(std::string_view) override { calls.push_back("ShowInters"); }
    void ShowBanner(BannerType t) override { calls.push_back("ShowBanner " + std::to_string(static_cast<int>(t))); }
    void HideBanner() override { calls.push_back("HideBanner"); }
    bool GetBigNativeFlag() override { return bigNative; }
    void ShowBigNative() override { calls.push_back("ShowBigNative"); }
    void HideBigNative() override { calls.push_back("HideBigNative"); }
    void Exit() override { calls.push_back("Exit"); }
    bool IsSupportExit() override { return true; }
    ChannelName GetChannelName() override { return ChannelName::OPPO; }
    bool HasGameCounsel() override { return true; }
    void ShuShuDotEvent(std::string_view eventName, std::string_view, const ReportValue&) override {
        calls.push_back("Report " + std::string(eventName));
    }
    void ShuShuDotEvent(std::string_view eventName, const std::vector<ReportArg>&) override {
        calls.push_back("Report " + std::string(eventName));
    }
};

}  // namespace lumo::test
