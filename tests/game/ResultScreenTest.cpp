/*
 * Drives the game in child processes up to its result screen and checks what that screen shows and
 * does. The areas covered are the score and best-score labels, the game count kept across
 * launches, and the interstitial that comes up at the third game. Further tests cover the
 * interstitial's one second on the run's clock whatever the window does, its capture of touches,
 * the buttons acting on press only, the share request, and caption fonts, sizes, fitting and
 * English fall-back per language. Each launched run works in its own temporary folder. After it
 * ends, the tests read the files it left there: platform-events.log, leaderboard.txt and
 * shares.log.
 */
#include "Classes/GameResultLayer.h"
#include "Classes/Hero.h"
#include "Classes/ScreenLayout.h"
#include "Classes/StartLayer.h"
#include "Classes/StartScene.h"
#include "Classes/cxContactListener.h"
#include "extensions/widgets/Label.h"
#include "extensions/widgets/TouchGroup.h"
#include "kiln/labels/KLLabelTTF.h"
#include "kiln/platform/linux/EAGLView.h"
#include "tests/game/CaptionCheck.h"
#include "tests/game/GameTestSupport.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

// The font and size of a label widget's text renderer.
struct LabelPeek
{
    // The cast gives null for a renderer that is not a TTF label; size and font dereference the
    // result, so they expect a TTF renderer.
    static kiln::KLLabelTTF* renderer(kiln::ui::Label* label)
    {
        return dynamic_cast<kiln::KLLabelTTF*>(label->getVirtualRenderer());
    }
    static float size(kiln::ui::Label* label) { return renderer(label)->getFontSize(); }
    static std::string font(kiln::ui::Label* label) { return renderer(label)->getFontName(); }
};

// Null when no widget has the name or it is not a Label. The score label is named "25" and the
// best score "120", as the checks below read them.
kiln::ui::Label* labelOf(GameResultLayer* layer, const char* name)
{
    return dynamic_cast<kiln::ui::Label*>(layer->uiGroup()->getWidgetByName(name));
}

// Each search restarts one past the last match, so overlapping matches count: "aaa" holds "aa"
// twice.
int countOf(const std::string& text, const std::string& what)
{
    int count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    {
        ++count;
    }
    return count;
}

TEST(ResultScreenTest, GamesAreCountedAndEveryThirdShowsAnInterstitialAcrossRuns)
{
    const std::string folder = makeTempFolder();
    const ChildResult first = launched(folder, 640, 960,
                                       [&](AppOrlune& app)
                                       {
                                           // A game of 4 shows 4 as the score and the best; the
                                           // second game of 2 below then shows 2 and keeps the
                                           // best of 4.
                                           GameResultLayer* result = playToTheResult(app, 4);
                                           CHILD_CHECK(result != nullptr);
                                           CHILD_CHECK(std::strcmp(labelOf(result, "25")->getStringValue(), "4") == 0);
                                           CHILD_CHECK(std::strcmp(labelOf(result, "120")->getStringValue(), "4") == 0);
                                           CHILD_CHECK(LabelPeek::font(labelOf(result, "SCORE")) == "JLinXin regular");
                                           // The hero's game count is 1 after the first game of
                                           // the first launch.
                                           CHILD_CHECK(Hero::getInstance()->getTolGameNum() == 1);
                                           // A worse second game keeps the best score.
                                           result = playToTheResult(app, 2);
                                           CHILD_CHECK(std::strcmp(labelOf(result, "25")->getStringValue(), "2") == 0);
                                           CHILD_CHECK(std::strcmp(labelOf(result, "120")->getStringValue(), "4") == 0);
                                           return 0;
                                       });
    ASSERT_EQ(first.exitCode, 0) << first.output;
    std::string events = readWholeFile(folder + "platform-events.log");
    // Two games in the first launch: no interstitial yet.
    EXPECT_EQ(countOf(events, "interstitial shown"), 0);
    EXPECT_EQ(countOf(readWholeFile(folder + "leaderboard.txt"), "\n"), 1);

    // The same folder again, so the saved count carries over and this launch's first game is the
    // third.
    const ChildResult second = launched(folder, 640, 960,
                                        [&](AppOrlune& app)
                                        {
                                            playToTheResult(app, 1);
                                            CHILD_CHECK(Hero::getInstance()->getTolGameNum() == 3);
                                            playToTheResult(app, 1);
                                            return 0;
                                        });
    ASSERT_EQ(second.exitCode, 0) << second.output;
    events = readWholeFile(folder + "platform-events.log");
    // Across the four games of both launches the interstitial came up exactly once.
    EXPECT_EQ(countOf(events, "interstitial shown"), 1);
}

