#pragma once
// The layout of one text for the text rasteriser: paragraphs split at "\n", each ordered by
// its first strong character, cut into runs of one direction, script and face, shaped (joined
// forms, ligatures, kerning, mark placement) and wrapped into lines at word boundaries (and
// between CJK characters). Each cluster takes the first face that has all of its characters:
// the chosen face, the default faces, then an installed font; a cluster no font has keeps the
// chosen face's missing-glyph box. A cluster shown as emoji (a character shown so by default,
// or followed by the emoji variation selector) tries colour faces first: the colour face the
// text names, then an installed one. Positions are in FreeType's 26.6 fixed point.

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <string>
#include <vector>

namespace kiln
{

class KLFontRegistry;

// One glyph of the shaped text, in logical (typing) order. The glyphs of one cluster (a
// character with its marks, or a ligature) share its first character.
struct KLShapedGlyph
{
    char32_t codePoint = 0;
    FT_Face face = nullptr;
    FT_UInt index = 0;
    int64_t advance = 0;
    int64_t offsetX = 0;
    int64_t offsetY = 0;
    // Bidirectional embedding levels: odd runs right to left.
    unsigned char level = 0;
    unsigned char paragraphLevel = 0;
    // A later glyph of a cluster: lines never break before it.
    bool continuesCluster = false;
    bool visible = false;
};

// Glyphs [begin, end) of one laid-out line and its width.
struct KLTextLine
{
    size_t begin;
    size_t end;
    int64_t width;
};

class KLTextLayout
{
public:
    // The primary face must already be set to the pixel size; other faces are set on first use.
    // colorFace, when not null, is the colour face the text names, first for emoji.
    KLTextLayout(KLFontRegistry* registry, FT_Face primary, int pixelSize, FT_Face colorFace = nullptr);

    // Sets a face to the pixel size: a scalable face exactly, a colour bitmap face to the
    // strike nearest above it (its glyphs are scaled when drawn). False when it cannot be.
    static bool setPixelSize(FT_Face face, int pixelSize);

    // False when a face cannot be shaped or measured.
    bool shape(const std::u32string& text);

    // Splits into paragraphs and wraps each to the width limit, keeping at most maxLines lines
    // of each. Every "\n" ends a line, so empty lines take room; a final "\n" opens no line.
    void wrap(int64_t widthLimit, size_t maxLines);

    // The glyph indices of a line from left to right.
    void visualOrder(const KLTextLine& line, std::vector<size_t>& order) const;

    // The advance drawn before the line's measured width starts: spaces that close a line and
    // are left out of its width hang outside it, and in a right-to-left paragraph they come
    // first from the left. 0 in a left-to-right paragraph, where they hang at the right end.
    int64_t hangingLead(const KLTextLine& line) const;

    const std::vector<KLShapedGlyph>& glyphs() const { return m_glyphs; }
    const std::vector<KLTextLine>& lines() const { return m_lines; }
    int64_t widestLine() const;

private:
    bool shapeParagraph(const std::vector<uint32_t>& text);
    bool shapeRun(const std::vector<uint32_t>& text, size_t begin, size_t end, FT_Face face, unsigned char level,
                  unsigned char paragraphLevel);
    FT_Face faceForCluster(const std::vector<uint32_t>& text, size_t begin, size_t end);
    // The face when it is set to the pixel size; null when it cannot be.
    FT_Face sized(FT_Face face);
    size_t clusterEnd(size_t index, size_t end) const;
    int64_t advance(size_t from, size_t to) const;
    void wrapParagraph(size_t begin, size_t end, int64_t limit, size_t maxLines);

    KLFontRegistry* m_registry;
    FT_Face m_primary;
    FT_Face m_colorFace;
    int m_pixelSize;
    std::vector<FT_Face> m_sizedFaces;
    std::vector<FT_Face> m_unusableFaces;
    std::vector<KLShapedGlyph> m_glyphs;
    std::vector<KLTextLine> m_lines;
};

} // namespace kiln
