#include "screens/app_launch.h"

#include <chrono>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "progress/user_data.h"

namespace lumo {
namespace {

TEST(AppLaunchTest, ANewInstallationGetsSecondsAndARandomNumberAndAnOldOneKeepsItsIdentifier) {
    UserData fresh;
    const auto before =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    ASSERT_TRUE(AppLaunch::GiveUserId(fresh));
    std::smatch m;
    ASSERT_TRUE(std::regex_match(fresh.userId, m, std::regex(R"((\d+)_(\d+))"))) << fresh.userId;
    EXPECT_GE(std::stoll(m[1]), before);
    EXPECT_LE(std::stoll(m[1]), before + 5);
    EXPECT_LT(std::stoi(m[2]), 99999);

    UserData known;
    known.userId = "1700000000_42";
    EXPECT_FALSE(AppLaunch::GiveUserId(known));
    EXPECT_EQ(known.userId, "1700000000_42");
}

}  // namespace
}  // namespace lumo
