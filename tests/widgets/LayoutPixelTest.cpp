// Layouts drawn on the shared headless GL context (64 x 64, RGB565, depth 24 + stencil 8): the
// backgrounds, which are node children outside the widget list, and both kinds of clipping.
#include "extensions/widgets/KLScale9Sprite.h"
#include "extensions/widgets/Layout.h"
#include "kiln/base/KLArray.h"
#include "kiln/draw_nodes/KLDrawNode.h"
#include "kiln/sprites/KLSprite.h"
#include "tests/common/TextureTestSupport.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using namespace kiln;
using namespace kiln::ui;
using kiln::extension::KLScale9Sprite;

namespace
{

// Opaque colours compared against read-back pixels; black is the cleared background, so it marks
// where nothing was drawn.
const klColor4B kBlack = {0, 0, 0, 255};
const klColor4B kRed = {255, 0, 0, 255};
const klColor4B kGreen = {0, 255, 0, 255};
const klColor4B kBlue = {0, 0, 255, 255};
const klColor4B kWhite = {255, 255, 255, 255};
const klColor4B kCyan = {0, 255, 255, 255};
const klColor4B kYellow = {255, 255, 0, 255};

// Fixture path under the directory the build supplies; the tests below expect white, cyan and blue
// in its corner and centre cells, green on its top edge and yellow on its left edge.
const std::string kNine = std::string(ORLUNE_FIXTURES) + "widgets/nine.png"; // 30 × 30, 3 × 3 cells

// With a new layout's anchor at its corner, the position is the bottom-left of the box in the
// parent's space.
Layout* panel(float x, float y, float w, float h)
{
    Layout* layout = Layout::create();
    layout->setSize(KLSize(w, h));
    layout->setPosition(KLPoint(x, y));
    return layout;
}

// A filled panel of the colour, as a child of `parent`.
Layout* fill(Layout* parent, float x, float y, float w, float h, const klColor4B& color)
{
    Layout* layout = panel(x, y, w, h);
    layout->setBackGroundColorType(LAYOUT_COLOR_SOLID);
    layout->setBackGroundColor(klColor3BMake(color.r, color.g, color.b));
    // A null parent leaves the panel as a root that the test visits itself.
    if (parent != nullptr)
    {
        parent->addChild(layout);
    }
    return layout;
}

Layout* clipping(float x, float y, float w, float h, int type)
{
    Layout* layout = panel(x, y, w, h);
    // The type is set before clipping is switched on; the stencil-probe test shows the stencil
    // node depends on both settings.
    layout->setClippingType(type);
    layout->setClippingEnabled(true);
    return layout;
}

// A layout whose stencil node can be looked at.
class StencilProbe : public Layout
{
public:
    // Builds the subclass the way Layout::create builds a layout, so that the protected stencil
    // member can be read back.
    static StencilProbe* create()
    {
        auto* probe = new StencilProbe();
        probe->init();
        probe->autorelease();
        return probe;
    }
    // Null whenever the layout currently holds no stencil node.
    KLDrawNode* stencil() const { return m_pClippingStencil; }
};

class LayoutPixelTest : public kiln::test::TextureGLTest
{
protected:
    // The GL context is shared between tests, so stencil and scissor state is put back to defaults
    // before the base teardown; a test that stopped midway could otherwise leave clipping on for
    // the next one.
    void TearDown() override
    {
        glDisable(GL_STENCIL_TEST);
        glDisable(GL_SCISSOR_TEST);
        glStencilMask(0xFF);
        glStencilFunc(GL_ALWAYS, 0, 0xFF);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        TextureGLTest::TearDown();
    }