// Hands each event to the platform view in the given order, as the window would.
void deliver(std::initializer_list<kiln::KLLifecycleEvent> events)
{
    for (kiln::KLLifecycleEvent event : events)
    {
        AppController::sharedDelegate()->glView()->deliverLifecycleEvent(event);
    }
}

// What the window does while the ad shows: the events that leave, the frames run while away, and
// the events that come back. An empty back list means the window just stays.
struct WindowStateCase
{
    const char* name;
    std::initializer_list<kiln::KLLifecycleEvent> leave;
    int framesAway;
    std::initializer_list<kiln::KLLifecycleEvent> back;
};

// The interstitial covers the window for a second of the run's clock, however the frames go
// meanwhile: four a second while the window has lost its focus, none drawn while it is
// minimised. Counted in frames, it stayed seven and a half seconds without the focus, and came
// back after a minimised stretch for the frames it had left.
TEST(ResultScreenTest, TheInterstitialCoversTheWindowForItsSecondHoweverTheFramesGo)
{
    using kiln::KLLifecycleEvent;
    const WindowStateCase cases[] = {
        // Four frames of a paused director: one second.
        {"focus lost", {KLLifecycleEvent::Resign}, 4, {}},
        // Two seconds minimised, then one frame back in front.
        {"minimised",
         {KLLifecycleEvent::Resign, KLLifecycleEvent::Background},
         8,
         {KLLifecycleEvent::Foreground, KLLifecycleEvent::Active}},
    };
    for (const WindowStateCase& c : cases)
    {
        const std::string folder = makeTempFolder();
        const ChildResult result =
            launched(folder, 640, 960,
                     [&](AppOrlune& app)
                     {
                         // The third game brings the interstitial, so the test starts with it
                         // showing.
                         for (int game = 1; game <= 3; ++game)
                         {
                             playToTheResult(app, 1);
                         }
                         InterstitialAd* ad = AppController::sharedDelegate()->interstitial();
                         CHILD_CHECK(ad->isShowing());
                         // The ad's placeholder grey fills the centre of the window while it
                         // shows.
                         CHILD_CHECK(centreIsPlaceholderGrey());
                         deliver(c.leave);
                         runFrames(c.framesAway);
                         deliver(c.back);
                         // One frame back is enough: the ad's second passed on the run's clock
                         // while away, whatever the frame count.
                         runFrames(1);
                         CHILD_CHECK(!centreIsPlaceholderGrey());
                         CHILD_CHECK(!AppController::sharedDelegate()->interstitial()->isShowing());
                         return 0;
                     });
        EXPECT_EQ(result.exitCode, 0) << c.name << "\n" << result.output;
        const std::string events = readWholeFile(folder + "platform-events.log");
        // The record must hold both the showing and the dismissal for every window state.
        EXPECT_NE(events.find("interstitial shown\n"), std::string::npos) << c.name;
        EXPECT_NE(events.find("interstitial dismissed\n"), std::string::npos) << c.name;
    }
}

