/*
 * Checks how the LanguageManager picks, stores and changes the language, reads its table of texts,
 * and keeps Translate components up to date. The fixture opens the game's assets and an empty
 * preference store, and a test sets the locale before the first Instance() call, because that call
 * settles the language. From then on ChangeLanguage drives everything: it reloads the texts, saves
 * the choice and notifies subscribers. The parsing, locale and formatting functions are static and
 * are tested directly with small inputs.
 */
#include "framework/core/language_manager.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "engine/assets/asset_catalog.h"
#include "engine/image/texture.h"
#include "engine/storage/disk_limits.h"
#include "engine/storage/player_prefs.h"
#include "engine/storage/temp_folder.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "framework/core/translate.h"
#include "test_support.h"
#include "test_helpers.h"

namespace {
using lumo::test::ScopedEnv;

using engine::PlayerPrefs;
using framework::LanguageManager;
using framework::LanguageType;

// Keys of rows in the bundled language table. The tests compare their texts word for word, so
// rewording those rows means changing the tests too.
constexpr std::int32_t kVibrationOn = 1001025;
constexpr std::int32_t kNoVideo = 1001027;

// The game's catalogue and a fresh preference store in a temporary folder.
class LanguageManagerTest : public lumo::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::AssetCatalog::Open(std::filesystem::path(LUMO_SOURCE_DIR) / "assets");
        PlayerPrefs::Open(folder_ / "prefs.sqlite");
    }
    void TearDown() override {
        // Closed here because the temporary folder that holds the database is a member and is
        // removed only after TearDown().
        PlayerPrefs::Close();
        EngineTest::TearDown();
    }
    void SetSystemLocale(const char* locale) {
        // emplace destroys the earlier ScopedEnv before making the new one, so two overrides of
        // LC_ALL never overlap.
        lcAll_.emplace("LC_ALL", locale);
    }

    storage_test::TempFolder folder_;
    std::optional<ScopedEnv> lcAll_;
};

// The first Instance() call takes the language from the locale and saves it together with a flag
// that this was done. The default of -1 is no valid language, so a missing entry cannot pass for a
// stored choice. Closing and reopening the store makes the second half read what reached the disk.
TEST_F(LanguageManagerTest, FirstLaunchFollowsTheSystemLanguageOnlyOnce) {
    SetSystemLocale("zh_TW.UTF-8");
    LanguageManager& first = LanguageManager::Instance();
    EXPECT_TRUE(LanguageManager::HasInstance());
    EXPECT_EQ(first.CurLanguageType(), LanguageType::TraditionalChinese);
    EXPECT_EQ(first.GetValue(kNoVideo), "暫無可用影片，請稍後再試");
    EXPECT_EQ(PlayerPrefs::GetInt(LanguageManager::PLAYER_PREFS_KEY, -1), 1);
    EXPECT_EQ(PlayerPrefs::GetInt(LanguageManager::PLAYER_PREF_LANGUAGE_FOLLOW_SYSTEM, 0), 1);

    // Saved: a new process on a device now set to English keeps the first choice.
    LanguageManager::ClearToNull();
    PlayerPrefs::Close();
    PlayerPrefs::Open(folder_ / "prefs.sqlite");
    SetSystemLocale("en_US.UTF-8");
    EXPECT_EQ(LanguageManager::Instance().CurLanguageType(), LanguageType::TraditionalChinese);
}

// A disk that refuses the write costs nothing but the write: the language changes now and is
// stored by the next save the disk takes.
TEST_F(LanguageManagerTest, AChoiceTheDiskRefusesStillChangesTheLanguage) {
    SetSystemLocale("en_US.UTF-8");
    // Made before the disk limit starts, so the manager's own first save is not the one that
    // fails. It starts in English, which makes German a real change.
    LanguageManager& m = LanguageManager::Instance();
    {
        lumo::test::LogCapture log;
        storage_test::FileSizeLimit full(0);
        PlayerPrefs::SetString("bulk", std::string(20000, 'b'));  // the save must grow the file
        EXPECT_NO_THROW(m.ChangeLanguage(LanguageType::German));
        EXPECT_EQ(m.CurLanguageType(), LanguageType::German);
        EXPECT_NE(log.text().find("language choice not saved yet"), std::string::npos) << log.text();
    }
    // The limit ended with the block above, so this save goes through. The reopened store then
    // proves that the choice was still waiting to be written.
    PlayerPrefs::Save();
    PlayerPrefs::Close();
    PlayerPrefs::Open(folder_ / "prefs.sqlite");
    EXPECT_EQ(PlayerPrefs::GetInt(LanguageManager::PLAYER_PREFS_KEY, -1), static_cast<int>(LanguageType::German));
}

