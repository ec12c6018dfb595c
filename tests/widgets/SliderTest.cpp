// The slider: percent and thumb from touches and drags (also off the slider and on a track
// without length), clamping, the progress bar's fit and cut, scale-9 mode and cloning.
#include "extensions/widgets/Slider.h"
#include "extensions/widgets/KLScale9Sprite.h"
#include "extensions/widgets/TouchGroup.h"
#include "kiln/base/KLArray.h"
#include "kiln/sprites/KLSprite.h"
#include "kiln/sprites/KLSpriteFrameCache.h"
#include "tests/common/TextureTestSupport.h"
#include "tests/widgets/WidgetTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

using namespace kiln;
using kiln::extension::KLScale9Sprite;
using kiln::test::TextureGLTest;
using kiln::ui::Slider;
using ::testing::ElementsAre;

namespace
{

// Builds a fixture path from the ORLUNE_FIXTURES prefix and the "widgets/" folder; the prefix must
// end with a separator, because nothing is added between them.
std::string fixture(const char* name)
{
    return std::string(ORLUNE_FIXTURES) + "widgets/" + name;
}

// The sizes are those of the image files, and the scale and cut numbers below are worked out from
// them.
const std::string kBar = fixture("nine.png");                   // 30 × 30
const std::string kProgress = fixture("button_normal.png");     // 12 × 12
const std::string kBallPressed = fixture("button_pressed.png"); // 12 × 12

// The node's own child of a z order: bar -3, progress bar -2, thumb node -1 (a scale-9 switch
// re-adds the bars after the thumb node).
KLNode* child(Slider* slider, int zOrder)
{
    // The call is qualified as KLNode::getChildren, so it walks the node's real children. The
    // first child with the asked z order wins, and null comes back when none has it.
    KLObject* object = nullptr;
    KLARRAY_FOREACH(slider->KLNode::getChildren(), object)
    {
        if (static_cast<KLNode*>(object)->getZOrder() == zOrder)
        {
            return static_cast<KLNode*>(object);
        }
    }
    return nullptr;
}

KLNode* progressBar(Slider* slider)
{
    return child(slider, -2);
}

KLNode* thumb(Slider* slider)
{
    return child(slider, -1);
}

// The thumb's visible images as three flags: normal, pressed, disabled.
std::string thumbLook(Slider* slider)
{
    std::string flags;
    // The thumb node's first three children are read in order, so "100" means only the normal
    // image shows and "010" means only the pressed image shows.
    for (unsigned int i = 0; i < 3; ++i)
    {
        flags += static_cast<KLNode*>(thumb(slider)->getChildren()->objectAtIndex(i))->isVisible() ? '1' : '0';
    }
    return flags;
}

// Logs "<name>:<percent>" for each slider event.
class PercentListener : public KLObject
{
public:
    explicit PercentListener(test::Log* log) : m_log(log) {}

    void onPercent(KLObject* sender, ui::SliderEventType)
    {
        auto* slider = static_cast<Slider*>(sender);
        // Writes entries such as "s:p50", which sit in the same log as the touch listener's "s:0"
        // and "s:2", so the tests can check the order of events.
        m_log->push_back(std::string(slider->getName()) + ":p" + std::to_string(slider->getPercent()));
    }

private:
    test::Log* m_log;
};

using SliderTest = TextureGLTest;

TEST_F(SliderTest, PercentsAreClampedAndMoveTheThumb)
{
    Slider* slider = Slider::create();
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->getDescription(), "Slider");
    EXPECT_TRUE(slider->isTouchEnabled());
    EXPECT_EQ(slider->getPercent(), 0);
    EXPECT_EQ(thumbLook(slider), "100");

