/*
 * Checks how the base address for downloaded content is chosen and which addresses are accepted.
 * An explicit option wins over the environment variable, and the variable wins over a folder of
 * bundled content. The chosen address is returned as given or refused with a message that explains
 * why and repeats it. Environment variables are set through scoped objects, so the order and
 * nesting of those objects decide what each check sees.
 */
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
        // Lives only in this block, so the checks after it no longer see the address.
        ScopedEnv url(GameConfig::kContentUrlEnv, "https://env.example/");
        EXPECT_EQ(GameConfig::ResolveHeader("http://127.0.0.1:8080/c/"), "http://127.0.0.1:8080/c/");
        EXPECT_EQ(GameConfig::ResolveHeader(std::nullopt), "https://env.example/");
    }
    ScopedEnv empty(GameConfig::kContentUrlEnv, "");  // set but empty counts as unset
    // The folder becomes a file address: the blank in the path is written as %20, and "/content/"
    // is put after it.
    EXPECT_EQ(GameConfig::ResolveHeader(std::nullopt), "file:///opt/lumo%20src/content/");

    // Hides the folder set at the top. Scoped objects end in reverse order, so that folder comes
    // back first and the original value after it.
    ScopedEnv built(GameConfig::kSourceDirEnv, nullptr);  // falls back to the build's checkout
    EXPECT_EQ(GameConfig::ResolveHeader(std::nullopt), std::string("file://") + LUMO_SOURCE_DIR + "/content/");

    GameConfig::SetHeader("https://cdn.example/lumo/");
    // The table path is put straight after the header, which is why the header has to end in a
    // slash.
    EXPECT_EQ(GameConfig::MusicTableAddress(), "https://cdn.example/lumo/Game/Dovrelin/MusicTable/musicTable_1.json");
    EXPECT_EQ(GameConfig::ConfigAddress(), "https://cdn.example/lumo/Game/Dovrelin/Config/allInOne_1.json");
}

TEST(GameConfig, RefusesAddressWithoutTrailingSlash) {
    try {
        GameConfig::ResolveHeader("https://cdn.example/lumo");
        ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& e) {
        // Compares the whole message, so a changed word fails here.
        EXPECT_STREQ(e.what(), "content URL must end in \"/\": https://cdn.example/lumo");
    }
    ScopedEnv url(GameConfig::kContentUrlEnv, "https://env.example");
    EXPECT_THROW(GameConfig::ResolveHeader(std::nullopt), std::invalid_argument);
    EXPECT_THROW(GameConfig::ResolveHeader(""), std::invalid_argument);
}

// Only an address the web client can fetch, and that the table paths can be put after, is taken;
// anything else would only fail at the end of the start-up wait.
TEST(GameConfig, OnlyHttpHttpsAndFileFoldersAreContentAddresses) {
    for (const char* good : {"http://127.0.0.1:8080/", "https://cdn.example/lumo/", "HTTP://Host/", "http://[::1]:9/",
                             "http://user@host:1/c/", "file:///srv/lumo%20content/", "file://localhost/srv/", "file:///"}) {
        SCOPED_TRACE(good);
        // Returned unchanged: capitals in the scheme or host and a user name are kept as written.
        EXPECT_EQ(GameConfig::ResolveHeader(good), good);
    }
    // Each bad address with a part of the message expected for it. All of them end in a slash, so
    // none is refused by the trailing slash rule. Ports 0 and 65536 lie just outside the allowed 1
    // to 65535.
    const struct {
        const char* value;
        const char* why;
    } bad[] = {
        {"ftp://x/", "must be an http://, https:// or file:// address"},
        {"not a url/", "must be an http://, https:// or file:// address"},
        {"/srv/lumo/", "must be an http://, https:// or file:// address"},
        {"http:/x/", "must be an http://, https:// or file:// address"},
        {"http:///", "has no host"},
        {"http://:80/", "has no host"},
        {"http://h:0/", "a port that is not a number from 1 to 65535"},
        {"http://h:65536/", "a port that is not a number from 1 to 65535"},
        {"http://h:x/", "a port that is not a number from 1 to 65535"},
        {"http://[::1/", "unclosed"},
        {"http://h/a b/", "blank"},
        {"http://h/?q=/", "query or a fragment"},
        {"file://", "names no folder"},
        {"file://server/share/", "file host"},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.value);
        try {
            GameConfig::ResolveHeader(b.value);
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(b.why), std::string::npos) << e.what();
            // The message ends with the refused address itself, so the reader sees exactly what
            // was given.
            EXPECT_TRUE(std::string(e.what()).ends_with(std::string(": ") + b.value)) << e.what();
        }
    }
}

TEST(GameConfig, AnAddressFromTheEnvironmentIsRefusedNamingTheVariable) {
    ScopedEnv url(GameConfig::kContentUrlEnv, "https://env.example");
    try {
        GameConfig::ResolveHeader(std::nullopt);
        ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& e) {
        // The same text as for an option, with the variable's name in front to show where the bad
        // address came from.
        EXPECT_STREQ(e.what(), "LUMO_CONTENT_URL: content URL must end in \"/\": https://env.example");
    }
}

}  // namespace
}  // namespace lumo
