/*
 * Tests text rasterization through KLImage::initWithStringShadowStroke on Linux: bitmap size,
 * pixel colours, line layout, alignment, shadow and stroke padding, fallback fonts and font
 * lookup. The render helper turns each call into a Rendered copy of the pixels. inkOf reduces that
 * copy to the box and count of non-zero pixels in one channel. measureWithSystemFont computes
 * expected widths and line heights with FreeType directly on DejaVuSans. Tests compare "Helvetica"
 * and unknown names against those measures exactly, so they expect both to draw with DejaVuSans
 * here.
 */
#include "kiln/platform/KLConfiguration.h"
#include "kiln/platform/KLFileUtils.h"
#include "kiln/platform/KLImage.h"
#include "kiln/platform/linux/KLFontRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

using kiln::KLConfiguration;
using kiln::KLFileUtils;
using kiln::KLFontRegistry;
using kiln::KLImage;

namespace
{

// Pixel size used both for rendering and for the FreeType measures; changing it changes every
// expected width and height at once.
constexpr int kSize = 20;

// A copy of one rendered bitmap, taken before the KLImage is released, so the checks run on memory
// the test owns.
struct Rendered
{
    bool ok = false;
    int width = 0;
    int height = 0;
    bool premultiplied = false;
    std::vector<unsigned char> rgba;

