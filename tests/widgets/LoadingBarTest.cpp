// The loading bar: which percents it takes, the cut texture rectangle, the place and mirror of
// each direction (also read back as pixels), scale-9 mode and cloning.
#include "extensions/widgets/LoadingBar.h"
#include "extensions/widgets/KLScale9Sprite.h"
#include "kiln/sprites/KLSprite.h"
#include "kiln/sprites/KLSpriteFrameCache.h"
#include "tests/common/TextureTestSupport.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

using namespace kiln;
using kiln::extension::KLScale9Sprite;
using kiln::test::TextureGLTest;
using kiln::ui::LoadingBar;

namespace
{

std::string fixture(const char* name)
{
    return std::string(ORLUNE_FIXTURES) + "widgets/" + name;
}

// 30 × 30, its middle row of cells yellow, cyan, magenta from the left (make_widgets.py).
const std::string kBar = fixture("nine.png");
const std::string kSmall = fixture("button_normal.png"); // 12 × 12

// A bar whose stored percent the test can read.
class TestBar : public LoadingBar
{
public:
    static TestBar* create()
    {
        auto* bar = new TestBar();
        EXPECT_TRUE(bar->init());
        bar->autorelease();
        return bar;
    }

    int percent() const { return m_nPercent; }
    float totalLength() const { return m_fTotalLength; }
    KLSprite* sprite() { return static_cast<KLSprite*>(m_pBarRenderer); }
};

using LoadingBarTest = TextureGLTest;

TEST_F(LoadingBarTest, PercentsOutsideTheRangeAreIgnoredAndOneSetBeforeTheImageIsKept)
{
    TestBar* bar = TestBar::create();
    EXPECT_EQ(bar->getDescription(), "LoadingBar");
    EXPECT_FALSE(bar->isTouchEnabled());
    bar->setPercent(50); // no texture yet: kept for it
    EXPECT_EQ(bar->percent(), 50);

    bar->loadTexture(kBar.c_str());
    EXPECT_FLOAT_EQ(bar->totalLength(), 30);
    EXPECT_FLOAT_EQ(bar->getSize().width, 30);
    EXPECT_FLOAT_EQ(bar->sprite()->getTextureRect().size.width, 15);
    for (int percent : {101, -1})
    {
        bar->setPercent(percent);
        EXPECT_EQ(bar->percent(), 50) << percent;
        EXPECT_FLOAT_EQ(bar->sprite()->getTextureRect().size.width, 15) << percent;
    }
    bar->setPercent(0);
    EXPECT_EQ(bar->percent(), 0);
    EXPECT_FLOAT_EQ(bar->sprite()->getTextureRect().size.width, 0);
    EXPECT_FLOAT_EQ(bar->sprite()->getTextureRect().size.height, 30);
}

TEST_F(LoadingBarTest, EachDirectionFixesOneEndOfTheBar)
{
    TestBar* bar = TestBar::create();
    bar->loadTexture(kBar.c_str());
    bar->setPercent(50);
    KLSprite* sprite = bar->sprite();
    EXPECT_FLOAT_EQ(sprite->getTextureRect().size.width, 15);
    EXPECT_TRUE(sprite->getAnchorPoint().equals(KLPoint(0, 0.5f)));
    EXPECT_TRUE(sprite->getPosition().equals(KLPoint(-15, 0)));
    EXPECT_FALSE(sprite->isFlipX());

    bar->setDirection(ui::LoadingBarTypeRight);
    EXPECT_TRUE(sprite->getAnchorPoint().equals(KLPoint(1, 0.5f)));
    EXPECT_TRUE(sprite->getPosition().equals(KLPoint(15, 0)));
    EXPECT_TRUE(sprite->isFlipX());

    // Another value is kept and changes nothing else.
    bar->setDirection(7);
    EXPECT_TRUE(sprite->getPosition().equals(KLPoint(15, 0)));
    EXPECT_TRUE(sprite->isFlipX());
    bar->setDirection(ui::LoadingBarTypeLeft);
    EXPECT_TRUE(sprite->getPosition().equals(KLPoint(-15, 0)));
    EXPECT_FALSE(sprite->isFlipX());

    // Stretched to a custom size, the length is the widget's width.
    bar->setIgnoreSize(false);
    bar->setSize(KLSize(60, 10));
    EXPECT_FLOAT_EQ(bar->totalLength(), 60);
    EXPECT_FLOAT_EQ(sprite->getScaleX(), 2);
    EXPECT_FLOAT_EQ(sprite->getScaleY(), 1.0f / 3.0f);
    EXPECT_TRUE(sprite->getPosition().equals(KLPoint(-30, 0)));
}

// A bar whose image is swapped (a health bar turned red when low) keeps showing its percent.
TEST_F(LoadingBarTest, TheStoredPercentAppliesAfterEveryLoad)
{
    TestBar* bar = TestBar::create();
    bar->loadTexture(kBar.c_str());
    bar->setPercent(30);
    EXPECT_FLOAT_EQ(bar->sprite()->getTextureRect().size.width, 9);
    bar->loadTexture(kSmall.c_str());
    EXPECT_FLOAT_EQ(bar->sprite()->getTextureRect().size.width, 3.6f);
    EXPECT_FLOAT_EQ(bar->getSize().width, 12);
    EXPECT_EQ(bar->percent(), 30);
}

TEST_F(LoadingBarTest, Scale9LaysTheShownShareOutAtTheWidgetHeight)
{
    TestBar* bar = TestBar::create();
    bar->loadTexture(kBar.c_str());
    bar->setScale9Enabled(true);
    bar->setCapInsets(KLRect(10, 10, 10, 10));
    bar->setSize(KLSize(300, 30));
    bar->setPercent(40);
    auto* nine = dynamic_cast<KLScale9Sprite*>(bar->getVirtualRenderer());
    ASSERT_NE(nine, nullptr);
    EXPECT_FLOAT_EQ(nine->getPreferredSize().width, 120);
    EXPECT_FLOAT_EQ(nine->getPreferredSize().height, 30);
    EXPECT_TRUE(nine->getCapInsets().equals(KLRect(10, 10, 10, 10)));
    EXPECT_TRUE(nine->getPosition().equals(KLPoint(-150, 0)));
    bar->setIgnoreSize(true); // refused in scale-9 mode
    EXPECT_FLOAT_EQ(bar->getSize().width, 300);

    TestBar* copy = TestBar::create();
    copy->copyProperties(bar);
    auto* copied = dynamic_cast<KLScale9Sprite*>(copy->getVirtualRenderer());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copy->percent(), 40);
    EXPECT_FLOAT_EQ(copied->getPreferredSize().width, 120);

