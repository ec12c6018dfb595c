// The touch entry of the GL view: native ids to five touch slots, positions to design points,
// the platform view's guarantee that every began touch gets its end or cancel, and the input
// script that feeds touches and lifecycle events into runs without a window.

#include "kiln/base/KLSet.h"
#include "kiln/core/KLDirector.h"
#include "kiln/input/EGLTouchDelegate.h"
#include "kiln/input/KLTouch.h"
#include "kiln/platform/KLCommon.h"
#include "kiln/platform/KLEGLView.h"
#include "kiln/platform/KLEGLViewProtocol.h"
#include "kiln/platform/linux/EAGLView.h"
#include "kiln/platform/linux/KLInputScript.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

using namespace kiln;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace
{

// Records every delivery as "<phase>:<slot ids>" and keeps the touches of the last one.
class Recorder : public EGLTouchDelegate
{
public:
    ~Recorder() override { clearLast(); }

    void touchesBegan(KLSet* touches, KLEvent* pEvent) override { record("began", touches, pEvent); }
    void touchesMoved(KLSet* touches, KLEvent* pEvent) override { record("moved", touches, pEvent); }
    void touchesEnded(KLSet* touches, KLEvent* pEvent) override { record("ended", touches, pEvent); }
    void touchesCancelled(KLSet* touches, KLEvent* pEvent) override { record("cancelled", touches, pEvent); }

    // The touch of a slot in the last delivery, or null.
    KLTouch* lastTouch(int slot) const
    {
        for (KLTouch* touch : last)
        {
            if (touch->getID() == slot)
            {
                return touch;
            }
        }
        return nullptr;
    }

    std::vector<std::string> log;
    std::vector<KLTouch*> last;
    bool sawEvent = false;

private:
    void clearLast()
    {
        for (KLTouch* touch : last)
        {
            touch->release();
        }
        last.clear();
    }

    void record(const char* phase, KLSet* touches, KLEvent* pEvent)
    {
        sawEvent = sawEvent || pEvent != nullptr;
        clearLast();
        std::vector<int> ids;
        for (KLSetIterator it = touches->begin(); it != touches->end(); ++it)
        {
            KLTouch* touch = static_cast<KLTouch*>(*it);
            touch->retain();
            last.push_back(touch);
            ids.push_back(touch->getID());
        }
        std::sort(ids.begin(), ids.end());
        std::string entry = std::string(phase) + ":";
        for (std::size_t i = 0; i < ids.size(); ++i)
        {
            entry += (i == 0 ? "" : ",") + std::to_string(ids[i]);
        }
        log.push_back(entry);
    }
};

// The protocol alone: the touch entry needs no GL.
class BareView : public KLEGLViewProtocol
{
public:
    void end() override {}
    bool isOpenGLReady() override { return false; }
    void swapBuffers() override {}
};

// Frame 640 x 1136 showing a 320 x 480 design area whole: scale 2, viewport (0, 88, 640, 960).
class TouchEntryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        view.setFrameSize(640, 1136);
        view.setDesignResolutionSize(320, 480, kResolutionShowAll);
        view.setTouchDelegate(&recorder);
    }

    void TearDown() override
    {
        // Whatever is still down goes, so the process-wide slots start empty for the next test.
        int ids[] = {10, 11, 12, 13, 14, 15, 16, 17, 20, 21, 22, 23};
        float zeros[12] = {};
        view.setTouchDelegate(nullptr);
        view.handleTouchesCancel(12, ids, zeros, zeros);
        KLDirector::sharedDirector()->purgeDirector();
    }

    void begin(std::vector<int> ids)
    {
        std::vector<float> xs(ids.size(), 0.0f);
        view.handleTouchesBegin(static_cast<int>(ids.size()), ids.data(), xs.data(), xs.data());
    }
    void move(std::vector<int> ids)
    {
        std::vector<float> xs(ids.size(), 0.0f);
        view.handleTouchesMove(static_cast<int>(ids.size()), ids.data(), xs.data(), xs.data());
    }
    void end(std::vector<int> ids)
    {
        std::vector<float> xs(ids.size(), 0.0f);
        view.handleTouchesEnd(static_cast<int>(ids.size()), ids.data(), xs.data(), xs.data());
    }

    BareView view;
    Recorder recorder;
};

} // namespace

