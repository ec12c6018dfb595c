#include "Classes/GameResultLayer.h"
#include "Classes/PlatformBridge.h"
#include "Classes/cxContactListener.h"

#include "kiln/platform/KLCommon.h"
#include "kiln/platform/linux/EAGLView.h"
#include "kiln/platform/linux/KLFileUtilsIOS.h"
#include "kiln/platform/linux/KLInputScript.h"
#include "proj.linux/AppController.h"
#include "proj.linux/IOSAdmob.h"
#include "proj.linux/PlatformOverlay.h"
#include "proj.linux/PlatformServices.h"
#include "tests/common/ChildProcess.h"
#include "tests/common/GLTestContext.h"
#include "tests/game/CaptionCheck.h"
#include "tests/game/GameTestSupport.h"
#include "tests/game/SystemLog.h"
#include "tests/game/TestInChild.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace
{

using kiln::KLRect;

// The run's virtual clock, in sixtieths of a second as the frame pump keeps it.
constexpr int kFramesPerSecond = 30;
std::int64_t s_refreshes = 0;

void moveClock(std::int64_t refreshes)
{
    s_refreshes += refreshes;
    const kiln::kl_timeval now = {s_refreshes / 60, static_cast<std::int32_t>(s_refreshes % 60 * 1000000 / 60)};
    kiln::setVirtualTimeOfDay(&now);
}

// One frame: 1/30 s on the clock, then the frame's platform work.
void nextFrame()
{
    moveClock(2);
    AppController::runLoopSource();
}

bool sameRect(const KLRect& a, const KLRect& b)
{
    return a.origin.x == b.origin.x && a.origin.y == b.origin.y && a.size.width == b.size.width &&
           a.size.height == b.size.height;
}

// Grey level of one pixel of the bound framebuffer.
int greyAt(int x, int y)
{
    return kiln::test::GLTestContext::readPixel(x, y).r;
}

void bannersTheInterstitialAndTheirPlaceholders()
{
    const std::string folder = makeTempFolder();
    kiln::KLFileUtilsIOS::setWritablePath(folder);
    setPlatformScreenSize(kiln::KLSize(320, 480));

    // The start screen's order: both requests, then the top banner hidden before any ad arrived.
    iosStartRequestBanner();
    iosStartRequestUpBanner();
    iosSetUpBannerHidden(true);
    IOSAdmobManager* ads = IOSAdmobManager::getInstance();
    AdBannerView* bottom = ads->banner()->adBannerView();
    AdBannerView* top = ads->bannerUp()->adBannerView();
    ASSERT_NE(bottom, nullptr);
    ASSERT_NE(top, nullptr);
    EXPECT_TRUE(top->hidden);
    EXPECT_TRUE(sameRect(bottom->frame, KLRect(0, 430, 320, 50)));
    EXPECT_TRUE(sameRect(top->frame, KLRect(0, 0, 320, 50)));
    iosStartRequestBanner();
    EXPECT_EQ(bottom->loadCount, 1);

    markSystemLog();
    nextFrame();
    EXPECT_EQ(systemLogSinceMark(), "Received ad\nReceived ad\n");
    EXPECT_TRUE(top->hidden);
    EXPECT_FALSE(bottom->hidden);

    // A banner whose load fails asks again at once; the answer comes at the next frame.
    setPlatformScreenSize(kiln::KLSize(640, 960));
    std::unique_ptr<IOSAdmob> otherBanner(new IOSAdmob());
    IOSAdmob* other = otherBanner->init();
    other->startRequestAdmob("", 2);
    EXPECT_EQ(other->adBannerView(), nullptr);
    AdBannerView::failNextLoads(1);
    other->startRequestAdmob("", 0);
    EXPECT_TRUE(sameRect(other->adRect(), KLRect(160, 910, 320, 50)));
    markSystemLog();
    nextFrame();
    EXPECT_EQ(systemLogSinceMark(), "Failed to receive ad with error: No ad to show.\n");
    EXPECT_EQ(other->adBannerView()->loadCount, 2);
    markSystemLog();
    nextFrame();
    EXPECT_EQ(systemLogSinceMark(), "Received ad\n");

    // The interstitial: asking while the first still loads shows nothing and starts another.
    AppController* app = AppController::sharedDelegate();
    app->preloadRequest();
    InterstitialAd* first = app->interstitial();
    iosShowInterstitial();
    EXPECT_NE(app->interstitial(), first);
    EXPECT_FALSE(app->interstitial()->isShowing());
    nextFrame();
    ASSERT_TRUE(app->interstitial()->isReady());
    iosShowInterstitial();
    EXPECT_TRUE(app->interstitial()->isShowing());

    // The placeholders drawn over a frame: the top banner shown, then the interstitial.
    ASSERT_TRUE(kiln::test::GLTestContext::makeCurrent(64, 64));
    setPlatformScreenSize(kiln::KLSize(64, 64));
    PlatformOverlay* overlay = PlatformOverlay::create();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    overlay->visit();
    EXPECT_GT(greyAt(10, 10), 100);
    glClear(GL_COLOR_BUFFER_BIT);
    for (int frame = 1; frame < kFramesPerSecond; ++frame)
    {
        nextFrame();
    }
    EXPECT_TRUE(app->interstitial()->isShowing());
    nextFrame();
    iosSetUpBannerHidden(false);
    overlay->visit();
    EXPECT_EQ(greyAt(10, 5), 0);
    EXPECT_NEAR(greyAt(10, 40), 64, 8);
    EXPECT_FALSE(app->interstitial()->isShowing() || app->interstitial()->isReady());
    nextFrame();
    EXPECT_TRUE(app->interstitial()->isReady());

    const std::string events = readWholeFile(folder + "platform-events.log");
    const std::string tail = "interstitial shown\ninterstitial dismissed\ninterstitial load\nbanner 1 shown\n";
    ASSERT_GE(events.size(), tail.size());
    EXPECT_EQ(events.substr(events.size() - tail.size()), tail) << events;

    // Its second is over whether or not a frame has dismissed it yet: the placeholder then
    // covers nothing, and the next frame's work dismisses it.
    iosShowInterstitial();
    moveClock(60);
    glClear(GL_COLOR_BUFFER_BIT);
    overlay->visit();
    EXPECT_NEAR(greyAt(10, 40), 64, 8);
    EXPECT_FALSE(app->interstitial()->isShowing());
    nextFrame();
    const std::string later = readWholeFile(folder + "platform-events.log").substr(events.size());
    EXPECT_EQ(later, "interstitial shown\ninterstitial dismissed\ninterstitial load\n");
}

// The placeholders are drawn in a GL context of the child's own.
TEST(AdsTest, BannersTheInterstitialAndTheirPlaceholders)
{
    runTestBodyInChild(bannersTheInterstitialAndTheirPlaceholders);
}

// The centre of a rectangle of the design area (origin bottom left) as a pixel of the window
// (origin top left), as an input script names it.
kiln::KLPoint windowPixelAtCentre(const KLRect& rect)
{
    kiln::KLEGLView* view = kiln::KLEGLView::sharedOpenGLView();
    const float height = kiln::KLDirector::sharedDirector()->getWinSize().height;
    const float x = rect.origin.x + rect.size.width / 2;
    const float y = rect.origin.y + rect.size.height / 2;
    return kiln::KLPoint(x * view->getScaleX() + view->getViewPortRect().origin.x,
                         (height - y) * view->getScaleY() + view->getViewPortRect().origin.y);
}

struct CoveredTapCase
{
    const char* name;
    // The frame of the tap, counted from the pass that reaches the interstitial's nominal end
    // (shown + 1 s): the frame drawn in that pass is the first without it.
    int fromNominalEnd;
    bool opensTheStore;
};

// The interstitial covers the game until the first frame without it has been presented, not
// only for its nominal second: the frame on the screen when the second is over still shows
// it, and a tap then is a tap on the ad. Taps on RATE US from an input script, under the ad in
// its last frames, as its second ends, and once the frame without it is on the screen.
TEST(AdsTest, TheInterstitialTakesTapsUntilTheFrameWithoutItIsPresented)
{
    const CoveredTapCase cases[] = {
        {"in its nominal second", -1, false},
        {"after its second, while its last frame is still on the screen", 0, false},
        {"once the frame without it has been presented", 1, true},
    };
    for (const CoveredTapCase& c : cases)
    {
        const std::string folder = makeTempFolder();
        const ChildResult result =
            launched(folder, 640, 960,
                     [&](AppOrlune& app)
                     {
                         playToTheResult(app);
                         playToTheResult(app);
                         GameResultLayer* layer = playToTheResult(app);
                         CHILD_CHECK(layer != nullptr);
                         InterstitialAd* ad = AppController::sharedDelegate()->interstitial();
                         CHILD_CHECK(ad->isShowing());
                         const KLRect button = drawnRect(layer->uiGroup(), "ui_end_button_rate us");
                         CHILD_CHECK(button.size.width > 0);

                         // Frame 0 of the script is played by the next pass, a thirtieth of a second on.
                         const std::int64_t framesLeft =
                             ((ad->shownUntil() - kiln::runClockMicroseconds()) * kFramesPerSecond + 500000) / 1000000;
                         const std::int64_t nominalEndFrame = framesLeft - 1;
                         const std::int64_t tapFrame = nominalEndFrame + c.fromNominalEnd;
                         const kiln::KLPoint at = windowPixelAtCentre(button);
                         const std::string line = " " + std::to_string(static_cast<int>(at.x)) + " " +
                                                  std::to_string(static_cast<int>(at.y)) + "\n";
                         const std::string text = std::to_string(tapFrame) + " began 7" + line +
                                                  std::to_string(tapFrame) + " ended 7" + line;
                         std::unique_ptr<kiln::KLInputScript> script(new kiln::KLInputScript());
                         CHILD_CHECK(script->parse(text.c_str(), text.size()));
                         AppController::sharedDelegate()->glView()->setInputScript(std::move(script));

                         runFrames(static_cast<int>(nominalEndFrame));
                         // The pass before the nominal end drew the ad: that frame is on the screen.
                         CHILD_CHECK(centreIsPlaceholderGrey());
                         runFrames(1);
                         CHILD_CHECK(!centreIsPlaceholderGrey());
                         runFrames(3);
                         return 0;
                     });
        EXPECT_EQ(result.exitCode, 0) << c.name << "\n" << result.output;
        const std::string events = readWholeFile(folder + "platform-events.log");
        EXPECT_EQ(events.find("open url itms-apps://") != std::string::npos, c.opensTheStore) << c.name << "\n"
                                                                                              << events;
        EXPECT_NE(events.find("interstitial dismissed\n"), std::string::npos) << c.name;
    }
}

} // namespace
