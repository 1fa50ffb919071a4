/*
 * A scalar Hermite curve is checked between and beyond its keys, then sent through JSON and back,
 * where the same Fields call reads or writes depending on the object it is given.
 */
#include "engine/anim/animation_curve.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace engine {
namespace {

TEST(AnimationCurve, HermiteBetweenKeysAndHeldOutside) {
    const AnimationCurve jump({{1, 0, 0, 0}, {0, 0, 0, 0}, {0.5f, 1, 0, 0}});  // unsorted on purpose
    EXPECT_FLOAT_EQ(jump.Evaluate(0.5f), 1.0f);
    EXPECT_FLOAT_EQ(jump.Evaluate(0.25f), 0.5f);  // flat tangents: smoothstep halfway
    // A quarter of the way from 0 to 0.5: 3 * 0.0625 - 2 * 0.015625 = 0.15625.
    EXPECT_FLOAT_EQ(jump.Evaluate(0.125f), 0.15625f);
    EXPECT_FLOAT_EQ(jump.Evaluate(-3), 0.0f);
    EXPECT_FLOAT_EQ(jump.Evaluate(7), 0.0f);

    const AnimationCurve line({{0, 0, 2, 2}, {1, 2, 2, 2}});  // tangents of a straight line
    EXPECT_FLOAT_EQ(line.Evaluate(0.3f), 0.6f);
    EXPECT_FLOAT_EQ(AnimationCurve().Evaluate(0.4f), 0.0f);
    // Two keys at one time are refused, as the span between them would have no length.
    EXPECT_THROW(AnimationCurve({{0, 0, 0, 0}, {0, 1, 0, 0}}), std::invalid_argument);
}

TEST(AnimationCurve, ReadsAndWritesKeyArrays) {
    const auto fields = nlohmann::json::parse(R"({"curve": [[0, 0, 0, 0], [0.5, 1, 0, 0], [1, 0, 0, 0]]})");
    AnimationCurve curve;
    JsonFieldReader reader(fields);
    curve.Fields(reader, "curve");
    ASSERT_EQ(curve.keys().size(), 3u);
    EXPECT_FLOAT_EQ(curve.Evaluate(0.5f), 1.0f);
    JsonFieldWriter writer;
    curve.Fields(writer, "curve");
    // The JSON library compares numbers by value, so a written 0.0 still equals the parsed 0.
    EXPECT_EQ(writer.result(), fields);

    const auto bad = nlohmann::json::parse(R"({"curve": [[0, 0, 0]]})");
    JsonFieldReader badReader(bad);
    EXPECT_THROW(curve.Fields(badReader, "curve"), std::invalid_argument);
}

}  // namespace
}  // namespace engine
