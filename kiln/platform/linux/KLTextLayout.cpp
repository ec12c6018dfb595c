/*
 * Turns a UTF-32 string into positioned glyphs, breaks them into lines and orders each line for
 * display. shape() splits the text at newlines, finds bidi levels for each paragraph with FriBidi,
 * groups characters into clusters, picks a face for each cluster, and sends runs of one face,
 * level and script to HarfBuzz; every glyph is appended to m_glyphs in typing order, with a bare
 * newline glyph between paragraphs. wrap() must follow shape(), since it reads m_glyphs and
 * appends index ranges to m_lines, which visualOrder() and hangingLead() then read. Faces are set
 * to m_pixelSize at most once, and a face that fails is remembered and never tried again.
 * Advances, offsets and line widths are all in 1/64 pixel units.
 */
#include "kiln/platform/linux/KLTextLayout.h"

#include "kiln/platform/linux/KLFontRegistry.h"

#include FT_ADVANCES_H

#include <fribidi.h>
#include <hb.h>

#include <algorithm>
#include <climits>
#include <iterator>

namespace kiln
{

namespace
{

// Unhinted, outline-only loading, so FT_Get_Advance reports the exact scaled advance rather than
// one rounded to whole pixels.
constexpr FT_Int32 kLoadFlags = FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP;
// 26.6 fixed point: 64 units per pixel, the unit of HarfBuzz positions, bitmap strike sizes and
// every width here.
constexpr int64_t kOnePixel = 64;

// Spaces where a line may wrap; they hang at the end of the line they close.
bool isBreakingSpace(char32_t c)
{
    return c == U' ' || c == U'\t' || c == U'\u3000';
}

// Ideographic scripts wrap between any two characters.
bool isIdeographic(char32_t c)
{
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) ||
           (c >= 0x20000 && c <= 0x3FFFF);
}

bool isControl(char32_t c)
{
    return c < 0x20 || c == 0x7F;
}

// Joiners, variation selectors and tags shape a cluster but need no glyph of their own.
bool isFormatCharacter(uint32_t c)
{
    return c == 0x200C || c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0020 && c <= 0xE007F) ||
           (c >= 0xE0100 && c <= 0xE01EF);
}

// A character drawn together with the one before it: a mark, a joiner or what it joins, a
// variation selector or a skin tone.
bool extendsCluster(uint32_t previous, uint32_t c)
{
    // Whatever follows a zero-width joiner joins the cluster, so a joined emoji sequence such as
    // woman, joiner, girl stays one cluster; skin-tone modifiers attach to the emoji before them.
    if (previous == 0x200D || isFormatCharacter(c) || (c >= 0x1F3FB && c <= 0x1F3FF))
    {
        return true;
    }
    // Otherwise only combining marks (non-spacing, spacing, enclosing) extend; base letters,
    // spaces and controls start a new cluster.
    const hb_unicode_general_category_t category = hb_unicode_general_category(hb_unicode_funcs_get_default(), c);
    return category == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK ||
           category == HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK ||
           category == HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK;
}