TEST_F(TouchEntryTest, SixFingersFillFiveSlotsAndTheSixthIsIgnoredForItsWholeLife)
{
    begin({10, 11, 12, 13, 14, 15});
    move({10, 11, 12, 13, 14, 15});
    end({15});
    end({10, 11, 12, 13, 14});
    // With every slot free again the next finger takes slot 0.
    begin({16});

    EXPECT_THAT(recorder.log,
                ElementsAre("began:0,1,2,3,4", "moved:0,1,2,3,4", "ended:", "ended:0,1,2,3,4", "began:0"));
    EXPECT_FALSE(recorder.sawEvent);
}

TEST_F(TouchEntryTest, UnknownAndRepeatedIdsAreSkipped)
{
    // An end or cancel of an id nobody knows still reaches the delegate, with an empty set.
    end({99});
    int unknown = 98;
    float zero = 0.0f;
    view.handleTouchesCancel(1, &unknown, &zero, &zero);
    // A move of an unknown id and a begin of a live one deliver nothing.
    begin({10});
    move({99});
    begin({10});

    EXPECT_THAT(recorder.log, ElementsAre("ended:", "cancelled:", "began:0"));
}

TEST_F(TouchEntryTest, ALiftedFingerFreesItsSlotForTheNextFinger)
{
    begin({10, 11, 12});
    end({11});
    begin({13});
    begin({14});

    EXPECT_THAT(recorder.log, ElementsAre("began:0,1,2", "ended:1", "began:1", "began:3"));
}

TEST_F(TouchEntryTest, PositionsArriveInDesignPointsWithStartAndPreviousPoints)
{
    int id = 10;
    float x = 100.0f;
    float y = 288.0f;
    view.handleTouchesBegin(1, &id, &x, &y);
    KLTouch* touch = recorder.lastTouch(0);
    ASSERT_NE(touch, nullptr);
    EXPECT_FLOAT_EQ(touch->getLocationInView().x, 50.0f);
    EXPECT_FLOAT_EQ(touch->getLocationInView().y, 100.0f);
    EXPECT_FLOAT_EQ(touch->getStartLocationInView().x, 50.0f);
    EXPECT_FLOAT_EQ(touch->getStartLocationInView().y, 100.0f);
    EXPECT_FLOAT_EQ(touch->getPreviousLocationInView().x, 0.0f);
    EXPECT_FLOAT_EQ(touch->getPreviousLocationInView().y, 0.0f);

    x = 120.0f;
    y = 308.0f;
    view.handleTouchesMove(1, &id, &x, &y);
    x = 140.0f;
    y = 328.0f;
    view.handleTouchesEnd(1, &id, &x, &y);
    ASSERT_EQ(recorder.lastTouch(0), touch);
    EXPECT_FLOAT_EQ(touch->getLocationInView().x, 70.0f);
    EXPECT_FLOAT_EQ(touch->getLocationInView().y, 120.0f);
    EXPECT_FLOAT_EQ(touch->getPreviousLocationInView().x, 60.0f);
    EXPECT_FLOAT_EQ(touch->getPreviousLocationInView().y, 110.0f);
    EXPECT_FLOAT_EQ(touch->getStartLocationInView().x, 50.0f);
    EXPECT_FLOAT_EQ(touch->getStartLocationInView().y, 100.0f);
    // The view let go of the ended touch: only the recorder holds it now.
    EXPECT_EQ(touch->retainCount(), 1u);
}