    // Nested stencil-clipping layouts: the outermost covers 8..56, each inner one the same, the
    // innermost only 8..24; its red child reaches 8..56.
    Layout* nestedStencils(int depth)
    {
        // Example with depth 3: the outer 48 box at (8, 8), one 48 inner box at its origin, then a
        // 16 innermost box, so the red child shows only over 8..24 on both axes.
        Layout* outer = clipping(8, 8, 48, 48, LAYOUT_CLIPPING_STENCIL);
        Layout* parent = outer;
        // Level 1 is the outer layout, so depth n adds n - 1 inner layouts.
        for (int level = 2; level <= depth; ++level)
        {
            const float side = level == depth ? 16.0f : 48.0f;
            Layout* inner = clipping(0, 0, side, side, LAYOUT_CLIPPING_STENCIL);
            parent->addChild(inner);
            parent = inner;
        }
        // The red fill is as large as the outer box, so any clipping by the innermost level shows
        // as black between 24 and 56.
        fill(parent, 0, 0, 48, 48, kRed);
        return outer;
    }
};

} // namespace

TEST_F(LayoutPixelTest, ColourBackgroundIsDrawnByTheNodeVisit)
{
    // With no parent, the visit draws the layout at its own position, covering 8..40.
    Layout* layout = fill(nullptr, 8, 8, 32, 32, kRed);
    layout->visit();
    EXPECT_TRUE(pixelNear(20, 20, kRed));
    EXPECT_TRUE(pixelNear(4, 4, kBlack));
    EXPECT_TRUE(pixelNear(44, 44, kBlack));
}

TEST_F(LayoutPixelTest, BackgroundImageIsCentredPlainOrStretchedNineSlice)
{
    Layout* layout = panel(2, 2, 60, 60);
    // Loading the image adds a plain sprite as the layout's only node child. It is not a widget
    // child, so the next lines reach it through KLNode's list.
    layout->setBackGroundImage(kNine.c_str());
    auto* sprite = dynamic_cast<KLSprite*>(static_cast<KLNode*>(layout->KLNode::getChildren()->objectAtIndex(0)));
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->getContentSize().equals(KLSize(30.0f, 30.0f)));
    layout->visit();
    // 30 × 30 centred: 17..47.
    EXPECT_TRUE(pixelNear(5, 5, kBlack));
    EXPECT_TRUE(pixelNear(20, 20, kWhite));
    // (32, 32) falls in the image's centre cell, while (20, 20) and (44, 44) fall in its
    // bottom-left and top-right cells.
    EXPECT_TRUE(pixelNear(32, 32, kCyan));
    EXPECT_TRUE(pixelNear(44, 44, kBlue));

    // The same file in a nine-slice image over the whole layout: 10-point corners.
    layout->setBackGroundImageScale9Enabled(true);
    ASSERT_EQ(layout->KLNode::getChildrenCount(), 1u);
    ASSERT_NE(dynamic_cast<KLScale9Sprite*>(layout->KLNode::getChildren()->objectAtIndex(0)), nullptr);
    clear(kBlack);
    layout->visit();
    // With the slices stretched over 2..62, the 10-point corners span 2..12 and 52..62, so points
    // 3 in from the border land in corner or edge cells.
    EXPECT_TRUE(pixelNear(5, 5, kWhite));
    EXPECT_TRUE(pixelNear(32, 32, kCyan));
    EXPECT_TRUE(pixelNear(58, 58, kBlue));
    EXPECT_TRUE(pixelNear(32, 58, kGreen));
    EXPECT_TRUE(pixelNear(5, 32, kYellow));
}

TEST_F(LayoutPixelTest, StencilClippingCutsChildrenToTheLayout)
{
    Layout* layout = clipping(8, 8, 32, 32, LAYOUT_CLIPPING_STENCIL);
    // The red child covers 0..64 on screen, far beyond the 8..40 box, so any red outside the box
    // means the clip did not hold.
    fill(layout, -8, -8, 64, 64, kRed);
    layout->visit();
    EXPECT_TRUE(pixelNear(4, 4, kBlack));
    EXPECT_TRUE(pixelNear(9, 9, kRed));
    EXPECT_TRUE(pixelNear(38, 38, kRed));
    EXPECT_TRUE(pixelNear(44, 20, kBlack));
    EXPECT_TRUE(pixelNear(20, 44, kBlack));
    // The visit switches the stencil test off again when it finishes.
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
}

