#include "kiln/base/KLAutoreleasePool.h"
#include "kiln/labels/KLBMFontConfiguration.h"
#include "kiln/labels/KLLabelBMFont.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace kiln;

namespace
{

const std::string kFont = std::string(ORLUNE_FIXTURES) + "labels/font.fnt";
const std::string kFontCRLF = std::string(ORLUNE_FIXTURES) + "labels/font_crlf.fnt";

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

    EXPECT_EQ(config->kerningAmount('B', 'C'), -3);
    EXPECT_EQ(config->kerningAmount('C', 'B'), 0);
    // second = -1 is stored with 0xFFFF in the low half of the key.
    EXPECT_EQ(config->m_pKerningDictionary.count((65u << 16) | 0xFFFFu), 1u);
    EXPECT_EQ(config->m_pKerningDictionary.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(LineEnds, BMFontConfigurationTest, ::testing::Values(&kFont, &kFontCRLF),
                         [](const ::testing::TestParamInfo<const std::string*>& info)
                         { return std::string(info.index == 0 ? "LF" : "CRLF"); });

class BMFontParseTest : public ::testing::Test
{
protected:
    void TearDown() override { KLPoolManager::sharedPoolManager()->pop(); }

    KLBMFontConfiguration* parse(const char* text)
    {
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
    EXPECT_EQ(config->m_pCharacterSet->size(), 2u);
    EXPECT_TRUE(config->m_pKerningDictionary.empty());
    EXPECT_EQ(config->m_nCommonHeight, 0);
    EXPECT_EQ(config->m_tPadding.left, 0);
    // A page without a quoted name gives no atlas.
    EXPECT_TRUE(config->m_sAtlasName.empty());
}

TEST_F(BMFontParseTest, CacheKeepsOneConfigurationPerSpelling)
{
    KLBMFontConfiguration* first = FNTConfigLoadFile(kFont.c_str());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(FNTConfigLoadFile(kFont.c_str()), first);
    const std::string other = std::string(ORLUNE_FIXTURES) + "labels/../labels/font.fnt";
    KLBMFontConfiguration* second = FNTConfigLoadFile(other.c_str());
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);

    EXPECT_EQ(FNTConfigLoadFile("labels/nothere.fnt"), nullptr);
    EXPECT_EQ(FNTConfigLoadFile(nullptr), nullptr);

    // The purge forgets everything; the next load parses again.
    first->retain();
    KLLabelBMFont::purgeCachedData();
    KLBMFontConfiguration* again = FNTConfigLoadFile(kFont.c_str());
    EXPECT_NE(again, first);
    first->release();
    FNTConfigRemoveCache();
    FNTConfigRemoveCache();
}

} // namespace