// Characters shown as emoji unless a text variation selector follows them (Unicode 15's
// Emoji_Presentation property), as sorted ranges.
struct CodePointRange
{
    uint32_t first;
    uint32_t last;
};
// The binary search in isEmojiPresentation needs these ranges sorted and non-overlapping.
constexpr CodePointRange kEmojiPresentation[] = {
    {0x231A, 0x231B},   {0x23E9, 0x23EC},   {0x23F0, 0x23F0},   {0x23F3, 0x23F3},   {0x25FD, 0x25FE},
    {0x2614, 0x2615},   {0x2648, 0x2653},   {0x267F, 0x267F},   {0x2693, 0x2693},   {0x26A1, 0x26A1},
    {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},   {0x26CE, 0x26CE},   {0x26D4, 0x26D4},
    {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},   {0x26FA, 0x26FA},   {0x26FD, 0x26FD},
    {0x2705, 0x2705},   {0x270A, 0x270B},   {0x2728, 0x2728},   {0x274C, 0x274C},   {0x274E, 0x274E},
    {0x2753, 0x2755},   {0x2757, 0x2757},   {0x2795, 0x2797},   {0x27B0, 0x27B0},   {0x27BF, 0x27BF},
    {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},   {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF},
    {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A}, {0x1F1E6, 0x1F1FF}, {0x1F201, 0x1F201}, {0x1F21A, 0x1F21A},
    {0x1F22F, 0x1F22F}, {0x1F232, 0x1F236}, {0x1F238, 0x1F23A}, {0x1F250, 0x1F251}, {0x1F300, 0x1F320},
    {0x1F32D, 0x1F335}, {0x1F337, 0x1F37C}, {0x1F37E, 0x1F393}, {0x1F3A0, 0x1F3CA}, {0x1F3CF, 0x1F3D3},
    {0x1F3E0, 0x1F3F0}, {0x1F3F4, 0x1F3F4}, {0x1F3F8, 0x1F43E}, {0x1F440, 0x1F440}, {0x1F442, 0x1F4FC},
    {0x1F4FF, 0x1F53D}, {0x1F54B, 0x1F54E}, {0x1F550, 0x1F567}, {0x1F57A, 0x1F57A}, {0x1F595, 0x1F596},
    {0x1F5A4, 0x1F5A4}, {0x1F5FB, 0x1F64F}, {0x1F680, 0x1F6C5}, {0x1F6CC, 0x1F6CC}, {0x1F6D0, 0x1F6D2},
    {0x1F6D5, 0x1F6D7}, {0x1F6DC, 0x1F6DF}, {0x1F6EB, 0x1F6EC}, {0x1F6F4, 0x1F6FC}, {0x1F7E0, 0x1F7EB},
    {0x1F7F0, 0x1F7F0}, {0x1F90C, 0x1F93A}, {0x1F93C, 0x1F945}, {0x1F947, 0x1F9FF}, {0x1FA70, 0x1FA7C},
    {0x1FA80, 0x1FA88}, {0x1FA90, 0x1FABD}, {0x1FABF, 0x1FAC5}, {0x1FACE, 0x1FADB}, {0x1FAE0, 0x1FAE8},
    {0x1FAF0, 0x1FAF8}};

bool isEmojiPresentation(uint32_t c)
{
    const CodePointRange* end = std::end(kEmojiPresentation);
    // lower_bound finds the first range whose last code point is not below c; c is in the table
    // only if that range also starts at or before c, so a value just past a range lands on the
    // next range, whose first is above it, and gives false.
    const CodePointRange* range = std::lower_bound(
        std::begin(kEmojiPresentation), end, c, [](const CodePointRange& r, uint32_t value) { return r.last < value; });
    return range != end && range->first <= c;
}

// A cluster shown as emoji: its character is by default, or the emoji variation selector (or a
// skin tone, which only emoji take) follows it; the text variation selector asks for text.
bool showsAsEmoji(const std::vector<uint32_t>& text, size_t begin, size_t end)
{
    // Only the character straight after the cluster's first decides; a one-character cluster
    // compares against 0, which matches no test below.
    const uint32_t next = begin + 1 < end ? text[begin + 1] : 0;
    if (next == 0xFE0E)
    {
        return false;
    }
    // A symbol followed by U+FE0F shows as emoji even if the table lacks it; the same symbol
    // followed by U+FE0E shows as text even if the table lists it.
    return next == 0xFE0F || (next >= 0x1F3FB && next <= 0x1F3FF) || isEmojiPresentation(text[begin]);
}

bool hasScriptOfItsOwn(hb_script_t script)
{
    return script != HB_SCRIPT_COMMON && script != HB_SCRIPT_INHERITED && script != HB_SCRIPT_UNKNOWN;
}

// True when the face has a glyph for every character of the cluster; format characters are not
// required to be in the face.
bool coversCluster(FT_Face face, const std::vector<uint32_t>& text, size_t begin, size_t end)
{
    for (size_t i = begin; i < end; ++i)
    {
        if (!isFormatCharacter(text[i]) && FT_Get_Char_Index(face, text[i]) == 0)
        {
            return false;
        }
    }
    return true;
}

} // namespace

