#include "Classes/AppOrlune.h"
#include "Classes/Hero.h"
#include "Classes/PlatformBridge.h"
#include "Classes/ScreenLayout.h"
#include "Classes/StartLayer.h"
#include "Classes/StartScene.h"
#include "Classes/UserDataStorage.h"
#include "audio/SimpleAudioEngine.h"
#include "extensions/widgets/Button.h"
#include "extensions/widgets/Label.h"
#include "extensions/widgets/TouchGroup.h"
#include "kiln/base/KLArray.h"
#include "kiln/base/KLSet.h"
#include "kiln/input/KLTouch.h"
#include "kiln/labels/KLLabelTTF.h"
#include "kiln/nodes/KLScene.h"
#include "kiln/sprites/KLSprite.h"
#include "kiln/textures/KLTextureCache.h"
#include "proj.linux/IOSAdmob.h"
#include "tests/game/BackgroundCover.h"
#include "tests/game/CaptionCheck.h"
#include "tests/game/GameLaunch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace
{

using kiln::KLDirector;
using kiln::KLPoint;

StartLayer* startLayer(AppOrlune& app)
{
    StartScene* scene = dynamic_cast<StartScene*>(app.sceneInSlot(SCENE_START));
    return scene == nullptr ? nullptr : scene->startLayer();
}

// Launches the game on the saved data in `folder` in a window of `width` × `height`, lets its
// start screen come up and runs `body` on it; the child's result.
template <typename Body>
ChildResult onTheStartScreen(const std::string& folder, int width, int height, Body body,
                             const char* language = nullptr)
{
    return launched(
        folder, width, height,
        [&](AppOrlune& app)
        {
            runFrames(2);
            StartLayer* layer = startLayer(app);
            CHILD_CHECK(layer != nullptr);
            return body(app, layer);
        },
        language);
}

kiln::ui::Widget* widget(kiln::ui::TouchGroup* group, const char* name)
{
    return group == nullptr ? nullptr : group->getWidgetByName(name);
}

// Taps the middle of a widget; false when there is no such widget.
bool tapWidget(kiln::ui::TouchGroup* group, const char* name)
{
    kiln::ui::Widget* found = widget(group, name);
    if (found == nullptr)
    {
        return false;
    }
    const kiln::KLSize& size = found->getContentSize();
    tapAt(found->convertToWorldSpace(KLPoint(size.width / 2, size.height / 2)));
    return true;
}

// A point of the screen that no menu widget covers.
KLPoint emptySpot()
{
    return KLPoint(cxDesignWidth * 0.5f, cxDesignHeight * 0.45f);
}

int countLines(const std::string& text, const std::string& line)
{
    int count = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
    {
        ++count;
    }
    return count;
}

bool upBannerHidden()
{
    return IOSAdmobManager::getInstance()->bannerUp()->isHidden();
}

bool soundButtonShows(StartLayer* layer, const char* image)
{
    kiln::KLSprite* normal =
        dynamic_cast<kiln::KLSprite*>(widget(layer->menuGroup(), "ui_start_button_sound")->getVirtualRenderer());
    return normal != nullptr && normal->getTexture() == kiln::KLTextureCache::sharedTextureCache()->addImage(image);
}

// The menu and every open rate dialog.
int touchGroupsIn(kiln::KLNode* layer)
{
    int count = 0;
    kiln::KLArray* children = layer->getChildren();
    for (unsigned i = 0; children != nullptr && i < children->count(); ++i)
    {
        count += dynamic_cast<kiln::ui::TouchGroup*>(children->objectAtIndex(i)) != nullptr ? 1 : 0;
    }
    return count;
}

// One visit of the play scene and back to the start screen, where onEnter runs again.
void playOneGameAndReturn(AppOrlune& app)
{
    app.goToGameScene();
    runFrames(2);
    app.backToStartScene();
    runFrames(2);
}

TEST(StartScreenTest, MenuButtonsWorkAtOnceAndTheSoundSettingIsSaved)
{
    const std::string folder = makeTempFolder();
    const ChildResult result = launched(
        folder, 640, 960,
        [&](AppOrlune& app)
        {
            KilnAudio::SimpleAudioEngine* audio = KilnAudio::SimpleAudioEngine::sharedEngine();
            runFrames(2);
            StartLayer* layer = startLayer(app);
            CHILD_CHECK(layer != nullptr && KLDirector::sharedDirector()->getRunningScene() == app.sceneInSlot(2));
            CHILD_CHECK(upBannerHidden());
            // First run: sound on, the file's own button image.
            CHILD_CHECK(Hero::getInstance()->getSound() == 1 && audio->getBackgroundMusicVolume() > 0);

            // Menu buttons answer before the screen's 0.3 s touch delay is over, and start no game.
            CHILD_CHECK(tapWidget(layer->menuGroup(), "ui_start_button_sound"));
            CHILD_CHECK(audio->getBackgroundMusicVolume() == 0 && Hero::getInstance()->getSound() == 0);
            CHILD_CHECK(std::strcmp(UserDataStorage::getInstance()->getItem("SOUND"), "0") == 0);
            CHILD_CHECK(soundButtonShows(layer, "resource/image/ui_start_button_sound_unable.png"));
            CHILD_CHECK(tapWidget(layer->menuGroup(), "ui_start_button_sound"));
            CHILD_CHECK(audio->getBackgroundMusicVolume() == 1 && Hero::getInstance()->getSound() == 1);
            CHILD_CHECK(std::strcmp(UserDataStorage::getInstance()->getItem("SOUND"), "1") == 0);
            CHILD_CHECK(soundButtonShows(layer, "resource/image/ui_start_button_sound_normal.png"));

            // Two presses before the leaderboard has come up show it once.
            CHILD_CHECK(tapWidget(layer->menuGroup(), "ui_start_button_ranking list"));
            CHILD_CHECK(tapWidget(layer->menuGroup(), "ui_start_button_ranking list"));
            CHILD_CHECK(tapWidget(layer->menuGroup(), "ui_start_button_joystick"));
            runFrames(2);
            CHILD_CHECK(app.getCurrentSceneIndex() == SCENE_START && app.sceneInSlot(SCENE_GAME) == nullptr);
            return 0;
        });
    ASSERT_EQ(result.exitCode, 0);
    const std::string events = readWholeFile(folder + "platform-events.log");
    EXPECT_EQ(countLines(events, "leaderboard shown\n"), 1) << events;
    // The store link is recorded, never opened.
    EXPECT_EQ(countLines(events, "open url itms-apps://apps.example.org/developer/id1234567891\n"), 1) << events;
}

TEST(StartScreenTest, SavedSoundOffHoldsFromTheStart)
{
    const std::string folder = makeTempFolder();
    // A first run that turns the sound off and saves it.
    ASSERT_EQ(launched(folder, 640, 960,
                       [&](AppOrlune& app)
                       {
                           runFrames(2);
                           return tapWidget(startLayer(app)->menuGroup(), "ui_start_button_sound") ? 0 : 1;
                       })
                  .exitCode,
              0);
    const ChildResult result =
        launched(folder, 640, 960,
                 [&](AppOrlune& app)
                 {
                     KilnAudio::SimpleAudioEngine* audio = KilnAudio::SimpleAudioEngine::sharedEngine();
                     runFrames(2);
                     StartLayer* layer = startLayer(app);
                     CHILD_CHECK(audio->getBackgroundMusicVolume() == 0);
                     CHILD_CHECK(soundButtonShows(layer, "resource/image/ui_start_button_sound_unable.png"));
                     CHILD_CHECK(tapWidget(layer->menuGroup(), "ui_start_button_sound"));
                     CHILD_CHECK(audio->getBackgroundMusicVolume() == 1);
                     CHILD_CHECK(std::strcmp(UserDataStorage::getInstance()->getItem("SOUND"), "1") == 0);
                     return 0;
                 });
    EXPECT_EQ(result.exitCode, 0);
}

TEST(StartScreenTest, ScreenTapsWaitForTheDelayAndStartOneGame)
{
    const std::string folder = makeTempFolder();
    const ChildResult result = onTheStartScreen(
        folder, 750, 1334,
        [&](AppOrlune& app, StartLayer* layer)
        {
            KLDirector* director = KLDirector::sharedDirector();
            // Within the first 0.3 s of the visit (frames of 1/30 s) a tap does nothing.
            runFrames(5);
            tapAt(emptySpot());
            runFrames(1);
            CHILD_CHECK(app.getCurrentSceneIndex() == SCENE_START && app.sceneInSlot(SCENE_GAME) == nullptr);

            // After it, one set of two touches starts one game: a second start would have put a
            // second play scene in the slot while the first is shown.
            runFrames(5);
            const KLPoint two[] = {emptySpot(), KLPoint(cxDesignWidth * 0.3f, cxDesignHeight * 0.4f)};
            touchAt(two, 2, 50);
            runFrames(1);
            CHILD_CHECK(app.getCurrentSceneIndex() == SCENE_GAME);
            CHILD_CHECK(director->getRunningScene() == app.sceneInSlot(SCENE_GAME));

            // A new best during the game: the start screen shows it, the leaderboard gets it, and
            // the top banner shown meanwhile is hidden again.
            iosSetUpBannerHidden(false);
            Hero::getInstance()->updateBestScore(123);
            app.backToStartScene();
            runFrames(2);
            CHILD_CHECK(upBannerHidden());
            auto* best = dynamic_cast<kiln::ui::Label*>(widget(layer->menuGroup(), "25"));
            CHILD_CHECK(best != nullptr && std::string(best->getStringValue()) == "123");
            // The delay holds on every visit.
            runFrames(5);
            tapAt(emptySpot());
            runFrames(1);
            CHILD_CHECK(app.getCurrentSceneIndex() == SCENE_START);
            return 0;
        });
    ASSERT_EQ(result.exitCode, 0);
    const std::string board = readWholeFile(folder + "leaderboard.txt");
    EXPECT_NE(board.find(" 123\n"), std::string::npos) << board;
}

TEST(StartScreenTest, RatePromptFollowsTheRateRule)
{
    const std::string folder = makeTempFolder();
    const std::string review = "open url itms-apps://apps.example.org/WebObjects/MZStore.woa/wa/"
                               "viewContentsUserReviews?id=";
    const ChildResult result = launched(
        folder, 768, 1024,
        [&](AppOrlune& app)
        {
            runFrames(2);
            StartLayer* layer = startLayer(app);
            CHILD_CHECK(layer->rateDialog() == nullptr);
            // The record is loaded by now: make this the 30th game.
            Hero* hero = Hero::getInstance();
            for (int i = 0; i < 30; ++i)
            {
                hero->addTolGameNum();
            }
            // The rule allows it, but without the restart flag no visit asks.
            playOneGameAndReturn(app);
            CHILD_CHECK(layer->rateDialog() == nullptr);

            hero->setRestart(true);
            playOneGameAndReturn(app);
            kiln::ui::TouchGroup* dialog = layer->rateDialog();
            CHILD_CHECK(dialog != nullptr && dialog->getParent() == layer);
            CHILD_CHECK(widget(dialog, "ui_rate_button_red") != nullptr);
            // No second dialog while one is open.
            layer->showRateDialog();
            CHILD_CHECK(layer->rateDialog() == dialog && touchGroupsIn(layer) == 2);
            // Taps beside the dialog start no game.
            runFrames(10);
            tapAt(KLPoint(cxDesignWidth * 0.05f, cxDesignHeight * 0.05f));
            runFrames(1);
            CHILD_CHECK(app.getCurrentSceneIndex() == SCENE_START);
            // Not even a tap that the dialog's file lets through to the layer.
            {
                kiln::KLSet touches;
                kiln::KLTouch* touch = new kiln::KLTouch();
                touches.addObject(touch);
                touch->release();
                layer->klTouchesBegan(&touches, nullptr);
                runFrames(1);
                CHILD_CHECK(app.getCurrentSceneIndex() == SCENE_START);
            }

            // Not now: closes, opens nothing.
            CHILD_CHECK(tapWidget(dialog, "ui_rate_button_dark"));
            CHILD_CHECK(layer->rateDialog() == nullptr);
            runFrames(1);
            CHILD_CHECK(readWholeFile(folder + "platform-events.log").find(review) == std::string::npos);

            // Every 30th game still allows it on the next visit; yes closes and opens the review page.
            playOneGameAndReturn(app);
            dialog = layer->rateDialog();
            CHILD_CHECK(dialog != nullptr);
            dialog->retain();
            CHILD_CHECK(tapWidget(dialog, "ui_rate_button_red"));
            // The layer let go of both its links: only this test's reference is left.
            CHILD_CHECK(layer->rateDialog() == nullptr && dialog->getParent() == nullptr && dialog->retainCount() == 1);
            dialog->release();
            CHILD_CHECK(readWholeFile(folder + "platform-events.log").find(review) != std::string::npos);
            return 0;
        });
    EXPECT_EQ(result.exitCode, 0);
}

class StartBackgroundTest : public ::testing::TestWithParam<Window>
{
};

// The layer's four background pictures, the pictures at z 1 as added: A, A, B, B.
int backgroundPictures(StartLayer* layer, kiln::KLSprite* (&pictures)[4])
{
    int count = 0;
    kiln::KLArray* children = layer->getChildren();
    for (unsigned i = 0; children != nullptr && i < children->count(); ++i)
    {
        auto* node = dynamic_cast<kiln::KLNode*>(children->objectAtIndex(i));
        auto* picture = dynamic_cast<kiln::KLSprite*>(node);
        if (picture != nullptr && node->getZOrder() == 1 && count < 4)
        {
            pictures[count++] = picture;
        }
    }
    return count;
}

// Each background pair scrolls without end and keeps the whole screen covered at every frame,
// but for the 2-point seam between its pictures, whatever the window: the pictures are 1.14 to
// 1.52 screens tall on these three layouts. Long enough for the slow pair to bring back both of
// its pictures.
TEST_P(StartBackgroundTest, PairsKeepTheScreenCovered)
{
    const Window window = GetParam();
    const std::string folder = makeTempFolder();
    const ChildResult result = onTheStartScreen(folder, window.width, window.height,
                                                [&](AppOrlune&, StartLayer* layer)
                                                {
                                                    CoverWatch watch{};
                                                    CHILD_CHECK(backgroundPictures(layer, watch.pictures) == 4);
                                                    // Frames of a fifth of a second, as a slow device runs them: bigger
                                                    // steps, and fewer frames to draw for the minute and a half of
                                                    // virtual time.
                                                    KLDirector::sharedDirector()->setAnimationInterval(0.2);
                                                    while (watch.frames < 90 * 5)
                                                    {
                                                        watch.runFrame();
                                                    }
                                                    watch.print();
                                                    CHILD_CHECK(watch.wraps[0] >= 2 && watch.wraps[1] >= 4);
                                                    CHILD_CHECK(watch.worst[0] <= 2.01f && watch.worst[1] <= 2.01f);
                                                    return 0;
                                                });
    EXPECT_EQ(result.exitCode, 0) << result.output;
}

INSTANTIATE_TEST_SUITE_P(Layouts, StartBackgroundTest, eachLayoutWindow(), windowName);

// A node that takes three quarters of a second to draw, as a window of 4000 × 6000 pixels does
// on the software rasteriser.
class SlowToDraw : public kiln::KLNode
{
public:
    static SlowToDraw* create()
    {
        SlowToDraw* node = new SlowToDraw();
        node->autorelease();
        return node;
    }
    void draw() override { usleep(750 * 1000); }
};

// On a machine that takes most of a second to draw a frame the start screen moves by the time its
// frames took, and a tap once the touch delay is over starts a game. Frames that slow once each
// counted as the game having been away and got no time: the backgrounds stood still and the
// touch delay never ended, so no tap started a game.
TEST(StartScreenTest, OnAMachineSlowToDrawTheScreenMovesAndATapStartsAGame)
{
    const std::string folder = makeTempFolder();
    const ChildResult result = launched(folder, 640, 960,
                                        [&](AppOrlune& app)
                                        {
                                            runFrames(2);
                                            StartLayer* layer = startLayer(app);
                                            kiln::KLSprite* pictures[4] = {};
                                            CHILD_CHECK(layer != nullptr && backgroundPictures(layer, pictures) == 4);
                                            // The real clock from here on, measured from now.
                                            kiln::KLDirectorCaller::sharedDirectorCaller()->setVirtualClock(false);
                                            KLDirector* director = KLDirector::sharedDirector();
                                            director->setAnimationInterval(director->getAnimationInterval());
                                            director->getRunningScene()->addChild(SlowToDraw::create());
                                            const float startY = pictures[0]->getPositionY();
                                            // Four frames: the last three follow a slow one each, well over 2 s in all.
                                            runFrames(4);
                                            const float moved = startY - pictures[0]->getPositionY();
                                            std::printf("the slow pair moved %.1f points in four slow frames\n", moved);
                                            // The slow pair scrolls 0.036 screen heights a second: at least a second's
                                            // worth.
                                            CHILD_CHECK(moved > 0.036f * cxDesignHeight);
                                            tapAt(emptySpot());
                                            runFrames(1);
                                            CHILD_CHECK(app.getCurrentSceneIndex() == SCENE_GAME);
                                            return 0;
                                        });
    EXPECT_EQ(result.exitCode, 0) << result.output;
}

struct LongFrame
{
    Window window;
    double seconds;
};

void PrintTo(const LongFrame& c, std::ostream* out)
{
    *out << c.seconds << " s on ";
    PrintTo(c.window, out);
}

class StartLongFrameTest : public ::testing::TestWithParam<LongFrame>
{
};

float heightOf(const kiln::KLSprite* picture)
{
    return picture->getContentSize().height * picture->getScaleY();
}

// The length of a pair's turn, after which each picture has wrapped once and stands where it
// stood: both pictures and the gaps above them, as they stand now.
double turnOf(kiln::KLSprite* one, kiln::KLSprite* two)
{
    kiln::KLSprite* lower = one->getPositionY() <= two->getPositionY() ? one : two;
    kiln::KLSprite* upper = lower == one ? two : one;
    const double gap = upper->getPositionY() - (lower->getPositionY() + heightOf(lower));
    return heightOf(one) + heightOf(two) + 2 * gap;
}

// How far a picture stands from where the pair's pace puts it: `moved` points below `before`,
// give or take whole turns of the pair.
double offPace(double before, double moved, double after, double turn)
{
    const double off = std::fabs(std::fmod(before - moved - after, turn));
    return std::min(off, turn - off);
}

// A frame of any length (a stop of the process, a debugger's pause) leaves the screen covered by
// both background pairs in that very frame and in those that follow, each picture where frames
// on time would have put it. The pairs wrapped at most twice a frame: after a stop of ten minutes
// part of the phone's screen stayed bare for the next 7 and 15 frames, after an hour for all of
// the next 90.
TEST_P(StartLongFrameTest, TheScreenIsCoveredInTheVeryNextFrame)
{
    const LongFrame c = GetParam();
    const std::string folder = makeTempFolder();
    const ChildResult result = onTheStartScreen(
        folder, c.window.width, c.window.height,
        [&](AppOrlune&, StartLayer* layer)
        {
            CoverWatch before{};
            CHILD_CHECK(backgroundPictures(layer, before.pictures) == 4);
            KLDirector* director = KLDirector::sharedDirector();
            const double normal = director->getAnimationInterval();
            // Frames of a second until each pair has wrapped a picture: from then on each picture
            // stands its gap above the other, as at every turn of the pair.
            director->setAnimationInterval(1.0);
            while ((before.wraps[0] == 0 || before.wraps[1] == 0) && before.frames < 200)
            {
                before.runFrame();
            }
            CHILD_CHECK(before.wraps[0] > 0 && before.wraps[1] > 0);
            CoverWatch after{};
            std::copy(before.pictures, before.pictures + 4, after.pictures);
            kiln::KLSprite* const* pictures = after.pictures;
            const double turn[2] = {turnOf(pictures[0], pictures[1]), turnOf(pictures[2], pictures[3])};
            float y[4];
            for (int i = 0; i < 4; ++i)
            {
                y[i] = pictures[i]->getPositionY();
            }

            // One frame that comes that long after the last, as after a stop, then frames on time.
            director->setAnimationInterval(c.seconds);
            after.runFrame();
            const double dt = director->getDeltaTime();
            CHILD_CHECK(dt == c.seconds);
            double worstOff = 0;
            for (int i = 0; i < 4; ++i)
            {
                // The slow pair scrolls 0.036 screen heights a second, the fast one twice that.
                const double moved = 0.036 * cxDesignHeight * (i / 2 + 1) * dt;
                worstOff = std::max(worstOff, offPace(y[i], moved, pictures[i]->getPositionY(), turn[i / 2]));
            }
            director->setAnimationInterval(normal);
            while (after.frames < 91)
            {
                after.runFrame();
            }
            std::printf("a frame of %.0f s: the pictures stand at most %.4f points off their pace\n", dt, worstOff);
            after.print();
            // Within a hundredth of a point: pictures once carried to a quarter of a million points
            // below the screen came back a few hundredths off.
            CHILD_CHECK(worstOff <= 0.01);
            CHILD_CHECK(after.worst[0] <= kSeam && after.worst[1] <= kSeam);
            return 0;
        });
    EXPECT_EQ(result.exitCode, 0) << result.output;
}

std::vector<LongFrame> longFrames()
{
    std::vector<LongFrame> cases;
    for (const Window& window : {Window{640, 960}, Window{768, 1024}, Window{750, 1334}})
    {
        cases.push_back({window, 10 * 60});
        cases.push_back({window, 60 * 60});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Stops, StartLongFrameTest, ::testing::ValuesIn(longFrames()),
                         [](const ::testing::TestParamInfo<LongFrame>& info)
                         {
                             return std::to_string(static_cast<int>(info.param.seconds)) + "s_" +
                                    windowName(::testing::TestParamInfo<Window>(info.param.window, info.index));
                         });

struct OutlandishTime
{
    const char* name;
    float seconds;
};

void PrintTo(const OutlandishTime& c, std::ostream* out)
{
    *out << c.name;
}

class StartOutlandishTimeTest : public ::testing::TestWithParam<OutlandishTime>
{
};

// A time no clock gives (beyond the largest finite one, endless, or not a number) leaves both
// pairs covering the screen where they can be drawn: the screen's update, as the scheduler calls
// it, then frames on time. No tick hands the screen such a time: the director's frames are finite,
// and under a time scale that large the engine's own repeating actions never finish the frame.
// The pairs once went to points no wrap brought back, or to no number at all.
TEST_P(StartOutlandishTimeTest, LeavesThePairsCovering)
{
    const float dt = GetParam().seconds;
    const std::string folder = makeTempFolder();
    const ChildResult result =
        onTheStartScreen(folder, 640, 960,
                         [&](AppOrlune&, StartLayer* layer)
                         {
                             CoverWatch watch{};
                             CHILD_CHECK(backgroundPictures(layer, watch.pictures) == 4);
                             layer->update(dt);
                             while (watch.frames < 10)
                             {
                                 watch.runFrame();
                             }
                             std::printf("after %g s the slow pair's first picture is at %g points\n", dt,
                                         watch.pictures[0]->getPositionY());
                             watch.print();
                             CHILD_CHECK(watch.worst[0] <= kSeam && watch.worst[1] <= kSeam);
                             return 0;
                         });
    EXPECT_EQ(result.exitCode, 0) << result.output;
}

INSTANTIATE_TEST_SUITE_P(Times, StartOutlandishTimeTest,
                         ::testing::Values(OutlandishTime{"Huge", 1e30f},
                                           OutlandishTime{"Largest", std::numeric_limits<float>::max()},
                                           OutlandishTime{"Endless", std::numeric_limits<float>::infinity()},
                                           OutlandishTime{"EndlessBack", -std::numeric_limits<float>::infinity()},
                                           OutlandishTime{"NotANumber", std::numeric_limits<float>::quiet_NaN()}),
                         [](const ::testing::TestParamInfo<OutlandishTime>& info) { return info.param.name; });

struct RateCase
{
    const char* language;
    Window window;
};

void PrintTo(const RateCase& c, std::ostream* out)
{
    *out << c.language << " ";
    PrintTo(c.window, out);
}

class RateMessageTest : public ::testing::TestWithParam<RateCase>
{
};

// The rate dialog's message is a text box of fixed size: its text, wrapped in the box's width,
// shows whole within the box's height in every language and layout. The font shrinks where it
// must; English keeps the file's text and size.
TEST_P(RateMessageTest, ShowsWholeInItsBox)
{
    const RateCase c = GetParam();
    const std::string folder = makeTempFolder();
    const ChildResult result = onTheStartScreen(
        folder, c.window.width, c.window.height,
        [&](AppOrlune&, StartLayer* layer)
        {
            layer->showRateDialog();
            runFrames(1);
            auto* words = dynamic_cast<kiln::ui::Label*>(widget(layer->rateDialog(), "words"));
            CHILD_CHECK(words != nullptr);
            auto* message = dynamic_cast<kiln::KLLabelTTF*>(words->getVirtualRenderer());
            CHILD_CHECK(message != nullptr && message->getString()[0] != '\0');
            const kiln::KLSize box = words->getTextAreaSize();
            // The same text wrapped in the same width with no height to cut it: all its lines,
            // drawn where the message is.
            kiln::KLLabelTTF* whole = kiln::KLLabelTTF::create();
            CHILD_CHECK(whole->initWithString(message->getString(), message->getFontName(), message->getFontSize(),
                                              kiln::KLSize(box.width, 0), message->getHorizontalAlignment(),
                                              message->getVerticalAlignment()));
            whole->setAnchorPoint(message->getAnchorPoint());
            whole->setPosition(message->getPosition());
            message->getParent()->addChild(whole);
            const kiln::KLRect drawnBox = drawnRect(message);
            const kiln::KLRect text = drawnRect(whole);
            std::printf("%s: font size %.0f, text %.1f of %.1f points high\n", c.language, message->getFontSize(),
                        whole->getContentSize().height, box.height);
            CHILD_CHECK(whole->getContentSize().height <= box.height);
            CHILD_CHECK(text.getMinY() >= drawnBox.getMinY() - 0.01f && text.getMaxY() <= drawnBox.getMaxY() + 0.01f);
            CHILD_CHECK(fitsAcross(text, drawnBox));
            if (Hero::getInstance()->returnCurLanguage() == 0)
            {
                CHILD_CHECK(message->getFontSize() == 60);
                CHILD_CHECK(std::string(message->getString()) ==
                            "Having fun on the way home? If you like it, give us five stars!");
            }
            return 0;
        },
        c.language);
    EXPECT_EQ(result.exitCode, 0) << result.output;
}

std::vector<RateCase> everyLanguageAndLayout()
{
    std::vector<RateCase> cases;
    for (const char* language : {"en", "zh", "fr", "it", "de", "es", "nl", "ru", "ko", "ja", "hu", "pt", "ar"})
    {
        for (const Window& window : {Window{640, 960}, Window{750, 1334}, Window{768, 1024}})
        {
            cases.push_back({language, window});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(LanguagesAndLayouts, RateMessageTest, ::testing::ValuesIn(everyLanguageAndLayout()),
                         [](const ::testing::TestParamInfo<RateCase>& info)
                         {
                             return std::string(info.param.language) + "_" + std::to_string(info.param.window.width) +
                                    "x" + std::to_string(info.param.window.height);
                         });

} // namespace