    // Reads channel 0 to 3 (red, green, blue, alpha) of pixel (x, y) from tightly packed RGBA
    // rows, and x and y must lie inside the bitmap. For width 10, the alpha of pixel (2, 1) is
    // byte (1 * 10 + 2) * 4 + 3 = 51.
    unsigned char at(int x, int y, int channel) const { return rgba[(y * width + x) * 4 + channel]; }
};

// Fill colour and optional shadow and stroke passed to render; the defaults give white text with
// neither effect.
struct Style
{
    float fill[3] = {1.0f, 1.0f, 1.0f};
    bool shadow = false;
    float shadowX = 0.0f;
    float shadowY = 0.0f;
    bool stroke = false;
    float strokeSize = 0.0f;
};

// Every call passes the same two values after shadowY and a stroke colour of (0, 0, 1), which is
// why stroke checks read channel 2. A width or height of 0 lets the bitmap take the text's own
// size. On success, width * height * 4 bytes are copied out. On failure, the image must report no
// data.
Rendered render(const char* text, int width = 0, int height = 0, int alignment = 0x11, const char* font = "Helvetica",
                int size = kSize, const Style& style = Style())
{
    KLImage* image = new KLImage();
    Rendered result;
    result.ok = image->initWithStringShadowStroke(
        text, width, height, alignment, font, size, style.fill[0], style.fill[1], style.fill[2], style.shadow,
        style.shadowX, style.shadowY, 1.0f, 0.0f, style.stroke, 0.0f, 0.0f, 1.0f, style.strokeSize);
    if (result.ok)
    {
        result.width = image->getWidth();
        result.height = image->getHeight();
        result.premultiplied = image->isPremultipliedAlpha();
        result.rgba.assign(image->getData(), image->getData() + result.width * result.height * 4);
    }
    else
    {
        EXPECT_EQ(image->getData(), nullptr);
    }
    // Released only after the pixels have been copied into the result.
    image->release();
    return result;
}

// The box around every pixel whose channel is non-zero; first > last when there is none.
struct Ink
{
    int firstColumn;
    int lastColumn;
    int firstRow;
    int lastRow;
    int count;
};

// Scans every pixel of one channel, alpha by default, and widens the box around each non-zero
// value. A bitmap with no ink keeps the starting box, for example firstColumn = width and
// lastColumn = -1, with count 0.
Ink inkOf(const Rendered& r, int channel = 3)
{
    Ink ink{r.width, -1, r.height, -1, 0};
    for (int y = 0; y < r.height; ++y)
    {
        for (int x = 0; x < r.width; ++x)
        {
            if (r.at(x, y, channel) > 0)
            {
                ink.firstColumn = std::min(ink.firstColumn, x);
                ink.lastColumn = std::max(ink.lastColumn, x);
                ink.firstRow = std::min(ink.firstRow, y);
                ink.lastRow = std::max(ink.lastRow, y);
                ++ink.count;
            }
        }
    }
    return ink;
}

// The system font's own measure of one line: advances with its kerning pairs, and line
// height at kSize pixels.
struct FontMeasure
{
    int width;
    int lineHeight;
};

// FreeType loads each glyph unhinted. linearHoriAdvance, a 16.16 fixed-point value, shifted right
// by 10 becomes 26.6 fixed point. Kerning for each pair is scaled from font units into 26.6 with
// x_scale. Each byte is looked up as one character code, so callers pass ASCII lines.
FontMeasure measureWithSystemFont(const std::string& line)
{
    FT_Face face = KLFontRegistry::sharedFontRegistry()->faceForName("DejaVuSans");
    EXPECT_NE(face, nullptr);
    FT_Set_Pixel_Sizes(face, 0, kSize);
    long advance = 0;
    FT_UInt previous = 0;
    for (unsigned char c : line)
    {
        const FT_UInt index = FT_Get_Char_Index(face, c);
        FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
        advance += face->glyph->linearHoriAdvance >> 10;
        FT_Vector kerning{0, 0};
        // previous stays 0 until a glyph has been seen, so the first glyph gets no kerning; a
        // failed kerning lookup adds nothing.
        if (previous != 0 && FT_Get_Kerning(face, previous, index, FT_KERNING_UNSCALED, &kerning) == 0)
        {
            advance += FT_MulFix(kerning.x, face->size->metrics.x_scale);
        }
        previous = index;
    }
    const FT_Fixed scale = face->size->metrics.y_scale;
    // The line height is the larger of the face's line spacing and ascender minus descender (the
    // descender is negative), both scaled into 26.6 pixels.
    const long lineHeight =
        std::max(FT_MulFix(face->height, scale), FT_MulFix(face->ascender, scale) - FT_MulFix(face->descender, scale));
    // Both values round up from 26.6 to whole pixels: an advance of 1601 becomes (1601 + 63) / 64
    // = 26.
    return FontMeasure{static_cast<int>((advance + 63) / 64), static_cast<int>((lineHeight + 63) / 64)};
}

class TextRasterizerTest : public ::testing::Test
{
protected:
    // Purged before each test so no configuration from an earlier test carries over.
    void SetUp() override { KLConfiguration::purgeConfiguration(); }
};

// An orange fill of (1, 0.5, 0) makes each premultiplied channel a fixed share of alpha: red
// equals alpha, green is alpha / 2 within one, and blue is 0. A pixel with alpha 200 must read
// (200, 99 to 101, 0, 200). The bitmap must equal the FreeType measure exactly, with no padding.
TEST_F(TextRasterizerTest, SingleLineHasTheFontsMeasureAndPremultipliedColours)
{
    const FontMeasure measure = measureWithSystemFont("Hello, world");
    Style orange;
    orange.fill[1] = 0.5f;
    orange.fill[2] = 0.0f;
    const Rendered r = render("Hello, world", 0, 0, 0x11, "Helvetica", kSize, orange);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.width, measure.width);
    EXPECT_EQ(r.height, measure.lineHeight);
    EXPECT_TRUE(r.premultiplied);
    const Ink ink = inkOf(r);
    // Over 100 inked pixels rules out a bitmap of the right size with nothing drawn.
    EXPECT_GT(ink.count, 100);
    for (int p = 0; p < r.width * r.height; ++p)
    {
        const int alpha = r.rgba[p * 4 + 3];
        ASSERT_EQ(r.rgba[p * 4], alpha);
        ASSERT_NEAR(r.rgba[p * 4 + 1], alpha / 2.0, 1.0);
        ASSERT_EQ(r.rgba[p * 4 + 2], 0);
    }
}

// One layout case: the text, the box (0 lets the text choose), and how many lines the layout
// should produce.
struct LinesCase
{
    const char* label;
    const char* text;
    int width;
    int height;
    int lines;
    // Expected image width: the given width, or (when 0) the widest of these lines.
    std::vector<std::string> widest;
};

class TextLinesTest : public TextRasterizerTest, public ::testing::WithParamInterface<LinesCase>
{
};

// "Hi\n\n" gives two lines, not three, because a trailing newline ends a line without opening
// another. Wrap cases use 60 or 40 pixel boxes, and a word wider than its box is broken between
// letters. The 20 x 50 box keeps only lines that fit whole.
INSTANTIATE_TEST_SUITE_P(
    Layout, TextLinesTest,
    ::testing::Values(LinesCase{"newline", "Hello\nWorld!", 0, 0, 2, {"Hello", "World!"}},
                      LinesCase{"empty_middle_line", "a\n\nb", 0, 0, 3, {"a", "b"}},
                      LinesCase{"each_newline_ends_a_line", "Hi\n\n", 0, 0, 2, {"Hi"}},
                      LinesCase{"word_wrap", "Hello World", 60, 0, 2, {}},
                      LinesCase{"wrap_and_newline", "one two three\nfour", 60, 0, 4, {}},
                      LinesCase{"long_word_breaks_between_letters", "Supercalifragilistic", 40, 0, 6, {}},
                      LinesCase{"height_keeps_whole_lines", "a b c d", 20, 50, 2, {}}),
    [](const ::testing::TestParamInfo<LinesCase>& info) { return std::string(info.param.label); });

