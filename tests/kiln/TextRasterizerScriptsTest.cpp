#include "kiln/platform/KLConfiguration.h"
#include "kiln/platform/KLImage.h"
#include "kiln/platform/linux/KLFontRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

using kiln::KLConfiguration;
using kiln::KLFontRegistry;
using kiln::KLImage;

namespace
{

constexpr int kSize = 20;

struct Rendered
{
    bool ok = false;
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;

    const unsigned char* at(int x, int y) const { return &rgba[(y * width + x) * 4]; }
};

Rendered render(const std::string& text, int size = kSize, const char* font = "Helvetica")
{
    KLImage* image = new KLImage();
    Rendered result;
    result.ok = image->initWithStringShadowStroke(text.c_str(), 0, 0, 0x11, font, size);
    if (result.ok)
    {
        result.width = image->getWidth();
        result.height = image->getHeight();
        result.rgba.assign(image->getData(), image->getData() + result.width * result.height * 4);
    }
    image->release();
    return result;
}

// A box width wide, as tall as the text, in the alignment code given.
Rendered renderBoxed(const std::string& text, int width, int alignment)
{
    KLImage* image = new KLImage();
    Rendered result;
    result.ok = image->initWithStringShadowStroke(text.c_str(), width, 0, alignment, "Helvetica", kSize);
    if (result.ok)
    {
        result.width = image->getWidth();
        result.height = image->getHeight();
        result.rgba.assign(image->getData(), image->getData() + result.width * result.height * 4);
    }
    image->release();
    return result;
}

constexpr const char* kColorEmojiFont = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";

// Pixels drawn by a colour glyph: the white fill, premultiplied, gives (a, a, a, a) only. (Not
// every colour glyph is colourful: the family sequence is drawn in greys.)
int colourGlyphPixels(const Rendered& r)
{
    int count = 0;
    for (int p = 0; p < r.width * r.height; ++p)
    {
        const unsigned char* px = &r.rgba[p * 4];
        const int farthest = std::max({std::abs(px[0] - px[3]), std::abs(px[1] - px[3]), std::abs(px[2] - px[3])});
        count += farthest > 40 ? 1 : 0;
    }
    return count;
}

// The summed coverage of rows [top, bottom), in whole pixels: nearly the same wherever a glyph
// falls between pixels, smaller when it is cut at an edge.
double coverage(const Rendered& r, int top, int bottom)
{
    double sum = 0.0;
    for (int y = top; y < std::min(bottom, r.height); ++y)
    {
        for (int x = 0; x < r.width; ++x)
        {
            sum += r.at(x, y)[3] / 255.0;
        }
    }
    return sum;
}

// The first and last column with ink in rows [top, bottom); first > last when there is none.
std::pair<int, int> inkColumns(const Rendered& r, int top, int bottom)
{
    std::pair<int, int> columns{r.width, -1};
    for (int y = top; y < std::min(bottom, r.height); ++y)
    {
        for (int x = 0; x < r.width; ++x)
        {
            if (r.at(x, y)[3] > 0)
            {
                columns.first = std::min(columns.first, x);
                columns.second = std::max(columns.second, x);
            }
        }
    }
    return columns;
}

int inkCount(const Rendered& r)
{
    int count = 0;
    for (int p = 0; p < r.width * r.height; ++p)
    {
        count += r.rgba[p * 4 + 3] > 0 ? 1 : 0;
    }
    return count;
}

int firstInkRow(const Rendered& r)
{
    for (int y = 0; y < r.height; ++y)
    {
        for (int x = 0; x < r.width; ++x)
        {
            if (r.at(x, y)[3] > 0)
            {
                return y;
            }
        }
    }
    return r.height;
}

// Pixels of the part's columns that differ from the whole's, starting at column offset.
int differingPixels(const Rendered& whole, const Rendered& part, int offset)
{
    int differing = 0;
    for (int y = 0; y < std::min(whole.height, part.height); ++y)
    {
        for (int x = 0; x < part.width && x + offset < whole.width; ++x)
        {
            differing += std::abs(whole.at(x + offset, y)[3] - part.at(x, y)[3]) > 8 ? 1 : 0;
        }
    }
    return differing;
}

// The system font's line height at kSize, in pixels with their fraction.
double exactSystemLineHeight()
{
    FT_Face face = KLFontRegistry::sharedFontRegistry()->faceForName("DejaVuSans");
    FT_Set_Pixel_Sizes(face, 0, kSize);
    const FT_Fixed scale = face->size->metrics.y_scale;
    const long lineHeight =
        std::max(FT_MulFix(face->height, scale), FT_MulFix(face->ascender, scale) - FT_MulFix(face->descender, scale));
    return lineHeight / 64.0;
}

int systemLineHeight()
{
    return static_cast<int>(std::ceil(exactSystemLineHeight()));
}

class TextRasterizerScriptsTest : public ::testing::Test
{
protected:
    void SetUp() override { KLConfiguration::purgeConfiguration(); }
};

struct ScriptCase
{
    const char* label;
    const char* text;
    // The first cluster alone, which must not be drawn as the missing-glyph box.
    const char* first;
    int clusters;
};

class TextScriptTableTest : public TextRasterizerScriptsTest, public ::testing::WithParamInterface<ScriptCase>
{
};

INSTANTIATE_TEST_SUITE_P(
    Scripts, TextScriptTableTest,
    ::testing::Values(ScriptCase{"latin_kerning", "AVATAR To Wa", "A", 12}, ScriptCase{"chinese", "你好世界", "你", 4},
                      ScriptCase{"japanese", "こんにちは", "こ", 5}, ScriptCase{"korean", "안녕하세요", "안", 5},
                      ScriptCase{"cyrillic", "Привет", "П", 6}, ScriptCase{"arabic", "مرحبا", "م", 5},
                      ScriptCase{"hebrew", "שלום", "ש", 4}, ScriptCase{"latin_and_arabic", "Hi مرحبا", "H", 8},
                      ScriptCase{"emoji", "\xF0\x9F\x99\x82", "\xF0\x9F\x99\x82", 1},
                      ScriptCase{"combining_accents",
                                 "e\xCC\x81"
                                 "a\xCC\x80",
                                 "e\xCC\x81", 2}),
    [](const ::testing::TestParamInfo<ScriptCase>& info) { return std::string(info.param.label); });

TEST_P(TextScriptTableTest, DrawsEveryClusterOnOneLine)
{
    const ScriptCase& c = GetParam();
    const Rendered r = render(c.text);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.height, systemLineHeight());
    // Every cluster takes room, none more than two ems.
    EXPECT_GT(r.width, c.clusters * kSize / 4);
    EXPECT_LT(r.width, c.clusters * kSize * 2);
    EXPECT_GT(inkCount(r), c.clusters * 15);

