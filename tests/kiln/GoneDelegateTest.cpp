// Delegates of the engine that went without being cleared: a screen that was the delegate itself
// (an engine object) or owned it as a plain member. The engine forgets each one when it goes, and
// the next real event (an accelerometer datagram, a projection change, a touch, a platform text
// field taking the keyboard) reaches nothing.

#include "kiln/base/KLObject.h"
#include "kiln/core/KLDirector.h"
#include "kiln/input/EGLTouchDelegate.h"
#include "kiln/input/KLAccelerometerDelegate.h"
#include "kiln/platform/KLAccelerometer.h"
#include "kiln/platform/KLEGLView.h"
#include "kiln/platform/KLEGLViewProtocol.h"
#include "kiln/platform/linux/AccelerometerSimulation.h"
#include "kiln/platform/linux/CustomUITextField.h"
#include "kiln/platform/linux/EAGLView.h"
#include "tests/common/DatagramTestSupport.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using namespace kiln;

namespace
{

// Calls that reached a delegate of the kind below; kept outside it, since it has gone.
int s_calls = 0;

// A delegate of every kind the table covers.
class EveryDelegate : public KLAccelerometerDelegate,
                      public KLDirectorDelegate,
                      public EGLTouchDelegate,
                      public UITextFieldDelegate
{
public:
    void didAccelerate(KLAcceleration*) override { ++s_calls; }
    void updateProjection() override { ++s_calls; }
    void touchesBegan(KLSet*, KLEvent*) override { ++s_calls; }
    void touchesMoved(KLSet*, KLEvent*) override { ++s_calls; }
    void touchesEnded(KLSet*, KLEvent*) override { ++s_calls; }
    void touchesCancelled(KLSet*, KLEvent*) override { ++s_calls; }
    bool textFieldShouldBeginEditing(CustomUITextField*) override
    {
        ++s_calls;
        return true;
    }
};

// A screen that is the delegate itself, or owns one as a plain member, ordinary composition.
class Screen : public KLObject, public EveryDelegate
{
public:
    explicit Screen(bool ownsAMember) : m_pDelegate(ownsAMember ? &m_member : this) {}
    EveryDelegate* delegate() { return m_pDelegate; }

private:
    EveryDelegate m_member;
    EveryDelegate* m_pDelegate;
};

// The director's view as the touch entry sees it.
class TouchView : public KLEGLViewProtocol
{
public:
    TouchView() { setFrameSize(320, 480); }
    void end() override {}
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override {}
};

using kiln::test::sendSimulatorSample;

// One holder: gives it the delegate, makes the engine call its delegate from a real event,
// and leaves the holder as it found it.
struct GoneCase
{
    const char* name;
    void (*set)(EveryDelegate* delegate);
    void (*event)();
    void (*reset)();
};

KLAccelerometer s_accelerometer;
TouchView* s_touchView = nullptr;
EAGLView* s_glView = nullptr;
CustomUITextField* s_platformField = nullptr;

const GoneCase kGoneCases[] = {
    {"AccelerometerDatagram",
     [](EveryDelegate* delegate)
     {
         AccelerometerSimulation::setDefaultPort(0);
         s_accelerometer.setDelegate(delegate);
     },
     []
     {
         sendSimulatorSample("x,7,1,2,3");
         AccelerometerSimulation::drainSharedPending();
     },
     [] { s_accelerometer.setDelegate(nullptr); }},
    {"ProjectionChange", [](EveryDelegate* delegate) { KLDirector::sharedDirector()->setDelegate(delegate); },
     [] { KLDirector::sharedDirector()->setProjection(kKLDirectorProjectionCustom); },
     []
     {
         KLDirector::sharedDirector()->setDelegate(nullptr);
         KLDirector::sharedDirector()->setProjection(kKLDirectorProjection2D);
     }},
    {"TouchFromTheView",
     [](EveryDelegate* delegate)
     {
         s_touchView = new TouchView();
         s_touchView->setTouchDelegate(delegate);
     },
     []
     {
         int ids[] = {1};
         float xs[] = {10};
         float ys[] = {20};
         s_touchView->handleTouchesBegin(1, ids, xs, ys);
         s_touchView->handleTouchesEnd(1, ids, xs, ys);
     },
     []
     {
         delete s_touchView;
         s_touchView = nullptr;
     }},
    {"PlatformTextFieldTakingTheKeyboard",
     [](EveryDelegate* delegate)
     {
         s_glView = new EAGLView();
         ASSERT_TRUE(s_glView->initWithFrame(KLRect(0, 0, 320, 480)));
         delete KLEGLView::sharedOpenGLView();
         s_platformField = CustomUITextField::textFieldWithFrame(KLRect(10, 10, 200, 40));
         s_platformField->retain();
         s_glView->addSubview(s_platformField);
         s_platformField->setDelegate(delegate);
     },
     [] { EXPECT_TRUE(s_platformField->becomeFirstResponder()); },
     []
     {
         s_platformField->removeFromSuperview();
         s_platformField->release();
         s_platformField = nullptr;
         s_glView->release();
         s_glView = nullptr;
         delete KLEGLView::sharedOpenGLView();
     }},
};

struct GoneRow
{
    GoneCase holder;
    bool ownsAMember;
};

void PrintTo(const GoneRow& row, std::ostream* os)
{
    *os << row.holder.name << (row.ownsAMember ? " member" : " screen");
}

class GoneDelegateTest : public ::testing::TestWithParam<GoneRow>
{
protected:
    void SetUp() override { s_calls = 0; }
};

TEST_P(GoneDelegateTest, TheEngineForgetsADelegateThatWent)
{
    const GoneCase& c = GetParam().holder;
    auto* screen = new Screen(GetParam().ownsAMember);
    c.set(screen->delegate());
    ASSERT_FALSE(HasFatalFailure());
    // The screen closes without clearing the delegate: its last reference goes.
    screen->release();
    c.event();
    EXPECT_EQ(s_calls, 0);
    c.reset();
}

// While it lives the same delegate hears the same event.
TEST_P(GoneDelegateTest, ADelegateThatStillLivesIsCalled)
{
    const GoneCase& c = GetParam().holder;
    auto* screen = new Screen(GetParam().ownsAMember);
    c.set(screen->delegate());
    ASSERT_FALSE(HasFatalFailure());
    c.event();
    EXPECT_GE(s_calls, 1);
    c.reset();
    screen->release();
}

std::vector<GoneRow> everyRow()
{
    std::vector<GoneRow> rows;
    for (const GoneCase& holder : kGoneCases)
    {
        rows.push_back({holder, false});
        rows.push_back({holder, true});
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Holders, GoneDelegateTest, ::testing::ValuesIn(everyRow()),
                         [](const ::testing::TestParamInfo<GoneRow>& info) {
                             return std::string(info.param.holder.name) +
                                    (info.param.ownsAMember ? "Member" : "Screen");
                         });

} // namespace