TEST_P(TextLinesTest, SplitsAndWraps)
{
    const LinesCase& c = GetParam();
    // Line height does not depend on the text, so "x" gives the height for every case.
    const int lineHeight = measureWithSystemFont("x").lineHeight;
    const Rendered r = render(c.text, c.width, c.height);
    ASSERT_TRUE(r.ok);
    if (c.height == 0)
    {
        // Line heights are fractional; the sum is rounded up once.
        EXPECT_NEAR(r.height, c.lines * lineHeight, c.lines);
        // A lower bound that catches a dropped last line: with 3 lines of height 24, for example,
        // the height must exceed 2 * 24 + 12 = 60.
        EXPECT_GT(r.height, (c.lines - 1) * lineHeight + lineHeight / 2);
    }
    else
    {
        EXPECT_EQ(r.height, c.height);
        // The box is taller than the lines drawn, so the check is that no ink falls below the last
        // whole line.
        EXPECT_LE(inkOf(r).lastRow, c.lines * lineHeight);
    }
    if (c.width > 0)
    {
        EXPECT_EQ(r.width, c.width);
    }
    else
    {
        // At natural width, each listed line is measured alone and the widest must match the
        // bitmap exactly; empty lines are left out of the list.
        int widest = 0;
        for (const std::string& line : c.widest)
        {
            widest = std::max(widest, measureWithSystemFont(line).width);
        }
        EXPECT_EQ(r.width, widest);
    }
}

// As the cases read, the low hex digit picks the column (1 start, 2 end, 3 middle) and the high
// digit the row (1 top, 2 bottom, 3 middle), with 0x00 placed like 0x11.
struct AlignCase
{
    int code;
    // Where the ink should sit in a 200 x 100 box, as a share of the free room: 0 start,
    // 1 end, 0.5 middle.
    double horizontal;
    double vertical;
};

class TextAlignTest : public TextRasterizerTest, public ::testing::WithParamInterface<AlignCase>
{
};

INSTANTIATE_TEST_SUITE_P(Codes, TextAlignTest,
                         ::testing::Values(AlignCase{0x11, 0.0, 0.0}, AlignCase{0x12, 1.0, 0.0},
                                           AlignCase{0x13, 0.5, 0.0}, AlignCase{0x21, 0.0, 1.0},
                                           AlignCase{0x31, 0.0, 0.5}, AlignCase{0x33, 0.5, 0.5},
                                           AlignCase{0x22, 1.0, 1.0}, AlignCase{0x00, 0.0, 0.0}));

// The ink of a natural-size render, shifted by a share of the spare room, must match the boxed
// render. For a natural height of 24, 0x33 moves the first row down floor(0.5 * 76) = 38 rows.
TEST_P(TextAlignTest, ShiftsTheInk)
{
    const AlignCase& c = GetParam();
    const Rendered natural = render("Hi");
    const Rendered boxed = render("Hi", 200, 100, c.code);
    ASSERT_TRUE(natural.ok);
    ASSERT_TRUE(boxed.ok);
    ASSERT_EQ(boxed.width, 200);
    ASSERT_EQ(boxed.height, 100);
    const Ink base = inkOf(natural);
    const Ink ink = inkOf(boxed);
    const double roomX = 200 - natural.width;
    const double roomY = 100 - natural.height;
    // Horizontal positions are fractional, so the ink may move by a pixel.
    EXPECT_NEAR(ink.firstColumn, base.firstColumn + c.horizontal * roomX, 1.0);
    EXPECT_NEAR(ink.lastColumn, base.lastColumn + c.horizontal * roomX, 1.0);
    // The vertical offset is taken in whole rows, rounded down.
    EXPECT_NEAR(ink.firstRow, base.firstRow + std::floor(c.vertical * roomY), 1.0);
}

