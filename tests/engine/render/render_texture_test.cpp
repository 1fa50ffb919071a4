/*
 * Checks that a render texture reports the description it was built with, owns no pixels on the
 * CPU side, and rejects unusable sizes, depths and sample counts at construction.
 */
#include "engine/render/render_texture.h"

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

namespace {

TEST(RenderTexture, KeepsItsDescriptionAndRefusesSizesNoDriverDraws) {
    const engine::RenderTexture home(2000, 2000, 16, 1, "home");
    EXPECT_EQ(home.width(), 2000);
    EXPECT_EQ(home.depth(), 16);
    EXPECT_EQ(home.antiAliasing(), 1);
    ASSERT_TRUE(home.texture());
    EXPECT_TRUE(home.texture()->renderTarget());
    EXPECT_EQ(home.texture()->width(), 2000);
    EXPECT_TRUE(home.texture()->rgba().empty()) << "its pixels are the renderer's";
    EXPECT_THROW(home.texture()->WritePng("/nonexistent/never.png"), std::runtime_error);
    struct Bad {
        int w, h, depth, aa;
        const char* named;
    };
    // Each row spoils one argument and keeps the others acceptable, so the message can be matched
    // to that argument. It must quote both the bad value and the texture's name, which lets a
    // caller find the faulty texture from the log alone.
    for (const Bad& b : {Bad{0, 10, 16, 1, "0 x 10"}, Bad{10, 9000, 16, 1, "10 x 9000"}, Bad{10, 10, 8, 1, "8 bits"},
                         Bad{10, 10, 16, 3, "3 anti-aliasing"}}) {
        try {
            engine::RenderTexture t(b.w, b.h, b.depth, b.aa, "bad");
            ADD_FAILURE() << b.named << " accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(b.named), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("\"bad\""), std::string::npos) << e.what();
        }
    }
}

}  // namespace
