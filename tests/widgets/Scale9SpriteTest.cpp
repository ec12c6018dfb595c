/*
 * Tests for KLScale9Sprite: it cuts an image or sprite frame into nine tagged child sprites held
 * in one batch node, and frames stored rotated in a sheet are handled too. It lays those parts out
 * for a new preferred size and passes colour and opacity to each part. A failed load leaves it
 * unchanged, and its drawing on the test GL context is checked. The fixture helpers reach each
 * part through the node's single batch child by tag. Pixel checks probe the nine coloured cells of
 * the fixture pictures, one probe per laid-out region. Tests that use sheet frames call loadSheet
 * first, and TearDown purges the shared frame cache so those frames do not reach the next test.
 */
#include "extensions/widgets/KLScale9Sprite.h"
#include "kiln/actions/KLActionInterval.h"
#include "kiln/base/KLArray.h"
#include "kiln/base/KLAutoreleasePool.h"
#include "kiln/core/KLDirector.h"
#include "kiln/core/KLScheduler.h"
#include "kiln/nodes/KLLayer.h"
#include "kiln/sprites/KLSprite.h"
#include "kiln/sprites/KLSpriteBatchNode.h"
#include "kiln/sprites/KLSpriteFrameCache.h"
#include "tests/common/TextureTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

using namespace kiln;
using kiln::extension::KLScale9Sprite;
using kiln::test::TextureGLTest;

namespace
{

// Opaque colours of the fixture pictures' cells, compared channel by channel against pixels read
// back from the context.
const klColor4B kRed = {255, 0, 0, 255};
const klColor4B kGreen = {0, 255, 0, 255};
const klColor4B kBlue = {0, 0, 255, 255};
const klColor4B kYellow = {255, 255, 0, 255};
const klColor4B kCyan = {0, 255, 255, 255};
const klColor4B kMagenta = {255, 0, 255, 255};
const klColor4B kWhite = {255, 255, 255, 255};
const klColor4B kGrey = {128, 128, 128, 255};
const klColor4B kOrange = {255, 128, 0, 255};

// The colours of the fixtures' 3 × 3 cells, top row first (see make_widgets.py).
const klColor4B kGrid[3][3] = {{kRed, kGreen, kBlue}, {kYellow, kCyan, kMagenta}, {kWhite, kGrey, kOrange}};

// The fixture root and the folder name are joined with no separator added, so ORLUNE_FIXTURES has
// to end with one for the path to resolve.
std::string fixture(const char* name)
{
    return std::string(ORLUNE_FIXTURES) + "widgets/" + name;
}

void expectSize(const KLSize& actual, float width, float height)
{
    EXPECT_FLOAT_EQ(actual.width, width);
    EXPECT_FLOAT_EQ(actual.height, height);
}

// Origins get an absolute tolerance instead of FLOAT_EQ, because FLOAT_EQ compares within a few
// units in the last place and leaves almost no slack around an expected origin of 0.
void expectRect(const KLRect& actual, float x, float y, float width, float height)
{
    EXPECT_NEAR(actual.origin.x, x, 1e-4);
    EXPECT_NEAR(actual.origin.y, y, 1e-4);
    EXPECT_FLOAT_EQ(actual.size.width, width);
    EXPECT_FLOAT_EQ(actual.size.height, height);
}

class Scale9SpriteTest : public TextureGLTest
{
protected:
    // The shared frame cache outlives each test, so it is purged before the base teardown;
    // otherwise a frame added by loadSheet would still be found by name in the next test.
    void TearDown() override
    {
        KLSpriteFrameCache::purgeSharedSpriteFrameCache();
        TextureGLTest::TearDown();
    }

    static void loadSheet()
    {
        KLSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(fixture("sheet.plist").c_str());
    }

