/*
 * Loads the texts of one language from a table and serves them by integer key. The stored
 * preference drives the loading: ChangeLanguage writes the choice and then runs the same Init as
 * the first start, which reads it back, parses the table and replaces texts and language. The
 * locale functions turn a system locale or a typed name into one of the languages. The single
 * instance is made under a lock and handed to the engine's services, which end it through
 * ClearToNull.
 */
#include "framework/core/language_manager.h"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <vector>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "engine/assets/asset.h"
#include "engine/scene/services.h"
#include "engine/storage/player_prefs.h"
#include "framework/core/csv_file_reader.h"

namespace framework {

namespace {

// GetValue returns a reference, so the fallback has to be a string that outlives the call.
const std::string& MissingText() {
    static const std::string text(LanguageManager::kMissingText);
    return text;
}

bool IsLanguage(std::int32_t value) { return value >= 0 && value < kLanguageTypeCount; }

// Only the pair backslash and n becomes a line break. A backslash before another character, or at
// the very end, is kept as it is.
std::string Unescaped(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out.push_back('\n');
            ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

}  // namespace

LanguageManager& LanguageManager::Instance() {
    if (LanguageManager* m = _instance.load(std::memory_order_acquire)) return *m;
    std::lock_guard lock(_lock);
    // Checked again under the lock, because another thread may have made the instance after the
    // first look.
    if (!_instance.load(std::memory_order_relaxed)) {
        // Kept only once its table loaded, so a failed start can be retried.
        std::unique_ptr<LanguageManager> made(new LanguageManager());
        made->Init();
        _instance.store(made.release(), std::memory_order_release);
        engine::Services::Adopt(typeid(LanguageManager), "LanguageManager", [] { ClearToNull(); });
    }
    return *_instance.load(std::memory_order_acquire);
}

// Deleting null does nothing, so a call without an instance is harmless. References obtained from
// Instance() before this call must not be used after it.
void LanguageManager::ClearToNull() {
    std::lock_guard lock(_lock);
    delete _instance.exchange(nullptr);
}

ActionList::Id ActionList::Subscribe(std::function<void()> fn) {
    if (!fn) return 0;
    // Ids start at 1 and are not handed out again after an Unsubscribe, which leaves 0 free to
    // mean "not subscribed".
    _entries.push_back({++_lastId, std::move(fn)});
    return _lastId;
}

bool ActionList::Unsubscribe(Id id) {
    for (auto it = _entries.begin(); it != _entries.end(); ++it)
        if (it->id == id) {
            _entries.erase(it);
            return true;
        }
    return false;
}

bool ActionList::IsSubscribed(Id id) const {
    for (const auto& e : _entries)
        if (e.id == id) return true;
    return false;
}

void ActionList::Invoke() const {
    // A copy, so callbacks may change the list; one removed meanwhile is skipped.
    auto snapshot = _entries;
    // A callback added during the run is not in the copy, so it first runs at the next Invoke.
    for (const auto& e : snapshot)
        if (IsSubscribed(e.id)) e.fn();
}

// The list belongs to the function and not to the instance, so subscriptions survive ClearToNull
// and can be made before the table is loaded.
ActionList& LanguageManager::OnLanguageChanged() {
    static ActionList callbacks;
    return callbacks;
}

// The reference points into the loaded table, and Init replaces that table. A caller that keeps a
// text across a language change has to copy it.
const std::string& LanguageManager::GetValue(std::int32_t key) const {
    auto it = _dictionary.find(key);
    return it == _dictionary.end() ? MissingText() : it->second;
}

std::string LanguageManager::GetValueToFormat(std::int32_t key, std::span<const std::string> contents) const {
    auto it = _dictionary.find(key);
    if (it == _dictionary.end()) return MissingText();
    return FormatReplace(it->second, "%s", contents);
}

std::string LanguageManager::FormatReplace(std::string_view originalString, std::string_view matchString,
                                           std::span<const std::string> replacements) {
    std::string out(originalString);
    // An empty marker would match at every position, so the text is returned unchanged.
    if (matchString.empty()) return out;
    std::size_t from = 0;
    for (const std::string& content : replacements) {
        std::size_t at = out.find(matchString, from);
        if (at == std::string::npos) break;
        out.replace(at, matchString.size(), content);
        // Stepping over the inserted text keeps a marker inside a replacement from being filled in
        // turn: "%s-%s" with "%s" and "b" gives "%s-b".
        from = at + content.size();
    }
    return out;
}

void LanguageManager::ChangeLanguage(LanguageType languageType) {
    auto value = static_cast<std::int32_t>(languageType);
    if (!IsLanguage(value)) throw std::invalid_argument(fmt::format("language {} is not one of 0 to 9", value));
    // Init overwrites the current language, so the old one is remembered here to tell a real
    // change from a reload of the same language.
    LanguageType before = _curLanguageType;
    // Init takes the language from the preferences, so the choice must be stored before it runs.
    engine::PlayerPrefs::SetInt(PLAYER_PREFS_KEY, value);
    SaveChoice();
    Init();
    if (_curLanguageType != before) OnLanguageChanged().Invoke();
}

void LanguageManager::Init() {
    // This comes before the read below, because on a first launch it writes the very value that is
    // read.
    FollowSystemLanguageOnce();
    std::int32_t stored = engine::PlayerPrefs::GetInt(PLAYER_PREFS_KEY, static_cast<std::int32_t>(LanguageType::English));
    if (!IsLanguage(stored)) {
        spdlog::warn("stored language {} is not one of 0 to 9; using English", stored);
        // The fallback applies to this load only; the stored value is not corrected.
        stored = static_cast<std::int32_t>(LanguageType::English);
    }
    // Language and texts change together, and only when the whole table is good.
    auto language = static_cast<LanguageType>(stored);
    _dictionary = LoadTable(language);
    _curLanguageType = language;
}

void LanguageManager::FollowSystemLanguageOnce() {
    // The presence of the key counts, not its value. Once it is set, the system's locale is not
    // consulted here again.
    if (engine::PlayerPrefs::HasKey(PLAYER_PREF_LANGUAGE_FOLLOW_SYSTEM)) return;
    LanguageType system = LanguageOfLocale(SystemLocale());
    engine::PlayerPrefs::SetInt(PLAYER_PREFS_KEY, static_cast<std::int32_t>(system));
    engine::PlayerPrefs::SetInt(PLAYER_PREF_LANGUAGE_FOLLOW_SYSTEM, 1);
    SaveChoice();
}

void LanguageManager::SaveChoice() {
    // A disk that refuses the write must not cost the player the interface: the choice holds in
    // memory and goes to disk with the next save that succeeds.
    try {
        engine::PlayerPrefs::Save();
    } catch (const std::runtime_error& e) {
        spdlog::warn("language choice not saved yet: {}", e.what());
    }
}

std::unordered_map<std::int32_t, std::string> LanguageManager::LoadTable(LanguageType language) {
    std::string text;
    try {
        auto asset = engine::LoadAssetNow<engine::TextAsset>(FILE_NAME);
        // The text is copied out so that the asset can be released before parsing starts.
        text = asset->text();
        engine::Release(asset);
    } catch (const std::exception& e) {
        // The exception thrown next carries a fixed message, so the actual cause is found only in
        // this log line.
        spdlog::error("language table: {}", e.what());
        throw std::runtime_error("Language读取失败！检查路径Resources/Language");
    }
    return ParseTable(text, language);
}

std::unordered_map<std::int32_t, std::string> LanguageManager::ParseTable(std::string_view text,
                                                                          LanguageType language) {
    std::istringstream stream{std::string(text)};
    DataTable table = CsvFileReader::ReadAll(stream, 1);
    // German is 6 and the offset is 2, so its texts are in column 8 and a row needs at least 9
    // columns.
    std::size_t column = static_cast<std::size_t>(language) + ROW_OFFSET;
    std::unordered_map<std::int32_t, std::string> dictionary;
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
        const auto& row = table.rows[i];
        std::size_t rowNumber = i + 2;  // the header is row 1
        if (row.empty()) throw std::runtime_error(fmt::format("Language: row {} is an empty line", rowNumber));
        const std::string& keyText = row[0];
        std::int32_t key = 0;
        // from_chars stops without an error at the first character that does not fit, so "12a"
        // would read as 12; comparing the end pointer rejects it. A number too large for 32 bits
        // is reported through ec.
        auto [end, ec] = std::from_chars(keyText.data(), keyText.data() + keyText.size(), key);
        if (keyText.empty() || ec != std::errc() || end != keyText.data() + keyText.size())
            throw std::runtime_error(
                fmt::format("Language: row {}: key \"{}\" is not a decimal integer", rowNumber, keyText));
        if (row.size() <= column)
            throw std::runtime_error(fmt::format("Language: row {} (key {}) has {} columns; language {} needs {}",
                                                 rowNumber, key, row.size(), static_cast<int>(language),
                                                 column + 1));
        // emplace keeps the earlier entry when the key exists and reports that in second, so a
        // repeated key is caught without a separate lookup.
        if (!dictionary.emplace(key, Unescaped(row[column])).second)
            throw std::runtime_error(fmt::format("Language: row {}: key {} repeats an earlier row", rowNumber, key));
    }
    return dictionary;
}

LanguageType LanguageManager::LanguageOfLocale(std::string_view locale) {
    // "language[_territory][.codeset][@modifier]", or the "zh-Hant-TW" form.
    std::string name(locale.substr(0, locale.find_first_of(".@")));
    // tolower is undefined for negative values other than EOF, hence the step through unsigned
    // char.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::vector<std::string_view> parts;
    // The loop runs while start is at most the length, so even an empty name yields one empty part
    // and front() below is valid. "zh-hant-tw" yields "zh", "hant" and "tw".
    for (std::size_t start = 0; start <= name.size();) {
        std::size_t end = name.find_first_of("_-", start);
        if (end == std::string::npos) end = name.size();
        // The parts are views into name, which must not change from here on.
        parts.push_back(std::string_view(name).substr(start, end - start));
        start = end + 1;
    }
    if (parts.front() != "zh") return LanguageType::English;
    // A named script decides ("zh-Hans-HK" is simplified Chinese as written in Hong Kong); without
    // one the territory does: Taiwan, Hong Kong and Macau write traditional.
    for (std::string_view part : parts) {
        if (part == "hans") return LanguageType::SimpleChinese;
        if (part == "hant") return LanguageType::TraditionalChinese;
    }
    for (std::string_view part : parts)
        if (part == "tw" || part == "hk" || part == "mo") return LanguageType::TraditionalChinese;
    // Reached by a bare "zh" and by territories not listed above, such as "zh_CN".
    return LanguageType::SimpleChinese;
}

std::optional<LanguageType> LanguageManager::LanguageOfCode(std::string_view code) {
    std::string lower(code);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string language = lower.substr(0, lower.find_first_of("_-.@"));
    // Chinese needs its script and territory to choose a variant, so the whole code is passed on
    // and not just the part cut off above.
    if (language == "zh") return LanguageOfLocale(code);
    static constexpr std::pair<std::string_view, LanguageType> kCodes[] = {
        {"en", LanguageType::English},  {"ja", LanguageType::Japanese}, {"ru", LanguageType::Russian},
        {"es", LanguageType::Spain},    {"de", LanguageType::German},   {"fr", LanguageType::French},
        {"pt", LanguageType::Portugal}, {"ko", LanguageType::Korean},
    };
    // Only the leading part is compared, so "pt_BR" is found as "pt".
    for (const auto& [name, type] : kCodes)
        if (language == name) return type;
    // The enumeration's own names, in any letter case.
    static constexpr std::pair<std::string_view, LanguageType> kNames[] = {
        {"simplechinese", LanguageType::SimpleChinese}, {"traditionalchinese", LanguageType::TraditionalChinese},
        {"english", LanguageType::English},             {"japanese", LanguageType::Japanese},
        {"russian", LanguageType::Russian},             {"spain", LanguageType::Spain},
        {"german", LanguageType::German},               {"french", LanguageType::French},
        {"portugal", LanguageType::Portugal},           {"korean", LanguageType::Korean},
    };
    // Names are compared with the whole input, so "Korean" matches but "Korean_KR" does not.
    for (const auto& [name, type] : kNames)
        if (lower == name) return type;
    return std::nullopt;
}

// The value is copied into the returned string, so the result does not depend on the environment's
// own storage.
std::string LanguageManager::SystemLocale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = std::getenv(name); value && *value) return value;
    return {};
}

}  // namespace framework