    const Rendered first = render(c.first);
    const Rendered missing = render("\xF4\x8F\xBF\xBD"); // U+10FFFD, in no installed font
    ASSERT_TRUE(first.ok);
    ASSERT_TRUE(missing.ok);
    EXPECT_GT(inkCount(missing), 0);
    EXPECT_TRUE(first.width != missing.width || first.rgba != missing.rgba) << "drawn as the missing-glyph box";
}

// Whether a cluster is shown as emoji decides its face: a colour face first, also when an
// outline font (here DejaVu Sans) has a monochrome glyph; text presentation keeps the outline
// face, with or without the colour font named.
struct EmojiCase
{
    const char* label;
    const char* text;
    bool colour;
};

class EmojiPresentationTest : public TextRasterizerScriptsTest, public ::testing::WithParamInterface<EmojiCase>
{
};

INSTANTIATE_TEST_SUITE_P(
    Clusters, EmojiPresentationTest,
    ::testing::Values(EmojiCase{"grinning_face", "\xF0\x9F\x98\x80", true},                // U+1F600, also in DejaVu
                      EmojiCase{"heart_emoji_selector", "\xE2\x9D\xA4\xEF\xB8\x8F", true}, // U+2764 U+FE0F
                      EmojiCase{"party_popper", "\xF0\x9F\x8E\x89", true},                 // U+1F389
                      EmojiCase{"star", "\xE2\xAD\x90", true},                             // U+2B50
                      EmojiCase{"flag", "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7", true},         // FR
                      EmojiCase{"family", "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7",
                                true},
                      // U+261D is text by default; a skin tone makes it emoji.
                      EmojiCase{"skin_tone", "\xE2\x98\x9D\xF0\x9F\x8F\xBD", true},
                      EmojiCase{"keycap", "1\xEF\xB8\x8F\xE2\x83\xA3", true},              // 1 U+FE0F U+20E3
                      EmojiCase{"heart_text_default", "\xE2\x9D\xA4", false},              // U+2764 alone
                      EmojiCase{"heart_text_selector", "\xE2\x9D\xA4\xEF\xB8\x8E", false}, // U+2764 U+FE0E
                      EmojiCase{"smile_text_default", "\xE2\x98\xBA", false},              // U+263A
                      EmojiCase{"grinning_text_selector", "\xF0\x9F\x98\x80\xEF\xB8\x8E", false},
                      EmojiCase{"digits", "0123456789#*", false}),
    [](const ::testing::TestParamInfo<EmojiCase>& info) { return std::string(info.param.label); });