    // A node showing nine.png (30 × 30) cut by the insets.
    static KLScale9Sprite* nine(const KLRect& insets = KLRectZero)
    {
        // The helpers use EXPECT rather than ASSERT because gtest's ASSERT macros return from a
        // void function, and these helpers return a value; a failure is reported and the caller
        // still receives the pointer.
        KLScale9Sprite* sprite = KLScale9Sprite::create();
        EXPECT_NE(sprite, nullptr);
        EXPECT_TRUE(sprite->initWithFile(insets, fixture("nine.png").c_str()));
        return sprite;
    }

    // Returns the node's only child as a batch node, or null when that child is another kind of
    // node; the count check flags any extra child.
    static KLSpriteBatchNode* batchOf(KLScale9Sprite* sprite)
    {
        EXPECT_EQ(sprite->getChildrenCount(), 1u);
        return dynamic_cast<KLSpriteBatchNode*>(sprite->getChildren()->objectAtIndex(0));
    }

    // Tags 0 to 8 name the parts as listed in kDefaultCut; the result is null when there is no
    // batch node or no child with that tag.
    static KLSprite* part(KLScale9Sprite* sprite, int tag)
    {
        KLSpriteBatchNode* batch = batchOf(sprite);
        return batch == nullptr ? nullptr : dynamic_cast<KLSprite*>(batch->getChildByTag(tag));
    }

