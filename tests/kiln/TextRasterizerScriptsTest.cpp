#include "kiln/core/KLConfiguration.h"
#include "kiln/platform/KLImage.h"
#include "kiln/platform/linux/KLFontRegistry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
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

int systemLineHeight()
{
    FT_Face face = KLFontRegistry::sharedFontRegistry()->faceForName("DejaVuSans");
    FT_Set_Pixel_Sizes(face, 0, kSize);
    const FT_Fixed scale = face->size->metrics.y_scale;
    const long lineHeight =
        std::max(FT_MulFix(face->height, scale), FT_MulFix(face->ascender, scale) - FT_MulFix(face->descender, scale));
    return static_cast<int>((lineHeight + 63) / 64);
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