// The primary counts as already sized, so sized() returns it unchanged and setPixelSize is never
// called on it here.
KLTextLayout::KLTextLayout(KLFontRegistry* registry, FT_Face primary, int pixelSize, FT_Face colorFace)
    : m_registry(registry), m_primary(primary), m_colorFace(colorFace), m_pixelSize(pixelSize)
{
    m_sizedFaces.push_back(primary);
}

bool KLTextLayout::setPixelSize(FT_Face face, int pixelSize)
{
    // Scalable faces take the size directly; colour bitmap faces can only select one of their
    // fixed strikes.
    if (!KLFontRegistry::isColorBitmapFace(face))
    {
        return FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize)) == 0;
    }
    // Scaling down keeps colour glyphs sharp; scaling up only when no strike is large enough.
    int best = 0;
    for (int i = 1; i < face->num_fixed_sizes; ++i)
    {
        const FT_Pos size = face->available_sizes[i].y_ppem;
        const FT_Pos bestSize = face->available_sizes[best].y_ppem;
        // A strike's y_ppem is in 26.6, so the wanted pixel size is scaled by 64 before comparing.
        const FT_Pos wanted = static_cast<FT_Pos>(pixelSize) * kOnePixel;
        // Keeps the smallest strike at least as large as wanted, or the largest while none is.
        // Wanting 32 pixels from strikes of 20, 64 and 136: 20 is too small so 64 replaces it, and
        // 136 is larger than 64 so 64 stays; wanting 200 ends on 136.
        if ((bestSize < wanted && size > bestSize) || (size >= wanted && size < bestSize))
        {
            best = i;
        }
    }
    // Success also needs a nonzero pixel size in the selected metrics, so a strike reported as
    // zero pixels is refused.
    return FT_Select_Size(face, best) == 0 && face->size->metrics.y_ppem > 0;
}

FT_Face KLTextLayout::sized(FT_Face face)
{
    // Null and faces that failed before give null at once, so a size that fails is tried only once
    // per layout.
    if (face == nullptr || std::find(m_unusableFaces.begin(), m_unusableFaces.end(), face) != m_unusableFaces.end())
    {
        return nullptr;
    }
    if (std::find(m_sizedFaces.begin(), m_sizedFaces.end(), face) != m_sizedFaces.end())
    {
        return face;
    }
    if (!setPixelSize(face, m_pixelSize))
    {
        // Remembered so later clusters skip this face without calling FreeType again.
        m_unusableFaces.push_back(face);
        return nullptr;
    }
    m_sizedFaces.push_back(face);
    return face;
}

FT_Face KLTextLayout::faceForCluster(const std::vector<uint32_t>& text, size_t begin, size_t end)
{
    // Outline fonts often carry monochrome emoji too; shown as emoji, a colour face comes first.
    if (showsAsEmoji(text, begin, end))
    {
        // The layout's own colour face is tried first, then the registry's colour face for the
        // cluster's first character; each must cover the whole cluster and accept the size.
        for (FT_Face face : {m_colorFace, m_registry->colorFaceForCharacter(text[begin])})
        {
            if (face != nullptr && coversCluster(face, text, begin, end) && sized(face) != nullptr)
            {
                return face;
            }
        }
    }
    // No sized() check: the primary is in m_sizedFaces from the constructor.
    if (coversCluster(m_primary, text, begin, end))
    {
        return m_primary;
    }
    // Fallbacks are tried in the registry's order; the first that covers the cluster and accepts
    // the size wins.
    for (FT_Face face : m_registry->fallbackFaces())
    {
        if (coversCluster(face, text, begin, end) && sized(face) != nullptr)
        {
            return face;
        }
    }
    // Last, the registry's system face for the first character; sized() turns a null or unsizable
    // result into null.
    FT_Face system = sized(m_registry->systemFaceForCharacter(text[begin]));
    // A character no installed font has is drawn as the chosen face's missing-glyph box.
    return system != nullptr ? system : m_primary;
}