    // Back to a plain sprite: ignoring the size again, the stored percent cuts the image.
    bar->setScale9Enabled(false);
    EXPECT_FLOAT_EQ(bar->getSize().width, 30);
    EXPECT_FLOAT_EQ(bar->sprite()->getTextureRect().size.width, 12);
}

TEST_F(LoadingBarTest, ACloneKeepsTheDirection)
{
    LoadingBar* bar = LoadingBar::create();
    bar->loadTexture(kBar.c_str());
    bar->setDirection(ui::LoadingBarTypeRight);
    bar->setPercent(50);
    auto* copy = dynamic_cast<LoadingBar*>(bar->clone());
    ASSERT_NE(copy, nullptr);
    auto* sprite = static_cast<KLSprite*>(copy->getVirtualRenderer());
    EXPECT_TRUE(sprite->isFlipX());
    EXPECT_TRUE(sprite->getPosition().equals(KLPoint(15, 0)));
    EXPECT_FLOAT_EQ(sprite->getTextureRect().size.width, 15);
}

// ---- Pixels ----------------------------------------------------------------------------------

struct FillCase
{
    const char* name;
    int direction;
    // Probes on the middle row (y 32) of the 30 × 30 bar centred at (32, 32): x 17..47.
    int yellowX;
    int cyanX;
    int emptyX;
};

std::ostream& operator<<(std::ostream& out, const FillCase& c)
{
    return out << c.name;
}

// Half the bar: from the left the image's left half (yellow 17..27, cyan 27..32); from the
// right that half mirrored (cyan 32..37, yellow 37..47).
const FillCase kFills[] = {
    {"FromTheLeft", ui::LoadingBarTypeLeft, 21, 29, 40},
    {"FromTheRight", ui::LoadingBarTypeRight, 43, 35, 24},
};

class LoadingBarFill : public LoadingBarTest, public ::testing::WithParamInterface<FillCase>
{
};

TEST_P(LoadingBarFill, HalfTheBarShowsAtItsFixedEnd)
{
    const FillCase& c = GetParam();
    LoadingBar* bar = LoadingBar::create();
    bar->loadTexture(kBar.c_str());
    bar->setDirection(c.direction);
    bar->setPercent(50);
    bar->setPosition(KLPoint(32, 32));

    bar->visit();
    EXPECT_TRUE(pixelNear(c.yellowX, 32, klColor4B{255, 255, 0, 255}));
    EXPECT_TRUE(pixelNear(c.cyanX, 32, klColor4B{0, 255, 255, 255}));
    EXPECT_TRUE(pixelNear(c.emptyX, 32, klColor4B{0, 0, 0, 255}));
    EXPECT_TRUE(pixelNear(32, 50, klColor4B{0, 0, 0, 255})); // above the bar
}

