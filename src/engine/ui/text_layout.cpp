/*
 * Turns a UTF-8 string into glyph positions in a pixel box. One pass at a fixed size splits the
 * string at newlines, shapes each paragraph, breaks it into lines and places the glyphs of the
 * lines shown; LayOutText repeats that pass at smaller sizes while its `fits` result steers the
 * search. LayoutSettingsFor and DrawnString derive the two inputs from a Text and belong together:
 * for an icon, one picks the icon face and the other the character to set in it.
 */
#include "engine/ui/text_layout.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>

#include "engine/ui/icons.h"

namespace engine::ui {

namespace {

// U+3000, the ideographic space, also falls in IsWide's first range; BreakLines tests for spaces
// first, so no line starts with it after a break.
bool IsSpace(char32_t cp) { return cp == U' ' || cp == U'\t' || cp == 0x3000; }

// Ideographs, kana, Hangul and full-width forms: a line may break on either side of them.
bool IsWide(char32_t cp) {
    return (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xAC00 && cp <= 0xD7AF) || (cp >= 0xF900 && cp <= 0xFAFF) ||
           (cp >= 0xFF00 && cp <= 0xFFEF) || (cp >= 0x20000 && cp <= 0x3FFFF);
}

// Punctuation that must not start a line.
bool IsClosing(char32_t cp) {
    static constexpr std::u32string_view kClosing = U"，。、；：！？）」』】》〉”’・…,.;:!?)]}%";
    return kClosing.find(cp) != std::u32string_view::npos;
}

// A shaped glyph with the code point found at its cluster, which the line breaking rules need; 0
// when none was found, which counts as neither space, wide nor closing.
struct Glyph {
    ShapedGlyph g;
    char32_t cp = 0;
};

// The range is half open and indexes the glyphs of the line's own paragraph, not of the whole
// string.
struct Line {
    std::size_t begin = 0, end = 0;  // glyph range
    float width = 0.0f;              // without trailing spaces
};

// `forced` is set when a word had to be broken between its letters.
std::vector<Line> BreakLines(const std::vector<Glyph>& glyphs, float maxWidth, bool wrap, bool& forced) {
    std::vector<Line> lines;
    std::size_t begin = 0;
    // The `lines.empty()` test gives an empty paragraph one line of zero width, so blank lines
    // keep their height.
    while (begin < glyphs.size() || lines.empty()) {
        float pen = 0.0f, width = 0.0f;
        std::size_t i = begin, lastBreak = begin;
        float widthAtBreak = 0.0f;
        for (; i < glyphs.size(); ++i) {
            const Glyph& cur = glyphs[i];
            if (i > begin) {
                const Glyph& prev = glyphs[i - 1];
                const bool breakable = !IsSpace(cur.cp) && !IsClosing(cur.cp) &&
                                       (IsSpace(prev.cp) || IsWide(cur.cp) || IsWide(prev.cp));
                if (breakable) {
                    lastBreak = i;
                    widthAtBreak = width;
                }
            }
            const float next = pen + cur.g.xAdvance;
            // Spaces never overflow a line, they hang past its edge. `i > begin` lets each line
            // take at least one glyph however narrow the box is, so the outer loop moves on.
            if (wrap && !IsSpace(cur.cp) && next > maxWidth + 0.01f && i > begin) {
                // Going back to the last break also restores the width measured there. With
                // advances of 10 and a maximum of 45, "ab cd" overflows at "d" (50), so the line
                // ends before "c" with width 20, its trailing space not counted.
                if (lastBreak > begin) {
                    i = lastBreak;
                    width = widthAtBreak;
                } else {
                    forced = true;
                }
                break;
            }
            pen = next;
            if (!IsSpace(cur.cp)) width = pen;
        }
        lines.push_back({begin, i, width});
        // Spaces where a line breaks are swallowed.
        while (i < glyphs.size() && IsSpace(glyphs[i].cp) && i > begin) ++i;
        if (i == begin) break;
        begin = i;
        if (begin >= glyphs.size()) break;
    }
    return lines;
}

}  // namespace

namespace {

TextLayout LayOutAt(FontLibrary& fonts, std::string_view utf8, const TextLayoutSettings& s) {
    TextLayout out;
    out.pixelSize = s.pixelSize;
    if (fonts.empty() || s.pixelSize <= 0) return out;
    const LineMetrics metrics = fonts.Metrics(s.pixelSize, s.face);
    bool forced = false;
    const float lineHeight = std::ceil(metrics.height()) * s.lineSpacing;

    std::vector<std::vector<Glyph>> paragraphs;
    std::vector<Line> lines;
    std::vector<std::size_t> lineParagraph;
    std::size_t from = 0;
    for (;;) {
        const std::size_t nl = utf8.find('\n', from);
        std::string_view para = utf8.substr(from, nl == std::string_view::npos ? std::string_view::npos : nl - from);
        // Text with "\r\n" line ends would otherwise shape the carriage return as a glyph.
        if (!para.empty() && para.back() == '\r') para.remove_suffix(1);
        const auto cps = DecodeUtf8(para);
        // Shaping may merge or reorder characters, so a glyph is matched to its code point by the
        // byte offset in its cluster, not by its index.
        std::unordered_map<std::uint32_t, char32_t> atByte;
        for (const auto& [byte, cp] : cps) atByte.emplace(byte, cp);
        std::vector<Glyph> glyphs;
        for (const auto& g : fonts.Shape(para, s.pixelSize, s.face)) {
            auto it = atByte.find(g.cluster);
            glyphs.push_back({g, it == atByte.end() ? U'\0' : it->second});
        }
        for (const Line& l : BreakLines(glyphs, s.box.x, s.wrap, forced)) {
            lines.push_back(l);
            // The paragraph is appended only after this loop, so the current size is the index it
            // will get.
            lineParagraph.push_back(paragraphs.size());
        }
        paragraphs.push_back(std::move(glyphs));
        if (nl == std::string_view::npos) break;
        from = nl + 1;
    }

    std::size_t shown = lines.size();
    // With a line height of 20, a metrics height of 20 and a box 50 high, the second line would
    // end at 40 and is kept; the third would end at 60 and is cut.
    if (s.truncate) {
        // Lines whose glyphs would reach below the box are cut (the ascender and descender bound
        // them), but the first line always shows: a label whose rect is a little short for its
        // font must not vanish.
        shown = 1;
        while (shown < lines.size() && shown * lineHeight + metrics.height() <= s.box.y + 0.01f) ++shown;
    }
    out.lineCount = static_cast<int>(shown);
    if (shown == 0) return out;

    // Relies on the numbering of TextAnchor, three columns to a row: LowerCenter is 7, giving
    // column 1 and row 2.
    const int column = static_cast<int>(s.alignment) % 3;  // 0 left, 1 centre, 2 right
    const int row = static_cast<int>(s.alignment) / 3;     // 0 upper, 1 middle, 2 lower
    // The last line counts its plain font height, so `lineSpacing` adds nothing below it.
    const float total = (shown - 1) * lineHeight + metrics.height();
    constexpr float kSlack = 0.5f;  // rounding of whole pixels
    out.fits = !forced && shown == lines.size() && total <= s.box.y + kSlack;
    for (std::size_t li = 0; li < shown; ++li)
        if (lines[li].width > s.box.x + kSlack) out.fits = false;
    // Goes negative when the lines are taller than the box: 40 in a box of 30 starts at -5 for the
    // middle row, spilling equally above and below.
    const float top = row == 0 ? 0.0f : row == 1 ? (s.box.y - total) * 0.5f : s.box.y - total;
    for (std::size_t li = 0; li < shown; ++li) {
        const Line& line = lines[li];
        const auto& glyphs = paragraphs[lineParagraph[li]];
        const float x0 = column == 0 ? 0.0f : column == 1 ? (s.box.x - line.width) * 0.5f : s.box.x - line.width;
        // Whole pixels keep the glyph bitmaps sharp.
        glm::vec2 pen{std::round(x0), std::round(top + li * lineHeight + metrics.ascender)};
        for (std::size_t i = line.begin; i < line.end; ++i) {
            const ShapedGlyph& g = glyphs[i].g;
            // Spaces only advance the pen. Each glyph is rounded from the unrounded running pen,
            // so rounding errors do not add up along the line; the y offset is negated because
            // layout y points down.
            if (!IsSpace(glyphs[i].cp))
                out.glyphs.push_back({g.face, g.glyphId, glm::round(pen + glm::vec2(g.xOffset, -g.yOffset))});
            pen.x += g.xAdvance;
        }
    }
    return out;
}

}  // namespace

// Tries the full size first, and shrinks only if that fails and a smaller minimum is set. The
// minimum is tried next and returned even when it does not fit, so the caller still gets a layout.
TextLayout LayOutText(FontLibrary& fonts, std::string_view utf8, const TextLayoutSettings& s) {
    TextLayout best = LayOutAt(fonts, utf8, s);
    if (best.fits || s.minPixelSize <= 0 || s.minPixelSize >= s.pixelSize) return best;
    // The largest size that fits: fitting grows less likely with size, so halve the range.
    TextLayoutSettings at = s;
    int lo = s.minPixelSize, hi = s.pixelSize - 1;
    at.pixelSize = lo;
    best = LayOutAt(fonts, utf8, at);
    if (!best.fits) return best;
    ++lo;
    // `best` holds the largest size known to fit, since a later try that fits is larger. From 10
    // to 20 with 16 the largest that fits: 15 fits, 17 does not, 16 does.
    while (lo <= hi) {
        at.pixelSize = lo + (hi - lo) / 2;
        TextLayout tried = LayOutAt(fonts, utf8, at);
        if (tried.fits) {
            best = std::move(tried);
            lo = at.pixelSize + 1;
        } else {
            hi = at.pixelSize - 1;
        }
    }
    return best;
}

TextLayoutSettings LayoutSettingsFor(const Text& text, FontLibrary& fonts, glm::vec2 boxPixels, float perUnit) {
    TextLayoutSettings s;
    // Rounds to whole pixels but never below 1, as LayOutAt returns an empty layout for size 0; 14
    // units at 1.5 pixels each give 21.
    s.pixelSize = std::max(1, static_cast<int>(std::lround(text.fontSize * perUnit)));
    s.box = boxPixels;
    s.alignment = text.alignment;
    s.wrap = text.horizontalOverflow == HorizontalWrapMode::Wrap;
    s.truncate = text.verticalOverflow == VerticalWrapMode::Truncate;
    s.lineSpacing = text.lineSpacing;
    // An icon is never wrapped or shrunk, even with `bestFit` set.
    if (!text.icon.empty()) {
        s.face = fonts.FaceNamed(kIconFontName);
        s.wrap = false;
    } else if (text.bestFit) {
        s.minPixelSize = std::max(1, static_cast<int>(std::lround(text.minFontSize * perUnit)));
    }
    return s;
}

std::string DrawnString(const Text& text) {
    std::string out;
    DrawnString(text, out);
    return out;
}

void DrawnString(const Text& text, std::string& out) {
    if (text.icon.empty()) {
        out.assign(text.text);
        return;
    }
    out.clear();
    const std::optional<char32_t> cp = IconCodePoint(text.icon);
    // An unknown icon name draws nothing; it does not fall back to the label's text.
    if (!cp) return;
    // Icons sit in the private-use area: three bytes of UTF-8.
    const char32_t c = *cp;
    // This form holds only for U+0800 to U+FFFF. U+E123, for example, becomes the bytes EE 84 A3.
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
}

}  // namespace engine::ui
