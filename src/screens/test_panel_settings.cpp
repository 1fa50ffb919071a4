/*
 * Finds the access code of the test screen and compares typed text with it. ReadAccessCode opens
 * the JSON file only when the environment gives no value, and both sources pass the same length
 * and character check before the code is returned. Nothing is cached, so each call reads the
 * setting anew.
 */
#include "screens/test_panel_settings.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/assets/asset_catalog.h"
#include "engine/ui/input_field.h"

namespace lumo {

namespace fs = std::filesystem;

fs::path TestPanelSettings::DefaultFile() { return engine::AssetCatalog::DefaultRoot() / "config" / "test_panel.json"; }

std::string TestPanelSettings::ReadAccessCode(const fs::path& file) {
    std::optional<std::string> code;
    std::string source;
    // A variable that is set but empty counts as unset, and the file is read.
    if (const char* env = std::getenv(kCodeEnv); env && *env) {
        code = env;
        source = std::string("$") + kCodeEnv;
    } else {
        std::ifstream in(file, std::ios::binary);
        if (!in)
            throw std::runtime_error("test screen settings " + file.string() + ": cannot be read (or set $" + kCodeEnv +
                                     ")");
        // The final `false` turns parse exceptions off: malformed text gives a discarded value,
        // which is not an object, so it ends in the same error as a file that holds an array.
        const nlohmann::json doc = nlohmann::json::parse(std::istreambuf_iterator<char>(in),
                                                         std::istreambuf_iterator<char>(), nullptr, false);
        if (!doc.is_object()) throw std::runtime_error("test screen settings " + file.string() + ": not a JSON object");
        const auto it = doc.find("accessCode");
        if (it == doc.end() || !it->is_string() || it->get<std::string>().empty())
            throw std::runtime_error("test screen settings " + file.string() +
                                     ": \"accessCode\" must be a string that is not empty");
        code = it->get<std::string>();
        source = file.string();
    }
    // A code that the field could never hold would lock the screen for good.
    if (engine::ui::InputField::CodePoints(*code) > kMaxCodeLength ||
        engine::ui::InputField::Filter(*code, 0) != *code)
        throw std::runtime_error("test screen access code (from " + source + ") must be at most " +
                                 std::to_string(kMaxCodeLength) + " printable characters");
    return *code;
}

bool TestPanelSettings::Matches(std::string_view typed, std::string_view code) {
    // Every byte of the longer text is looked at whatever the texts hold.
    const std::size_t n = std::max(typed.size(), code.size());
    // The lengths are compared up front because the shorter text is padded with zeros below:
    // without this, "ab" would equal "ab" followed by a zero byte.
    unsigned diff = typed.size() == code.size() ? 0u : 1u;
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char a = i < typed.size() ? static_cast<unsigned char>(typed[i]) : 0;
        const unsigned char b = i < code.size() ? static_cast<unsigned char>(code[i]) : 0;
        // Differences pile up instead of ending the loop: 'a' against 'b' adds 0x61 ^ 0x62 = 3,
        // and no later byte can clear it.
        diff |= static_cast<unsigned>(a ^ b);
    }
    return diff == 0;
}

}  // namespace lumo