TEST_P(EmojiPresentationTest, EmojiInColourTextAsText)
{
    const EmojiCase& c = GetParam();
    const Rendered plain = render(c.text);
    // A label naming the colour font keeps it first for emoji.
    const Rendered named = render(c.text, kSize, kColorEmojiFont);
    ASSERT_TRUE(plain.ok);
    ASSERT_TRUE(named.ok);
    EXPECT_GT(inkCount(plain), 20);
    if (c.colour)
    {
        EXPECT_GT(colourGlyphPixels(plain), kSize * kSize / 8);
        EXPECT_GT(colourGlyphPixels(named), kSize * kSize / 8);
    }
    else
    {
        EXPECT_EQ(colourGlyphPixels(plain), 0);
        EXPECT_EQ(named.rgba, plain.rgba);
    }
}

TEST_F(TextRasterizerScriptsTest, EmojiKeepItsColoursAtTheSizeAsked)
{
    for (int size : {12, 20, 48})
    {
        const Rendered r = render("\xF0\x9F\x99\x82", size);
        ASSERT_TRUE(r.ok);
        EXPECT_NEAR(r.width, size * 1.25, 2.0);
        int coloured = 0;
        for (int p = 0; p < r.width * r.height; ++p)
        {
            const unsigned char* px = &r.rgba[p * 4];
            // The white fill gives grey pixels only; the face is yellow.
            coloured += px[0] > px[2] + 40 && px[1] > px[2] + 20 ? 1 : 0;
        }
        EXPECT_GT(coloured, size * size / 8) << size;
    }
    // Named as the font, the emoji face leaves other text to the system font.
    const Rendered named = render("Hi", kSize, "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf");
    ASSERT_TRUE(named.ok);
    EXPECT_EQ(named.rgba, render("Hi").rgba);
}

TEST_F(TextRasterizerScriptsTest, RightToLeftTextStartsOnTheRight)
{
    struct Case
    {
        const char* whole;
        const char* rest;
    };
    // The first letters do not join the next, so the rest keeps its forms alone.
    for (const Case& c : {Case{"שלום", "לום"}, Case{"ابت", "بت"}})
    {
        const Rendered whole = render(c.whole);
        const Rendered rest = render(c.rest);
        ASSERT_TRUE(whole.ok);
        ASSERT_TRUE(rest.ok);
        ASSERT_GT(whole.width, rest.width);
        // Read right to left, the rest lies left of the first letter, pixel for pixel.
        EXPECT_LE(differingPixels(whole, rest, 0), whole.height) << c.whole;
        EXPECT_GT(differingPixels(whole, rest, whole.width - rest.width), whole.height * 2) << c.whole;
    }
}

// A paragraph of one word repeated, wrapped in a 300-pixel box: every line's ink keeps the
// margins the word has alone at the aligned edge. The spaces that close a wrapped line are
// left out of its width and hang outside it (on the left in a right-to-left paragraph).
struct WrappedParagraphCase
{
    const char* label;
    const char* word;
    int alignment;
};

class WrappedParagraphTest : public TextRasterizerScriptsTest,
                             public ::testing::WithParamInterface<WrappedParagraphCase>
{
};

INSTANTIATE_TEST_SUITE_P(Alignments, WrappedParagraphTest,
                         ::testing::Values(WrappedParagraphCase{"hebrew_right", "שלום", 0x12},
                                           WrappedParagraphCase{"arabic_right", "مرحبا", 0x12},
                                           WrappedParagraphCase{"hebrew_left", "שלום", 0x11},
                                           WrappedParagraphCase{"arabic_centre", "مرحبا", 0x13},
                                           WrappedParagraphCase{"latin_right", "Hello", 0x12},
                                           WrappedParagraphCase{"latin_left", "Hello", 0x11},
                                           WrappedParagraphCase{"latin_centre", "Hello", 0x13}),
                         [](const ::testing::TestParamInfo<WrappedParagraphCase>& info)
                         { return std::string(info.param.label); });

