/*
 * Carries texts between the game and a Java activity over JNI. Outgoing calls (Send, AskFlag,
 * AskInt) run on the caller's thread, fetch that thread's JNIEnv and clear a Java exception the
 * called method threw. Incoming texts enter through SendToGame on any Java thread, are converted
 * to UTF-8 and wait in the queue of the newest bridge until TakeReceived empties it.
 * RegisterNatives must have bound the Java method before anything can arrive, and a text that
 * arrives while no bridge exists is dropped.
 */
#include "platform/android/jni_bridge.h"

#include <stdexcept>

#include <spdlog/spdlog.h>

#include "engine/ui/font_library.h"
#include "platform/dalvo_receive.h"

namespace lumo {

namespace {

// Guards g_current and also the life of the bridge it points to: Deliver holds it while using the
// bridge, and the destructor must take it before the object goes away. Where both locks are
// needed, this one is taken before the bridge's own mutex_; keep that order to avoid a deadlock.
std::mutex g_currentMutex;
JniActivityBridge* g_current = nullptr;

constexpr std::size_t kMaxQueued = 256;

void JNICALL SendToGame(JNIEnv* env, jclass, jstring text) {
    if (!text) return;
    // This counts UTF-16 units, not bytes. Each unit yields at least one byte on average per
    // character's worth or more, so the check below refuses only texts certain to be too long.
    // 30000 units of three bytes each pass here, and the 90000-byte result is refused later by the
    // parser's own limit.
    const jsize length = env->GetStringLength(text);
    // A UTF-16 unit becomes at most three bytes of UTF-8.
    if (static_cast<std::size_t>(length) > kMaxDalvoMessageBytes) {
        spdlog::error("native bridge: a text of {} characters from the activity was dropped", length);
        return;
    }
    const jchar* chars = env->GetStringChars(text, nullptr);
    if (!chars) return;
    // Copied before the release, since `chars` is invalid afterwards.
    std::u16string units(reinterpret_cast<const char16_t*>(chars), static_cast<std::size_t>(length));
    env->ReleaseStringChars(text, chars);
    JniActivityBridge::Deliver(Utf16ToUtf8(units));
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    for (const auto& [at, decoded] : engine::ui::DecodeUtf8(s)) {
        char32_t cp = decoded;
        if (cp >= 0x10000) {
            // Characters above U+FFFF need a surrogate pair. U+1F600 less 0x10000 is 0xF600; its
            // upper ten bits, 0x3D, give 0xD83D and its lower ten, 0x200, give 0xDE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t cp = s[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            // Rejoins a pair: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra
            // step of `i` keeps the low half from being read again as a lone surrogate.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;  // a lone surrogate
        }
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            // Three-byte form, six payload bits in each trailing byte: U+20AC becomes E2 82 AC.
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

JniActivityBridge::JniActivityBridge(JavaVM* vm, jobject activity) : vm_(vm), activity_(nullptr), onGameMessage_(nullptr) {
    if (!vm_ || !activity) throw std::invalid_argument("native bridge: no Java VM or no activity given");
    JNIEnv* env = Env();
    if (!env) throw std::runtime_error("native bridge: this thread cannot reach the Java VM");
    // A local reference would end with the native call that supplied it. The global one stays
    // usable from other threads and keeps the activity's class loaded, which keeps the cached
    // method id valid.
    activity_ = env->NewGlobalRef(activity);
    jclass cls = env->GetObjectClass(activity_);
    onGameMessage_ = env->GetMethodID(cls, "onGameMessage", "(ILjava/lang/String;)V");
    env->DeleteLocalRef(cls);
    if (!onGameMessage_) {
        // A failed lookup leaves a Java exception pending, which must go before further JNI calls.
        // The destructor does not run for a constructor that throws, so the global reference is
        // released by hand.
        env->ExceptionClear();
        env->DeleteGlobalRef(activity_);
        throw std::runtime_error("native bridge: the activity has no method onGameMessage(int, String)");
    }
    // Published last, so another thread cannot deliver into a half-built bridge. A second bridge
    // takes over from the first.
    std::lock_guard lock(g_currentMutex);
    g_current = this;
}

JniActivityBridge::~JniActivityBridge() {
    {
        std::lock_guard lock(g_currentMutex);
        // Cleared only when this is still the current bridge: destroying an older one must not
        // disconnect its successor.
        if (g_current == this) g_current = nullptr;
    }
    if (JNIEnv* env = Env()) env->DeleteGlobalRef(activity_);
}

bool JniActivityBridge::RegisterNatives(JNIEnv* env) {
    jclass cls = env->FindClass(kBridgeClass);
    if (!cls) {
        env->ExceptionClear();
        spdlog::error("native bridge: no class {}", kBridgeClass);
        return false;
    }
    static const JNINativeMethod methods[] = {
        {const_cast<char*>("sendToGame"), const_cast<char*>("(Ljava/lang/String;)V"), reinterpret_cast<void*>(&SendToGame)},
    };
    const bool ok = env->RegisterNatives(cls, methods, 1) == JNI_OK;
    if (!ok) {
        env->ExceptionClear();
        spdlog::error("native bridge: {}.sendToGame could not be bound", kBridgeClass);
    }
    env->DeleteLocalRef(cls);
    return ok;
}

// Both locks are held through the push, so the bridge cannot be destroyed in between. When the
// queue is full the arriving text is dropped and the older ones keep their place.
void JniActivityBridge::Deliver(std::string text) {
    std::lock_guard lock(g_currentMutex);
    JniActivityBridge* bridge = g_current;
    if (!bridge) {
        spdlog::warn("native bridge: a message arrived with no bridge to take it");
        return;
    }
    std::lock_guard queue(bridge->mutex_);
    if (bridge->received_.size() >= kMaxQueued) {
        spdlog::error("native bridge: more than {} messages waiting; one was dropped", kMaxQueued);
        return;
    }
    bridge->received_.push_back(std::move(text));
}

// Moves the texts out in arrival order and releases the lock on return, so Java threads can queue
// more while the caller handles this batch.
std::vector<std::string> JniActivityBridge::TakeReceived() {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out(std::make_move_iterator(received_.begin()), std::make_move_iterator(received_.end()));
    received_.clear();
    return out;
}

// A JNIEnv belongs to one thread, so it is looked up for every use and never stored.
JNIEnv* JniActivityBridge::Env() {
    JNIEnv* env = nullptr;
    if (vm_->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) == JNI_OK) return env;
    // The game's main thread is attached once and stays so.
    if (vm_->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) == JNI_OK) return env;
    return nullptr;
}

// Call it straight after a JNI call that may throw: most JNI functions must not be used while an
// exception is pending. True means the call's result is not to be used.
bool JniActivityBridge::Failed(JNIEnv* env, std::string_view what) {
    if (!env->ExceptionCheck()) return false;
    env->ExceptionDescribe();
    env->ExceptionClear();
    spdlog::error("native bridge: the activity failed in {}", what);
    return true;
}

void JniActivityBridge::Send(SendAndroid code, std::string_view message) {
    JNIEnv* env = Env();
    if (!env) return;
    const std::u16string units = Utf8ToUtf16(message);
    // The length is passed explicitly, so the text needs no terminator and may contain zero units.
    jstring text = env->NewString(reinterpret_cast<const jchar*>(units.data()), static_cast<jsize>(units.size()));
    if (!text || Failed(env, "NewString")) return;
    env->CallVoidMethod(activity_, onGameMessage_, static_cast<jint>(code), text);
    Failed(env, "onGameMessage");
    // A thread attached from native code has no Java caller whose return would free local
    // references, so they would pile up with each message.
    env->DeleteLocalRef(text);
}

bool JniActivityBridge::AskFlag(std::string_view method) {
    JNIEnv* env = Env();
    if (!env) return false;
    jclass cls = env->GetObjectClass(activity_);
    // The name is copied into a string because a string_view need not end in a zero byte. The
    // lookup is repeated on each call; no id is cached.
    jmethodID id = env->GetMethodID(cls, std::string(method).c_str(), "()Z");
    env->DeleteLocalRef(cls);
    if (!id) {
        env->ExceptionClear();
        spdlog::error("native bridge: the activity has no boolean {}()", method);
        return false;
    }
    const jboolean answer = env->CallBooleanMethod(activity_, id);
    // Checked before `answer` is read, since the value means nothing after an exception. The
    // caller cannot tell this false from a real one.
    if (Failed(env, method)) return false;
    return answer == JNI_TRUE;
}

// Works like AskFlag for a method returning int, with -1 for each failure; an activity that itself
// returns -1 looks the same.
std::int32_t JniActivityBridge::AskInt(std::string_view method) {
    JNIEnv* env = Env();
    if (!env) return -1;
    jclass cls = env->GetObjectClass(activity_);
    jmethodID id = env->GetMethodID(cls, std::string(method).c_str(), "()I");
    env->DeleteLocalRef(cls);
    if (!id) {
        env->ExceptionClear();
        spdlog::error("native bridge: the activity has no int {}()", method);
        return -1;
    }
    const jint answer = env->CallIntMethod(activity_, id);
    if (Failed(env, method)) return -1;
    return static_cast<std::int32_t>(answer);
}

}  // namespace lumo
