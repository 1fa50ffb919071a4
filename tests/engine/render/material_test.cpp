/*
 * Checks how a material is read from JSON and written back, and what the errors say. Good input is
 * compared property by property and then by a round trip through ToJson; bad input must name the
 * file and the path of the member.
 */
#include "engine/render/material.h"

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "engine/assets/asset_error.h"

namespace engine {
namespace {

using nlohmann::json;

TEST(MaterialTest, ReadsEveryPropertyKindAndWritesItBack) {
    const json j = json::parse(R"({"floats": {"_Alpha": 0.5},
        "colors": {"_Color": [1, 0, 0], "_EmissionColor": [0, 0.5, 0, 0.25]},
        "vectors": {"_Tint": [1, 2, 3, 4]},
        "textures": {"_MainTex": {"texture": "body", "offset": [0.25, 0]}}})");
    const Material m = Material::FromJson(j, "Nova_Body", "m.json");
    EXPECT_EQ(m.name(), "Nova_Body");
    EXPECT_FLOAT_EQ(m.GetFloat("_Alpha"), 0.5f);
    EXPECT_EQ(m.GetColor("_Color"), glm::vec4(1, 0, 0, 1)) << "a missing alpha is 1";
    EXPECT_EQ(m.GetColor("_EmissionColor"), glm::vec4(0, 0.5f, 0, 0.25f));
    EXPECT_EQ(m.GetVector("_Tint"), glm::vec4(1, 2, 3, 4));
    EXPECT_EQ(m.GetTexture("_MainTex"), "body");
    EXPECT_EQ(m.GetTextureOffset("_MainTex"), glm::vec2(0.25f, 0));
    // The JSON gives an offset alone, so the scale falls back to 1.
    EXPECT_EQ(m.GetTextureSlot("_MainTex").scale, glm::vec2(1));
    // The source name passed here differs from the first one, and the two materials must still be
    // equal.
    EXPECT_EQ(Material::FromJson(m.ToJson(), "Nova_Body", "again"), m);

    try {
        (void)m.GetFloat("_Color");
        ADD_FAILURE() << "_Color is not a float";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "material \"Nova_Body\" has no float property \"_Color\"");
    }
}

TEST(MaterialTest, BadFilesNameTheFileAndTheMember) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {R"({"shader": "x"})", "m.json: material: unknown member \"shader\""},
        {R"({"floats": {"_Alpha": "1"}})", "m.json: floats._Alpha: expected a number, got string"},
        {R"({"colors": {"_Color": [1, 0]}})", "m.json: colors._Color: expected an array of 3 or 4 numbers"},
        {R"({"textures": {"_MainTex": {"texture": 3}}})", "m.json: textures._MainTex.texture: expected a string"},
        {R"({"textures": {"_MainTex": {"tiling": [1, 1]}}})", "m.json: textures._MainTex: unknown member \"tiling\""},
        {R"([1])", "m.json: material: expected an object, got array"},
    };
    for (const auto& c : cases) {
        try {
            Material::FromJson(json::parse(c.text), "m", "m.json");
            ADD_FAILURE() << c.text;
        } catch (const AssetError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

}  // namespace
}  // namespace engine
