#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include <vector>

namespace framework {

enum class LanguageType : std::int32_t {
    SimpleChinese = 0,
    TraditionalChinese = 1,
    English = 2,
    Japanese = 3,
    Russian = 4,
    Spain = 5,
    German = 6,
    French = 7,
    Portugal = 8,
    Korean = 9,
};
inline constexpr int kLanguageTypeCount = 10;

// Parameterless callbacks by subscription id. A callback may unsubscribe itself or others while
// the list runs; an empty callback is not subscribed (id 0).
class ActionList {
public:
    using Id = std::uint64_t;
    Id Subscribe(std::function<void()> fn);
    bool Unsubscribe(Id id);
    void Invoke() const;
    bool IsSubscribed(Id id) const;
    std::size_t size() const { return _entries.size(); }

private:
    struct Entry {
        Id id;
        std::function<void()> fn;
    };
    std::vector<Entry> _entries;
    Id _lastId = 0;
};

// Interface texts by integer key in the current language, from the tab-separated text asset
// "Language": a header line, then one line per text with the key in column 0, a note in column 1
// and the texts from column 2 on in LanguageType order ("\n" written as backslash-n).
//
// The first launch takes the system language; the choice is kept in the stored preferences, so a
// language set later is never overridden by the system's.
class LanguageManager {
public:
    static constexpr std::string_view FILE_NAME = "Language";
    static constexpr int ROW_OFFSET = 2;
    static constexpr std::string_view PLAYER_PREFS_KEY = "CORVANE_LANGUAGE_TYPE";
    static constexpr std::string_view PLAYER_PREF_LANGUAGE_FOLLOW_SYSTEM = "PLAYER_PREF_LANGUAGE_FOLLOW_SYSTEM";
    // What a key without a text reads as.
    static constexpr std::string_view kMissingText = "####none###";

    // Made on first use; making it loads the table (and may throw what Init throws). The owner of
    // the services that is current then ends it.
    static LanguageManager& Instance();
    static bool HasInstance() { return _instance.load(std::memory_order_acquire) != nullptr; }
    // Forgets the instance; the next Instance() makes a new one.
    static void ClearToNull();
    void Build() {}

    LanguageType CurLanguageType() const { return _curLanguageType; }

    // The text of `key`, or "####none###".
    const std::string& GetValue(std::int32_t key) const;
    // The text with its "%s" markers replaced by the contents in order; "####none###" for a
    // missing key.
    std::string GetValueToFormat(std::int32_t key, std::span<const std::string> contents) const;
    std::string GetValueToFormat(std::int32_t key, std::initializer_list<std::string> contents) const {
        return GetValueToFormat(key, std::span<const std::string>(contents.begin(), contents.size()));
    }

    // Stores the language, reloads the table and, when the language differs from the one loaded
    // before, raises OnLanguageChanged. Throws std::invalid_argument for a value outside the enum.
    void ChangeLanguage(LanguageType languageType);

    // Raised after a change of language.
    static ActionList& OnLanguageChanged();

    // Replaces markers from the start, each by the next replacement, searching on after the text
    // just inserted; markers left over stay, surplus replacements are ignored.
    static std::string FormatReplace(std::string_view originalString, std::string_view matchString,
                                     std::span<const std::string> replacements);

    // The language of a POSIX locale name ("zh_TW.UTF-8") or a language tag ("zh-Hans-HK"):
    // Chinese without a variant and simplified Chinese → SimpleChinese, traditional Chinese →
    // TraditionalChinese, anything else (and an empty or "C" locale) → English. A script (Hans,
    // Hant) decides before a territory (TW, HK, MO).
    static LanguageType LanguageOfLocale(std::string_view locale);
    // The language a person names: an ISO 639-1 code with or without a script or territory
    // ("de", "pt_BR", "zh-Hant", "zh_TW"; Chinese as LanguageOfLocale reads it) or the
    // enumeration's name ("Korean"), in any letter case. None for anything else.
    static std::optional<LanguageType> LanguageOfCode(std::string_view code);
    // The system's locale for messages: LC_ALL, else LC_MESSAGES, else LANG (the first set and
    // not empty); empty when none is.
    static std::string SystemLocale();

    // The texts of one language from the table's text. Throws std::runtime_error naming the row
    // for a bad key, a repeated key, a row without that language's column or an empty line.
    static std::unordered_map<std::int32_t, std::string> ParseTable(std::string_view text, LanguageType language);

private:
    LanguageManager() = default;
    // Follows the system language once, then loads the table of the stored language. Throws
    // std::runtime_error when the asset cannot be read or its rows are unusable.
    void Init();
    void FollowSystemLanguageOnce();
    // Flushes the store; a refused write is logged and left pending.
    static void SaveChoice();
    static std::unordered_map<std::int32_t, std::string> LoadTable(LanguageType language);

    static inline std::atomic<LanguageManager*> _instance{nullptr};
    static inline std::recursive_mutex _lock;

    LanguageType _curLanguageType = LanguageType::English;
    std::unordered_map<std::int32_t, std::string> _dictionary;
};

}  // namespace framework