    // Without turning off the ignored size, setSize would not change the track length that the
    // thumb positions below rely on.
    slider->setIgnoreSize(false);
    slider->setSize(KLSize(200, 20));
    const struct
    {
        int set;
        int stored;
        float thumbX;
    } cases[] = {{150, 100, 100}, {-5, 0, -100}, {25, 25, -50}};
    for (const auto& c : cases)
    {
        slider->setPercent(c.set);
        EXPECT_EQ(slider->getPercent(), c.stored) << c.set;
        EXPECT_FLOAT_EQ(thumb(slider)->getPosition().x, c.thumbX) << c.set;
    }
}

TEST_F(SliderTest, TheProgressImageCoversTheBarAndIsCutToThePercent)
{
    Slider* slider = Slider::create();
    slider->loadBarTexture(kBar.c_str());
    slider->loadProgressBarTexture(kProgress.c_str());
    slider->setPercent(25);
    EXPECT_FLOAT_EQ(slider->getSize().width, 30);
    auto* progress = static_cast<KLSprite*>(progressBar(slider));
    // The 12-point progress image is scaled by 30 / 12 = 2.5 to cover the 30-point bar. Cutting it
    // to 25% keeps 12 × 0.25 = 3 texels, and these show as 3 × 2.5 = 7.5 points.
    EXPECT_FLOAT_EQ(progress->getScaleX(), 2.5f);
    EXPECT_FLOAT_EQ(progress->getScaleY(), 2.5f);
    EXPECT_FLOAT_EQ(progress->getTextureRect().size.width, 3); // 7.5 points of the bar
    EXPECT_TRUE(progress->getAnchorPoint().equals(KLPoint(0, 0.5f)));
    // With the anchor at its left middle, the progress starts at the bar's left end, −30 / 2 =
    // −15, and the thumb sits at −15 + 7.5 = −7.5.
    EXPECT_TRUE(progress->getPosition().equals(KLPoint(-15, 0)));
    EXPECT_FLOAT_EQ(thumb(slider)->getPosition().x, -7.5f);

    // Stretched to a custom size, the bar length is the widget's width.
    slider->setIgnoreSize(false);
    slider->setSize(KLSize(60, 24));
    // At 60 × 24 the scales become 60 / 12 = 5 and 24 / 12 = 2, the left end moves to −30, and the
    // thumb moves to −30 + 0.25 × 60 = −15.
    EXPECT_FLOAT_EQ(progress->getScaleX(), 5);
    EXPECT_FLOAT_EQ(progress->getScaleY(), 2);
    EXPECT_TRUE(progress->getPosition().equals(KLPoint(-30, 0)));
    EXPECT_FLOAT_EQ(thumb(slider)->getPosition().x, -15);
}

TEST_F(SliderTest, Scale9LaysTheProgressOutAtTheShownLength)
{
    Slider* slider = Slider::create();
    slider->loadBarTexture(kBar.c_str());
    slider->loadProgressBarTexture(kProgress.c_str());
    slider->setCapInsetsBarRenderer(KLRect(10, 10, 10, 10));
    slider->setScale9Enabled(true);
    slider->setSize(KLSize(300, 40));
    slider->setPercent(10);
    auto* bar = dynamic_cast<KLScale9Sprite*>(slider->getVirtualRenderer());
    auto* progress = dynamic_cast<KLScale9Sprite*>(progressBar(slider));
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(progress, nullptr);
    EXPECT_TRUE(bar->getCapInsets().equals(KLRect(10, 10, 10, 10)));
    EXPECT_FLOAT_EQ(bar->getPreferredSize().width, 300);
    // In scale-9 mode the progress is resized instead of cut, to 10% of 300 = 30 wide at the full
    // height of 40. The thumb is at −150 + 30 = −120.
    EXPECT_FLOAT_EQ(progress->getPreferredSize().width, 30);
    EXPECT_FLOAT_EQ(progress->getPreferredSize().height, 40);
    EXPECT_FLOAT_EQ(thumb(slider)->getPosition().x, -120);
    slider->setIgnoreSize(true); // refused in scale-9 mode
    EXPECT_FLOAT_EQ(slider->getSize().width, 300);

    // The clone must carry the scale-9 mode, the percent and the progress layout.
    auto* copy = dynamic_cast<Slider*>(slider->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isScale9Enabled());
    EXPECT_EQ(copy->getPercent(), 10);
    EXPECT_FLOAT_EQ(dynamic_cast<KLScale9Sprite*>(progressBar(copy))->getPreferredSize().width, 30);

    slider->setScale9Enabled(false);
    // Leaving scale-9 mode falls back to the bar image's 30-point width, so the thumb moves to −15
    // + 0.1 × 30 = −12.
    EXPECT_FLOAT_EQ(slider->getSize().width, 30);
    EXPECT_NE(dynamic_cast<KLSprite*>(slider->getVirtualRenderer()), nullptr);
    EXPECT_FLOAT_EQ(thumb(slider)->getPosition().x, -12);
}

