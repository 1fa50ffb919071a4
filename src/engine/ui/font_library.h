#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <glm/glm.hpp>

#include "engine/image/texture.h"

namespace engine::ui {

// One glyph out of shaping. Advances and offsets are pixels at the size shaped.
struct ShapedGlyph {
    int face = 0;  // index into the library's faces
    std::uint32_t glyphId = 0;
    std::uint32_t cluster = 0;  // byte offset of its first character in the shaped text
    float xAdvance = 0.0f;
    float xOffset = 0.0f;
    float yOffset = 0.0f;
};

// A rasterised glyph's place in the atlas, in atlas pixels. The bearing goes from the pen on the
// baseline to the bitmap's top-left corner (x right, y up).
struct AtlasGlyph {
    glm::ivec2 pos{0};
    glm::ivec2 size{0};
    glm::ivec2 bearing{0};
};

// Vertical metrics over every face, pixels at one size.
struct LineMetrics {
    float ascender = 0.0f;
    float descender = 0.0f;  // below the baseline, positive
    float height() const { return ascender + descender; }
};

// The fonts text is drawn with, shaped by HarfBuzz and rasterised by FreeType into one glyph atlas.
// Characters take the first face that has them (spaces stay with the run they are in), so Latin
// comes from the first font and Chinese falls through to a CJK one. Symbol fonts (icons) are
// never fallen back to and leave the line metrics alone: text names them explicitly.
class FontLibrary {
public:
    struct FontFile {
        std::string name;
        std::string path;
        int index = 0;  // face inside a collection
        bool symbols = false;
    };
    // DejaVu Sans, then WenQuanYi Micro Hei, and the icon font Fork Awesome, from the system's
    // font folders.
    static std::vector<FontFile> SystemFonts();
    // The library over the system fonts, opened on first use.
    static FontLibrary& Default();

    // Fonts that cannot be opened are left out with one log line each.
    explicit FontLibrary(const std::vector<FontFile>& fonts);
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    bool empty() const { return faces_.empty(); }
    // Different for every library made in this process (a new one may reuse a freed one's address).
    std::uint64_t serial() const { return serial_; }
    int faceCount() const { return static_cast<int>(faces_.size()); }
    const std::string& faceName(int face) const;
    // The face of that name; -1 when it was not opened.
    int FaceNamed(std::string_view name) const;
    // The text face a character is drawn with; -1 when no text face has it.
    int FaceFor(char32_t cp) const;
    bool HasGlyph(int face, char32_t cp) const;

    // UTF-8 in (invalid bytes read as U+FFFD), glyphs in visual order out; empty without fonts.
    // `face` (0 or more) sets everything in that one face instead of choosing per character.
    std::vector<ShapedGlyph> Shape(std::string_view utf8, int pixelSize, int face = -1);
    // Over every text face, or of the one face given.
    LineMetrics Metrics(int pixelSize, int face = -1);

    // Rasterises on first use. Null for glyphs with no pixels (spaces) or when the atlas is full.
    const AtlasGlyph* Glyph(int face, std::uint32_t glyphId, int pixelSize);
    // The current atlas: white, coverage in alpha. It is replaced by a larger copy when it fills
    // up, so glyphs keep their pixel places and earlier atlases stay valid for what they hold.
    std::shared_ptr<const Texture> atlas() const { return atlas_; }

    static constexpr int kMaxAtlasSize = 4096;

private:
    struct Face;
    void SetSize(Face& f, int pixelSize);
    bool Reserve(glm::ivec2 size, glm::ivec2& pos);
    void Grow();

    void* library_ = nullptr;  // FT_Library
    std::vector<std::unique_ptr<Face>> faces_;
    std::map<std::tuple<int, std::uint32_t, int>, std::unique_ptr<AtlasGlyph>> glyphs_;
    std::shared_ptr<Texture> atlas_;
    // Shelf packing: the current shelf's top, height and next free x. Glyphs keep a pixel off the
    // atlas's edges so filtering never wraps around to the other side.
    int shelfY_ = 1, shelfHeight_ = 0, shelfX_ = 1;
    bool atlasFullLogged_ = false;
    std::uint64_t serial_;
};

// Decodes UTF-8, one code point per sequence; malformed bytes become U+FFFD.
std::vector<std::pair<std::uint32_t, char32_t>> DecodeUtf8(std::string_view utf8);

}  // namespace engine::ui