// A touch through the platform's view, as the window or an input script hands it in: at a
// point of the design area, in the view's points.
void touchThroughView(int id, int phase, const kiln::KLPoint& point)
{
    // The design point is mapped to the window's points. x is scaled by the engine view and offset
    // by the viewport origin. y is flipped, since the window counts down from the top. Both are
    // then divided by the content scale. With a win height of 960, scale 1, no offset and content
    // scale 1, (320, 900) becomes (320, 60).
    kiln::EAGLView* view = AppController::sharedDelegate()->glView();
    kiln::KLEGLView* engineView = kiln::KLEGLView::sharedOpenGLView();
    const float height = kiln::KLDirector::sharedDirector()->getWinSize().height;
    const float scale = view->contentScaleFactor();
    const kiln::EAGLTouch touch = {
        id, (point.x * engineView->getScaleX() + engineView->getViewPortRect().origin.x) / scale,
        ((height - point.y) * engineView->getScaleY() + engineView->getViewPortRect().origin.y) / scale};
    // Phase 0 presses, any other value lifts.
    if (phase == 0)
    {
        view->touchesBegan(&touch, 1);
    }
    else
    {
        view->touchesEnded(&touch, 1);
    }
}

kiln::KLPoint centreOf(const kiln::KLRect& rect)
{
    return kiln::KLPoint(rect.origin.x + rect.size.width / 2, rect.origin.y + rect.size.height / 2);
}

// The interstitial covers the whole window: while it shows, a tap where RETRY lies reaches
// nothing behind it, and a finger already down when it comes up is cancelled. It still goes by
// itself after its second, and RETRY answers again.
TEST(ResultScreenTest, TheInterstitialTakesTheTouchesWhileItShows)
{
    const std::string folder = makeTempFolder();
    const ChildResult result =
        launched(folder, 640, 960,
                 [&](AppOrlune& app)
                 {
                     playToTheResult(app, 1);
                     playToTheResult(app, 1);
                     // A finger down through the third game and its death.
                     touchThroughView(50, 0, centreOf(visibleRect()));
                     GameResultLayer* layer = playToTheResult(app, 1);
                     CHILD_CHECK(AppController::sharedDelegate()->interstitial()->isShowing());
                     // Finger 50 was cancelled when the ad came up: no touch is left open.
                     CHILD_CHECK(AppController::sharedDelegate()->glView()->openTouchCount() == 0);

                     const kiln::KLPoint retry = centreOf(drawnRect(layer->uiGroup(), "ui_end_button_retry"));
                     // A full tap on RETRY, with a frame between press and lift and two after, as
                     // later taps use.
                     touchThroughView(51, 0, retry);
                     runFrames(1);
                     touchThroughView(51, 1, retry);
                     runFrames(2);
                     // The tap reached nothing: no restart, and the game scene stays.
                     CHILD_CHECK(!Hero::getInstance()->getRestart());
                     CHILD_CHECK(app.getCurrentSceneIndex() == SCENE_GAME);

                     // Thirty more frames let the ad go by itself.
                     runFrames(30);
                     CHILD_CHECK(!AppController::sharedDelegate()->interstitial()->isShowing());
                     touchThroughView(52, 0, retry);
                     runFrames(1);
                     touchThroughView(52, 1, retry);
                     runFrames(2);
                     // The same tap now goes through and leads back to the start scene.
                     CHILD_CHECK(app.getCurrentSceneIndex() == SCENE_START);
                     return 0;
                 });
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(readWholeFile(folder + "platform-events.log").find("interstitial dismissed\n"), std::string::npos);
}