// The platform view, with a real (headless) GL context, in front of the engine's view.
class PlatformTouchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platformView = new EAGLView();
        ASSERT_TRUE(platformView->initWithFrame(KLRect(0, 0, 320, 480)));
        platformView->setLifecycleHandler(&PlatformTouchTest::onLifecycle);
        s_lifecycle = &lifecycle;
        // A fresh engine view takes the platform view's pixel size as frame and design size.
        delete KLEGLView::sharedOpenGLView();
        glView = KLEGLView::sharedOpenGLView();
        ASSERT_EQ(glView->getFrameSize().width, 320.0f);
        ASSERT_EQ(glView->getDesignResolutionSize().height, 480.0f);
        glView->setTouchDelegate(&recorder);
    }

    void TearDown() override
    {
        platformView->cancelAllTouches();
        glView->setTouchDelegate(nullptr);
        platformView->release();
        s_lifecycle = nullptr;
    }

    static void onLifecycle(KLLifecycleEvent event) { s_lifecycle->push_back(event); }

    static std::vector<KLLifecycleEvent>* s_lifecycle;
    EAGLView* platformView = nullptr;
    KLEGLView* glView = nullptr;
    Recorder recorder;
    std::vector<KLLifecycleEvent> lifecycle;
};

std::vector<KLLifecycleEvent>* PlatformTouchTest::s_lifecycle = nullptr;

TEST_F(PlatformTouchTest, CancellingAllTouchesEndsEveryBeganTouchAndLeaksNoSlot)
{
    // Six fingers, one lifted; the five left (one of them never got a slot) are cancelled.
    const EAGLTouch down[] = {{1, 10, 10}, {2, 20, 20}, {3, 30, 30}, {4, 40, 40}, {5, 50, 50}, {6, 60, 60}};
    platformView->touchesBegan(down, 6);
    platformView->touchesEnded(&down[0], 1);
    EXPECT_EQ(platformView->openTouchCount(), 5u);

    platformView->cancelAllTouches();
    EXPECT_EQ(platformView->openTouchCount(), 0u);
    platformView->cancelAllTouches();

    // Every slot is free again: five new fingers all get one.
    const EAGLTouch again[] = {{7, 1, 1}, {8, 2, 2}, {9, 3, 3}, {10, 4, 4}, {11, 5, 5}};
    platformView->touchesBegan(again, 5);

    EXPECT_THAT(recorder.log, ElementsAre("began:0,1,2,3,4", "ended:0", "cancelled:1,2,3,4", "began:0,1,2,3,4"));
}

TEST_F(PlatformTouchTest, ThePlatformViewCancelsWhatTheEngineStillHasOpenWhereItLastWas)
{
    // A finger through the platform view that moved, one handed straight to the engine's view,
    // and one through the platform view that the engine's view saw lifted.
    const EAGLTouch first[] = {{1, 10, 20}, {1, 30, 40}};
    platformView->touchesBegan(&first[0], 1);
    platformView->touchesMoved(&first[1], 1);
    int ids[] = {2, 3};
    float xs[] = {50, 5};
    float ys[] = {60, 5};
    glView->handleTouchesBegin(1, &ids[0], &xs[0], &ys[0]);
    const EAGLTouch third{3, 5, 5};
    platformView->touchesBegan(&third, 1);
    glView->handleTouchesEnd(1, &ids[1], &xs[1], &ys[1]);
    EXPECT_EQ(platformView->openTouchCount(), 2u);

    platformView->cancelAllTouches();

    EXPECT_EQ(platformView->openTouchCount(), 0u);
    EXPECT_THAT(recorder.log, ElementsAre("began:0", "moved:0", "began:1", "began:2", "ended:2", "cancelled:0,1"));
    KLTouch* moved = recorder.lastTouch(0);
    KLTouch* straight = recorder.lastTouch(1);
    ASSERT_NE(moved, nullptr);
    ASSERT_NE(straight, nullptr);
    EXPECT_FLOAT_EQ(moved->getLocationInView().x, 30.0f);
    EXPECT_FLOAT_EQ(moved->getLocationInView().y, 40.0f);
    EXPECT_FLOAT_EQ(straight->getLocationInView().x, 50.0f);
    EXPECT_FLOAT_EQ(straight->getLocationInView().y, 60.0f);
}

