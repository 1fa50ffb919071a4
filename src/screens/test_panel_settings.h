#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace lumo {

// The test screen's access code is a setting, not code: the shipped value is in
// <assets>/config/test_panel.json ("accessCode", beside the save store's settings), and the
// environment variable LUMO_TEST_PANEL_CODE overrides it. The code is a secret: no message and no
// log line carries it.
struct TestPanelSettings {
    static constexpr const char* kCodeEnv = "LUMO_TEST_PANEL_CODE";
    // Longer codes are refused: the code is typed into a field of kMaxCodeLength characters.
    static constexpr std::size_t kMaxCodeLength = 32;

    static std::filesystem::path DefaultFile();
    // The environment's code when set and not empty, else the file's. Throws std::runtime_error
    // naming the file or the variable (never the value) when there is no code, the file is no JSON
    // object, "accessCode" is not a non-empty string or it is longer than kMaxCodeLength characters.
    static std::string ReadAccessCode(const std::filesystem::path& file);

    // Exact comparison (case-sensitive, no trimming), in time that does not depend on where the
    // two first differ.
    static bool Matches(std::string_view typed, std::string_view code);
};

}  // namespace lumo
