#include <sstream>

#include <gtest/gtest.h>

#include "app/cli.h"

namespace {

TEST(HeadlessDemo, PlaysTheBundledChartToTheEndOfTheRoad) {
    std::ostringstream out, err;
    char name[] = "lumo";
    char seed[] = "--seed=7";
    char* argv[] = {name, seed};
    EXPECT_EQ(lumo::app::Main(2, argv, out, err), 0) << err.str();
    EXPECT_NE(out.str().find("30.0 s / 30.0 s"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("reached the end of the road"), std::string::npos) << out.str();
}

}  // namespace
