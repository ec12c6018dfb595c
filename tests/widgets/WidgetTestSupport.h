#pragma once
// Helpers of the widget tests: a widget that logs its press looks and the child touch events it
// hears, a touch listener that logs the events it gets, and a screen on which synthetic touches
// go through the GL view's touch entry and the director's touch dispatcher.

#include "extensions/widgets/Layout.h"
#include "extensions/widgets/TouchGroup.h"
#include "extensions/widgets/Widget.h"
#include "kiln/base/KLAutoreleasePool.h"
#include "kiln/core/KLDirector.h"
#include "kiln/platform/KLEGLViewProtocol.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace kiln
{
namespace test
{

using Log = std::vector<std::string>;

// Logs "<name>:normal|pressed|disabled" for its press looks and "<name>:child<event>" for the
// child touch events that reach it, then passes them up as a widget does.
template <typename Base> class Probe : public Base
{
public:
    static Probe* create(const std::string& name, Log* log, KLSize size = KLSize(40.0f, 20.0f))
    {
        auto* probe = new Probe();
        probe->m_log = log;
        if (!probe->init())
        {
            delete probe;
            return nullptr;
        }
        probe->setName(name.c_str());
        probe->setSize(size);
        probe->m_logging = true;
        probe->autorelease();
        return probe;
    }

    void onChildTouchEvent(int event, ui::Widget* sender, const KLPoint& point) override
    {
        record("child" + std::to_string(event));
        Base::onChildTouchEvent(event, sender, point);
    }

protected:
    void onPressStateChangedToNormal() override { record("normal"); }
    void onPressStateChangedToPressed() override { record("pressed"); }
    void onPressStateChangedToDisabled() override { record("disabled"); }

private:
    void record(const std::string& what)
    {
        if (m_logging && m_log != nullptr)
        {
            m_log->push_back(std::string(this->getName()) + ":" + what);
        }
    }

    Log* m_log = nullptr;
    bool m_logging = false;
};

using ProbeWidget = Probe<ui::Widget>;
using ProbeLayout = Probe<ui::Layout>;

// A touch listener logging "<sender name>:<event>"; an optional action runs after each event.
class TouchListener : public KLObject
{
public:
    explicit TouchListener(Log* log) : m_log(log) {}

    void onTouch(KLObject* sender, ui::WidgetTouchEventType event)
    {
        m_log->push_back(std::string(static_cast<ui::Widget*>(sender)->getName()) + ":" + std::to_string(event));
        if (then)
        {
            then(static_cast<ui::Widget*>(sender), event);
        }
    }

    void listenTo(ui::Widget* widget)
    {
        widget->addTouchEventListener(this, touchevent_selector(TouchListener::onTouch));
    }

    std::function<void(ui::Widget*, ui::WidgetTouchEventType)> then;

private:
    Log* m_log;
};

// The touch entry alone; no GL.
class TouchView : public KLEGLViewProtocol
{
public:
    void end() override {}
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override {}
};

// The director's view: a 320 x `height` screen with a 2D projection, where a touch at window
// pixel (x, y) lands on the GL point (x, height - y). Purging the director ends the view; the
// caller deletes it.
inline TouchView* makeTouchScreen(float height)
{
    TouchView* view = new TouchView();
    view->setFrameSize(320.0f, height);
    view->setDesignResolutionSize(320.0f, height, kResolutionExactFit);
    KLDirector::sharedDirector()->setOpenGLView(view);
    KLDirector::sharedDirector()->setProjection(kKLDirectorProjection2D);
    return view;
}

// A 320 x 480 touch screen.
class TouchScreenTest : public ::testing::Test
{
protected:
    static constexpr float kHeight = 480.0f;

    void SetUp() override
    {
        view = makeTouchScreen(kHeight);
        director = KLDirector::sharedDirector();
    }

    void TearDown() override
    {
        int ids[] = {1, 2};
        float zeros[2] = {};
        view->handleTouchesCancel(2, ids, zeros, zeros);
        KLPoolManager::sharedPoolManager()->pop();
        director->purgeDirector();
        delete view;
        view = nullptr;
    }

    // Touch phases at a GL point (origin bottom left).
    void began(int id, float x, float y) { send(&KLEGLViewProtocol::handleTouchesBegin, id, x, y); }
    void moved(int id, float x, float y) { send(&KLEGLViewProtocol::handleTouchesMove, id, x, y); }
    void ended(int id, float x, float y) { send(&KLEGLViewProtocol::handleTouchesEnd, id, x, y); }
    void cancelled(int id, float x, float y) { send(&KLEGLViewProtocol::handleTouchesCancel, id, x, y); }

    TouchView* view = nullptr;
    KLDirector* director = nullptr;

private:
    void send(void (KLEGLViewProtocol::*phase)(int, int[], float[], float[]), int id, float x, float y)
    {
        int ids[] = {id};
        float xs[] = {x};
        float ys[] = {kHeight - y};
        (view->*phase)(1, ids, xs, ys);
    }
};

// A 40 x 20 probe that takes touches, centred at `position`: the button of the touch tests.
inline ProbeWidget* touchableProbe(const std::string& name, Log* log, const KLPoint& position)
{
    ProbeWidget* probe = ProbeWidget::create(name, log);
    probe->setIgnoreSize(false);
    probe->setTouchEnabled(true);
    probe->setPosition(position);
    return probe;
}

// A touch group hosting `root` on the stage, held by the caller until groupOffStage.
inline ui::TouchGroup* groupOnStage(ui::Widget* root)
{
    ui::TouchGroup* group = ui::TouchGroup::create();
    group->retain();
    group->addWidget(root);
    group->onEnter();
    group->onEnterTransitionDidFinish();
    return group;
}

inline void groupOffStage(ui::TouchGroup* group)
{
    group->onExit();
    group->release();
}

} // namespace test
} // namespace kiln