INSTANTIATE_TEST_SUITE_P(Directions, LoadingBarFill, ::testing::ValuesIn(kFills),
                         [](const ::testing::TestParamInfo<FillCase>& info) { return info.param.name; });

// A sheet frame cut in half shows the left half of its picture, also when the sheet stores it
// turned. The 24 × 12 picture (cells of 8 × 4: red, green, blue over yellow, cyan, magenta)
// centred at (32, 32) covers x 20..44, y 26..38; half of it ends at x 32.
class LoadingBarSheetTest : public LoadingBarTest
{
protected:
    void SetUp() override
    {
        LoadingBarTest::SetUp();
        KLSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(fixture("sheet.plist").c_str());
    }

    void TearDown() override
    {
        KLSpriteFrameCache::purgeSharedSpriteFrameCache();
        LoadingBarTest::TearDown();
    }
};

class LoadingBarFrame : public LoadingBarSheetTest, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(LoadingBarFrame, HalfAFrameShowsTheLeftHalfOfItsPicture)
{
    LoadingBar* bar = LoadingBar::create();
    bar->loadTexture(GetParam(), ui::TEXTURE_RES_SPRITE_FRAME);
    EXPECT_FLOAT_EQ(bar->getSize().width, 24);
    bar->setPercent(50);
    bar->setPosition(KLPoint(32, 32));

    bar->visit();
    EXPECT_TRUE(pixelNear(24, 36, klColor4B{255, 0, 0, 255}));
    EXPECT_TRUE(pixelNear(24, 32, klColor4B{255, 255, 0, 255}));
    EXPECT_TRUE(pixelNear(30, 32, klColor4B{0, 255, 255, 255}));
    EXPECT_TRUE(pixelNear(30, 28, klColor4B{128, 128, 128, 255}));
    EXPECT_TRUE(pixelNear(38, 32, klColor4B{0, 0, 0, 255}));
}

INSTANTIATE_TEST_SUITE_P(Frames, LoadingBarFrame, ::testing::Values("wide.png", "wide_rot.png"),
                         [](const ::testing::TestParamInfo<const char*>& info)
                         { return std::string(info.index == 0 ? "Upright" : "Turned"); });

struct TrimCase
{
    const char* name;
    int direction;
    int percent;
    // Probes on the middle row (y 32) of the 16 × 8 bar centred at (32, 32): x 24..40.
    int redX;
    int blueX; // -1: none
    int emptyX;
};

std::ostream& operator<<(std::ostream& out, const TrimCase& c)
{
    return out << c.name;
}

// The trimmed frame's picture is opaque on its columns 4..14 only (red 4..9, blue 9..14), so the
// whole bar shows red on x 28..33 and blue on 33..38, or that mirrored from the right; the sheet's
// magenta beside the frame never shows.
const TrimCase kTrims[] = {
    {"LeftWhole", ui::LoadingBarTypeLeft, 100, 30, 36, 39},
    {"LeftHalf", ui::LoadingBarTypeLeft, 50, 30, -1, 34},
    {"RightWhole", ui::LoadingBarTypeRight, 100, 34, 28, 25},
    {"RightHalf", ui::LoadingBarTypeRight, 50, 34, -1, 29},
};

class LoadingBarTrim : public LoadingBarSheetTest, public ::testing::WithParamInterface<TrimCase>
{
};

TEST_P(LoadingBarTrim, ATrimmedFrameIsCutInsideItsOwnRectangle)
{
    const TrimCase& c = GetParam();
    TestBar* bar = TestBar::create();
    bar->loadTexture("trimmed.png", ui::TEXTURE_RES_SPRITE_FRAME);
    EXPECT_FLOAT_EQ(bar->getSize().width, 16);
    bar->setDirection(c.direction);
    bar->setPercent(c.percent);
    const KLRect& rect = bar->sprite()->getTextureRect();
    EXPECT_LE(rect.origin.x + rect.size.width, 10); // the frame's rectangle is (0, 16, 10, 8)
    bar->setPosition(KLPoint(32, 32));

    bar->visit();
    EXPECT_TRUE(pixelNear(c.redX, 32, klColor4B{255, 0, 0, 255}));
    if (c.blueX >= 0)
    {
        EXPECT_TRUE(pixelNear(c.blueX, 32, klColor4B{0, 0, 255, 255}));
    }
    EXPECT_TRUE(pixelNear(c.emptyX, 32, klColor4B{0, 0, 0, 255}));
}

INSTANTIATE_TEST_SUITE_P(Cuts, LoadingBarTrim, ::testing::ValuesIn(kTrims),
                         [](const ::testing::TestParamInfo<TrimCase>& info) { return info.param.name; });

} // namespace