TEST_F(LayoutPixelTest, EightNestedStencilsClipAndTheNinthDrawsUnclipped)
{
    // Whatever the caller had set comes back afterwards.
    glStencilFunc(GL_LEQUAL, 3, 0x0F);
    glStencilOp(GL_INCR, GL_DECR, GL_INVERT);
    glStencilMask(0xA5);

    // With eight levels, the innermost 16 box clips the red to 8..24, so (40, 40) stays black.
    Layout* eight = nestedStencils(8);
    eight->visit();
    EXPECT_TRUE(pixelNear(12, 12, kRed));
    EXPECT_TRUE(pixelNear(40, 40, kBlack));

    clear(kBlack);
    // With the context's 8 stencil bits, eight levels clip and the ninth does not. The ninth's 16
    // box leaves (40, 40) red, while the eighth level's 48 box still blacks out (60, 60).
    Layout* nine = nestedStencils(9);
    nine->visit();
    EXPECT_TRUE(pixelNear(12, 12, kRed));
    EXPECT_TRUE(pixelNear(40, 40, kRed));   // the ninth does not clip
    EXPECT_TRUE(pixelNear(60, 60, kBlack)); // the eighth still does

    // A later frame starts from the outermost bit again.
    clear(kBlack);
    // Visiting the eight-level tree again after the nine-level one must clip as before, so no
    // marks from the earlier frame may stay in force.
    eight->visit();
    EXPECT_TRUE(pixelNear(40, 40, kBlack));
    EXPECT_TRUE(pixelNear(12, 12, kRed));

    // Reads back each stencil setting changed at the start; each one must equal what the test set.
    GLint func = 0, ref = 0, valueMask = 0, fail = 0, depthFail = 0, depthPass = 0, writeMask = 0;
    glGetIntegerv(GL_STENCIL_FUNC, &func);
    glGetIntegerv(GL_STENCIL_REF, &ref);
    glGetIntegerv(GL_STENCIL_VALUE_MASK, &valueMask);
    glGetIntegerv(GL_STENCIL_FAIL, &fail);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_FAIL, &depthFail);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, &depthPass);
    glGetIntegerv(GL_STENCIL_WRITEMASK, &writeMask);
    EXPECT_EQ(func, GL_LEQUAL);
    EXPECT_EQ(ref, 3);
    EXPECT_EQ(valueMask, 0x0F);
    EXPECT_EQ(fail, GL_INCR);
    EXPECT_EQ(depthFail, GL_DECR);
    EXPECT_EQ(depthPass, GL_INVERT);
    EXPECT_EQ(writeMask, 0xA5);
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
}

TEST_F(LayoutPixelTest, StencilExistsOnlyWhileStencilClippingIsOn)
{
    StencilProbe* layout = StencilProbe::create();
    // Enabling clipping with the default type creates a stencil node, so a new layout's clipping
    // type is stencil.
    layout->setClippingEnabled(true);
    KLDrawNode* first = layout->stencil();
    ASSERT_NE(first, nullptr);
    // Scissor clipping drops the stencil node but leaves clipping on.
    layout->setClippingType(LAYOUT_CLIPPING_SCISSOR);
    EXPECT_EQ(layout->stencil(), nullptr);
    EXPECT_TRUE(layout->isClippingEnabled());
    layout->setClippingType(LAYOUT_CLIPPING_STENCIL);
    EXPECT_NE(layout->stencil(), nullptr);
    layout->setClippingEnabled(false);
    EXPECT_EQ(layout->stencil(), nullptr);
}

TEST_F(LayoutPixelTest, ScissorClippingCutsChildrenAndSwitchesTheTestBack)
{
    // Same geometry as the stencil test, with (44, 44) outside the box on both axes.
    Layout* layout = clipping(8, 8, 32, 32, LAYOUT_CLIPPING_SCISSOR);
    fill(layout, -8, -8, 64, 64, kRed);
    layout->visit();
    EXPECT_TRUE(pixelNear(4, 4, kBlack));
    EXPECT_TRUE(pixelNear(9, 9, kRed));
    EXPECT_TRUE(pixelNear(38, 38, kRed));
    EXPECT_TRUE(pixelNear(44, 44, kBlack));
    // The scissor test is off after the visit, so later drawing is not cut.
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
}