    // The node's content box spans (x0, y0)–(x0 + w, y0 + h) on screen; one probe sits in the
    // middle of each of the nine laid-out regions, whose corners are cornerW × cornerH.
    static void expectGrid(float x0, float y0, float w, float h, float cornerW, float cornerH)
    {
        // Worked example: expectGrid(2, 12, 60, 40, 10, 10) gives xs {7, 32, 57}, the middle of
        // the left corner, the stretched middle and the right corner.
        const float xs[3] = {x0 + cornerW / 2, x0 + w / 2, x0 + w - cornerW / 2};
        // Screen y grows upward, so the top row of kGrid is probed at the largest y: with the same
        // call, ys is {47, 32, 17}.
        const float ys[3] = {y0 + h - cornerH / 2, y0 + h / 2, y0 + cornerH / 2};
        for (int row = 0; row < 3; ++row)
        {
            for (int col = 0; col < 3; ++col)
            {
                EXPECT_TRUE(pixelNear(static_cast<int>(xs[col]), static_cast<int>(ys[row]), kGrid[row][col]))
                    << "row " << row << ", column " << col;
            }
        }
    }
};

// ---- Cutting ---------------------------------------------------------------------------------

struct PartCase
{
    int tag;
    int zOrder;
    // Texture pixel rectangle with its origin at the top left and y pointing down, which is why
    // the top part has y 0 and the bottom part has y 20.
    KLRect rect;
};

// Default insets on a 30 × 30 image: thirds. Tags and z orders as the parts are made.
const PartCase kDefaultCut[] = {
    {0, 0, {10, 10, 10, 10}}, // centre
    {1, 1, {10, 0, 10, 10}},  // top
    {2, 1, {0, 10, 10, 10}},  // left
    {3, 1, {20, 10, 10, 10}}, // right
    {4, 1, {10, 20, 10, 10}}, // bottom
    {5, 2, {20, 0, 10, 10}},  // top right
    {6, 2, {0, 0, 10, 10}},   // top left
    {7, 2, {20, 20, 10, 10}}, // bottom right
    {8, 2, {0, 20, 10, 10}},  // bottom left
};

TEST_F(Scale9SpriteTest, ImageWithoutInsetsIsCutIntoThirds)
{
    KLScale9Sprite* sprite = nine();
    expectSize(sprite->getOriginalSize(), 30, 30);
    expectSize(sprite->getPreferredSize(), 30, 30);
    expectSize(sprite->getContentSize(), 30, 30);
    // A loaded image gives the node a centred anchor, while a node with no image keeps anchor zero
    // (see ColourWithoutImageIsIgnored).
    EXPECT_TRUE(sprite->getAnchorPoint().equals(KLPoint(0.5f, 0.5f)));
    KLSpriteBatchNode* batch = batchOf(sprite);
    ASSERT_NE(batch, nullptr);
    EXPECT_EQ(batch->getChildrenCount(), 9u);
    for (const PartCase& c : kDefaultCut)
    {
        SCOPED_TRACE(c.tag);
        KLSprite* p = part(sprite, c.tag);
        ASSERT_NE(p, nullptr);
        // The centre has z 0, the edges 1 and the corners 2, so within the batch the corners sort
        // above the edges, and the edges above the centre.
        EXPECT_EQ(p->getZOrder(), c.zOrder);
        expectRect(p->getTextureRect(), c.rect.origin.x, c.rect.origin.y, c.rect.size.width, c.rect.size.height);
        EXPECT_FALSE(p->isTextureRectRotated());
    }
}

struct RotatedCutCase
{
    const char* name;
    KLRect insets;
    std::vector<PartCase> parts; // the z order is not checked here
};

// Lets gtest print a parameter by its name in failure messages instead of as raw bytes.
std::ostream& operator<<(std::ostream& out, const RotatedCutCase& c)
{
    return out << c.name;
}

// wide_rot.png is 24 × 12, stored a quarter turn round at (32, 0) in the sheet: picture point
// (x, y) lies at (32 + 12 − y, x). Each part's rectangle is mapped there and keeps its upright
// size.
const RotatedCutCase kRotatedCuts[] = {
    {"DefaultInsets",
     KLRectZero,
     {
         {6, 0, {40, 0, 8, 4}},  // top left: picture (0, 0, 8, 4)
         {5, 0, {40, 16, 8, 4}}, // top right: picture (16, 0, 8, 4)
         {8, 0, {32, 0, 8, 4}},  // bottom left: picture (0, 8, 8, 4)
         {0, 0, {36, 8, 8, 4}},  // centre: picture (8, 4, 8, 4)
     }},
    // Left column 6, top row 2, centre 10 × 6: right column 8, bottom row 4.
    {"ExplicitInsets",
     {6, 2, 10, 6},
     {
         {6, 0, {42, 0, 6, 2}},  // top left: picture (0, 0, 6, 2)
         {1, 0, {42, 6, 10, 2}}, // top: picture (6, 0, 10, 2)
         {5, 0, {42, 16, 8, 2}}, // top right: picture (16, 0, 8, 2)
         {2, 0, {36, 0, 6, 6}},  // left: picture (0, 2, 6, 6)
         {0, 0, {36, 6, 10, 6}}, // centre: picture (6, 2, 10, 6)
         {3, 0, {36, 16, 8, 6}}, // right: picture (16, 2, 8, 6)
         {8, 0, {32, 0, 6, 4}},  // bottom left: picture (0, 8, 6, 4)
         {4, 0, {32, 6, 10, 4}}, // bottom: picture (6, 8, 10, 4)
         {7, 0, {32, 16, 8, 4}}, // bottom right: picture (16, 8, 8, 4)
     }},
};

class RotatedCut : public Scale9SpriteTest, public ::testing::WithParamInterface<RotatedCutCase>
{
};

TEST_P(RotatedCut, MapsEachPartIntoTheStoredRegion)
{
    const RotatedCutCase& c = GetParam();
    loadSheet();
    KLScale9Sprite* sprite = KLScale9Sprite::create();
    // The insets follow the frame name here, unlike initWithFile, which takes the insets first.
    ASSERT_TRUE(sprite->initWithSpriteFrameName("wide_rot.png", c.insets));
    expectSize(sprite->getOriginalSize(), 24, 12);
    // Zero insets are reported back as zero, not as the thirds that were used to cut the picture.
    EXPECT_TRUE(sprite->getCapInsets().equals(c.insets));
    // A picture rectangle (x, y, w, h) is stored at (32 + 12 − (y + h), x). For example, the top
    // part (6, 0, 10, 2) maps to (42, 6) and keeps its upright size of 10 × 2.
    for (const PartCase& part9 : c.parts)
    {
        SCOPED_TRACE(part9.tag);
        KLSprite* p = part(sprite, part9.tag);
        ASSERT_NE(p, nullptr);
        // Each part is marked rotated, like the frame it was cut from.
        EXPECT_TRUE(p->isTextureRectRotated());
        expectRect(p->getTextureRect(), part9.rect.origin.x, part9.rect.origin.y, part9.rect.size.width,
                   part9.rect.size.height);
    }
}

// gtest uses the generated names as test suffixes, so the case names must be unique and made only
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Insets, RotatedCut, ::testing::ValuesIn(kRotatedCuts),
                         [](const ::testing::TestParamInfo<RotatedCutCase>& info) { return info.param.name; });