// A box shorter than the text does not clip it. The bitmap keeps the text's natural height, and
// bottom alignment (0x21) leaves the ink where top alignment puts it.
TEST_F(TextRasterizerTest, BoxLowerThanTheTextStartsAtTheTop)
{
    const Rendered natural = render("Hi");
    const Rendered bottom = render("Hi", 0, 5, 0x21);
    ASSERT_TRUE(bottom.ok);
    EXPECT_EQ(bottom.height, natural.height);
    EXPECT_EQ(inkOf(bottom).firstRow, inkOf(natural).firstRow);
}

// A red fill keeps the text in channel 0 alone, so it can be told apart from the shadow, which
// shows only in alpha, and the blue stroke in channel 2.
TEST_F(TextRasterizerTest, ShadowAndStrokePadTheBitmap)
{
    Style red;
    red.fill[1] = red.fill[2] = 0.0f;
    const Rendered plain = render("Hi", 0, 0, 0x11, "Helvetica", kSize, red);

    Style shadowed = red;
    shadowed.shadow = true;
    shadowed.shadowX = -3.0f;
    shadowed.shadowY = 2.0f;
    // A shadow offset of (-3, 2) grows the bitmap by the offset's size on each axis: 3 wider and 2
    // taller.
    const Rendered shadow = render("Hi", 0, 0, 0x11, "Helvetica", kSize, shadowed);
    ASSERT_TRUE(shadow.ok);
    EXPECT_EQ(shadow.width, plain.width + 3);
    EXPECT_EQ(shadow.height, plain.height + 2);
    // The red text moves 3 pixels right and 2 down; its black shadow lies left of and above it.
    const Ink text = inkOf(shadow, 0);
    EXPECT_EQ(text.firstColumn, inkOf(plain, 0).firstColumn + 3);
    EXPECT_EQ(text.firstRow, inkOf(plain, 0).firstRow + 2);
    const Ink all = inkOf(shadow);
    EXPECT_EQ(all.firstColumn, text.firstColumn - 3);
    EXPECT_EQ(all.firstRow, text.firstRow - 2);

    Style outlined = red;
    outlined.stroke = true;
    outlined.strokeSize = 1.5f;
    const Rendered stroke = render("Hi", 0, 0, 0x11, "Helvetica", kSize, outlined);
    ASSERT_TRUE(stroke.ok);
    // A stroke of size 1.5 is expected to grow each dimension by 2 pixels.
    EXPECT_EQ(stroke.width, plain.width + 2);
    EXPECT_EQ(stroke.height, plain.height + 2);
    // The blue outline surrounds the red fill.
    EXPECT_GT(inkOf(stroke, 2).count, inkOf(plain, 0).count / 2);
    // Alpha counts fill and outline together, so it must exceed the plain text's count.
    EXPECT_GT(inkOf(stroke).count, inkOf(plain).count);
}

TEST_F(TextRasterizerTest, CJKTextUsesTheFallbackFont)
{
    const Rendered first = render("\xE4\xBD\xA0");  // 你
    const Rendered second = render("\xE5\xA5\xBD"); // 好
    ASSERT_TRUE(first.ok);
    ASSERT_TRUE(second.ok);
    // Over 40 inked pixels and different bitmaps for the two characters show each glyph came from
    // a font that has it.
    EXPECT_GT(inkOf(first).count, 40);
    // Missing glyphs would all draw the same empty box.
    EXPECT_NE(first.rgba, second.rgba);
    const Rendered both = render("\xE4\xBD\xA0\xE5\xA5\xBD");
    ASSERT_TRUE(both.ok);
    // Drawn together, the two characters take the sum of their widths, within one pixel for
    // rounding.
    EXPECT_NEAR(both.width, first.width + second.width, 1);
}

TEST_F(TextRasterizerTest, UnrenderableTextFails)
{
    // Each refused input must leave ok false, and render's else branch also checks that the image
    // holds no data. The refused inputs are null text, bytes that do not form text, font size 0,
    // empty text with no box, a negative width and a 70000 pixel box.
    EXPECT_FALSE(render(nullptr).ok);
    EXPECT_FALSE(render("\xFF\xFE").ok);
    EXPECT_FALSE(render("Hi", 0, 0, 0x11, "Helvetica", 0).ok);
    EXPECT_FALSE(render("", 0, 0).ok);
    EXPECT_FALSE(render("Hi", -5, 0).ok);
    // A box larger than any image may be is refused before drawing.
    EXPECT_FALSE(render("Hi", 70000, 10).ok);

    // Empty text inside a box is not an error: the result is a blank bitmap of the box size.
    const Rendered emptyInBox = render("", 10, 10);
    ASSERT_TRUE(emptyInBox.ok);
    EXPECT_EQ(emptyInBox.width, 10);
    EXPECT_EQ(emptyInBox.height, 10);
    EXPECT_EQ(inkOf(emptyInBox).count, 0);
}