// Only Chinese locales lead away from English here: the language part must be exactly zh, so
// zhx_TW falls back to English, and a script after another language has no effect, as in en-Hans.
// Without a script the territory decides, and plain zh is Simplified. Japanese falls back to
// English too, although the game has Japanese texts.
TEST_F(LanguageManagerTest, SystemLocalesMapToLanguages) {
    struct Case {
        const char* locale;
        LanguageType type;
    } cases[] = {
        {"zh", LanguageType::SimpleChinese},
        {"zh_CN.UTF-8", LanguageType::SimpleChinese},
        {"zh_SG", LanguageType::SimpleChinese},
        {"zh-Hans", LanguageType::SimpleChinese},
        // A named script outweighs the territory, whichever comes first.
        {"zh-Hans-HK", LanguageType::SimpleChinese},
        {"zh_Hans_TW.UTF-8", LanguageType::SimpleChinese},
        {"zh-MO-Hans", LanguageType::SimpleChinese},
        {"zh-Hant-CN", LanguageType::TraditionalChinese},
        {"zh-Hant", LanguageType::TraditionalChinese},
        {"zh_TW.UTF-8", LanguageType::TraditionalChinese},
        {"zh_HK.Big5@x", LanguageType::TraditionalChinese},
        {"zh-MO", LanguageType::TraditionalChinese},
        {"ja_JP.UTF-8", LanguageType::English},
        {"fr_FR@euro", LanguageType::English},
        {"zhx_TW", LanguageType::English},
        {"en-Hans", LanguageType::English},
        {"C", LanguageType::English},
        {"", LanguageType::English},
    };
    for (const auto& c : cases) EXPECT_EQ(LanguageManager::LanguageOfLocale(c.locale), c.type) << c.locale;

    // The order is LC_ALL, then LC_MESSAGES, then LANG, and an empty value is passed over like a
    // missing one. The overrides end in reverse order, so noMessages is undone before messages.
    ScopedEnv all("LC_ALL", ""), messages("LC_MESSAGES", "zh_TW"), lang("LANG", "de_DE");
    EXPECT_EQ(LanguageManager::SystemLocale(), "zh_TW") << "an empty LC_ALL does not count";
    ScopedEnv noMessages("LC_MESSAGES", nullptr);
    EXPECT_EQ(LanguageManager::SystemLocale(), "de_DE");
}