TEST(ResultScreenTest, ButtonsActOncePerPressAndShareIsWellFormed)
{
    const std::string folder = makeTempFolder();
    const ChildResult result =
        launched(folder, 640, 960,
                 [&](AppOrlune& app)
                 {
                     GameResultLayer* layer = playToTheResult(app, 0);
                     CHILD_CHECK(layer != nullptr);
                     // Only a press acts: moved, ended and cancelled touches on all three buttons
                     // must do nothing, so no restart is set.
                     for (auto type : {kiln::ui::WIDGET_TOUCH_MOVED, kiln::ui::WIDGET_TOUCH_ENDED,
                                       kiln::ui::WIDGET_TOUCH_CANCELLED})
                     {
                         layer->onRetryButton(nullptr, type);
                         layer->onShareButton(nullptr, type);
                         layer->onRateButton(nullptr, type);
                     }
                     CHILD_CHECK(!Hero::getInstance()->getRestart());
                     layer->onShareButton(nullptr, kiln::ui::WIDGET_TOUCH_BEGAN);
                     layer->onRateButton(nullptr, kiln::ui::WIDGET_TOUCH_BEGAN);
                     // A share answer with null pointers must pass without ending the run, which
                     // goes on to RETRY below.
                     GameResultLayer::onShareResult(0, 1, nullptr, nullptr);
                     layer->onRetryButton(nullptr, kiln::ui::WIDGET_TOUCH_BEGAN);
                     CHILD_CHECK(Hero::getInstance()->getRestart());
                     runFrames(2);
                     CHILD_CHECK(app.getCurrentSceneIndex() == SCENE_START);
                     return 0;
                 });
    ASSERT_EQ(result.exitCode, 0) << result.output;
    const std::string shares = readWholeFile(folder + "shares.log");
    // One line in shares.log: the share button acted once although it received four events.
    ASSERT_EQ(countOf(shares, "\n"), 1);
    rapidjson::Document request;
    request.Parse(shares.c_str());
    ASSERT_FALSE(request.HasParseError());
    ASSERT_TRUE(request.IsObject());
    const std::string text = request["content"].GetString();
    // The content starts with the sentence for a score of 0, the score of this game.
    EXPECT_EQ(text.rfind("I walked up 0 floors, Before I failed on the way home.", 0), 0u) << text;
    EXPECT_EQ(request["type"].GetInt(), 2);
    EXPECT_TRUE(request["platforms"].IsNull());
    EXPECT_EQ(request["anchor"][0].GetDouble(), 560);
    EXPECT_EQ(request["arrow"].GetInt(), 2);
    const std::string url = request["url"].GetString();
    EXPECT_FALSE(url.empty());
    // The share text ends with the url field's value.
    EXPECT_EQ(text.substr(text.size() - url.size()), url);
    EXPECT_EQ(countOf(readWholeFile(folder + "platform-events.log"), "open url itms-apps://"), 1);
}

struct LanguageCase
{
    const char* language;
    int width, height;
    const char* font;
    // Indexed as captions below.
    int sizes[5]; // SCORE, RETRY, RATE US, SHARE, GAME OVER; 0 keeps the file's size
};