TEST_F(LayoutPixelTest, NestedScissorClipsToTheIntersectionOnlyForItsOwnSubtree)
{
    // outer: 8..56 square. inner: x 16..32, y 0..32 (sticking out below), drawn before a green
    // sibling that covers the whole outer panel.
    Layout* outer = clipping(8, 8, 48, 48, LAYOUT_CLIPPING_SCISSOR);
    // Inner's (8, -8) is relative to outer's corner at (8, 8), giving screen x 16..32 and y 0..32.
    // Intersecting that with outer's 8..56 gives the clipping rect below: origin (16, 8), size 16
    // × 24.
    Layout* inner = clipping(8, -8, 16, 32, LAYOUT_CLIPPING_SCISSOR);
    outer->addChild(inner);
    fill(inner, -16, -16, 64, 64, kRed);
    Layout* after = fill(outer, -8, -8, 64, 64, kGreen);
    // Z order 1 draws the green sibling after inner's subtree, and -1 draws the blue one before
    // it, so blue shows only where inner's red does not.
    after->setZOrder(1);
    Layout* below = fill(outer, -8, -8, 64, 64, kBlue);
    below->setZOrder(-1);

    const KLRect rect = inner->getClippingRect();
    EXPECT_EQ(rect.origin.x, 16.0f);
    EXPECT_EQ(rect.origin.y, 8.0f);
    EXPECT_EQ(rect.size.width, 16.0f);
    EXPECT_EQ(rect.size.height, 24.0f);

    // Green drawn last covers the outer box whole: the inner box must not stay in force.
    after->setVisible(false);
    outer->visit();
    EXPECT_TRUE(pixelNear(20, 20, kRed));
    EXPECT_TRUE(pixelNear(20, 4, kBlack)); // below the outer panel
    // (40, 20) lies inside the outer box but right of inner's 16..32, so the blue drawn underneath
    // shows there.
    EXPECT_TRUE(pixelNear(40, 20, kBlue));
    EXPECT_TRUE(pixelNear(60, 60, kBlack));
    after->setVisible(true);
    clear(kBlack);
    outer->visit();
    // (50, 50) and (10, 50) are outside inner's box, so the green there shows that only the outer
    // box applies after inner's subtree.
    EXPECT_TRUE(pixelNear(50, 50, kGreen));
    EXPECT_TRUE(pixelNear(10, 50, kGreen));
    EXPECT_TRUE(pixelNear(60, 60, kBlack));
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
}

namespace
{

struct BoxCase
{
    const char* name;
    // A LAYOUT_CLIPPING_* value passed on to clipping().
    int type;
    // The layout's anchor; the tests compute the layout's position from it.
    KLPoint anchor;
};

// Lets gtest print the case by its name instead of dumping the struct's bytes.
void PrintTo(const BoxCase& c, std::ostream* out)
{
    *out << c.name;
}

class ClippingBoxTest : public LayoutPixelTest, public ::testing::WithParamInterface<BoxCase>
{
protected:
    // Red inside the box 16..48 (both axes) right up to its edges, black around it.
    void expectRedOnlyInTheBox()
    {
        // Each inside point sits 2 in from a corner of the 16..48 box, so a box off by more than 2
        // in any direction fails at least one check.
        for (const KLPoint& inside : {KLPoint(18, 18), KLPoint(46, 18), KLPoint(18, 46), KLPoint(46, 46)})
        {
            EXPECT_TRUE(pixelNear(static_cast<int>(inside.x), static_cast<int>(inside.y), kRed))
                << inside.x << ", " << inside.y;
        }
        // Each outside point lies 4 beyond the middle of one edge.
        for (const KLPoint& outside : {KLPoint(12, 32), KLPoint(52, 32), KLPoint(32, 12), KLPoint(32, 52)})
        {
            EXPECT_TRUE(pixelNear(static_cast<int>(outside.x), static_cast<int>(outside.y), kBlack))
                << outside.x << ", " << outside.y;
        }
    }
};

} // namespace

