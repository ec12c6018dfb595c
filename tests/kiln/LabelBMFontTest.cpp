#include "kiln/base/KLArray.h"
#include "kiln/labels/KLBMFontConfiguration.h"
#include "kiln/labels/KLLabelBMFont.h"
#include "kiln/nodes/KLNodeRGBA.h"
#include "kiln/sprites/KLSprite.h"
#include "tests/common/TextureTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace kiln;
using kiln::test::TextureGLTest;

namespace
{

// Glyphs of the fixture font (line height 32): A 10 × 20 (x offset 1, advance 12), B, C, D
// 10 × 20 (advance 12), W 40 × 20 (advance 42), i 4 × 20 (advance 3), space advance 8; all
// with y offset 2. Kerning B→C = -3.
const std::string kFont = std::string(ORLUNE_FIXTURES) + "labels/font.fnt";
const std::string kMissingPage = std::string(ORLUNE_FIXTURES) + "labels/missing_page.fnt";

class LabelBMFontTest : public TextureGLTest
{
protected:
    void TearDown() override
    {
        FNTConfigRemoveCache();
        TextureGLTest::TearDown();
    }

    static KLLabelBMFont* make(const char* text, float width = -1.0f, int alignment = 0)
    {
        return KLLabelBMFont::create(text, kFont.c_str(), width, alignment, KLPoint(0.0f, 0.0f));
    }

    static KLSprite* glyph(KLLabelBMFont* label, int tag) { return static_cast<KLSprite*>(label->getChildByTag(tag)); }

    // The glyph drawn for the character at that index of the displayed text, if any.
    static KLSprite* shownGlyph(KLLabelBMFont* label, size_t index)
    {
        KLSprite* sprite = glyph(label, static_cast<int>(index));
        return sprite != nullptr && sprite->isVisible() ? sprite : nullptr;
    }

    static std::u16string displayed(KLLabelBMFont* label) { return label->getDisplayedString(); }
};

TEST_F(LabelBMFontTest, TwoLinesAndNoKerningAcrossTheLineBreak)
{
    KLLabelBMFont* label = make("AB\nCD");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getContentSize().height, 64.0f);
    // Upper line: pen y 32, so y = 32 + (32 - 2) - 10 = 52; lower line 20.
    EXPECT_EQ(glyph(label, 0)->getPosition().x, 0.0f + 1.0f + 5.0f);
    EXPECT_EQ(glyph(label, 0)->getPosition().y, 52.0f);
    EXPECT_EQ(glyph(label, 1)->getPosition().x, 12.0f + 5.0f);
    EXPECT_EQ(glyph(label, 2), nullptr);
    // B and C stand on different lines: no kerning pair joins them.
    EXPECT_EQ(glyph(label, 3)->getPosition().x, 0.0f + 5.0f);
    EXPECT_EQ(glyph(label, 3)->getPosition().y, 20.0f);
    EXPECT_EQ(glyph(label, 4)->getPosition().x, 12.0f + 5.0f);
    EXPECT_EQ(label->getContentSize().width, 24.0f);
    EXPECT_STREQ(label->getString(), "AB\nCD");
    EXPECT_EQ(label->kerningAmountForFirst('B', 'C'), -3);

    // Within a line the pair counts; a line break made by wrapping parts it like a typed one.
    label->setString("ABC");
    EXPECT_EQ(glyph(label, 2)->getPosition().x, 24.0f - 3.0f + 5.0f);
    label->setLineBreakWithoutSpace(true);
    label->setWidth(22.0f);
    ASSERT_EQ(displayed(label), u"AB\nC");
    EXPECT_EQ(glyph(label, 3)->getPosition().x, 0.0f + 5.0f);
}

TEST_F(LabelBMFontTest, SizeRulesForTrailingLineFeedWideLastGlyphAndMissingCharacters)
{
    KLLabelBMFont* label = make("AB\n");
    EXPECT_EQ(label->getContentSize().height, 32.0f);
    // A last glyph wider than its advance widens the label: 2 + 40 (the W's width).
    label->setString("iW");
    EXPECT_EQ(label->getContentSize().width, 3.0f + 42.0f);
    label->setString("Wi");
    EXPECT_EQ(label->getContentSize().width, 42.0f + 3.0f + 1.0f);
    // Characters the font lacks take no space and get no sprite; their index is used up.
    label->setString("AzB");
    EXPECT_EQ(glyph(label, 1)->isVisible(), false);
    EXPECT_EQ(glyph(label, 2)->getPosition().x, 12.0f + 5.0f);
    label->setString("zz");
    EXPECT_EQ(label->getContentSize().width, 0.0f);
    // Ill-formed UTF-8 shows as the empty text.
    label->setString("\xff\xfe");
    EXPECT_EQ(label->getContentSize().width, 0.0f);
}

