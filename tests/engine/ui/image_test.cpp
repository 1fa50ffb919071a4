/*
 * Checks that an image can take its picture's pixel size as the size of its rect, and that a
 * sprite which cannot be used leaves the rect as it was. The fixture writes a small assets folder
 * with its own catalogue and opens it in place of the default one. The test then runs a table of
 * sprite addresses, each on a new node, and compares the return value, the rect, the log and the
 * load count.
 */
#include "engine/ui/image.h"

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/assets/asset.h"
#include "engine/assets/asset_catalog.h"
#include "engine/image/texture.h"
#include "engine/storage/temp_folder.h"
#include "engine/ui/rect_transform.h"
#include "test_helpers.h"
#include "test_support.h"

namespace {

// Fills the picture with the byte 200 at four bytes a pixel, so a 64 x 32 picture needs 8192
// bytes.
void WritePicture(const std::filesystem::path& file, int width, int height) {
    engine::Texture(file.stem().string(), width, height,
                    std::vector<std::uint8_t>(static_cast<std::size_t>(width * height * 4), 200))
        .WritePng(file.string());
}

// An assets folder of its own: a folder of pictures, a text and a file that claims to be a picture.
class ImageNativeSizeTest : public lumo::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        std::filesystem::create_directory(assets_ / "sprites");
        WritePicture(assets_ / "sprites/wide.png", 64, 32);
        std::ofstream(assets_ / "sprites/readme.txt") << "not listed";
        std::ofstream(assets_ / "bad.png") << "no picture here";
        std::ofstream(assets_ / "note.txt") << "a text";
        std::ofstream(assets_ / "catalog.json") << R"({"assets": [
            {"folder": "sprites", "kind": "sprite", "addressPrefix": "Sprites/"},
            {"address": "Pics/Broken", "file": "bad.png", "kind": "sprite"},
            {"address": "Pics/Text", "file": "note.txt", "kind": "text"}]})";
        engine::AssetCatalog::Open(assets_.path());
    }
    void TearDown() override {
        // The catalogue is shared by the whole process, so the default root is opened again here;
        // otherwise later tests would still look into this fixture's temporary folder.
        EngineTest::TearDown();
        engine::AssetCatalog::Open(engine::AssetCatalog::DefaultRoot());
    }

    storage_test::TempFolder assets_;
};

TEST_F(ImageNativeSizeTest, TakesThePicturesPixelSizeOrKeepsItsOwn) {
    EXPECT_NE(engine::AssetCatalog::Instance().Find("Sprites/wide"), nullptr);
    EXPECT_EQ(engine::AssetCatalog::Instance().Find("Sprites/readme"), nullptr) << "a sprite folder lists pictures only";

    struct Case {
        std::string sprite;
        bool sized;
        std::string logged;
    };
    const Case cases[] = {
        {"Sprites/wide", true, ""},
        {"", false, ""},
        {"Nope", false, "sprite \"Nope\" is no picture of the asset catalogue"},
        {"Pics/Text", false, "sprite \"Pics/Text\" is no picture of the asset catalogue"},
        {"Pics/Broken", false, "bad.png: not a picture"},
    };
    for (const Case& c : cases) {
        engine::Node* node = engine::Node::Create("Picture");
        auto* rect = node->AddComponent<engine::ui::RectTransform>();
        // The anchors start apart and the size is negative, so a success must change both and a
        // failure that touches either one shows up.
        rect->anchorMin = {0.2f, 0.3f};
        rect->anchorMax = {0.8f, 0.9f};
        rect->sizeDelta = {-10.0f, -20.0f};
        auto* image = node->AddComponent<engine::ui::Image>();
        image->sprite = c.sprite;
        lumo::test::LogCapture log;
        EXPECT_EQ(image->SetNativeSize(), c.sized) << c.sprite;
        if (c.sized) {
            EXPECT_EQ(rect->sizeDelta, glm::vec2(64.0f, 32.0f));
            // With both anchors on one point the parent's size adds nothing, so a sizeDelta of 64
            // x 32 is the rect's size itself.
            EXPECT_EQ(rect->anchorMax, rect->anchorMin) << "the size is the plain size";
            EXPECT_EQ(rect->anchorMin, glm::vec2(0.2f, 0.3f));
            EXPECT_EQ(rect->rect().size(), glm::vec2(64.0f, 32.0f));
        } else {
            EXPECT_EQ(rect->sizeDelta, glm::vec2(-10.0f, -20.0f)) << c.sprite;
            EXPECT_EQ(rect->anchorMax, glm::vec2(0.8f, 0.9f)) << c.sprite;
        }
        if (!c.logged.empty()) {
            EXPECT_NE(log.text().find(c.logged), std::string::npos) << log.text();
        }
        EXPECT_EQ(engine::LoadCount(c.sprite), 0) << "the picture is not held";
    }
}

}  // namespace