TEST_P(WrappedParagraphTest, LinesKeepTheirMarginsAtTheAlignedEdge)
{
    const WrappedParagraphCase& c = GetParam();
    constexpr int kBox = 300;
    constexpr int kWords = 30;
    std::string text = c.word;
    for (int i = 1; i < kWords; ++i)
    {
        text += std::string(" ") + c.word;
    }
    const Rendered alone = render(c.word);
    const Rendered paragraph = renderBoxed(text, kBox, c.alignment);
    ASSERT_TRUE(alone.ok);
    ASSERT_TRUE(paragraph.ok);
    ASSERT_EQ(paragraph.width, kBox);
    const std::pair<int, int> word = inkColumns(alone, 0, alone.height);
    const int leftMargin = word.first;
    const int rightMargin = alone.width - 1 - word.second;
    // Every word drawn whole, none cut at an edge (a word covers the same wherever it falls).
    EXPECT_NEAR(coverage(paragraph, 0, paragraph.height) / coverage(alone, 0, alone.height), kWords, 0.2);
    const double lineHeight = exactSystemLineHeight();
    const int lines = static_cast<int>(std::lround(paragraph.height / lineHeight));
    ASSERT_GE(lines, 3);
    for (int line = 0; line < lines; ++line)
    {
        const int top = static_cast<int>(std::lround(line * lineHeight));
        const int bottom = static_cast<int>(std::lround((line + 1) * lineHeight));
        const std::pair<int, int> ink = inkColumns(paragraph, top, bottom);
        ASSERT_LE(ink.first, ink.second) << "line " << line;
        // Positions are fractional, so the ink may move by a pixel.
        switch (c.alignment & 0x0F)
        {
        case 1:
            EXPECT_NEAR(ink.first, leftMargin, 1) << "line " << line;
            break;
        case 2:
            EXPECT_NEAR(ink.second, kBox - 1 - rightMargin, 1) << "line " << line;
            break;
        default:
            EXPECT_NEAR(ink.first - leftMargin, kBox - 1 - rightMargin - ink.second, 2) << "line " << line;
            break;
        }
    }
}

TEST_F(TextRasterizerScriptsTest, MixedDirectionsFollowTheFirstStrongCharacter)
{
    const Rendered latin = render("abc");
    const Rendered hebrew = render("אבג");
    const Rendered latinFirst = render("abc אבג");
    const Rendered hebrewFirst = render("אבג abc");
    ASSERT_TRUE(latinFirst.ok);
    ASSERT_TRUE(hebrewFirst.ok);
    EXPECT_EQ(latinFirst.width, hebrewFirst.width);
    // Either way the Latin word reads on the left, pixel for pixel; right to left, the Hebrew
    // word would be there had the text run in typing order.
    EXPECT_LE(differingPixels(latinFirst, latin, 0), latin.height);
    EXPECT_LE(differingPixels(hebrewFirst, latin, 0), latin.height);
    EXPECT_GT(differingPixels(hebrewFirst, hebrew, 0), hebrew.height * 2);
}

TEST_F(TextRasterizerScriptsTest, ArabicLettersTakeTheirJoinedForms)
{
    const Rendered isolated = render("ب");
    const Rendered joined = render("ببب");
    const Rendered spaced = render("ب ب ب");
    const Rendered spaces = render("  ");
    ASSERT_TRUE(isolated.ok);
    ASSERT_TRUE(joined.ok);
    ASSERT_TRUE(spaced.ok);
    // Initial, medial and final beh are narrower than three standalone ones; apart, each
    // keeps its standalone width.
    EXPECT_LT(joined.width, 3 * isolated.width * 4 / 5);
    EXPECT_NEAR(spaced.width, 3 * isolated.width + spaces.width, 3);
    EXPECT_LT(inkCount(joined), 3 * inkCount(isolated));
}

TEST_F(TextRasterizerScriptsTest, KerningAndMarksMoveGlyphs)
{
    // "AV" pairs kern together: the line is narrower than its advances.
    FT_Face face = KLFontRegistry::sharedFontRegistry()->faceForName("DejaVuSans");
    FT_Set_Pixel_Sizes(face, 0, kSize);
    long advances = 0;
    for (char c : std::string("AVAVAVAV"))
    {
        FT_Load_Glyph(face, FT_Get_Char_Index(face, c), FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
        advances += face->glyph->linearHoriAdvance >> 10;
    }
    EXPECT_LT(render("AVAVAVAV").width, advances / 64 - 3);
    // The accent sits over its letter and takes no room.
    const Rendered plain = render("e");
    const Rendered accented = render("e\xCC\x81");
    ASSERT_TRUE(accented.ok);
    EXPECT_NEAR(accented.width, plain.width, 1);
    EXPECT_LT(firstInkRow(accented), firstInkRow(plain) - 2);
}

TEST_F(TextRasterizerScriptsTest, EmptyLinesTakeTheirHeight)
{
    const int lineHeight = systemLineHeight();
    const Rendered newlines = render("\n\n");
    ASSERT_TRUE(newlines.ok);
    EXPECT_NEAR(newlines.height, 2 * lineHeight, 2);
    EXPECT_EQ(inkCount(newlines), 0);
    const Rendered trailing = render("Hi\n");
    ASSERT_TRUE(trailing.ok);
    EXPECT_EQ(trailing.height, lineHeight);
    EXPECT_FALSE(render("").ok);
}

} // namespace