TEST_F(PlatformTouchTest, LeavingTheForegroundCancelsOpenTouchesBeforeTheApplicationHears)
{
    const EAGLTouch finger{1, 100, 200};
    platformView->touchesBegan(&finger, 1);
    platformView->deliverLifecycleEvent(KLLifecycleEvent::Resign);
    platformView->deliverLifecycleEvent(KLLifecycleEvent::Active);
    platformView->touchesBegan(&finger, 1);
    platformView->removeFromSuperview();

    EXPECT_THAT(recorder.log, ElementsAre("began:0", "cancelled:0", "began:0", "cancelled:0"));
    EXPECT_THAT(lifecycle, ElementsAre(KLLifecycleEvent::Resign, KLLifecycleEvent::Active));
    KLTouch* touch = recorder.lastTouch(0);
    ASSERT_NE(touch, nullptr);
    EXPECT_FLOAT_EQ(touch->getLocationInView().x, 100.0f);
    EXPECT_FLOAT_EQ(touch->getLocationInView().y, 200.0f);
}

struct CoveredStep
{
    // 'b'egan, 'm'oved, 'e'nded, or 'p': a run-loop pass at that time of the run's clock.
    char kind;
    // On the run's clock, in microseconds; the view is covered during [100, 200).
    std::int64_t at;
};

// Each row of a table runs on a stretch of the run's clock of its own, `base` on from its start,
// so that it tells the view a cover's start of its own.
constexpr std::int64_t kRowClockStretch = 10000;

// One finger's step made at its time after `base`: 'b'egan, 'm'oved or 'e'nded. False for any
// other kind.
bool fingerStep(EAGLView* view, const CoveredStep& step, std::int64_t base)
{
    const EAGLTouch finger{1, 100, 200};
    switch (step.kind)
    {
    case 'b':
        view->touchesBegan(&finger, 1, base + step.at);
        return true;
    case 'm':
        view->touchesMoved(&finger, 1, base + step.at);
        return true;
    case 'e':
        view->touchesEnded(&finger, 1, base + step.at);
        return true;
    default:
        return false;
    }
}

// Runs the call with the run's clock at `at` microseconds.
template <class Call> void atVirtualTime(std::int64_t at, Call call)
{
    const kl_timeval now = {0, static_cast<std::int32_t>(at)};
    setVirtualTimeOfDay(&now);
    call();
    setVirtualTimeOfDay(nullptr);
}

struct CoveredCase
{
    const char* name;
    std::vector<CoveredStep> steps;
    std::vector<std::string> delivered;
};

// A touch is judged by when it was made, however late it is read (all of these are read after
// the cover, from 100 until the frame without it presented at 200, has gone): made on the
// cover, it and all of it after reach nothing; down when the cover came, it is cancelled by its
// next phase or by the first pass at the cover's start; each touch the engine heard begin hears
// its end or cancel.
TEST_F(PlatformTouchTest, TouchesAreJudgedByWhenTheyWereMadeAgainstTheCoveredPeriod)
{
    const CoveredCase cases[] = {
        {"a tap made on the cover", {{'b', 150}, {'e', 150}}, {}},
        {"a touch begun on the cover, lifted after it", {{'b', 150}, {'m', 250}, {'e', 260}}, {}},
        {"a tap made before the cover", {{'b', 50}, {'e', 60}}, {"began:0", "ended:0"}},
        {"a tap made after the cover", {{'b', 250}, {'e', 260}}, {"began:0", "ended:0"}},
        {"down when the cover came, lifted on it", {{'b', 50}, {'e', 150}}, {"began:0", "cancelled:0"}},
        {"down when the cover came, moved after it", {{'b', 50}, {'m', 250}, {'e', 260}}, {"began:0", "cancelled:0"}},
        {"down and still when the cover came", {{'b', 50}, {'p', 100}, {'e', 260}}, {"began:0", "cancelled:0"}},
        {"down, a pass before the cover", {{'b', 50}, {'p', 99}, {'e', 99}}, {"began:0", "ended:0"}},
        {"the id of a touch begun on the cover, again after it",
         {{'b', 150}, {'e', 150}, {'b', 250}, {'e', 260}},
         {"began:0", "ended:0"}},
    };
    std::int64_t base = 0;
    for (const CoveredCase& c : cases)
    {
        base += kRowClockStretch;
        platformView->setCoveredFrom(base + 100);
        atVirtualTime(base + 200, [&] { platformView->swapBuffers(); });
        recorder.log.clear();
        for (const CoveredStep& step : c.steps)
        {
            if (!fingerStep(platformView, step, base))
            {
                atVirtualTime(base + step.at, [] { EAGLView::runLoopSource(); });
            }
        }
        EXPECT_EQ(recorder.log, c.delivered) << c.name;
        EXPECT_EQ(platformView->openTouchCount(), 0u) << c.name;
        platformView->cancelAllTouches();
    }
}