TEST(ResultScreenTest, CaptionsByLanguageAndLayout)
{
    const LanguageCase cases[] = {
        {"ja", 750, 1334, "MicrosoftYaHei", {110, 80, 33, 33, 180}},
        {"zh", 1536, 2048, "JLinXin regular", {95, 90, 45, 45, 210}},
        {"ru", 640, 960, "MicrosoftYaHei", {100, 50, 40, 40, 100}},
        {"ko", 640, 960, "JLinXin regular", {0, 0, 0, 0, 0}},
        {"en", 640, 960, "JLinXin regular", {0, 0, 0, 0, 0}},
    };
    const char* const captions[5] = {"SCORE", "RETRY", "RATE US", "SHARE", "GAME OVER"};
    for (const LanguageCase& c : cases)
    {
        const std::string folder = makeTempFolder();
        float fileSizes[6] = {};
        const ChildResult result = launched(
            folder, c.width, c.height,
            [&](AppOrlune& app)
            {
                GameResultLayer* layer = playToTheResult(app, 7);
                CHILD_CHECK(layer != nullptr);
                // Caption widgets are named by their English text, so English (0) and Korean (8)
                // must show a text equal to the name.
                const int language = Hero::getInstance()->returnCurLanguage();
                for (int i = 0; i < 5; ++i)
                {
                    kiln::ui::Label* label = labelOf(layer, captions[i]);
                    CHILD_CHECK(label != nullptr);
                    CHILD_CHECK(LabelPeek::font(label) == c.font);
                    // A zero entry leaves that caption's size unchecked.
                    if (c.sizes[i] != 0)
                    {
                        CHILD_CHECK(LabelPeek::size(label) == c.sizes[i]);
                    }
                    // English keeps the file's texts; so does Korean, whose table is empty.
                    if (language == 0 || language == 8)
                    {
                        CHILD_CHECK(std::strcmp(label->getStringValue(), captions[i]) == 0);
                    }
                }
                // The score and best-score labels take the language's font too.
                CHILD_CHECK(LabelPeek::font(labelOf(layer, "25")) == c.font);
                CHILD_CHECK(LabelPeek::font(labelOf(layer, "BEST SCORE")) == c.font);
                (void)fileSizes;
                return 0;
            },
            c.language);
        EXPECT_EQ(result.exitCode, 0) << c.language << "\n" << result.output;
    }
}

struct FitCase
{
    const char* language;
    int width, height;
};

// Each caption of the result screen, as drawn, stays on the screen, on its button or card, and
// clear of the caption beside it; translations that are too long are scaled down to do so,
// while the English ones keep their size.
TEST(ResultScreenTest, LongCaptionsAreScaledToFitTheirSpace)
{
    // Three screen layouts per language. English is included to show that it is never scaled.
    const FitCase cases[] = {
        {"ja", 640, 960}, {"ja", 750, 1334}, {"ja", 768, 1024}, {"ru", 640, 960}, {"ru", 750, 1334}, {"ru", 768, 1024},
        {"es", 640, 960}, {"es", 750, 1334}, {"es", 768, 1024}, {"en", 640, 960}, {"en", 750, 1334}, {"en", 768, 1024},
    };
    // Sum of the shrunk counts that each child prints.
    int scaled = 0;
    for (const FitCase& c : cases)
    {
        const std::string folder = makeTempFolder();
        const ChildResult result = launched(
            folder, c.width, c.height,
            [&](AppOrlune& app)
            {
                GameResultLayer* layer = playToTheResult(app, 7);
                // A missing layer returns 1 at once, since every lookup below goes through it.
                if (layer == nullptr)
                {
                    ADD_FAILURE() << "no result screen";
                    return 1;
                }
                kiln::ui::TouchGroup* group = layer->uiGroup();
                const kiln::KLRect screen = visibleRect();
                const kiln::KLRect card = drawnRect(group, "ui_end_image_card");
                const kiln::KLRect retry = drawnRect(group, "ui_end_button_retry");
                // Each caption is paired with the rect it must fit across. GAME OVER, SHARE and
                // RATE US fit the screen, SCORE and BEST SCORE the card, and RETRY its button.
                struct Space
                {
                    const char* caption;
                    kiln::KLRect space;
                };
                const Space spaces[] = {{"GAME OVER", screen}, {"SCORE", card},   {"BEST SCORE", card},
                                        {"RETRY", retry},      {"SHARE", screen}, {"RATE US", screen}};
                int shrunk = 0;
                for (const Space& s : spaces)
                {
                    kiln::ui::Label* label = labelOf(layer, s.caption);
                    const kiln::KLRect drawn = drawnRect(label->getVirtualRenderer());
                    EXPECT_TRUE(fitsAcross(drawn, s.space))
                        << s.caption << " " << describeAcross(drawn) << " in " << describeAcross(s.space);
                    // Scaling only ever shrinks a caption.
                    EXPECT_LE(label->getScale(), 1.0f) << s.caption;
                    shrunk += label->getScale() < 1 ? 1 : 0;
                }
                const kiln::KLRect share = drawnRect(labelOf(layer, "SHARE")->getVirtualRenderer());
                const kiln::KLRect rate = drawnRect(labelOf(layer, "RATE US")->getVirtualRenderer());
                // SHARE ends left of where RATE US begins, so the two never overlap.
                EXPECT_LT(share.getMaxX(), rate.getMinX()) << describeAcross(share) << " " << describeAcross(rate);
                if (Hero::getInstance()->returnCurLanguage() == 0)
                {
                    EXPECT_EQ(shrunk, 0);
                }
                // The parent reads this count from the child's output.
                printf("shrunk %d\n", shrunk);
                // Any failure becomes a non-zero exit code, which the parent sees.
                return ::testing::Test::HasFailure() ? 1 : 0;
            },
            c.language);
        EXPECT_EQ(result.exitCode, 0) << c.language << " " << c.width << "x" << c.height << "\n" << result.output;
        const size_t at = result.output.rfind("shrunk ");
        // "shrunk " is 7 characters, so the number is read just after it. "shrunk 2" adds 2, and a
        // run that printed no count adds 0.
        scaled += at == std::string::npos ? 0 : std::atoi(result.output.c_str() + at + 7);
    }
    // The long translations did need it.
    EXPECT_GT(scaled, 0);
}