// What a person types after --language: codes of all ten languages, with or without a territory,
// and the enumeration's names; nothing else.
TEST(LanguageCode, NamesEveryLanguageByCodeOrNameAndNothingElse) {
    // Unlike LanguageOfLocale, an unknown code gives no value instead of English, so a typing
    // error can be told from a choice. Case is ignored, and the code must match whole: "eng" does
    // not count as "en".
    const struct {
        const char* code;
        std::optional<LanguageType> type;
    } cases[] = {
        {"zh", LanguageType::SimpleChinese},       {"zh-Hans", LanguageType::SimpleChinese},
        {"zh_TW", LanguageType::TraditionalChinese}, {"ZH-HANT", LanguageType::TraditionalChinese},
        {"en", LanguageType::English},             {"en_GB.UTF-8", LanguageType::English},
        {"ja", LanguageType::Japanese},            {"ru-RU", LanguageType::Russian},
        {"es", LanguageType::Spain},               {"de", LanguageType::German},
        {"fr_CA", LanguageType::French},           {"pt-BR", LanguageType::Portugal},
        {"ko", LanguageType::Korean},              {"Korean", LanguageType::Korean},
        {"traditionalchinese", LanguageType::TraditionalChinese},
        {"", std::nullopt},                        {"xx", std::nullopt},
        {"eng", std::nullopt},                     {"Klingon", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(LanguageManager::LanguageOfCode(c.code), c.type) << c.code;
}

// Each argument replaces the next marker, and the search goes on behind the inserted text, so an
// argument that contains %s is not filled in itself. Spare arguments are ignored. A missing key
// gives a fixed placeholder instead of an exception, with or without arguments.
TEST_F(LanguageManagerTest, FormatsMarkersInOrderAndReportsMissingKeys) {
    const std::vector<std::string> one{"%s!"};
    EXPECT_EQ(LanguageManager::FormatReplace("%s and %s", "%s", one), "%s! and %s") << "the marker left over stays";
    EXPECT_EQ(LanguageManager::FormatReplace("%s and %s", "%s", std::vector<std::string>{"%s", "b"}), "%s and b")
        << "inserted text is not searched again";
    EXPECT_EQ(LanguageManager::FormatReplace("%s-%s", "%s", std::vector<std::string>{"a", "b", "c"}), "a-b");
    EXPECT_EQ(LanguageManager::FormatReplace("none", "%s", one), "none");

    SetSystemLocale("en_GB.UTF-8");
    auto& m = LanguageManager::Instance();
    EXPECT_EQ(m.GetValue(9999999), "####none###");
    EXPECT_EQ(m.GetValueToFormat(9999999, {"x"}), "####none###");
    EXPECT_EQ(m.GetValueToFormat(kVibrationOn, {"x"}), "Vibration: On");
}

// The locale already selects English, so choosing English again is no change and nobody is
// notified. Korean is stored as 9, the last valid value, which makes 10 the first one to be
// refused.
TEST_F(LanguageManagerTest, ChangingLanguageReloadsAndNotifiesOnlyOnAChange) {
    SetSystemLocale("en_US.UTF-8");
    auto& m = LanguageManager::Instance();
    int notified = 0;
    auto id = LanguageManager::OnLanguageChanged().Subscribe([&] { ++notified; });

    m.ChangeLanguage(LanguageType::English);
    EXPECT_EQ(notified, 0);
    m.ChangeLanguage(LanguageType::Korean);
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(m.GetValue(kVibrationOn), "진동: 켜짐");
    EXPECT_EQ(PlayerPrefs::GetInt(LanguageManager::PLAYER_PREFS_KEY, -1), 9);
    EXPECT_THROW(m.ChangeLanguage(static_cast<LanguageType>(10)), std::invalid_argument);
    // The subscription belongs to the class and not to this test, and its callback refers to the
    // local counter, so it has to be taken off before the test returns.
    LanguageManager::OnLanguageChanged().Unsubscribe(id);
}

// The header is row 1, so data starts at row 2. Language n is read from the column after the key,
// the note and n others: English is 2 and needs 5 columns. A backslash followed by n becomes a
// line break, and quotes keep a tab inside its column. A line break at the very end adds no empty
// row.
TEST_F(LanguageManagerTest, TablesWithBadRowsFailNamingTheRow) {
    auto dict = LanguageManager::ParseTable(
        "Key\tNote\tzh\tzht\ten\n1\tn\ta\tb\tline\\none\n2\t\"q\"\tc\td\t\"tab\there\"\n", LanguageType::English);
    EXPECT_EQ(dict.at(1), "line\none");
    EXPECT_EQ(dict.at(2), "tab\there");

    struct Case {
        std::string text;
        std::string message;
    } cases[] = {
        {"h\n1x\tn\ta\tb\tc\n", "Language: row 2: key \"1x\" is not a decimal integer"},
        {"h\n1\tn\ta\tb\tc\n1\tn\ta\tb\tc\n", "Language: row 3: key 1 repeats an earlier row"},
        {"h\n1\tn\ta\tb\n", "Language: row 2 (key 1) has 4 columns; language 2 needs 5"},
        {"h\n1\tn\ta\tb\tc\n\n2\tn\ta\tb\tc\n", "Language: row 3 is an empty line"},
    };
    for (const auto& c : cases) {
        try {
            LanguageManager::ParseTable(c.text, LanguageType::English);
            ADD_FAILURE() << "accepted, expected: " << c.message;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(e.what(), c.message);
        }
    }

    engine::AssetCatalog::Open(std::filesystem::path(LUMO_FIXTURES) / "assets");  // has no "Language"
    try {
        LanguageManager::Instance();
        ADD_FAILURE() << "made without its table";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Language读取失败！检查路径Resources/Language");
    }
    // A failed load must leave no half-made instance behind, or later calls would get a manager
    // without texts.
    EXPECT_FALSE(LanguageManager::HasInstance());
}

// Each text outside English must differ from the English one, so a new row whose translation
// happens to be spelled the same fails here. The file is read in binary so that the parser gets
// its bytes unchanged.
TEST_F(LanguageManagerTest, BundledTableHasEveryTextInEveryLanguage) {
    std::ifstream in(std::filesystem::path(LUMO_SOURCE_DIR) / "assets/Language.tsv", std::ios::binary);
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    auto english = LanguageManager::ParseTable(text, LanguageType::English);
    for (int key : {1001025, 1001026, 1001027}) EXPECT_TRUE(english.contains(key)) << key;
    for (int t = 0; t < framework::kLanguageTypeCount; ++t) {
        auto texts = LanguageManager::ParseTable(text, static_cast<LanguageType>(t));
        EXPECT_EQ(texts.size(), english.size());
        for (const auto& [key, value] : texts) {
            EXPECT_FALSE(value.empty()) << "language " << t << " key " << key;
            if (t != static_cast<int>(LanguageType::English)) {
                EXPECT_NE(value, english.at(key)) << "language " << t << " key " << key << " is untranslated";
            }
        }
    }
}

// A language change reaches the label and the picture within ChangeLanguage itself, with no Step()
// in between. Only the zh and en pictures are set, so Traditional Chinese changes the text and
// keeps the earlier picture. Disabling the component ends its subscription, and enabling it again
// must not add a second one.
TEST_F(LanguageManagerTest, TranslateFollowsLanguageChangesWhileEnabled) {
    SetSystemLocale("zh_CN.UTF-8");
    engine::Node* node = engine::Node::Create("Label");
    auto* label = node->AddComponent<engine::ui::Text>();
    auto* image = node->AddComponent<engine::ui::Image>();
    image->sprite = "own";
    auto* translate = node->AddComponent<framework::Translate>();
    translate->SimpleChineseSprite = "zh";
    translate->EnglishSprite = "en";
    translate->Init(kVibrationOn);
    Step();
    EXPECT_EQ(label->text, "震动：开");
    EXPECT_EQ(image->sprite, "zh");

    translate->SetEnabled(false);
    translate->SetEnabled(true);
    EXPECT_EQ(LanguageManager::OnLanguageChanged().size(), 1u) << "enabled again, subscribed once";

    LanguageManager::Instance().ChangeLanguage(LanguageType::English);
    EXPECT_EQ(label->text, "Vibration: On");
    EXPECT_EQ(image->sprite, "en");
    LanguageManager::Instance().ChangeLanguage(LanguageType::TraditionalChinese);
    EXPECT_EQ(label->text, "震動：開");
    EXPECT_EQ(image->sprite, "en") << "no picture of its own for this language";

    translate->SetEnabled(false);
    LanguageManager::Instance().ChangeLanguage(LanguageType::German);
    EXPECT_EQ(label->text, "震動：開") << "a disabled label no longer follows";
    EXPECT_EQ(LanguageManager::OnLanguageChanged().size(), 0u);
}

// The game's language table beside pictures of two sizes, in an assets folder of its own.
TEST_F(LanguageManagerTest, ATranslatedPictureTakesItsNaturalSizeInEveryLanguage) {
    storage_test::TempFolder assets;
    std::filesystem::copy_file(std::filesystem::path(LUMO_SOURCE_DIR) / "assets/Language.tsv", assets / "Language.tsv");
    std::filesystem::create_directory(assets / "sprites");
    // The two pictures differ in both width and height, so the size alone tells which one was
    // applied. Four bytes per pixel are needed: 20 by 40 takes 3200.
    for (auto [name, w, h] : {std::tuple{"zh", 20, 40}, std::tuple{"en", 64, 32}})
        engine::Texture(name, w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w * h * 4), 255))
            .WritePng((assets.path() / "sprites" / (std::string(name) + ".png")).string());
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the catalogue is opened. The folder entry gives zh.png the address Sprites/zh.
    std::ofstream(assets / "catalog.json") << R"({"assets": [
        {"address": "Language", "file": "Language.tsv", "kind": "text"},
        {"folder": "sprites", "kind": "sprite", "addressPrefix": "Sprites/"}]})";
    engine::AssetCatalog::Open(assets.path());

    SetSystemLocale("en_US.UTF-8");
    engine::Node* node = engine::Node::Create("Title");
    auto* rect = node->AddComponent<engine::ui::RectTransform>();
    // Unlike either picture's size, so a natural size that was not applied would show.
    rect->sizeDelta = {300.0f, 300.0f};
    auto* image = node->AddComponent<engine::ui::Image>();
    auto* translate = node->AddComponent<framework::Translate>();
    translate->SimpleChineseSprite = "Sprites/zh";
    translate->EnglishSprite = "Sprites/en";
    translate->Init(kNoVideo);
    EXPECT_EQ(image->sprite, "Sprites/en");
    EXPECT_EQ(rect->sizeDelta, glm::vec2(64.0f, 32.0f));

    LanguageManager::Instance().ChangeLanguage(LanguageType::SimpleChinese);
    EXPECT_EQ(image->sprite, "Sprites/zh");
    EXPECT_EQ(rect->sizeDelta, glm::vec2(20.0f, 40.0f));

    // Spoils the size on purpose. The next change has no picture of its own and keeps zh, yet the
    // size must return to 20 by 40, so it is set on each change and not only with a new picture.
    rect->sizeDelta = {1.0f, 1.0f};
    LanguageManager::Instance().ChangeLanguage(LanguageType::TraditionalChinese);
    EXPECT_EQ(image->sprite, "Sprites/zh") << "no picture of its own for this language";
    EXPECT_EQ(rect->sizeDelta, glm::vec2(20.0f, 40.0f)) << "kept, and still at its natural size";

    // Leaves the temporary assets folder before it is deleted at the end of this scope.
    engine::AssetCatalog::Open(std::filesystem::path(LUMO_SOURCE_DIR) / "assets");
}

}  // namespace