struct DrawnCoverCase
{
    const char* name;
    // 'c': a frame showing the cover presented at `at`, 'f': a frame without it presented at
    // `at`, 's': the cover's start told again; 'b'egan and 'e'nded: the finger made at `at`.
    std::vector<CoveredStep> steps;
    std::vector<std::string> delivered;
};

// A cover drawn into the frames (from 100 on) covers until the first frame without it has been
// presented, however late that is: a touch made before that present reaches nothing, even when
// it is read after it; one made from then on acts.
TEST_F(PlatformTouchTest, ADrawnCoverLastsUntilAFrameWithoutItHasBeenPresented)
{
    const DrawnCoverCase cases[] = {
        {"made after its last frame, before the frame without it",
         {{'c', 100}, {'c', 130}, {'f', 200}, {'b', 150}, {'e', 150}},
         {}},
        {"made once the frame without it was presented",
         {{'c', 100}, {'f', 200}, {'b', 200}, {'e', 210}},
         {"began:0", "ended:0"}},
        {"made while the frames stalled on it", {{'c', 100}, {'b', 900}, {'e', 900}, {'f', 1000}}, {}},
        {"made after the stall's first frame without it",
         {{'c', 100}, {'b', 900}, {'e', 900}, {'f', 1000}, {'b', 1010}, {'e', 1020}},
         {"began:0", "ended:0"}},
        {"a frame presented before its start does not end it", {{'f', 50}, {'b', 150}, {'e', 150}}, {}},
        {"its start told again once it has ended",
         {{'c', 100}, {'f', 200}, {'s', 0}, {'b', 300}, {'e', 300}},
         {"began:0", "ended:0"}},
    };
    std::int64_t base = 0;
    for (const DrawnCoverCase& c : cases)
    {
        base += kRowClockStretch;
        platformView->setCoveredFrom(base + 100);
        recorder.log.clear();
        for (const CoveredStep& step : c.steps)
        {
            if (fingerStep(platformView, step, base))
            {
                continue;
            }
            if (step.kind == 's')
            {
                platformView->setCoveredFrom(base + 100);
                continue;
            }
            if (step.kind == 'c')
            {
                platformView->coverShownInFrame();
            }
            atVirtualTime(base + step.at, [&] { platformView->swapBuffers(); });
        }
        EXPECT_EQ(recorder.log, c.delivered) << c.name;
        EXPECT_EQ(platformView->openTouchCount(), 0u) << c.name;
        platformView->cancelAllTouches();
    }
}