class SliderSheetTest : public SliderTest
{
protected:
    void TearDown() override
    {
        // The sheet's frames are purged so that they do not stay in the shared cache for later
        // tests.
        KLSpriteFrameCache::purgeSharedSpriteFrameCache();
        SliderTest::TearDown();
    }
};

// A progress image from a trimmed sheet frame: its picture is opaque on the columns 4..14 of 16
// only (red 4..9, blue 9..14), with the sheet's magenta right of the frame. On a 16 × 8 slider
// centred at (32, 32) the whole progress shows red on x 28..33 and blue on 33..38, and no more.
TEST_F(SliderSheetTest, ATrimmedProgressFrameIsCutInsideItsOwnRectangle)
{
    // The sheet must be in the cache before "trimmed.png" is named as a sprite frame below.
    KLSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(fixture("sheet.plist").c_str());
    Slider* slider = Slider::create();
    slider->setIgnoreSize(false);
    slider->setSize(KLSize(16, 8));
    slider->loadProgressBarTexture("trimmed.png", ui::TEXTURE_RES_SPRITE_FRAME);
    slider->setPosition(KLPoint(32, 32));
    auto* progress = static_cast<KLSprite*>(progressBar(slider));
    const struct
    {
        int percent;
        bool blue;
        int emptyX;
    } cases[] = {{100, true, 39}, {50, false, 34}};
    for (const auto& c : cases)
    {
        slider->setPercent(c.percent);
        const KLRect& rect = progress->getTextureRect();
        // The cut rectangle has to stay inside the frame's own 10 columns on the sheet, or the
        // magenta beside it would be drawn.
        EXPECT_LE(rect.origin.x + rect.size.width, 10) << c.percent; // the frame is (0, 16, 10, 8)
        // Each case clears to opaque black first, so any pixel the progress does not cover reads
        // black.
        clear(klColor4B{0, 0, 0, 255});
        slider->visit();
        EXPECT_TRUE(pixelNear(30, 32, klColor4B{255, 0, 0, 255})) << c.percent;
        // The track spans screen x 24..40, so a 50% cut ends at 24 + 8 = 32, and x 36 and x 34
        // stay black while x 30 is still red.
        EXPECT_TRUE(pixelNear(36, 32, c.blue ? klColor4B{0, 0, 255, 255} : klColor4B{0, 0, 0, 255})) << c.percent;
        EXPECT_TRUE(pixelNear(c.emptyX, 32, klColor4B{0, 0, 0, 255})) << c.percent;
    }
}

// ---- Touches ---------------------------------------------------------------------------------