// Korean's table is empty: every screen shows the English texts instead of blank captions,
// and the share text is the English sentence.
TEST(ResultScreenTest, AnEmptyTranslationShowsTheEnglishText)
{
    const std::string folder = makeTempFolder();
    const ChildResult result = launched(
        folder, 640, 960,
        [&](AppOrlune& app)
        {
            // Two frames build the start screen before its labels are read.
            runFrames(2);
            // The language the hero reports for the "ko" launch is 8.
            CHILD_CHECK(Hero::getInstance()->returnCurLanguage() == 8);
            auto* start = dynamic_cast<StartScene*>(app.sceneInSlot(SCENE_START));
            CHILD_CHECK(start != nullptr);
            // The start screen's captions, the quit dialog's included, show their English names.
            for (const char* name : {"TAP TO PLAY", "BEST SCORE", " QUIT GAME?", "YES", "NO"})
            {
                auto* label = dynamic_cast<kiln::ui::Label*>(start->startLayer()->menuGroup()->getWidgetByName(name));
                CHILD_CHECK(label != nullptr && std::strcmp(label->getStringValue(), name) == 0);
            }
            GameScene* scene = enterGame(app);
            GameLayerProbe probe{scene->getGameLayer()};
            // The play screen's CONTINUE caption falls back to English too.
            auto* resume = dynamic_cast<kiln::ui::Label*>(probe.uiLayer()->getWidgetByName("CONTINUE"));
            CHILD_CHECK(resume != nullptr && std::strcmp(resume->getStringValue(), "CONTINUE") == 0);
            GameResultLayer* layer = playToTheResult(app, 5);
            CHILD_CHECK(layer != nullptr);
            for (const char* name : {"SCORE", "RETRY", "RATE US", "SHARE", "BEST SCORE", "GAME OVER"})
            {
                CHILD_CHECK(std::strcmp(labelOf(layer, name)->getStringValue(), name) == 0);
            }
            // One share press writes the request read below.
            layer->onShareButton(nullptr, kiln::ui::WIDGET_TOUCH_BEGAN);
            return 0;
        },
        "ko");
    ASSERT_EQ(result.exitCode, 0) << result.output;
    rapidjson::Document request;
    request.Parse(readWholeFile(folder + "shares.log").c_str());
    ASSERT_TRUE(request.IsObject());
    const std::string text = request["content"].GetString();
    EXPECT_EQ(text.rfind("I walked up 5 floors, Before I failed on the way home.", 0), 0u) << text;
    // The title is the same English text as the content.
    EXPECT_EQ(std::string(request["title"].GetString()), text);
}

} // namespace
