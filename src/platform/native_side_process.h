#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/dalvo_messages.h"

namespace lumo {

// A desktop native side: a child process that speaks the bridge as JSON lines (docs/native-bridge.md)
// over its standard input and output.
//
//   game -> native   {"send": CODE, "msg": "TEXT"}          a message (SendAndroid code and body)
//                    {"ask": "getVideoFlag", "id": N}       a question, answered at once
//   native -> game   {"answer": N, "value": true}           the answer to question N (a boolean, or
//                                                            an integer for "requestChannelValue")
//                    {"type": CODE, "msg": "TEXT"}          a message for DalvoReceive (any other line
//                                                            goes there too, and is dropped there)
//
// The child is started from an argument vector (no shell: nothing in it is interpreted), with the
// game's environment. Lines from it are read on a thread of their own and handed over on the main
// thread (TakeReceived). Every line is bounded (kMaxDalvoMessageBytes; longer ones are dropped up to
// their end) and so is the queue of unread ones. A native side that exits, closes its output, does
// not take its input or does not answer a question within the time allowed (1 s; up to 5 s before
// its first line, while an interpreter may still be starting) is dead from then on:
// logged once, killed, and every call answers as if there were no native side.
//
// As on a phone, where the video covers the game, the game loses its focus when it asks for a
// rewarded video (ShowRewardedVideo) and gets it back the frame after the video's result was
// handed over, or once the native side is gone.
class NativeSideProcess final : public IAndroidBridge {
public:
    struct Options {
        std::chrono::milliseconds answerTimeout{1000};
        // Until its first line, a question may also wait for the program to start.
        std::chrono::milliseconds startTimeout{5000};
        std::size_t maxLineBytes;
        std::size_t maxQueued = 256;
        Options();
    };

    // Throws std::invalid_argument naming the program when `argv` is empty or it cannot be started.
    static std::shared_ptr<NativeSideProcess> Start(const std::vector<std::string>& argv, Options options = Options());
    // "prog a b" -> {"prog", "a", "b"}: split at white space, nothing else (no quotes, no variables).
    static std::vector<std::string> SplitCommand(std::string_view command);

    ~NativeSideProcess() override;
    NativeSideProcess(const NativeSideProcess&) = delete;
    NativeSideProcess& operator=(const NativeSideProcess&) = delete;

    void Send(SendAndroid code, std::string_view message) override;
    bool AskFlag(std::string_view method) override;
    std::int32_t AskInt(std::string_view method) override;
    std::vector<std::string> TakeReceived() override;
    bool Alive() const override { return alive_.load(); }

    pid_t pid() const { return pid_; }
    // Why it is dead; empty while it lives.
    std::string deathReason() const;

private:
    NativeSideProcess(pid_t pid, int toChild, int fromChild, std::string name, Options options);
    std::optional<nlohmann::json> Ask(std::string_view method);
    bool WriteLine(std::string line);
    void ReadLoop();
    void TakeLine(std::string line);
    void MarkDead(const std::string& why);
    void SetGameFocus(bool focused);

    pid_t pid_;
    int toChild_;
    int fromChild_;
    std::string name_;
    Options options_;
    std::atomic<bool> alive_{true};
    std::atomic<bool> stop_{false};
    std::atomic<bool> heardFrom_{false};
    mutable std::mutex mutex_;
    std::condition_variable answered_;
    std::deque<std::string> received_;
    std::map<std::int64_t, nlohmann::json> answers_;
    std::int64_t nextId_ = 1;
    std::string deathReason_;
    // Main thread only: a rewarded video is showing, and its result has been handed over.
    bool videoCovers_ = false;
    bool videoOver_ = false;
    std::thread reader_;
};

}  // namespace lumo
