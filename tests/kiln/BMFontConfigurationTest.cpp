/*
 * Tests the parser for bitmap-font description text and the cache of parsed configurations.
 * Parameterized tests read an LF and a CRLF fixture and check glyph rectangles, offsets, advances,
 * padding, line height, the atlas path and kerning pairs. parse() feeds hand-written text straight
 * into parseConfigText to show how malformed, repeated, unknown and out-of-range lines are
 * handled. Configurations are either autoreleased or held by the shared cache, so the fixtures
 * remove the cache or pop the autorelease pool in TearDown.
 */
#include "kiln/base/KLAutoreleasePool.h"
#include "kiln/labels/KLBMFontConfiguration.h"
#include "kiln/labels/KLLabelBMFont.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <ostream>
#include <string>

using namespace kiln;

namespace
{

// Both fixture paths are built from the fixtures directory macro, with one fixture using LF and
// the other CRLF line ends.
const std::string kFont = std::string(ORLUNE_FIXTURES) + "labels/font.fnt";
const std::string kFontCRLF = std::string(ORLUNE_FIXTURES) + "labels/font_crlf.fnt";

// The parameter points at one of the two fixture paths.
class BMFontConfigurationTest : public ::testing::TestWithParam<const std::string*>
{
protected:
    void TearDown() override
    {
        FNTConfigRemoveCache();
        KLPoolManager::sharedPoolManager()->pop();
    }
};

// The LF and the CRLF copy of the fixture give the same numbers.
TEST_P(BMFontConfigurationTest, ParsesGlyphsKerningAndPage)
{
    KLBMFontConfiguration* config = KLBMFontConfiguration::create(GetParam()->c_str());
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->m_nCommonHeight, 32);
    EXPECT_EQ(config->m_tPadding.top, 1);
    EXPECT_EQ(config->m_tPadding.right, 2);
    EXPECT_EQ(config->m_tPadding.bottom, 3);
    EXPECT_EQ(config->m_tPadding.left, 4);
    // The atlas path comes out in the same directory as the .fnt file.
    EXPECT_EQ(config->m_sAtlasName, std::string(ORLUNE_FIXTURES) + "labels/font.png");
    ASSERT_NE(config->m_pCharacterSet, nullptr);
    EXPECT_EQ(config->m_pCharacterSet->size(), 7u);

    const klBMFontDef* a = config->definitionFor('A');
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->rect.origin.x, 0.0f);
    EXPECT_EQ(a->rect.size.width, 10.0f);
    EXPECT_EQ(a->rect.size.height, 20.0f);
    EXPECT_EQ(a->xOffset, 1);
    EXPECT_EQ(a->yOffset, 2);
    EXPECT_EQ(a->xAdvance, 12);
    const klBMFontDef* w = config->definitionFor('W');
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->rect.origin.y, 20.0f);
    EXPECT_EQ(w->xAdvance, 42);

    // Kerning is directional: B followed by C gives -3, and the reverse pair is not stored, so it
    // gives 0.
    EXPECT_EQ(config->kerningAmount('B', 'C'), -3);
    EXPECT_EQ(config->kerningAmount('C', 'B'), 0);
    // second = -1 is stored with 0xFFFF in the low half of the key.
    EXPECT_EQ(config->m_pKerningDictionary.count((65u << 16) | 0xFFFFu), 1u);
    // Two kerning pairs are stored in all.
    EXPECT_EQ(config->m_pKerningDictionary.size(), 2u);
}

// The name generator labels the cases LF and CRLF by parameter index.
INSTANTIATE_TEST_SUITE_P(LineEnds, BMFontConfigurationTest, ::testing::Values(&kFont, &kFontCRLF),
                         [](const ::testing::TestParamInfo<const std::string*>& info)
                         { return std::string(info.index == 0 ? "LF" : "CRLF"); });

class BMFontParseTest : public ::testing::Test
{
protected:
    void TearDown() override { KLPoolManager::sharedPoolManager()->pop(); }

    KLBMFontConfiguration* parse(const char* text)
    {
        // Created directly and autoreleased, so the pool pop in TearDown frees it.
        KLBMFontConfiguration* config = new KLBMFontConfiguration();
        config->autorelease();
        // Parsed from a copy without terminator, so that reading past the end would show.
        std::string copy(text);
        config->parseConfigText(copy.data(), copy.size(), "fonts/x.fnt");
        return config;
    }
};