TEST_F(PlatformTouchTest, ScriptPlaysEachFramesEventsBeforeThatFrameInGroups)
{
    const char* text = "# two fingers down together, one moves, both lift\n"
                       "0 began 1 10 20\n"
                       "0 began 2 30 40\n"
                       "\n"
                       "2 moved 1 12 22\r\n"
                       "2 resign\n"
                       "2 active\n"
                       "  3\tbegan 3 5 5\n"
                       "3 ended 3 5 5\n"
                       "4 ended 2 30 40\n";
    std::unique_ptr<KLInputScript> script(new KLInputScript());
    ASSERT_TRUE(script->parse(text, std::strlen(text)));
    ASSERT_EQ(script->events().size(), 8u);
    platformView->setInputScript(std::move(script));

    std::vector<std::string> perFrame;
    for (int frame = 0; frame < 5; ++frame)
    {
        recorder.log.clear();
        EAGLView::runLoopSource();
        std::string joined;
        for (const std::string& entry : recorder.log)
        {
            joined += (joined.empty() ? "" : " ") + entry;
        }
        perFrame.push_back(joined);
    }

    // The resign of frame 2 cancels both open fingers, so frame 4's end finds nobody.
    EXPECT_THAT(perFrame, ElementsAre("began:0,1", "", "moved:0 cancelled:0,1", "began:0 ended:0", "ended:"));
    EXPECT_THAT(lifecycle, ElementsAre(KLLifecycleEvent::Resign, KLLifecycleEvent::Active));
    EXPECT_TRUE(platformView->inputScript()->isFinished());
}

TEST(InputScript, EventsCarryTheirFrameKindIdAndPosition)
{
    KLInputScript script;
    const char* text = "5 cancelled 1073741823 -1.5 2e2\n7 background\n7 foreground";
    ASSERT_TRUE(script.parse(text, std::strlen(text)));
    ASSERT_EQ(script.events().size(), 3u);
    const KLInputScript::Event& touch = script.events()[0];
    EXPECT_EQ(touch.frame, 5u);
    EXPECT_EQ(touch.kind, KLInputScript::Kind::Cancelled);
    EXPECT_EQ(touch.id, KLInputScript::kMaxScriptTouchId);
    EXPECT_FLOAT_EQ(touch.x, -1.5f);
    EXPECT_FLOAT_EQ(touch.y, 200.0f);
    EXPECT_EQ(script.events()[1].lifecycle, KLLifecycleEvent::Background);
    EXPECT_EQ(script.events()[2].lifecycle, KLLifecycleEvent::Foreground);
    EXPECT_EQ(script.errorLine(), 0u);
}

struct BadScript
{
    const char* text;
    std::size_t line;
    // What the refusal says is wrong with the line.
    const char* reason;
};

void PrintTo(const BadScript& bad, std::ostream* os)
{
    *os << "line " << bad.line << ": " << bad.reason;
}

class InputScriptErrors : public ::testing::TestWithParam<BadScript>
{
};

TEST_P(InputScriptErrors, AMalformedLineFailsTheWholeScriptAtThatLineSayingWhy)
{
    KLInputScript script;
    const BadScript& bad = GetParam();
    EXPECT_FALSE(script.parse(bad.text, std::strlen(bad.text)));
    EXPECT_EQ(script.errorLine(), bad.line);
    EXPECT_EQ(script.errorReason(), bad.reason);
    EXPECT_THAT(script.events(), IsEmpty());
}

constexpr const char* kTouchFields = "a touch takes an id, x and y after its phase";
constexpr const char* kTouchId = "the touch id is not a whole number 0-1073741823";
constexpr const char* kCoordinates = "x and y are not both finite numbers";

