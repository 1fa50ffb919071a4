/*
 * Runs JniActivityBridge against a real Java VM and a Java FakeActivity, to check that messages,
 * questions and replies cross the border unchanged. The VM is made on first use and shared, while
 * each test creates its own activity and bridge. What the game sent is read back from the activity
 * with Messages, and what Java sent is collected with TakeReceived. The last test attaches the
 * bridge to NativeChannel and works through VantorSdk, where replies reach the game in Step.
 */
#include "platform/android/jni_bridge.h"

#include <jni.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dalvo_receive.h"
#include "platform/native_channel.h"
#include "platform/vantor_sdk.h"
#include "test_helpers.h"
#include "test_support.h"

namespace lumo {
namespace {

// One Java VM for the whole program (a process can make only one), with the test's classes.
JavaVM* Vm() {
    // The lambda runs once, on the first call. If the VM cannot be made the pointer stays null and
    // no second attempt follows, which the first test reports.
    static JavaVM* vm = [] {
        // The option below points into this string, so it has to live until JNI_CreateJavaVM
        // returns.
        std::string classPath = std::string("-Djava.class.path=") + LUMO_JNI_CLASSES;
        JavaVMOption options[] = {{classPath.data(), nullptr}, {const_cast<char*>("-Xrs"), nullptr}};
        JavaVMInitArgs args{};
        args.version = JNI_VERSION_1_8;
        args.nOptions = 2;
        args.options = options;
        JavaVM* made = nullptr;
        JNIEnv* env = nullptr;
        if (JNI_CreateJavaVM(&made, reinterpret_cast<void**>(&env), &args) != JNI_OK) return static_cast<JavaVM*>(nullptr);
        // The creating thread is already attached, so its env can be used here, before a Java
        // class calls one of the native methods.
        JniActivityBridge::RegisterNatives(env);
        return made;
    }();
    return vm;
}

// Attaching a thread that is already attached changes nothing and just yields its env, so this can
// be called repeatedly.
JNIEnv* Env() {
    JNIEnv* env = nullptr;
    Vm()->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr);
    return env;
}

// A new FakeActivity (a local reference of the calling thread).
jobject NewActivity(JNIEnv* env) {
    jclass cls = env->FindClass("com/lumo/bridge/FakeActivity");
    EXPECT_NE(cls, nullptr);
    jobject obj = env->NewObject(cls, env->GetMethodID(cls, "<init>", "()V"));
    env->DeleteLocalRef(cls);
    return obj;
}

// Reads the strings as UTF-16 and converts them here. JNI's own UTF-8 calls use a modified form
// that writes 😀 as two three-byte surrogates, which would not equal the text that was sent.
std::vector<std::string> Messages(JNIEnv* env, jobject activity) {
    jclass cls = env->GetObjectClass(activity);
    const jint n = env->CallIntMethod(activity, env->GetMethodID(cls, "count", "()I"));
    jmethodID at = env->GetMethodID(cls, "message", "(I)Ljava/lang/String;");
    std::vector<std::string> out;
    for (jint i = 0; i < n; ++i) {
        auto s = static_cast<jstring>(env->CallObjectMethod(activity, at, i));
        const jchar* chars = env->GetStringChars(s, nullptr);
        out.push_back(Utf16ToUtf8(std::u16string(reinterpret_cast<const char16_t*>(chars), env->GetStringLength(s))));
        env->ReleaseStringChars(s, chars);
        // Native code that was not called from Java gets no automatic release of local references,
        // so they are dropped one by one and do not pile up.
        env->DeleteLocalRef(s);
    }
    env->DeleteLocalRef(cls);
    return out;
}

TEST(JniBridge, MessagesAndQuestionsReachTheActivityAndItsMessagesComeBack) {
    ASSERT_NE(Vm(), nullptr) << "no Java VM";
    JNIEnv* env = Env();
    jobject activity = NewActivity(env);
    JniActivityBridge bridge(Vm(), activity);

    const std::string body = "引号\"与表情😀";
    bridge.Send(SendAndroid::BannerAD, "0");
    bridge.Send(SendAndroid::UmCustomEvent, body);
    bridge.Send(SendAndroid::Login, "");
    bridge.Send(SendAndroid::ShowRewardedVideo, "");
    EXPECT_EQ(Messages(env, activity), (std::vector<std::string>{"4:0", "20:" + body, "1:", "5:"}))
        << "codes and bodies, non-BMP characters too, arrive as sent";

    EXPECT_TRUE(bridge.AskFlag("getVideoFlag"));
    EXPECT_FALSE(bridge.AskFlag("getIntersFlag"));
    EXPECT_EQ(bridge.AskInt("requestChannelValue"), 1007);
    {
        test::LogCapture log;
        EXPECT_FALSE(bridge.AskFlag("isSupportExit")) << "a Java exception answers no";
        EXPECT_FALSE(bridge.AskFlag("noSuchMethod"));
        EXPECT_NE(log.text().find("no boolean noSuchMethod()"), std::string::npos) << log.text();
    }
    // The throwing method and the unknown one both raise a Java exception. Most JNI calls are not
    // allowed while one is pending, so the bridge has to clear it.
    EXPECT_FALSE(env->ExceptionCheck()) << "no exception is left pending";

    // The login reply came on the activity's thread, the video's on a thread of its own.
    EXPECT_EQ(bridge.TakeReceived(),
              (std::vector<std::string>{R"({"type":"2","msg":"玩家😀"})", R"({"type":7,"msg":"1"})"}));
    // Taking the messages empties the inbox, so the same reply is not handed out twice.
    EXPECT_TRUE(bridge.TakeReceived().empty());
    env->DeleteLocalRef(activity);
}

TEST(JniBridge, TextsFromJavaAreCheckedBeforeTheyAreTaken) {
    // The four characters take one, two, three and four bytes in UTF-8; the last one is a
    // surrogate pair in UTF-16.
    EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16("a\u00e9\u4e2d\U0001F600")), "a\u00e9\u4e2d\U0001F600");
    EXPECT_EQ(Utf8ToUtf16("\xff"), std::u16string(u"\uFFFD"));
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\uFFFD") << "a lone surrogate";

    JNIEnv* env = Env();
    jobject activity = NewActivity(env);
    JniActivityBridge bridge(Vm(), activity);
    jclass cls = env->FindClass(JniActivityBridge::kBridgeClass);
    jmethodID send = env->GetStaticMethodID(cls, "sendToGame", "(Ljava/lang/String;)V");
    // Each x is one byte in UTF-8, so this text is exactly one byte over the limit.
    const std::u16string huge(kMaxDalvoMessageBytes + 1, u'x');
    jstring big = env->NewString(reinterpret_cast<const jchar*>(huge.data()), static_cast<jsize>(huge.size()));
    test::LogCapture log;
    env->CallStaticVoidMethod(cls, send, big);
    // A null string must leave nothing in the inbox either.
    env->CallStaticVoidMethod(cls, send, nullptr);
    EXPECT_TRUE(bridge.TakeReceived().empty());
    EXPECT_NE(log.text().find("was dropped"), std::string::npos) << log.text();
    env->DeleteLocalRef(big);
    env->DeleteLocalRef(cls);
    env->DeleteLocalRef(activity);
}

// The game's facade on the Dalvo channel over the JNI transport.
class JniGameTest : public test::EngineTest {};

TEST_F(JniGameTest, ARewardedVideoWatchedOnTheActivityRewardsTheGame) {
    JNIEnv* env = Env();
    jobject activity = NewActivity(env);
    auto bridge = std::make_shared<JniActivityBridge>(Vm(), activity);
    NativeChannel::Instance().Attach(bridge);
    VantorSdk& sdk = VantorSdk::Instance();
    ASSERT_TRUE(sdk.IsEnable());
    int rewarded = 0;
    sdk.ShowVideo("增加钻石", [&] { ++rewarded; });
    EXPECT_EQ(rewarded, 0) << "not before the result is handed over on the main thread";
    Step();
    EXPECT_EQ(rewarded, 1);
    sdk.Login();
    Step();
    EXPECT_TRUE(DalvoReceive::Instance().isLogin);
    // The fake activity answers 1007 to the channel question, which the facade maps to this name.
    EXPECT_EQ(sdk.GetChannelName(), ChannelName::OPPO);
    env->DeleteLocalRef(activity);
}

}  // namespace
}  // namespace lumo
