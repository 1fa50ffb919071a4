#include "shared/game_config.h"

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>
#include "test_helpers.h"
#include "test_support.h"

namespace lumo {
namespace {
using lumo::test::ScopedEnv;

TEST(GameConfig, HeaderComesFromOptionThenEnvironmentThenBundledContent) {
    ScopedEnv source(GameConfig::kSourceDirEnv, "/opt/lumo src");
    {
        ScopedEnv url(GameConfig::kContentUrlEnv, "https://env.example/");
        EXPECT_EQ(GameConfig::ResolveHeader("http://127.0.0.1:8080/c/"), "http://127.0.0.1:8080/c/");
        EXPECT_EQ(GameConfig::ResolveHeader(std::nullopt), "https://env.example/");
    }
    ScopedEnv empty(GameConfig::kContentUrlEnv, "");  // set but empty counts as unset
    EXPECT_EQ(GameConfig::ResolveHeader(std::nullopt), "file:///opt/lumo%20src/content/");

    ScopedEnv built(GameConfig::kSourceDirEnv, nullptr);  // falls back to the build's checkout
    EXPECT_EQ(GameConfig::ResolveHeader(std::nullopt), std::string("file://") + LUMO_SOURCE_DIR + "/content/");

    GameConfig::SetHeader("https://cdn.example/lumo/");
    EXPECT_EQ(GameConfig::MusicTableAddress(), "https://cdn.example/lumo/Game/Dovrelin/MusicTable/musicTable_1.json");
    EXPECT_EQ(GameConfig::ConfigAddress(), "https://cdn.example/lumo/Game/Dovrelin/Config/allInOne_1.json");
}

TEST(GameConfig, RefusesAddressWithoutTrailingSlash) {
    try {
        GameConfig::ResolveHeader("https://cdn.example/lumo");
        ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "content URL must end in \"/\": https://cdn.example/lumo");
    }
    ScopedEnv url(GameConfig::kContentUrlEnv, "https://env.example");
    EXPECT_THROW(GameConfig::ResolveHeader(std::nullopt), std::invalid_argument);
    EXPECT_THROW(GameConfig::ResolveHeader(""), std::invalid_argument);
}

}  // namespace
}  // namespace lumo