TEST_F(BMFontParseTest, MalformedAndUnknownLinesAreSkipped)
{
    // 'A' lacks height and the following fields, and 'B' has a non-numeric xadvance, so both lines
    // are skipped. 'C' is given twice and 'D' ends the text without a line feed. The kerning line
    // lacks second, the common line has an empty lineHeight, the page name is not quoted, and the
    // remaining lines are unknown or blank.
    KLBMFontConfiguration* config = parse("chars count=3\n"
                                          "char id=65 x=1 y=2 width=3\n"
                                          "char id=66 x=1 y=2 width=3 height=4 xoffset=5 yoffset=6 xadvance=q\n"
                                          "char id=67 x=1 y=2 width=3 height=4 xoffset=5 yoffset=6 xadvance=7\n"
                                          "char id=67 x=9 y=2 width=3 height=4 xoffset=5 yoffset=6 xadvance=7\n"
                                          "kerning first=1 amount=3\n"
                                          "kernings count=1\n"
                                          "info face=\"x\" size=2\n"
                                          "common lineHeight=\n"
                                          "page id=0 file=font.png\n"
                                          "bogus\n\n"
                                          "char id=68 x=1 y=2 width=3 height=4 xoffset=5 yoffset=6 xadvance=8");
    EXPECT_EQ(config->definitionFor('A'), nullptr);
    EXPECT_EQ(config->definitionFor('B'), nullptr);
    ASSERT_NE(config->definitionFor('C'), nullptr);
    // The later definition of the same character wins; the set holds it once.
    EXPECT_EQ(config->definitionFor('C')->rect.origin.x, 9.0f);
    // The last line has no line feed and still counts.
    ASSERT_NE(config->definitionFor('D'), nullptr);
    EXPECT_EQ(config->definitionFor('D')->xAdvance, 8);
    // 'C' is counted once despite its two lines, and 'D' is the second entry.
    EXPECT_EQ(config->m_pCharacterSet->size(), 2u);
    EXPECT_TRUE(config->m_pKerningDictionary.empty());
    // The empty lineHeight and the info line without padding leave both values at 0.
    EXPECT_EQ(config->m_nCommonHeight, 0);
    EXPECT_EQ(config->m_tPadding.left, 0);
    // A page without a quoted name gives no atlas.
    EXPECT_TRUE(config->m_sAtlasName.empty());
}

TEST_F(BMFontParseTest, CacheKeepsOneConfigurationPerSpelling)
{
    // The cache is keyed by the path as spelled, so the same spelling returns the same object.
    KLBMFontConfiguration* first = FNTConfigLoadFile(kFont.c_str());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(FNTConfigLoadFile(kFont.c_str()), first);
    const std::string other = std::string(ORLUNE_FIXTURES) + "labels/../labels/font.fnt";
    // This spelling names the same file through "..", yet it gets a separately parsed
    // configuration.
    KLBMFontConfiguration* second = FNTConfigLoadFile(other.c_str());
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);

    // A missing file and a null path both give null.
    EXPECT_EQ(FNTConfigLoadFile("labels/nothere.fnt"), nullptr);
    EXPECT_EQ(FNTConfigLoadFile(nullptr), nullptr);

    // The purge forgets everything; the next load parses again.
    first->retain();
    KLLabelBMFont::purgeCachedData();
    KLBMFontConfiguration* again = FNTConfigLoadFile(kFont.c_str());
    EXPECT_NE(again, first);
    first->release();
    FNTConfigRemoveCache();
    // Removing the cache a second time, when it is already empty, is allowed.
    FNTConfigRemoveCache();
}

// A number the field it goes to cannot hold is no value: the line is skipped as a malformed one
// and everything keeps its default.
struct UnholdableCase
{
    const char* name;
    const char* line;
};

std::ostream& operator<<(std::ostream& out, const UnholdableCase& c)
{
    return out << c.name;
}

// Combines the parse helper and the pool cleanup with a parameter per line.
class BMFontUnholdableTest : public BMFontParseTest, public ::testing::WithParamInterface<UnholdableCase>
{
};

