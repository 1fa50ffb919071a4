#pragma once

#include <jni.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dalvo_messages.h"

namespace lumo {

// The Android transport of the native bridge: calls into the current activity through JNI, and the
// entry point the Java side calls with the native side's messages.
//
// The activity (a Java object) offers
//   void   onGameMessage(int code, String msg)      the message-receiving method
//   boolean getIntersFlag(), getVideoFlag(), getBigNativeFlag(), isSupportExit()
//   int    requestChannelValue()
// and the Java class com.lumo.bridge.NativeBridge declares
//   static native void sendToGame(String text)      a {"type", "msg"} text for DalvoReceive
// whose native side RegisterNatives binds here. sendToGame may be called on any Java thread: the
// text is queued and handed to DalvoReceive on the main thread (TakeReceived). Texts longer than
// kMaxDalvoMessageBytes are dropped unread; Java exceptions are logged and cleared, and the call
// answers as if there were no native side.
class JniActivityBridge final : public IAndroidBridge {
public:
    static constexpr const char* kBridgeClass = "com/lumo/bridge/NativeBridge";

    // `activity` is the current activity; a global reference to it is kept. Throws
    // std::runtime_error naming the method when the activity lacks one.
    JniActivityBridge(JavaVM* vm, jobject activity);
    ~JniActivityBridge() override;
    JniActivityBridge(const JniActivityBridge&) = delete;
    JniActivityBridge& operator=(const JniActivityBridge&) = delete;

    // Binds NativeBridge.sendToGame to this process (from JNI_OnLoad on a phone). False, logged,
    // when the class is missing.
    static bool RegisterNatives(JNIEnv* env);

    void Send(SendAndroid code, std::string_view message) override;
    bool AskFlag(std::string_view method) override;
    std::int32_t AskInt(std::string_view method) override;
    std::vector<std::string> TakeReceived() override;
    bool Alive() const override { return true; }

    // What sendToGame hands over, from any thread: to the newest bridge, if there is one.
    static void Deliver(std::string text);

private:
    JNIEnv* Env();
    bool Failed(JNIEnv* env, std::string_view what);

    JavaVM* vm_;
    jobject activity_;
    jmethodID onGameMessage_;
    std::mutex mutex_;
    std::deque<std::string> received_;
};

// UTF-8 to the UTF-16 a Java string holds (bad bytes become U+FFFD) and back.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

}  // namespace lumo