bool KLTextLayout::shape(const std::u32string& text)
{
    // Only a capacity guess: shaping may give more or fewer glyphs than characters.
    m_glyphs.reserve(text.size() + 1);
    std::vector<uint32_t> paragraph;
    size_t begin = 0;
    // i runs one past the end so the text after the last newline, or all of it when there is none,
    // is shaped as the final paragraph. "ab\ncd" gives paragraphs "ab" and "cd" with one newline
    // glyph between; empty text shapes one empty paragraph and adds nothing.
    for (size_t i = 0; i <= text.size(); ++i)
    {
        if (i < text.size() && text[i] != U'\n')
        {
            continue;
        }
        paragraph.assign(text.begin() + static_cast<ptrdiff_t>(begin), text.begin() + static_cast<ptrdiff_t>(i));
        if (!shapeParagraph(paragraph))
        {
            return false;
        }
        // Only a real newline gets a glyph; it never goes through HarfBuzz and marks the paragraph
        // break that wrap() splits on.
        if (i < text.size())
        {
            KLShapedGlyph newline;
            newline.codePoint = U'\n';
            newline.face = m_primary;
            m_glyphs.push_back(newline);
        }
        begin = i + 1;
    }
    return true;
}

bool KLTextLayout::shapeParagraph(const std::vector<uint32_t>& text)
{
    const size_t count = text.size();
    // Returning here also keeps levels[runBegin] at the end from being read on an empty vector.
    if (count == 0)
    {
        return true;
    }
    // Levels by the first strong character (left to right when there is none).
    std::vector<FriBidiCharType> types(count);
    std::vector<FriBidiBracketType> brackets(count);
    std::vector<FriBidiLevel> levels(count, 0);
    FriBidiParType direction = FRIBIDI_PAR_ON;
    fribidi_get_bidi_types(text.data(), static_cast<FriBidiStrIndex>(count), types.data());
    fribidi_get_bracket_types(text.data(), static_cast<FriBidiStrIndex>(count), types.data(), brackets.data());
    if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), static_cast<FriBidiStrIndex>(count),
                                            &direction, levels.data()) == 0)
    {
        // If FriBidi fails, the paragraph is laid out left to right at level 0 instead of failing
        // shape().
        std::fill(levels.begin(), levels.end(), 0);
        direction = FRIBIDI_PAR_LTR;
    }
    // Stored on every glyph; only its parity is used later, to place a line's trailing spaces and
    // its hanging lead.
    const unsigned char paragraphLevel = FRIBIDI_IS_RTL(direction) ? 1 : 0;

    // Runs of one face, level and script, cut only between clusters.
    hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
    size_t runBegin = 0;
    FT_Face runFace = nullptr;
    hb_script_t runScript = HB_SCRIPT_COMMON;
    size_t clusterBegin = 0;
    while (clusterBegin < count)
    {
        size_t clusterEnd = clusterBegin + 1;
        // A cluster is a character plus every following one that extendsCluster accepts; runs are
        // only ever cut between clusters.
        while (clusterEnd < count && extendsCluster(text[clusterEnd - 1], text[clusterEnd]))
        {
            ++clusterEnd;
        }
        FT_Face face = faceForCluster(text, clusterBegin, clusterEnd);
        // Script of the cluster's first character only; Common and Inherited characters (digits,
        // punctuation, marks) join whatever run they are in.
        const hb_script_t script = hb_unicode_script(unicode, text[clusterBegin]);
        // A script change cuts only when both the cluster and the run have a real script: Latin, a
        // space, then Greek cuts before the Greek letter, and the space stays in the Latin run.
        const bool newScript = hasScriptOfItsOwn(script) && hasScriptOfItsOwn(runScript) && script != runScript;
        // The first cluster of a run never cuts; levels are compared at the first character of
        // each cluster.
        if (clusterBegin > runBegin && (face != runFace || levels[clusterBegin] != levels[runBegin] || newScript))
        {
            if (!shapeRun(text, runBegin, clusterBegin, runFace, static_cast<unsigned char>(levels[runBegin]),
                          paragraphLevel))
            {
                return false;
            }
            runBegin = clusterBegin;
            // The new run starts with no script, so it takes the script of the cluster that opened
            // it, if that has one.
            runScript = HB_SCRIPT_COMMON;
        }
        // runFace equals the face of every cluster in the run, since any face change cuts first.
        runFace = face;
        if (hasScriptOfItsOwn(script))
        {
            runScript = script;
        }
        clusterBegin = clusterEnd;
    }
    // count > 0 here, so this last run is never empty.
    return shapeRun(text, runBegin, count, runFace, static_cast<unsigned char>(levels[runBegin]), paragraphLevel);
}