TEST_F(LabelBMFontTest, ShorterTextHidesAndReusesSprites)
{
    KLLabelBMFont* label = make("ABCDA");
    KLSprite* first = glyph(label, 0);
    label->setString("C");
    EXPECT_EQ(glyph(label, 0), first);
    EXPECT_TRUE(first->isVisible());
    for (int tag = 1; tag < 5; ++tag)
    {
        EXPECT_FALSE(glyph(label, tag)->isVisible()) << tag;
    }
    EXPECT_EQ(label->getChildrenCount(), 5u);
}

struct WrapCase
{
    const char* name;
    const char* text;
    float width;
    bool anyCharacter;
    const char16_t* expected;
};

class LabelBMFontWrapTest : public LabelBMFontTest, public ::testing::WithParamInterface<WrapCase>
{
};

TEST_P(LabelBMFontWrapTest, BreaksLinesToTheWidth)
{
    const WrapCase& c = GetParam();
    KLLabelBMFont* label = make(c.text);
    label->setLineBreakWithoutSpace(c.anyCharacter);
    label->setWidth(c.width);
    EXPECT_EQ(displayed(label), std::u16string(c.expected));
    // Laying out again from the same text gives the same result, also on a label whose
    // hidden sprites from a longer text sit at other indices.
    label->setString(c.text);
    EXPECT_EQ(displayed(label), std::u16string(c.expected));
    KLLabelBMFont* reused = make("ABCDABCDABCDA");
    reused->setLineBreakWithoutSpace(c.anyCharacter);
    reused->setWidth(c.width);
    reused->setString(c.text);
    EXPECT_EQ(displayed(reused), std::u16string(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, LabelBMFontWrapTest,
                         ::testing::Values(WrapCase{"Fits", "AB CD", 100.0f, false, u"AB CD"},
                                           // The word that does not fit moves to the next line with its letters.
                                           WrapCase{"WordMoves", "AB CD", 40.0f, false, u"AB\nCD"},
                                           // A word longer than the width stays whole on its own line.
                                           WrapCase{"LongWordOverflows", "ABCDABCD", 30.0f, false, u"ABCDABCD"},
                                           WrapCase{"LongWordAfterShort", "A ABCDABCD", 30.0f, false, u"A\nABCDABCD"},
                                           // C's right edge is exactly 30 from A's left edge: it still fits.
                                           WrapCase{"AnyCharacter", "ABCD", 30.0f, true, u"ABC\nD"},
                                           // A glyph wider than the width stands alone on its line.
                                           WrapCase{"WideGlyphAlone", "AWB", 30.0f, true, u"A\nW\nB"},
                                           WrapCase{"WideGlyphFirst", "WW", 30.0f, true, u"W\nW"},
                                           WrapCase{"LineFeedThenWrap", "AB\nCD AB", 40.0f, false, u"AB\nCD\nAB"},
                                           WrapCase{"LineFeedAnyCharacter", "A\nABCD", 30.0f, true, u"A\nABC\nD"},
                                           // Characters the font lacks stay in the text, taking no space; a
                                           // CRLF is one line break and a blank line stays.
                                           WrapCase{"MissingGlyphKept", "A?BC", 100.0f, false, u"A?BC"},
                                           WrapCase{"MissingGlyphLast", "AB?", 100.0f, false, u"AB?"},
                                           WrapCase{"MissingGlyphMovesWithItsWord", "AB C?D", 40.0f, false, u"AB\nC?D"},
                                           WrapCase{"MissingGlyphAnyCharacter", "A?BCD", 30.0f, true, u"A?BC\nD"},
                                           WrapCase{"CrLf", "AB\r\nCD", 100.0f, false, u"AB\r\nCD"},
                                           WrapCase{"BlankLine", "AB\n\nCD", 100.0f, false, u"AB\n\nCD"},
                                           WrapCase{"BlankLineBeforeLongWord", "AB\n\nABCDABCD", 30.0f, false,
                                                    u"AB\n\nABCDABCD"}),
                         [](const ::testing::TestParamInfo<WrapCase>& info) { return std::string(info.param.name); });

TEST_F(LabelBMFontTest, WrappedLinesStackDownwards)
{
    KLLabelBMFont* label = make("AB CD", 40.0f);
    // The space at the end of the upper line is dropped.
    EXPECT_EQ(displayed(label), u"AB\nCD");
    EXPECT_EQ(label->getContentSize().height, 64.0f);
    EXPECT_EQ(glyph(label, 3)->getPosition().y, 20.0f);
    // C opens its line: B, now on the line above, does not kern it.
    EXPECT_EQ(glyph(label, 3)->getPosition().x, 5.0f);
    EXPECT_EQ(glyph(label, 4)->getPosition().x, 17.0f);
}

TEST_F(LabelBMFontTest, RightAndCentreAlignmentShiftEachLine)
{
    // Content width 24 (line "AB"); the lower line "C" ends at 5 + 5 = 10.
    KLLabelBMFont* right = make("AB\nC", -1.0f, 2);
    const float rightEdgeOfC = 5.0f + 5.0f;
    EXPECT_EQ(glyph(right, 3)->getPosition().x, 5.0f + (24.0f - rightEdgeOfC));
    // The upper line ends at 17 + 5 = 22: shifted by 2.
    EXPECT_EQ(glyph(right, 0)->getPosition().x, 6.0f + 2.0f);

    KLLabelBMFont* centre = make("AB\nC", -1.0f, 1);
    EXPECT_EQ(glyph(centre, 3)->getPosition().x, 5.0f + (12.0f - rightEdgeOfC * 0.5f));
    EXPECT_EQ(glyph(centre, 0)->getPosition().x, 6.0f + 1.0f);
}

// Each line moves as a whole by what its last glyph leaves free at the right, also when the
// line ends in characters the font lacks; its glyphs keep their spacing.
TEST_F(LabelBMFontTest, LinesEndingInMissingGlyphsAlignByTheirLastGlyph)
{
    const struct
    {
        const char* text;
        float width;
    } cases[] = {{"AB?\nC", -1.0f}, {"AB\r\nCD?", -1.0f}, {"A?\n?\nCD", -1.0f}, {"AB C?D?", 40.0f}};
    for (const auto& c : cases)
    {
        KLLabelBMFont* left = make(c.text, c.width, 0);
        const std::u16string shown = displayed(left);
        const float contentWidth = left->getContentSize().width;
        for (int alignment : {1, 2})
        {
            SCOPED_TRACE(testing::Message() << c.text << " alignment " << alignment);
            KLLabelBMFont* aligned = make(c.text, c.width, alignment);
            ASSERT_EQ(displayed(aligned), shown);
            size_t lineStart = 0;
            for (size_t end = 0; end <= shown.size(); ++end)
            {
                if (end < shown.size() && shown[end] != u'\n')
                {
                    continue;
                }
                float lineRight = 0.0f;
                for (size_t i = lineStart; i < end; ++i)
                {
                    if (KLSprite* g = shownGlyph(left, i))
                    {
                        lineRight = g->getPosition().x + g->getContentSize().width * 0.5f;
                    }
                }
                const float shift = (contentWidth - lineRight) * (alignment == 2 ? 1.0f : 0.5f);
                for (size_t i = lineStart; i < end; ++i)
                {
                    if (KLSprite* g = shownGlyph(left, i))
                    {
                        EXPECT_EQ(glyph(aligned, static_cast<int>(i))->getPosition().x, g->getPosition().x + shift)
                            << "glyph " << i;
                    }
                }
                lineStart = end + 1;
            }
        }
    }
}

TEST_F(LabelBMFontTest, MissingFontOrPageFailsCleanly)
{
    EXPECT_EQ(KLLabelBMFont::create("AB", "labels/nothere.fnt"), nullptr);
    EXPECT_EQ(KLLabelBMFont::create("AB", kMissingPage.c_str()), nullptr);

    // Without a font the label exists and shows nothing; a later font makes it usable.
    KLLabelBMFont* empty = KLLabelBMFont::create();
    ASSERT_NE(empty, nullptr);
    empty->setString("AB");
    EXPECT_EQ(empty->getContentSize().width, 0.0f);
    EXPECT_FALSE(empty->initWithString("AB", kMissingPage.c_str(), -1.0f, 0, KLPoint(0.0f, 0.0f)));
    EXPECT_EQ(empty->getConfiguration(), nullptr);
    EXPECT_TRUE(empty->initWithString("AB", kFont.c_str(), -1.0f, 0, KLPoint(0.0f, 0.0f)));
    EXPECT_EQ(empty->getContentSize().width, 24.0f);
    EXPECT_STREQ(empty->getFntFile(), kFont.c_str());
}

TEST_F(LabelBMFontTest, ColourCascadesToGlyphsButQueriesAnswerFalse)
{
    KLLabelBMFont* label = make("AB");
    EXPECT_FALSE(label->isCascadeColorEnabled());
    EXPECT_FALSE(label->isCascadeOpacityEnabled());
    label->setColor(klColor3B{255, 0, 0});
    label->setOpacity(128);
    EXPECT_EQ(glyph(label, 1)->getDisplayedColor().g, 0);
    EXPECT_EQ(glyph(label, 1)->getDisplayedOpacity(), 128);
    // Glyphs made later take the label's displayed values.
    label->setString("ABC");
    EXPECT_EQ(glyph(label, 2)->getDisplayedColor().g, 0);
    EXPECT_EQ(glyph(label, 2)->getDisplayedOpacity(), 128);
}

TEST_F(LabelBMFontTest, AnchorAndScaleRelayOut)
{
    KLLabelBMFont* label = make("AB CD", 40.0f);
    EXPECT_EQ(displayed(label), u"AB\nCD");
    // A glyph moved by hand stays where it is until a layout puts it back.
    KLSprite* first = glyph(label, 0);
    const KLPoint laidOut = first->getPosition();
    first->setPosition(KLPoint(-100.0f, -100.0f));
    // The anchor the label already has: no layout.
    EXPECT_EQ(label->getAnchorPoint().x, 0.5f);
    EXPECT_EQ(label->getAnchorPoint().y, 0.5f);
    label->setAnchorPoint(KLPoint(0.5f, 0.5f));
    EXPECT_EQ(first->getPosition().x, -100.0f);
    EXPECT_EQ(first->getPosition().y, -100.0f);
    // A new anchor lays the label out again.
    label->setAnchorPoint(KLPoint(0.0f, 0.0f));
    EXPECT_EQ(first->getPosition().x, laidOut.x);
    EXPECT_EQ(first->getPosition().y, laidOut.y);
    // At scale 0.5 the glyph edges halve, so the whole text fits in 40.
    label->setScale(0.5f);
    EXPECT_EQ(displayed(label), u"AB CD");
}

TEST_F(LabelBMFontTest, DrawsGlyphsInsideItsBox)
{
    KLLabelBMFont* label = make("AB");
    label->setAnchorPoint(KLPoint(0.0f, 0.0f));
    label->setPosition(KLPoint(10.0f, 5.0f));
    clear(klColor4B{0, 0, 0, 255});
    label->visit();
    // A covers pixels x 11..20, B 22..31, y 5 + 32 - 2 - 20 = 15 .. 35; the gap between A and B is empty.
    EXPECT_TRUE(pixelNear(15, 25, klColor4B{255, 255, 255, 255}));
    EXPECT_TRUE(pixelNear(27, 25, klColor4B{255, 255, 255, 255}));
    EXPECT_TRUE(pixelNear(21, 25, klColor4B{0, 0, 0, 255}));
    EXPECT_TRUE(pixelNear(15, 40, klColor4B{0, 0, 0, 255}));
    EXPECT_TRUE(pixelNear(15, 10, klColor4B{0, 0, 0, 255}));
}

// A font whose line height and kerning are the largest ints and whose advances are the largest
// shorts: the layout adds them up without overflowing.
TEST_F(LabelBMFontTest, LargestMetricsAddUpWithoutOverflow)
{
    const std::string font = std::string(ORLUNE_FIXTURES) + "labels/huge_metrics.fnt";
    KLLabelBMFont* label = KLLabelBMFont::create("AB\nAB", font.c_str(), -1.0f, 0, KLPoint(0.0f, 0.0f));
    ASSERT_NE(label, nullptr);
    const long long height = 2147483647;
    EXPECT_EQ(label->getContentSize().height, static_cast<float>(2 * height));
    // B after A: advance 32767, kerning 2147483647.
    EXPECT_EQ(glyph(label, 1)->getPosition().x, 32767.0f + 5.0f + static_cast<float>(height));
    // Upper line: pen y = line height, so y = 2 × line height + 32768 - 10.
    EXPECT_EQ(glyph(label, 0)->getPosition().y, static_cast<float>(2 * height + 32768) - 10.0f);
    EXPECT_EQ(label->getContentSize().width, static_cast<float>(2 * 32767 + height));
}

// A width that is no number is refused: the label keeps wrapping to the width it had.
TEST_F(LabelBMFontTest, WidthThatIsNoNumberIsRefused)
{
    for (float width : {INFINITY, -INFINITY, NAN})
    {
        KLLabelBMFont* label = make("AB CD", 40.0f);
        label->setWidth(width);
        EXPECT_EQ(displayed(label), u"AB\nCD") << width;
        KLLabelBMFont* created = KLLabelBMFont::create("AB CD", kFont.c_str(), width, 0, KLPoint(0.0f, 0.0f));
        ASSERT_NE(created, nullptr);
        EXPECT_EQ(displayed(created), u"AB CD") << width;
    }
}

} // namespace
