/*
 * Checks that text such as 540x960 becomes a width and height, and that bad text is refused with
 * it quoted in the message.
 */
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "engine/render/desktop/window.h"

namespace {

TEST(WindowSize, ParsesWidthByHeightAndNamesBadText) {
    EXPECT_EQ(engine::ParseWindowSize("540x960"), glm::ivec2(540, 960));
    EXPECT_EQ(engine::ParseWindowSize("1920x64"), glm::ivec2(1920, 64));
    // 64 is accepted above and 63 refused here; signs, spaces, an upper-case X and trailing parts
    // are refused too.
    for (const char* bad : {"", "540", "540x", "x960", "540x960x2", "-540x960", "540 x960", "63x960", "540x20000",
                            "540X960", "5.5x960", "abcxdef"}) {
        SCOPED_TRACE(bad);
        try {
            engine::ParseWindowSize(bad);
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(std::string("\"") + bad + "\""), std::string::npos) << e.what();
        }
    }
}

}  // namespace