// A 200 × 20 slider without images centred at (160, 240): node x = screen x − 160.
class SliderTouchTest : public test::TouchScreenTest
{
protected:
    void SetUp() override
    {
        TouchScreenTest::SetUp();
        group = ui::TouchGroup::create();
        // The group is retained here and released in TearDown, so it survives the pool pop below.
        group->retain();
        slider = Slider::create();
        slider->setName("s");
        slider->setIgnoreSize(false);
        slider->setSize(KLSize(200, 20));
        slider->setPosition(KLPoint(160, 240));
        touches.listenTo(slider);
        slider->addEventListenerSlider(&percents, sliderpercentchangedselector(PercentListener::onPercent));
        group->addWidget(slider);
        // Drains the current autorelease pool before any touch comes in, so objects created in
        // setup live only through the retains they hold.
        KLPoolManager::sharedPoolManager()->pop();
        // The group is taken through entering and the end of the transition, as a running scene
        // would be, before touches are sent to it.
        group->onEnter();
        group->onEnterTransitionDidFinish();
    }

    void TearDown() override
    {
        // Exit is called before release, the reverse of the order used in SetUp.
        group->onExit();
        group->release();
        TouchScreenTest::TearDown();
    }

    float thumbX() { return thumb(slider)->getPosition().x; }

    test::Log log;
    test::TouchListener touches{&log};
    PercentListener percents{&log};
    ui::TouchGroup* group = nullptr;
    Slider* slider = nullptr;
};

TEST_F(SliderTouchTest, ATouchSetsThePercentAtTheFingerTruncated)
{
    const struct
    {
        float nodeX;
        int percent;
        float thumbX;
    } cases[] = {{-100, 0, -100}, {0, 50, 0}, {99.9f, 99, 98}};
    for (const auto& c : cases)
    {
        log.clear();
        began(1, 160 + c.nodeX, 240);
        EXPECT_EQ(slider->getPercent(), c.percent) << c.nodeX;
        EXPECT_FLOAT_EQ(thumbX(), c.thumbX) << c.nodeX;
        ended(1, 160 + c.nodeX, 240);
        // A touch logs its start, one percent event and its end; the end itself sends no percent
        // event.
        EXPECT_THAT(log, ElementsAre("s:0", "s:p" + std::to_string(c.percent), "s:2")) << c.nodeX;
    }
}

TEST_F(SliderTouchTest, ADragOffTheSliderKeepsThePressedThumbAndEndsInside)
{
    began(1, 160, 240);
    EXPECT_EQ(thumbLook(slider), "010");
    // Node x 150 is past the right end, so the percent clamps to 100. The thumb keeps its pressed
    // look even though the finger left the box.
    moved(1, 310, 300); // node x 150, far above
    EXPECT_EQ(slider->getPercent(), 100);
    EXPECT_FLOAT_EQ(thumbX(), 100);
    EXPECT_EQ(thumbLook(slider), "010");
    // Every move sends a percent event, even when the value does not change, which is why the log
    // holds "s:p100" twice.
    moved(1, 330, 300); // the percent stays, the event still comes
    moved(1, 0, 240);
    ended(1, 0, 240);
    // Node x −160 clamps to 0, and ending the touch brings back the normal thumb image.
    EXPECT_EQ(slider->getPercent(), 0);
    EXPECT_EQ(thumbLook(slider), "100");
    EXPECT_THAT(log, ElementsAre("s:0", "s:p50", "s:p100", "s:p100", "s:p0", "s:2"));
}

TEST_F(SliderTouchTest, ATrackWithoutLengthKeepsPercentZero)
{
    // A track of zero length has nothing to divide by. The percent from a position comes out as 0,
    // and a touch sets 0 even after the 60 that was set just before.
    slider->setSize(KLSize(0, 20));
    slider->setPercent(60);
    EXPECT_FLOAT_EQ(slider->getPercentWithBallPos(5), 0);
    // Only the centre is hit, so the test begins there. The later move to node x 40 still reports
    // 0.
    began(1, 160, 240); // the one point the empty box still hits
    moved(1, 200, 240);
    ended(1, 200, 240);
    EXPECT_EQ(slider->getPercent(), 0);
    EXPECT_FLOAT_EQ(thumbX(), 0);
    EXPECT_THAT(log, ElementsAre("s:0", "s:p0", "s:p0", "s:2"));
}

} // namespace