// A 32 × 32 clipping layout placed by its anchor so that its box covers 16..48, with a red child
// twice its size over it: whatever the anchor, the red shows exactly in the box.
TEST_P(ClippingBoxTest, ClipsToTheLayoutsBoxWhateverItsAnchor)
{
    const BoxCase& c = GetParam();
    // A position of 16 + 32 × anchor puts the box's bottom-left at (16, 16) for any anchor; with
    // anchor (0.5, 0.5) the position is (32, 32).
    Layout* layout = clipping(16.0f + 32.0f * c.anchor.x, 16.0f + 32.0f * c.anchor.y, 32, 32, c.type);
    layout->setAnchorPoint(c.anchor);
    // The red child's (-16, -16) is relative to the box's bottom-left, so it covers 0..64 and
    // overlaps the box by 16 on every side.
    fill(layout, -16, -16, 64, 64, kRed);
    layout->visit();
    expectRedOnlyInTheBox();
}

// The box follows the layout from frame to frame: drawn first elsewhere, then moved by itself or
// by its parent so that its box covers 16..48.
TEST_P(ClippingBoxTest, ClipsWhereTheLayoutIsNowAfterAMove)
{
    const BoxCase& c = GetParam();
    Layout* parent = panel(0, 0, 64, 64);
    // With offset 4 the first box covers 4..36, so (6, 6) is red only if the first visit clipped
    // there.
    Layout* layout = clipping(4.0f + 32.0f * c.anchor.x, 4.0f + 32.0f * c.anchor.y, 32, 32, c.type);
    layout->setAnchorPoint(c.anchor);
    fill(layout, -16, -16, 64, 64, kRed);
    parent->addChild(layout);
    parent->visit();
    ASSERT_TRUE(pixelNear(6, 6, kRed));

    // The layout moves by its own position, so its box now covers 16..48.
    layout->setPosition(KLPoint(16.0f + 32.0f * c.anchor.x, 16.0f + 32.0f * c.anchor.y));
    clear(kBlack);
    parent->visit();
    expectRedOnlyInTheBox();

    layout->setPosition(KLPoint(4.0f + 32.0f * c.anchor.x, 4.0f + 32.0f * c.anchor.y));
    // The layout is back at 4 inside the parent, and the parent has moved 12 on both axes, so the
    // box again covers 16..48.
    parent->setPosition(KLPoint(12.0f, 12.0f));
    clear(kBlack);
    parent->visit();
    expectRedOnlyInTheBox();
}

INSTANTIATE_TEST_SUITE_P(Table, ClippingBoxTest,
                         ::testing::Values(BoxCase{"ScissorAtTheCorner", LAYOUT_CLIPPING_SCISSOR, KLPoint(0.0f, 0.0f)},
                                           BoxCase{"ScissorAtTheCentre", LAYOUT_CLIPPING_SCISSOR, KLPoint(0.5f, 0.5f)},
                                           BoxCase{"ScissorTopRight", LAYOUT_CLIPPING_SCISSOR, KLPoint(1.0f, 1.0f)},
                                           BoxCase{"StencilAtTheCentre", LAYOUT_CLIPPING_STENCIL, KLPoint(0.5f, 0.5f)},
                                           BoxCase{"StencilTopRight", LAYOUT_CLIPPING_STENCIL, KLPoint(1.0f, 1.0f)}),
                         [](const ::testing::TestParamInfo<BoxCase>& info) { return std::string(info.param.name); });

TEST_F(LayoutPixelTest, UnknownClippingTypeDrawsNothing)
{
    // 5 is not one of the named clipping types; the test expects neither the layout nor its red
    // child to be drawn.
    Layout* layout = clipping(8, 8, 32, 32, 5);
    fill(layout, 0, 0, 32, 32, kRed);
    layout->visit();
    EXPECT_TRUE(pixelNear(20, 20, kBlack));
}