TEST_P(BMFontUnholdableTest, ValueIsRefusedAndTheDefaultKept)
{
    KLBMFontConfiguration* config = parse(GetParam().line);
    // After the refused line every field still holds its default.
    EXPECT_TRUE(config->m_pCharacterSet->empty());
    EXPECT_TRUE(config->m_pKerningDictionary.empty());
    EXPECT_EQ(config->m_nCommonHeight, 0);
    EXPECT_EQ(config->m_tPadding.left, 0);
    EXPECT_EQ(config->m_tPadding.top, 0);
}

// Builds a complete char line, so each case can change just one field.
#define KL_CHAR_LINE(id, x, w, h, xo, yo, xa)                                                                          \
    "char id=" id " x=" x " y=0 width=" w " height=" h " xoffset=" xo " yoffset=" yo " xadvance=" xa "\n"

// Each value lies one step past what its field holds. Ids outside 0..4294967295 are refused, as
// are non-finite or overflowing floats (inf, nan, ±1e99) and offsets outside -32768..32767. Also
// refused are line height, kerning amount and padding values outside the int range, and an
// xadvance of 4294967296.
INSTANTIATE_TEST_SUITE_P(
    BMFontParseTest, BMFontUnholdableTest,
    ::testing::Values(UnholdableCase{"id_minus_1", KL_CHAR_LINE("-1", "0", "10", "20", "0", "0", "12")},
                      UnholdableCase{"id_4294967296", KL_CHAR_LINE("4294967296", "0", "10", "20", "0", "0", "12")},
                      UnholdableCase{"x_inf", KL_CHAR_LINE("65", "inf", "10", "20", "0", "0", "12")},
                      UnholdableCase{"x_minus_inf", KL_CHAR_LINE("65", "-inf", "10", "20", "0", "0", "12")},
                      UnholdableCase{"width_nan", KL_CHAR_LINE("65", "0", "nan", "20", "0", "0", "12")},
                      UnholdableCase{"height_1e99", KL_CHAR_LINE("65", "0", "10", "1e99", "0", "0", "12")},
                      UnholdableCase{"width_minus_1e99", KL_CHAR_LINE("65", "0", "-1e99", "20", "0", "0", "12")},
                      UnholdableCase{"xoffset_32768", KL_CHAR_LINE("65", "0", "10", "20", "32768", "0", "12")},
                      UnholdableCase{"yoffset_minus_32769", KL_CHAR_LINE("65", "0", "10", "20", "0", "-32769", "12")},
                      UnholdableCase{"xadvance_4294967296",
                                     KL_CHAR_LINE("65", "0", "10", "20", "0", "0", "4294967296")},
                      UnholdableCase{"line_height_4294967296", "common lineHeight=4294967296 base=26\n"},
                      UnholdableCase{"line_height_minus_2147483649", "common lineHeight=-2147483649 base=26\n"},
                      UnholdableCase{"kerning_amount_2147483648", "kerning first=65 second=66 amount=2147483648\n"},
                      UnholdableCase{"padding_4294967296", "info face=\"x\" padding=1,2,3,4294967296 spacing=1,1\n"}),
    [](const ::testing::TestParamInfo<UnholdableCase>& info) { return std::string(info.param.name); });

#undef KL_CHAR_LINE

// Values exactly at each limit are kept: padding, line height and kerning at INT_MIN or INT_MAX,
// id 4294967295, the finite float 3e38, and offsets at -32768 and 32767.
TEST_F(BMFontParseTest, ValuesAtTheEdgesOfTheirFieldsAreKept)
{
    KLBMFontConfiguration* config =
        parse("info face=\"x\" padding=-2147483648,2,3,2147483647\n"
              "common lineHeight=2147483647\n"
              "char id=4294967295 x=3e38 y=0 width=10 height=20 xoffset=-32768 yoffset=32767 xadvance=32767\n"
              "kerning first=65 second=66 amount=-2147483648\n");
    EXPECT_EQ(config->m_tPadding.top, INT_MIN);
    EXPECT_EQ(config->m_tPadding.left, INT_MAX);
    EXPECT_EQ(config->m_nCommonHeight, INT_MAX);
    // The unsigned literal matches the largest id the parser accepts.
    const klBMFontDef* def = config->definitionFor(4294967295u);
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->rect.origin.x, 3e38f);
    EXPECT_EQ(def->xOffset, -32768);
    EXPECT_EQ(def->yOffset, 32767);
    EXPECT_EQ(def->xAdvance, 32767);
    EXPECT_EQ(config->kerningAmount('A', 'B'), INT_MIN);
}

} // namespace