// ---- Layout ----------------------------------------------------------------------------------

struct LayoutCase
{
    const char* name;
    KLRect insets;
    KLSize size;
    float horizontalScale;
    float verticalScale;
    // Each expected position is the lower-left corner of a part, since every checked part has
    // anchor zero; the bottom-left part (tag 8) is always expected at the origin.
    KLPoint bottomRight;
    KLPoint topLeft;
    KLPoint topRight;
    KLPoint centre;
};

std::ostream& operator<<(std::ostream& out, const LayoutCase& c)
{
    return out << c.name;
}

// Stretched worked example: insets (10, 10, 10, 10) on the 30 × 30 image shown at 100 × 50 leave a
// centre of 100 − 20 = 80 by 50 − 20 = 30. That gives scales of 8 and 3, the right column at x 90
// and the top row at y 40. In ZeroCentreWidth only the x axis collapses, to scale 0.
const LayoutCase kLayoutCases[] = {
    {"Stretched", {10, 10, 10, 10}, {100, 50}, 8, 3, {90, 0}, {0, 40}, {90, 40}, {10, 10}},
    // Smaller than the corners: the middle is mirrored.
    {"Shrunk", {10, 10, 10, 10}, {10, 10}, -1, -1, {0, 0}, {0, 0}, {0, 0}, {10, 10}},
    // A zero centre cell collapses its axis instead of dividing by zero.
    {"ZeroCentre", {10, 10, 0, 0}, {100, 50}, 0, 0, {10, 0}, {0, 20}, {10, 20}, {10, 20}},
    {"ZeroCentreWidth", {10, 10, 0, 10}, {100, 50}, 0, 3, {10, 0}, {0, 40}, {10, 40}, {10, 10}},
};

class Scale9Layout : public Scale9SpriteTest, public ::testing::WithParamInterface<LayoutCase>
{
};