bool KLTextLayout::shapeRun(const std::vector<uint32_t>& text, size_t begin, size_t end, FT_Face face,
                            unsigned char level, unsigned char paragraphLevel)
{
    // A face without a HarfBuzz font fails the whole shape(); glyphs already appended stay in
    // m_glyphs.
    hb_font_t* font = m_registry->shapingFont(face);
    if (font == nullptr)
    {
        return false;
    }
    // A scale of pixelSize times 64 makes HarfBuzz positions and advances come out in 1/64 pixels.
    hb_font_set_scale(font, m_pixelSize * static_cast<int>(kOnePixel), m_pixelSize * static_cast<int>(kOnePixel));
    hb_buffer_t* buffer = hb_buffer_create();
    // The whole paragraph goes in as context, so letters join across run boundaries.
    hb_buffer_add_utf32(buffer, text.data(), static_cast<int>(text.size()), static_cast<unsigned int>(begin),
                        static_cast<int>(end - begin));
    hb_buffer_set_direction(buffer, (level & 1) != 0 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    // Direction is set first, so guessing fills in only the script and language from the run's
    // characters.
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(font, buffer, nullptr, 0);

    unsigned int count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    const bool colorBitmap = KLFontRegistry::isColorBitmapFace(face);
    const bool reversed = (level & 1) != 0;
    bool ok = true;
    uint32_t previousCluster = UINT32_MAX;
    for (unsigned int n = 0; n < count && ok; ++n)
    {
        // Glyphs are stored in typing order; right-to-left runs come out of shaping reversed.
        const unsigned int k = reversed ? count - 1 - n : n;
        const hb_glyph_info_t& info = infos[k];
        const hb_glyph_position_t& position = positions[k];
        KLShapedGlyph glyph;
        // Cluster values index the whole paragraph, since it was added as context, so this is the
        // character the glyph came from (the first of its cluster).
        glyph.codePoint = text[info.cluster];
        glyph.face = face;
        glyph.index = info.codepoint;
        glyph.level = level;
        glyph.paragraphLevel = paragraphLevel;
        // A glyph with the same cluster as the one before continues it, e.g. a letter and its mark
        // shaped as two glyphs; UINT32_MAX makes the first glyph start a cluster, and wrapping
        // never breaks inside one.
        glyph.continuesCluster = info.cluster == previousCluster;
        previousCluster = info.cluster;
        // Control characters such as tab keep KLShapedGlyph's defaults and are not marked visible.
        if (!isControl(glyph.codePoint))
        {
            glyph.visible = true;
            glyph.offsetX = position.x_offset;
            glyph.offsetY = position.y_offset;
            // Bitmap strikes and zero-advance glyphs such as marks keep HarfBuzz's advance as it
            // is.
            if (colorBitmap || position.x_advance == 0)
            {
                glyph.advance = position.x_advance;
            }
            else
            {
                // The face's own unrounded advance, as unshaped text had, plus what shaping
                // changed (kerning, joining).
                FT_Fixed own = 0;
                ok = FT_Get_Advance(face, glyph.index, kLoadFlags, &own) == 0;
                // FT_Get_Advance gives 16.16 pixels; shifting by 10 makes it 26.6. Example: own
                // 7.5 px is 491520, giving 480; with a plain advance of 512 kerned to 504, the
                // glyph advances 480 + 504 - 512 = 472.
                glyph.advance = (own >> 10) + position.x_advance - hb_font_get_glyph_h_advance(font, glyph.index);
            }
        }
        m_glyphs.push_back(glyph);
    }
    hb_buffer_destroy(buffer);
    return ok;
}

size_t KLTextLayout::clusterEnd(size_t index, size_t end) const
{
    // Steps past index and every following glyph that continues its cluster, stopping at end; it
    // always moves at least one, so the wrapping loops always progress.
    ++index;
    while (index < end && m_glyphs[index].continuesCluster)
    {
        ++index;
    }
    return index;
}

void KLTextLayout::wrap(int64_t widthLimit, size_t maxLines)
{
    size_t begin = 0;
    // Only invisible newline glyphs split paragraphs; each paragraph wraps on its own with its own
    // maxLines count, and newline glyphs belong to no line.
    for (size_t i = 0; i < m_glyphs.size(); ++i)
    {
        if (m_glyphs[i].codePoint == U'\n' && !m_glyphs[i].visible)
        {
            wrapParagraph(begin, i, widthLimit, maxLines);
            begin = i + 1;
        }
    }
    // A trailing newline adds no line after it, but an empty paragraph between two newlines still
    // yields one empty line.
    if (begin < m_glyphs.size())
    {
        wrapParagraph(begin, m_glyphs.size(), widthLimit, maxLines);
    }
}

int64_t KLTextLayout::widestLine() const
{
    // Zero when there are no lines.
    int64_t widest = 0;
    for (const KLTextLine& line : m_lines)
    {
        widest = std::max(widest, line.width);
    }
    return widest;
}

int64_t KLTextLayout::advance(size_t from, size_t to) const
{
    int64_t sum = 0;
    for (size_t i = from; i < to; ++i)
    {
        sum += m_glyphs[i].advance;
    }
    return sum;
}

// Greedy word wrap: a word that does not fit moves to the next line; a word longer than a
// whole line is broken between clusters; spaces at a wrap hang. The paragraph's last line
// keeps its trailing spaces in its width as far as the limit allows.
void KLTextLayout::wrapParagraph(size_t begin, size_t end, int64_t limit, size_t maxLines)
{
    size_t lineStart = begin;
    int64_t width = 0;
    // width runs to the end of the last segment including its spaces; contentWidth stops before
    // those spaces, so it is the width a line gets if it wraps there.
    int64_t contentWidth = 0;
    size_t produced = 0;
    // Lines past maxLines in this paragraph are still counted and reset the state, but are not
    // stored.
    auto emit = [&](size_t lineEnd, int64_t lineWidth)
    {
        if (produced < maxLines)
        {
            m_lines.push_back(KLTextLine{lineStart, lineEnd, lineWidth});
        }
        ++produced;
        lineStart = lineEnd;
        width = 0;
        contentWidth = 0;
    };

    size_t i = begin;
    while (i < end)
    {
        size_t wordEnd = i;
        // A segment is a word and the breaking spaces after it; starting on a space, the word is
        // empty. An ideographic character is a word of one cluster, and other words stop at a
        // space or before an ideograph, so a break is allowed there.
        if (!isBreakingSpace(m_glyphs[i].codePoint))
        {
            if (isIdeographic(m_glyphs[i].codePoint))
            {
                wordEnd = clusterEnd(i, end);
            }
            else
            {
                while (wordEnd < end && !isBreakingSpace(m_glyphs[wordEnd].codePoint) &&
                       !isIdeographic(m_glyphs[wordEnd].codePoint))
                {
                    wordEnd = clusterEnd(wordEnd, end);
                }
            }
        }
        size_t segmentEnd = wordEnd;
        while (segmentEnd < end && isBreakingSpace(m_glyphs[segmentEnd].codePoint))
        {
            segmentEnd = clusterEnd(segmentEnd, end);
        }
        const int64_t wordWidth = advance(i, wordEnd);

        // Wraps before a word that does not fit on a line that already has content. Limit 100:
        // "aaa" 60, a space 10, "bbb" 40; after "aaa " width is 70, 70 + 40 > 100, so the line
        // closes at 60 and "bbb" starts the next.
        if (lineStart < i && width + wordWidth > limit)
        {
            emit(i, contentWidth);
        }
        // A word wider than a whole line is cut between clusters; its last piece stays open for
        // the words after it.
        if (lineStart == i && wordWidth > limit)
        {
            for (size_t k = i; k < wordEnd;)
            {
                const size_t next = clusterEnd(k, wordEnd);
                const int64_t clusterWidth = advance(k, next);
                // k > lineStart puts at least one cluster on each line, so a single cluster wider
                // than the limit still gets a line, wider than the limit.
                if (k > lineStart && width + clusterWidth > limit)
                {
                    emit(k, width);
                }
                width += clusterWidth;
                k = next;
            }
        }
        else
        {
            width += wordWidth;
        }
        contentWidth = width;
        // Trailing spaces are added after contentWidth is taken, which is what makes them hang at
        // a wrap.
        width += advance(wordEnd, segmentEnd);
        i = segmentEnd;
    }
    // The last line keeps its spaces up to the limit: content 90, spaces 20, limit 100 gives
    // min(110, 100) = 100; content already past the limit stays as it is. An empty paragraph gives
    // an empty line of width 0 when the limit is not negative.
    emit(end, std::min(width, std::max(contentWidth, limit)));
}

int64_t KLTextLayout::hangingLead(const KLTextLine& line) const
{
    // In right-to-left paragraphs visualOrder() puts a line's trailing spaces first, at its visual
    // left, and the amount by which all advances exceed the width is returned: advances of 130 on
    // a line of width 100 give 30.
    if (line.begin == line.end || (m_glyphs[line.begin].paragraphLevel & 1) == 0)
    {
        return 0;
    }
    // Only closing spaces are ever left out of a line's width.
    return std::max<int64_t>(0, advance(line.begin, line.end) - line.width);
}

void KLTextLayout::visualOrder(const KLTextLine& line, std::vector<size_t>& order) const
{
    order.clear();
    std::vector<unsigned char> levels;
    unsigned char highest = 0;
    unsigned char lowestOdd = UCHAR_MAX;
    for (size_t i = line.begin; i < line.end; ++i)
    {
        // order holds glyph indices and levels their levels side by side; both are reversed
        // together, so later passes see each level in its new place.
        order.push_back(i);
        levels.push_back(m_glyphs[i].level);
    }
    // Spaces ending a line take the paragraph's direction.
    for (size_t n = levels.size(); n > 0 && isBreakingSpace(m_glyphs[order[n - 1]].codePoint); --n)
    {
        // Trailing spaces of a right-to-left paragraph thus join its right-to-left order and end
        // up at the visual left.
        levels[n - 1] = m_glyphs[order[n - 1]].paragraphLevel;
    }
    // lowestOdd stays UCHAR_MAX when no level is odd, and then the loop below reverses nothing; an
    // empty line gives an empty order.
    for (unsigned char level : levels)
    {
        highest = std::max(highest, level);
        if ((level & 1) != 0)
        {
            lowestOdd = std::min(lowestOdd, level);
        }
    }
    // From the highest level down to the lowest odd one, every stretch at that level or
    // above turns round.
    for (int level = highest; level >= static_cast<int>(lowestOdd) && level > 0; --level)
    {
        // Example, levels 0 1 1 2 2 0: the pass at 2 reverses positions 3 to 4, the pass at 1
        // reverses positions 1 to 4, giving order 0 3 4 2 1 5.
        size_t n = 0;
        while (n < levels.size())
        {
            if (levels[n] < level)
            {
                ++n;
                continue;
            }
            size_t stretchEnd = n;
            while (stretchEnd < levels.size() && levels[stretchEnd] >= level)
            {
                ++stretchEnd;
            }
            std::reverse(order.begin() + static_cast<ptrdiff_t>(n), order.begin() + static_cast<ptrdiff_t>(stretchEnd));
            std::reverse(levels.begin() + static_cast<ptrdiff_t>(n),
                         levels.begin() + static_cast<ptrdiff_t>(stretchEnd));
            n = stretchEnd;
        }
    }
}

} // namespace kiln