INSTANTIATE_TEST_SUITE_P(
    Lines, InputScriptErrors,
    ::testing::Values(
        BadScript{"0 began 1 2\n", 1, kTouchFields}, BadScript{"0 began 1 2 3 4\n", 1, "more than 5 fields"},
        BadScript{"0 tapped 1 2 3\n", 1, "unknown event \"tapped\""},
        BadScript{"x began 1 2 3\n", 1, "the frame \"x\" is not a whole number 0-4294967295"},
        BadScript{"-1 began 1 2 3\n", 1, "the frame \"-1\" is not a whole number 0-4294967295"},
        BadScript{"0 began -1 2 3\n", 1, kTouchId}, BadScript{"0 began 1073741824 2 3\n", 1, kTouchId},
        BadScript{"0 began 1 nan 3\n", 1, kCoordinates}, BadScript{"0 began 1 2 inf\n", 1, kCoordinates},
        BadScript{"0 began 1 2,5 3\n", 1, kCoordinates},
        BadScript{"0 resign now\n", 1, "an application event takes nothing after its name"},
        BadScript{"4294967296 resign\n", 1, "the frame \"4294967296\" is not a whole number 0-4294967295"},
        BadScript{"0\n", 1, "no event after the frame"},
        BadScript{"# ok\n3 active\n2 resign\n", 3, "the frame goes back before the frame of an earlier line"},
        // What the line holds is quoted as printable text of bounded length: it
        // goes to a terminal.
        BadScript{"0 \x1b[2J 1 2 3\n", 1, "unknown event \"?[2J\""},
        BadScript{"0 began_with_a_much_longer_name_than_any_event_has 1 2 3\n", 1,
                  "unknown event \"began_with_a_much_longer_name_than_any_e...\""}),
    [](const ::testing::TestParamInfo<BadScript>& info) { return std::to_string(info.index); });

// A file of `size` bytes: a valid first event, then blank lines.
std::string writeScriptOfSize(const std::string& path, std::size_t size)
{
    std::string text = "0 resign\n";
    text.resize(size, '\n');
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file != nullptr)
    {
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
    return path;
}

struct ScriptFileCase
{
    const char* name;
    // The path to load, made in the given folder.
    std::string (*make)(const std::string& folder);
    bool loads;
    KLInputScript::LoadError error;
};

// Only a regular file of a sane size is read: a folder once ended the run with an uncaught
// stream exception, and a device like /dev/zero was read until memory ran out.
TEST(InputScript, OnlyARegularFileOfASaneSizeIsRead)
{
    const ScriptFileCase cases[] = {
        {"missing", [](const std::string& folder) { return folder + "no/such/script.txt"; }, false,
         KLInputScript::LoadError::Missing},
        {"folder", [](const std::string& folder) { return folder; }, false, KLInputScript::LoadError::NotRegularFile},
        {"endless device", [](const std::string&) { return std::string("/dev/zero"); }, false,
         KLInputScript::LoadError::NotRegularFile},
        {"pipe without writer",
         [](const std::string& folder)
         {
             const std::string path = folder + "pipe";
             mkfifo(path.c_str(), 0600);
             return path;
         },
         false, KLInputScript::LoadError::NotRegularFile},
        {"largest",
         [](const std::string& folder)
         { return writeScriptOfSize(folder + "largest.txt", KLInputScript::kMaxFileSize); },
         true, KLInputScript::LoadError::None},
        {"one byte too large",
         [](const std::string& folder)
         { return writeScriptOfSize(folder + "large.txt", KLInputScript::kMaxFileSize + 1); },
         false, KLInputScript::LoadError::TooLarge},
        {"malformed",
         [](const std::string& folder)
         {
             const std::string path = folder + "bad.txt";
             FILE* file = std::fopen(path.c_str(), "w");
             if (file != nullptr)
             {
                 std::fputs("0 resign\n1 tapped\n", file);
                 std::fclose(file);
             }
             return path;
         },
         false, KLInputScript::LoadError::Malformed},
    };
    char pattern[] = "/tmp/orlune_script_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = std::string(pattern) + "/";
    for (const ScriptFileCase& c : cases)
    {
        KLInputScript script;
        ASSERT_TRUE(script.parse("0 resign\n", 9));
        const std::string path = c.make(folder);
        EXPECT_EQ(script.loadFile(path), c.loads) << c.name;
        EXPECT_EQ(script.loadError(), c.error) << c.name;
        EXPECT_EQ(script.events().size(), c.loads ? 1u : 0u) << c.name;
    }
    std::filesystem::remove_all(folder);
}