TEST_P(Scale9Layout, PartsArePlacedAtTheNextVisit)
{
    const LayoutCase& c = GetParam();
    KLScale9Sprite* sprite = nine(c.insets);
    sprite->setPreferredSize(c.size);
    // Scales and positions are read only after visit, so what is checked is the layout that the
    // next visit applies for the new size.
    sprite->visit();

    KLSprite* centre = part(sprite, 0);
    ASSERT_NE(centre, nullptr);
    EXPECT_FLOAT_EQ(centre->getScaleX(), c.horizontalScale);
    EXPECT_FLOAT_EQ(centre->getScaleY(), c.verticalScale);
    // Each edge stretches along one axis only: the top part shares the centre's horizontal scale,
    // and the left part shares its vertical scale.
    EXPECT_FLOAT_EQ(part(sprite, 1)->getScaleX(), c.horizontalScale);
    EXPECT_FLOAT_EQ(part(sprite, 2)->getScaleY(), c.verticalScale);
    const struct
    {
        int tag;
        KLPoint position;
    } positions[] = {{8, {0, 0}}, {7, c.bottomRight}, {6, c.topLeft}, {5, c.topRight}, {0, c.centre}};
    for (const auto& p : positions)
    {
        SCOPED_TRACE(p.tag);
        KLSprite* s = part(sprite, p.tag);
        // Catches the inf or NaN that a division by a zero centre cell would produce in the
        // ZeroCentre cases.
        EXPECT_TRUE(std::isfinite(s->getPosition().x) && std::isfinite(s->getPosition().y));
        EXPECT_FLOAT_EQ(s->getPosition().x, p.position.x);
        EXPECT_FLOAT_EQ(s->getPosition().y, p.position.y);
        EXPECT_TRUE(s->getAnchorPoint().equals(KLPointZero));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Scale9Layout, ::testing::ValuesIn(kLayoutCases),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

TEST_F(Scale9SpriteTest, NewInsetsKeepTheContentSizeAndRemoveOtherChildren)
{
    KLScale9Sprite* sprite = nine();
    sprite->setPreferredSize(KLSize(100, 50));
    KLNode* extra = KLNode::create();
    sprite->addChild(extra);
    ASSERT_EQ(sprite->getChildrenCount(), 2u);

    sprite->setCapInsets(KLRect(5, 5, 20, 20));
    expectSize(sprite->getContentSize(), 100, 50);
    // The preferred size returns to the picture's 30 × 30, while the content size keeps the 100 ×
    // 50 that was set before the recut.
    expectSize(sprite->getPreferredSize(), 30, 30);
    EXPECT_TRUE(sprite->getCapInsets().equals(KLRect(5, 5, 20, 20)));
    // Recutting removes every child other than the new batch node, so the extra node ends up with
    // no parent.
    EXPECT_EQ(sprite->getChildrenCount(), 1u);
    EXPECT_EQ(extra->getParent(), nullptr);
    // Cap insets are given in picture pixels, so the centre's texture rectangle is exactly the new
    // insets.
    expectRect(part(sprite, 0)->getTextureRect(), 5, 5, 20, 20);
}

TEST_F(Scale9SpriteTest, InsetDistancesBecomeCapInsets)
{
    loadSheet();
    struct
    {
        const char* frame;
        KLRect expected;
    } const cases[] = {
        {nullptr, {4, 0, 26, 30}},        // nine.png
        {"wide.png", {4, 0, 20, 12}},     // upright 24 × 12
        {"wide_rot.png", {0, 4, 20, 12}}, // rotated: (bottom, left, w − right − left, h − top − bottom)
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.frame == nullptr ? "nine.png" : c.frame);
        KLScale9Sprite* sprite = c.frame == nullptr ? nine() : KLScale9Sprite::create();
        if (c.frame != nullptr)
        {
            ASSERT_TRUE(sprite->initWithSpriteFrameName(c.frame));
        }
        // Worked example for nine.png: a left distance of 4 with the other three distances at zero
        // gives cap insets (4, 0, 30 − 0 − 4, 30 − 0 − 0), which is (4, 0, 26, 30).
        sprite->setInsetLeft(4);
        EXPECT_FLOAT_EQ(sprite->getInsetLeft(), 4);
        const KLRect insets = sprite->getCapInsets();
        expectRect(insets, c.expected.origin.x, c.expected.origin.y, c.expected.size.width, c.expected.size.height);
        // Back to all zero: the default thirds.
        sprite->setInsetLeft(0);
        EXPECT_TRUE(sprite->getCapInsets().equals(KLRectZero));
    }
}

// ---- Colour ----------------------------------------------------------------------------------

TEST_F(Scale9SpriteTest, ColourReachesEveryPartAndSurvivesANewCut)
{
    KLScale9Sprite* sprite = nine();
    const klColor3B red = {255, 0, 0};
    sprite->setColor(red);
    sprite->setOpacity(100);
    // Colour and opacity are set before the recut, so the nine sprites checked below are new ones
    // that took the node's stored values.
    sprite->setCapInsets(KLRect(5, 5, 20, 20));
    for (int tag = 0; tag < 9; ++tag)
    {
        SCOPED_TRACE(tag);
        KLSprite* p = part(sprite, tag);
        EXPECT_EQ(p->getColor().r, 255);
        EXPECT_EQ(p->getColor().g, 0);
        EXPECT_EQ(p->getOpacity(), 100);
    }
    EXPECT_EQ(sprite->getColor().g, 0);
    EXPECT_EQ(sprite->getOpacity(), 100);
}

TEST_F(Scale9SpriteTest, ColourWithoutImageIsIgnored)
{
    KLScale9Sprite* sprite = KLScale9Sprite::create();
    ASSERT_NE(sprite, nullptr);
    sprite->setOpacity(10);
    sprite->setColor(klColor3B{1, 2, 3});
    sprite->setOpacityModifyRGB(true);
    // With no image, the setters change nothing: opacity stays 255, red stays 255 and
    // opacity-modifies-RGB stays off.
    EXPECT_EQ(sprite->getOpacity(), 255);
    EXPECT_EQ(sprite->getColor().r, 255);
    EXPECT_FALSE(sprite->isOpacityModifyRGB());
    EXPECT_EQ(sprite->getChildrenCount(), 0u);
    EXPECT_TRUE(sprite->getAnchorPoint().equals(KLPointZero));
    // Drawing a node with no image and no children must go through without error.
    sprite->visit(); // nothing to lay out or draw
}

namespace
{

// An icon on a nine-slice panel that closes the panel, its parent, once the window's fade or
// tint has taken its displayed opacity or colour to nothing.
class ClosingIcon : public KLNodeRGBA
{
public:
    // The new icon is handed to the autorelease pool, so it survives the pool's pop only because
    // addChild takes its own hold on it.
    static ClosingIcon* create()
    {
        auto* icon = new ClosingIcon();
        icon->init();
        icon->autorelease();
        return icon;
    }

    // The base update runs first, so getDisplayedOpacity already includes the parent's opacity
    // when it is compared with 0.
    void updateDisplayedOpacity(GLubyte parentOpacity) override
    {
        KLNodeRGBA::updateDisplayedOpacity(parentOpacity);
        if (getDisplayedOpacity() == 0)
        {
            closePanel();
        }
    }

    void updateDisplayedColor(const klColor3B& parentColor) override
    {
        KLNodeRGBA::updateDisplayedColor(parentColor);
        const klColor3B color = getDisplayedColor();
        if (color.r == 0 && color.g == 0 && color.b == 0)
        {
            closePanel();
        }
    }

private:
    // An icon with no parent has no panel to close, so nothing is done.
    void closePanel()
    {
        if (getParent() != nullptr)
        {
            getParent()->removeFromParent();
        }
    }
};

// A factory rather than a stored action, so each run builds its action inside the test and the
// static parameter holds no engine object.
struct CascadeCase
{
    const char* name;
    KLAction* (*makeAction)();
};

std::ostream& operator<<(std::ostream& out, const CascadeCase& c)
{
    return out << c.name;
}

class Scale9Cascade : public Scale9SpriteTest, public ::testing::WithParamInterface<CascadeCase>
{
};

} // namespace

// The window's cascade reaches the icon through the panel's own override, which is still at work
// when the icon closes the panel: the panel goes once that override is done.
TEST_P(Scale9Cascade, AChildMayCloseThePanelTheCascadeIsIn)
{
    KLLayerColor* window = KLLayerColor::create(kWhite);
    // The window's own retain keeps it alive through the pool pop below, while the panel is held
    // by the window alone.
    window->retain();
    window->setCascadeOpacityEnabled(true);
    window->setCascadeColorEnabled(true);
    KLScale9Sprite* panel = nine();
    panel->setCascadeOpacityEnabled(true);
    panel->setCascadeColorEnabled(true);
    panel->addChild(ClosingIcon::create());
    window->addChild(panel);
    // Entering the stage lets the scheduler run the window's actions.
    window->onEnter();
    KLPoolManager::sharedPoolManager()->pop(); // the window is the panel's only owner
    window->runAction(GetParam().makeAction());
    for (int frame = 0; frame < 4; ++frame)
    {
        // Four frames of 0.05 s make 0.2 s, twice the 0.1 s the action needs to reach zero opacity
        // or black.
        KLDirector::sharedDirector()->getScheduler()->update(0.05f);
    }
    EXPECT_EQ(window->getChildrenCount(), 0u);
    window->onExit();
    window->release();
}

// A lambda with no captures converts to a function pointer, and the casts give both lambdas the
// KLAction* return type that the field declares.
INSTANTIATE_TEST_SUITE_P(
    Cases, Scale9Cascade,
    ::testing::Values(CascadeCase{"FadeOut", [] { return static_cast<KLAction*>(KLFadeTo::create(0.1f, 0)); }},
                      CascadeCase{"TintToBlack",
                                  [] { return static_cast<KLAction*>(KLTintTo::create(0.1f, 0, 0, 0)); }}),
    [](const ::testing::TestParamInfo<CascadeCase>& info) { return std::string(info.param.name); });

// ---- Failures --------------------------------------------------------------------------------

TEST_F(Scale9SpriteTest, FailedLoadsLeaveTheNodeAsItWas)
{
    KLScale9Sprite* sprite = nine(KLRect(10, 10, 10, 10));
    sprite->setPreferredSize(KLSize(50, 40));
    KLSpriteBatchNode* batch = batchOf(sprite);
    KLSprite* centre = part(sprite, 0);

    // Each of the four loads fails, and afterwards the node must keep its batch, parts, sizes and
    // insets.
    EXPECT_FALSE(sprite->initWithFile(fixture("missing.png").c_str()));
    EXPECT_FALSE(sprite->initWithSpriteFrame(nullptr));
    EXPECT_FALSE(sprite->initWithSpriteFrameName("no such frame"));
    sprite->setSpriteFrame(nullptr);

    // The same objects are compared, which shows that the failed loads did not rebuild the parts.
    EXPECT_EQ(batchOf(sprite), batch);
    EXPECT_EQ(part(sprite, 0), centre);
    expectSize(sprite->getContentSize(), 50, 40);
    expectSize(sprite->getOriginalSize(), 30, 30);
    EXPECT_TRUE(sprite->getCapInsets().equals(KLRect(10, 10, 10, 10)));

    // A node that never had an image stays empty.
    KLScale9Sprite* empty = KLScale9Sprite::create();
    EXPECT_FALSE(empty->initWithFile(fixture("missing.png").c_str()));
    EXPECT_EQ(empty->getChildrenCount(), 0u);
    // Insets given to a node with no image are not stored.
    empty->setCapInsets(KLRect(1, 1, 1, 1));
    EXPECT_TRUE(empty->getCapInsets().equals(KLRectZero));
}

TEST_F(Scale9SpriteTest, SpriteFrameReplacesTheImageAndResetsDistances)
{
    loadSheet();
    KLScale9Sprite* sprite = nine();
    sprite->setInsetLeft(4);
    sprite->setPreferredSize(KLSize(100, 100));
    // The new frame replaces the preferred 100 × 100 with its own 24 × 12 and sets the left
    // distance back to 0.
    sprite->setSpriteFrame(KLSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName("wide.png"));
    EXPECT_FLOAT_EQ(sprite->getInsetLeft(), 0);
    expectSize(sprite->getContentSize(), 24, 12);
    expectSize(sprite->getOriginalSize(), 24, 12);
    // Default thirds of 24 × 12 give a centre cell of 8 × 4 at (8, 4).
    expectRect(part(sprite, 0)->getTextureRect(), 8, 4, 8, 4);
}

// ---- Pixels ----------------------------------------------------------------------------------

TEST_F(Scale9SpriteTest, StretchedImageKeepsItsCorners)
{
    KLScale9Sprite* sprite = nine();
    sprite->setPreferredSize(KLSize(60, 40));
    sprite->setPosition(KLPoint(32, 32));
    const unsigned int draws = drawCallCounter;
    sprite->visit();
    // All nine parts share one batch node, so the whole node takes a single draw call.
    EXPECT_EQ(drawCallCounter, draws + 1);
    // The anchor is 0.5 and the content is 60 × 40 at (32, 32), so the box starts at (32 − 30, 32
    // − 20) = (2, 12).
    expectGrid(2, 12, 60, 40, 10, 10);
    // Corners are not stretched: the box's first column is red up to pixel 9 of the top row;
    // a few pixels further in, the top edge is green.
    EXPECT_TRUE(pixelNear(2, 50, kRed));
    EXPECT_TRUE(pixelNear(10, 50, kRed));
    EXPECT_TRUE(pixelNear(16, 50, kGreen));
}

TEST_F(Scale9SpriteTest, RotatedFrameDrawsLikeTheUprightOne)
{
    loadSheet();
    for (const char* frame : {"wide.png", "wide_rot.png"})
    {
        SCOPED_TRACE(frame);
        // The target is cleared each time, so pixels left from the previous frame cannot satisfy a
        // probe.
        clear(klColor4BMake(0, 0, 0, 255));
        KLScale9Sprite* sprite = KLScale9Sprite::create();
        ASSERT_TRUE(sprite->initWithSpriteFrameName(frame));
        sprite->setPreferredSize(KLSize(48, 36));
        sprite->setPosition(KLPoint(32, 32));
        sprite->visit();
        // Thirds of 24 × 12 give corners of 8 × 4, and the 48 × 36 box centred at (32, 32) starts
        // at (8, 14).
        expectGrid(8, 14, 48, 36, 8, 4);
    }
}

// With insets that cut across the picture's colour cells, the rotated frame still draws the same
// pixels as the upright one.
TEST_F(Scale9SpriteTest, RotatedFrameWithInsetsDrawsLikeTheUprightOne)
{
    loadSheet();
    // Rows go in with y rising and x inside each row, so pixel (x, y) sits at index (y − 14) × 48
    // + (x − 8), covering the 48 × 36 box.
    std::vector<klColor4B> drawn[2];
    const char* const frames[2] = {"wide.png", "wide_rot.png"};
    for (int i = 0; i < 2; ++i)
    {
        clear(klColor4BMake(0, 0, 0, 255));
        KLScale9Sprite* sprite = KLScale9Sprite::create();
        ASSERT_TRUE(sprite->initWithSpriteFrameName(frames[i], KLRect(6, 2, 10, 6)));
        sprite->setPreferredSize(KLSize(48, 36));
        sprite->setPosition(KLPoint(32, 32));
        sprite->visit();
        for (int y = 14; y < 50; ++y)
        {
            for (int x = 8; x < 56; ++x)
            {
                drawn[i].push_back(kiln::test::GLTestContext::readPixel(x, y));
            }
        }
    }
    std::size_t differing = 0;
    for (std::size_t k = 0; k < drawn[0].size(); ++k)
    {
        const klColor4B a = drawn[0][k];
        const klColor4B b = drawn[1][k];
        // A pixel differs when any colour channel is more than 8 apart between the two frames.
        differing += (std::abs(a.r - b.r) > 8 || std::abs(a.g - b.g) > 8 || std::abs(a.b - b.b) > 8) ? 1 : 0;
    }
    EXPECT_EQ(differing, 0u);
    // The upright frame's top-left corner cell is red: the picture's top-left is drawn there.
    EXPECT_EQ(drawn[0][(49 - 14) * 48 + 0].r, 255);
}

} // namespace
