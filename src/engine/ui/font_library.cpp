/*
 * Turns UTF-8 text into positioned glyphs and keeps their bitmaps in one atlas texture. The
 * constructor opens the faces in fallback order; Shape cuts text into runs of one face and has
 * HarfBuzz shape each. Glyph takes the face and glyph id from a shaped glyph, with the same pixel
 * size, renders it once and caches it, while Reserve finds the space and Grow enlarges the atlas.
 * A face has one current size, so SetSize must come before shaping, measuring or rendering with
 * it. Faces, cache and atlas are changed without a lock, so calls on one library must not overlap
 * across threads.
 */
#include "engine/ui/font_library.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>
#include <spdlog/spdlog.h>

namespace engine::ui {

namespace {

constexpr int kAtlasWidth = 1024;
constexpr int kInitialAtlasHeight = 256;
// Empty pixels kept to the right of and below each glyph; shelves start at this offset too, which
// covers the left and top edges.
constexpr int kPadding = 1;

FT_Library Lib(void* p) { return static_cast<FT_Library>(p); }

// Characters that never decide a font on their own.
bool IsNeutral(char32_t cp) { return cp == U' ' || cp == U'\t' || cp == 0x3000 || cp == 0xA0; }

}  // namespace

// An opened font with its current size. hb stays null and size 0 until the first SetSize.
struct FontLibrary::Face {
    std::string name;
    bool symbols = false;
    FT_Face ft = nullptr;
    hb_font_t* hb = nullptr;
    int size = 0;
};

// Pairs each code point with the byte offset it starts at, which lets Shape cut the text by bytes.
std::vector<std::pair<std::uint32_t, char32_t>> DecodeUtf8(std::string_view s) {
    std::vector<std::pair<std::uint32_t, char32_t>> out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        // The lead byte gives the length; 0 marks a stray continuation byte or an impossible lead.
        // The bytes E4 B8 AD give length 3 and start at 0x4, then become 0x138 and 0x4E2D.
        int len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
        char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        bool ok = len > 0 && i + len <= s.size();
        for (int k = 1; ok && k < len; ++k) {
            const auto c = static_cast<unsigned char>(s[i + k]);
            if ((c >> 6) != 0x2) ok = false;
            cp = (cp << 6) | (c & 0x3F);
        }
        // Overlong forms, surrogates and values past Unicode are malformed too.
        static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
        // kMin is the smallest value that needs the given length: C0 80 decodes to 0, below 0x80,
        // so it is refused.
        if (ok && (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
        if (!ok) {
            out.emplace_back(static_cast<std::uint32_t>(i), U'\uFFFD');
            // Only one byte is skipped, so decoding picks up again at the next valid lead. C0 80
            // therefore yields two U+FFFD.
            ++i;
            continue;
        }
        out.emplace_back(static_cast<std::uint32_t>(i), cp);
        i += static_cast<std::size_t>(len);
    }
    return out;
}

std::vector<FontLibrary::FontFile> FontLibrary::SystemFonts() {
    return {{"DejaVu Sans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0},
            {"WenQuanYi Micro Hei", "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", 0},
            {"Fork Awesome", "/usr/share/fonts/truetype/fork-awesome/forkawesome-webfont.ttf", 0, true}};
}

namespace {
std::uint64_t NextSerial() {
    static std::atomic<std::uint64_t> next{1};
    // Relaxed order is enough, as only the number's uniqueness matters. Counting starts at 1, so 0
    // can stand for no library.
    return next.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

FontLibrary& FontLibrary::Default() {
    static FontLibrary library(SystemFonts());
    return library;
}

// Without FreeType or any usable font, faces_ stays empty and atlas_ null; Shape and Glyph test
// the face count before they use either. A font that fails to open shifts the later indexes down,
// so find a face by name rather than by its place in the list.
FontLibrary::FontLibrary(const std::vector<FontFile>& fonts) : serial_(NextSerial()) {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) {
        spdlog::error("Text: FreeType could not start; text is not drawn");
        return;
    }
    library_ = lib;
    for (const auto& f : fonts) {
        FT_Face ft = nullptr;
        std::error_code ec;
        if (!std::filesystem::is_regular_file(f.path, ec) || FT_New_Face(lib, f.path.c_str(), f.index, &ft) != 0) {
            spdlog::error("Text: font \"{}\" not found at {}; text it would draw is skipped", f.name, f.path);
            continue;
        }
        auto face = std::make_unique<Face>();
        face->name = f.name;
        face->symbols = f.symbols;
        face->ft = ft;
        faces_.push_back(std::move(face));
    }
    if (faces_.empty()) return;
    std::vector<std::uint8_t> px(static_cast<std::size_t>(kAtlasWidth) * kInitialAtlasHeight * 4, 0);
    // Transparent pixels are white as well, so filtering at a glyph's edge blends coverage without
    // darkening the colour.
    for (std::size_t i = 0; i < px.size(); i += 4) px[i] = px[i + 1] = px[i + 2] = 255;
    atlas_ = std::make_shared<Texture>("glyph_atlas", kAtlasWidth, kInitialAtlasHeight, std::move(px));
}

FontLibrary::~FontLibrary() {
    for (auto& f : faces_) {
        if (f->hb) hb_font_destroy(f->hb);
        FT_Done_Face(f->ft);
    }
    // Last, because closing the library also closes any face still open in it.
    if (library_) FT_Done_FreeType(Lib(library_));
}

const std::string& FontLibrary::faceName(int face) const { return faces_.at(static_cast<std::size_t>(face))->name; }

int FontLibrary::FaceNamed(std::string_view name) const {
    for (std::size_t i = 0; i < faces_.size(); ++i)
        if (faces_[i]->name == name) return static_cast<int>(i);
    return -1;
}

int FontLibrary::FaceFor(char32_t cp) const {
    // The first match wins, so the order of the list is the priority. Glyph index 0 is FreeType's
    // answer for a character the font lacks.
    for (std::size_t i = 0; i < faces_.size(); ++i)
        if (!faces_[i]->symbols && FT_Get_Char_Index(faces_[i]->ft, cp) != 0) return static_cast<int>(i);
    return -1;
}

bool FontLibrary::HasGlyph(int face, char32_t cp) const {
    return face >= 0 && face < faceCount() && FT_Get_Char_Index(faces_[static_cast<std::size_t>(face)]->ft, cp) != 0;
}

// Every size change must pass through here: f.size would otherwise go stale, and HarfBuzz keeps
// its own scale, which has to be refreshed after FreeType's size changes. The HarfBuzz font is
// made after the size is set for the same reason.
void FontLibrary::SetSize(Face& f, int pixelSize) {
    if (f.size == pixelSize) return;
    FT_Set_Pixel_Sizes(f.ft, 0, static_cast<FT_UInt>(pixelSize));
    if (!f.hb)
        f.hb = hb_ft_font_create_referenced(f.ft);
    else
        hb_ft_font_changed(f.hb);
    f.size = pixelSize;
}

std::vector<ShapedGlyph> FontLibrary::Shape(std::string_view utf8, int pixelSize, int onlyFace) {
    std::vector<ShapedGlyph> out;
    if (faces_.empty() || utf8.empty() || pixelSize <= 0 || onlyFace >= faceCount()) return out;
    const auto cps = DecodeUtf8(utf8);
    // Runs of one face; a character no face has is drawn with the first (as its missing glyph).
    std::size_t start = 0;
    int runFace = -1;
    // Shapes the characters from start up to end with runFace and appends the result. An empty
    // range adds nothing.
    auto flush = [&](std::size_t end) {
        if (end <= start) return;
        const int faceIndex = std::max(runFace, 0);
        Face& f = *faces_[static_cast<std::size_t>(faceIndex)];
        SetSize(f, pixelSize);
        const auto from = cps[start].first;
        const auto to = end < cps.size() ? cps[end].first : static_cast<std::uint32_t>(utf8.size());
        hb_buffer_t* buf = hb_buffer_create();
        // HarfBuzz gets the whole text plus the range to shape, so it sees the neighbouring
        // characters as context and clusters come out as offsets into the full text.
        hb_buffer_add_utf8(buf, utf8.data(), static_cast<int>(utf8.size()), from, static_cast<int>(to - from));
        hb_buffer_guess_segment_properties(buf);
        hb_shape(f.hb, buf, nullptr, 0);
        unsigned n = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
        // Positions are in 1/64 pixel: an advance of 640 is 10 pixels.
        for (unsigned i = 0; i < n; ++i)
            out.push_back({faceIndex, info[i].codepoint, info[i].cluster, pos[i].x_advance / 64.0f,
                           pos[i].x_offset / 64.0f, pos[i].y_offset / 64.0f});
        hb_buffer_destroy(buf);
    };
    if (onlyFace >= 0) {
        runFace = onlyFace;
        flush(cps.size());
        return out;
    }
    for (std::size_t i = 0; i < cps.size(); ++i) {
        const char32_t cp = cps[i].second;
        // Neutral characters join the run before them. If "a" is in face 0 and U+4E2D only in face
        // 1, "a", space, U+4E2D, "b" makes three runs: bytes 0 to 1, 2 to 4, and 5. A neutral at
        // the very start has no run to join and picks a face like any other character.
        if (runFace >= 0 && IsNeutral(cp)) continue;
        int face = FaceFor(cp);
        if (face < 0) face = 0;
        if (runFace >= 0 && face != runFace) {
            flush(i);
            start = i;
        }
        runFace = face;
    }
    flush(cps.size());
    return out;
}

LineMetrics FontLibrary::Metrics(int pixelSize, int onlyFace) {
    LineMetrics m;
    for (std::size_t i = 0; i < faces_.size(); ++i) {
        auto& f = faces_[i];
        if (onlyFace >= 0 ? static_cast<int>(i) != onlyFace : f->symbols) continue;
        SetSize(*f, pixelSize);
        m.ascender = std::max(m.ascender, f->ft->size->metrics.ascender / 64.0f);
        // FreeType's descender is normally negative, so the sign is turned: -320 becomes 5 pixels.
        m.descender = std::max(m.descender, -f->ft->size->metrics.descender / 64.0f);
    }
    return m;
}

// The returned pointer stays valid for the library's life, since entries are held by unique_ptr
// and are not removed before then.
const AtlasGlyph* FontLibrary::Glyph(int face, std::uint32_t glyphId, int pixelSize) {
    if (face < 0 || face >= faceCount() || pixelSize <= 0) return nullptr;
    const auto key = std::make_tuple(face, glyphId, pixelSize);
    if (auto it = glyphs_.find(key); it != glyphs_.end()) return it->second.get();

    Face& f = *faces_[static_cast<std::size_t>(face)];
    SetSize(f, pixelSize);
    std::unique_ptr<AtlasGlyph> glyph;
    if (FT_Load_Glyph(f.ft, glyphId, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) == 0) {
        const FT_GlyphSlot slot = f.ft->glyph;
        const FT_Bitmap& bm = slot->bitmap;
        const glm::ivec2 size{static_cast<int>(bm.width), static_cast<int>(bm.rows)};
        glm::ivec2 at{0};
        // Empty bitmaps, formats other than 8-bit grey and glyphs without room all end as a cached
        // null and are not tried again.
        if (size.x > 0 && size.y > 0 && bm.pixel_mode == FT_PIXEL_MODE_GRAY && Reserve(size, at)) {
            glyph = std::make_unique<AtlasGlyph>(AtlasGlyph{at, size, {slot->bitmap_left, slot->bitmap_top}});
            // Taken after Reserve, which may have replaced atlas_. Only alpha is written: in a
            // 1024 wide atlas, the first pixel of a glyph at (1, 1) goes to byte (1024 + 1) * 4 +
            // 3 = 4103. Source rows are stepped by pitch, which can differ from the width.
            auto& px = atlas_->mutableRgba();
            const int w = atlas_->width();
            for (int y = 0; y < size.y; ++y)
                for (int x = 0; x < size.x; ++x)
                    px[(static_cast<std::size_t>(at.y + y) * w + at.x + x) * 4 + 3] = bm.buffer[y * bm.pitch + x];
        }
    }
    const AtlasGlyph* result = glyph.get();
    glyphs_.emplace(key, std::move(glyph));  // a null entry remembers "nothing to draw"
    return result;
}

bool FontLibrary::Reserve(glm::ivec2 size, glm::ivec2& pos) {
    const glm::ivec2 need = size + kPadding;
    // Refuses what could not fit even an empty atlas of full size; the loop below relies on this.
    // At width 1024 the widest glyph accepted is 1022.
    if (need.x + kPadding > atlas_->width() || need.y + kPadding > kMaxAtlasSize) return false;
    for (;;) {
        // A 20 wide glyph needs 21, so at x 1010 it would reach 1031 of 1024 and moves to a new
        // shelf below the tallest glyph of this one.
        if (shelfX_ + need.x > atlas_->width()) {  // next shelf
            shelfY_ += shelfHeight_;
            shelfX_ = kPadding;
            shelfHeight_ = 0;
        }
        // A taller glyph may still raise the current shelf, as nothing lies below it yet. After
        // growing, the test runs again, because one doubling may not be enough.
        if (shelfY_ + std::max(shelfHeight_, need.y) <= atlas_->height()) break;
        if (atlas_->height() >= kMaxAtlasSize) {
            if (!atlasFullLogged_)
                spdlog::warn("Text: glyph atlas is full at {}x{}; further glyphs are not drawn", atlas_->width(),
                             atlas_->height());
            atlasFullLogged_ = true;
            return false;
        }
        Grow();
    }
    pos = {shelfX_, shelfY_};
    shelfX_ += need.x;
    shelfHeight_ = std::max(shelfHeight_, need.y);
    return true;
}

// Doubles the height up to the limit: 256, 512, 1024, 2048, 4096. Texture coordinates divided by
// the old height fit only the old atlas and must be worked out again for the new one.
void FontLibrary::Grow() {
    // Only taller: the shelves keep their width and every glyph keeps its pixel place.
    const int w = atlas_->width(), oldH = atlas_->height();
    const int h = std::min(oldH * 2, kMaxAtlasSize);
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4, 0);
    for (std::size_t i = 0; i < px.size(); i += 4) px[i] = px[i + 1] = px[i + 2] = 255;
    const auto& old = atlas_->rgba();
    // One block copy is enough because the row length is unchanged: the old pixels are exactly the
    // first rows of the new image.
    std::memcpy(px.data(), old.data(), old.size());
    atlas_ = std::make_shared<Texture>("glyph_atlas", w, h, std::move(px));
}

}  // namespace engine::ui