TEST_F(TextRasterizerTest, FontFilesResolveThroughTheFileUtilities)
{
    const char* kFonts = "/usr/share/fonts/truetype/";
    // The search path lets the relative font path resolve. It is removed before the asserts, so an
    // early return on failure cannot leave it set for later tests.
    KLFileUtils::sharedFileUtils()->addSearchPath(kFonts);
    const Rendered regular = render("Wide text", 0, 0, 0x11, "NoSuchFont");
    const Rendered byPath = render("Wide text", 0, 0, 0x11, "dejavu/DejaVuSans-Bold.ttf");
    KLFileUtils::sharedFileUtils()->removeSearchPath(kFonts);
    ASSERT_TRUE(regular.ok);
    ASSERT_TRUE(byPath.ok);
    // An unknown font name falls back to the font measureWithSystemFont uses, while the bold file
    // draws wider.
    EXPECT_EQ(regular.width, measureWithSystemFont("Wide text").width);
    EXPECT_GT(byPath.width, regular.width);
    // Once known, the font answers to its file stem, family and style, and PostScript name.
    for (const char* name : {"DejaVuSans-Bold", "dejavu sans bold", "DejaVuSans-Bold.ttf"})
    {
        const Rendered r = render("Wide text", 0, 0, 0x11, name);
        ASSERT_TRUE(r.ok) << name;
        EXPECT_EQ(r.rgba, byPath.rgba) << name;
    }
    // A relative path that no search path resolves is refused.
    EXPECT_FALSE(KLFontRegistry::sharedFontRegistry()->registerFontFile("fonts/missing.ttf"));
}

} // namespace

namespace
{

// An alias maps a name to a font file. A failed registration leaves the name unmapped, and an
// empty name is refused. Matching ignores case, so registering "game face" at the end replaces the
// "Game Face" alias.
TEST_F(TextRasterizerTest, AliasesNameAFontFileUnderAnyName)
{
    KLFontRegistry* registry = KLFontRegistry::sharedFontRegistry();
    const std::string kFonts = "/usr/share/fonts/truetype/dejavu/";
    const Rendered system = render("Wide text", 0, 0, 0x11, "Game Face");
    const Rendered bold = render("Wide text", 0, 0, 0x11, (kFonts + "DejaVuSans-Bold.ttf").c_str());
    ASSERT_TRUE(system.ok);
    ASSERT_TRUE(bold.ok);
    // The two renders must differ, or the alias checks below could pass without any alias taking
    // effect.
    ASSERT_NE(bold.rgba, system.rgba);

    // A missing file maps nothing: the name still gives the system font.
    EXPECT_FALSE(registry->registerFontAlias("Game Face", kFonts + "Missing.ttf"));
    EXPECT_FALSE(registry->registerFontAlias("", kFonts + "DejaVuSans-Bold.ttf"));
    EXPECT_EQ(render("Wide text", 0, 0, 0x11, "Game Face").rgba, system.rgba);

    // "微软雅黑", as a bundle's UI files name a font.
    const char* kChineseName = "\xE5\xBE\xAE\xE8\xBD\xAF\xE9\x9B\x85\xE9\xBB\x91";
    // Both aliases point to the same file, so a non-ASCII alias is checked alongside an ASCII one.
    ASSERT_TRUE(registry->registerFontAlias("Game Face", kFonts + "DejaVuSans-Bold.ttf"));
    ASSERT_TRUE(registry->registerFontAlias(kChineseName, kFonts + "DejaVuSans-Bold.ttf"));
    // Labels name the font by the alias in any case, or by a font file whose stem is the alias.
    for (const char* name : {"Game Face", "GAME FACE", "font/Game Face.ttf", kChineseName})
    {
        const Rendered r = render("Wide text", 0, 0, 0x11, name);
        ASSERT_TRUE(r.ok) << name;
        EXPECT_EQ(r.rgba, bold.rgba) << name;
    }

    // A later alias of the same name replaces the earlier one.
    ASSERT_TRUE(registry->registerFontAlias("game face", kFonts + "DejaVuSans.ttf"));
    EXPECT_EQ(render("Wide text", 0, 0, 0x11, "Game Face").rgba, system.rgba);
}

} // namespace
