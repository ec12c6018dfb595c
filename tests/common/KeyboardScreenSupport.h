#pragma once
// A game screen on the platform view with a form layer over the game: the director runs a scene
// of a game layer, which counts the taps that reach it, and the form. Frames come from the frame
// pump on a virtual clock and taps go through the platform view, as the player's do, so a
// keyboard left up there swallows them. In FormGoingScreen the form goes the way the row says.

#include "kiln/base/KLWeakRef.h"
#include "kiln/core/KLDirector.h"
#include "kiln/input/KLIMEDispatcher.h"
#include "kiln/nodes/KLLayer.h"
#include "kiln/nodes/KLScene.h"
#include "kiln/platform/KLApplication.h"
#include "kiln/platform/KLEGLView.h"
#include "kiln/platform/linux/EAGLView.h"
#include "kiln/platform/linux/KLDirectorCaller.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace kiln
{
namespace test
{

// Hears every touch of the screen that nothing over it claimed.
class GameLayer : public KLLayer
{
public:
    explicit GameLayer(int* taps) : m_taps(taps) {}
    void klTouchesBegan(KLSet* /*pTouches*/, KLEvent* /*pEvent*/) override { ++*m_taps; }

private:
    int* m_taps;
};

class ScreenApplication : public KLApplication
{
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

// How the form leaves while its field has the keyboard.
enum class FormGoes
{
    RemovedFromParent,    // the game closes it
    SceneReplaced,        // the game moves on to another scene, which the next frame shows
    RemovedAndKept,       // the game takes it off the screen and keeps it for later
    SceneReplacedAndKept, // the game moves on and keeps the scene for its return
};

inline std::ostream& operator<<(std::ostream& os, FormGoes goes)
{
    switch (goes)
    {
    case FormGoes::RemovedFromParent:
        return os << "RemovedFromParent";
    case FormGoes::SceneReplaced:
        return os << "SceneReplaced";
    case FormGoes::RemovedAndKept:
        return os << "RemovedAndKept";
    default:
        return os << "SceneReplacedAndKept";
    }
}

inline bool keepsTheForm(FormGoes goes)
{
    return goes == FormGoes::RemovedAndKept || goes == FormGoes::SceneReplacedAndKept;
}

inline constexpr FormGoes kEveryWayTheFormGoes[] = {FormGoes::RemovedFromParent, FormGoes::SceneReplaced,
                                                    FormGoes::RemovedAndKept, FormGoes::SceneReplacedAndKept};

// A 320 × 480 screen; the form is a plain layer for the test to fill. The rows are the test's.
template <typename Row> class KeyboardScreen : public ::testing::TestWithParam<Row>
{
protected:
    void SetUp() override
    {
        // Whatever an earlier test left behind goes: the screen gets a new director.
        KLDirector::sharedDirector()->purgeDirector();
        platformView = new EAGLView();
        ASSERT_TRUE(platformView->initWithFrame(KLRect(0, 0, 320, 480)));
        startTheGame();
    }

    // After a quit, the game starts again on the same platform view: a new director runs a new
    // game scene with an empty form.
    void startTheGame()
    {
        director = KLDirector::sharedDirector();
        delete KLEGLView::sharedOpenGLView();
        director->setOpenGLView(KLEGLView::sharedOpenGLView());
        KLDirectorCaller* caller = KLDirectorCaller::sharedDirectorCaller();
        caller->setContextMaker(&EAGLView::makeSharedContextCurrent);
        caller->setVirtualClock(true);
        form = KLLayer::create();
        KLScene* scene = gameScene();
        scene->addChild(form);
        director->runWithScene(scene);
        frame();
    }

    void TearDown() override
    {
        KLDirectorCaller::sharedDirectorCaller()->setVirtualClock(false);
        // The purge ends the view, which lets the frame pump go.
        director->purgeDirector();
        delete KLEGLView::sharedOpenGLView();
        platformView->release();
    }

    static void frame() { ASSERT_EQ(KLDirectorCaller::sharedDirectorCaller()->runMainLoop(1), 1u); }

    // A tap of a new finger on the platform view, away from the form's field; true when the
    // game heard it.
    bool tapReachesTheGame()
    {
        const int before = taps;
        const EAGLTouch finger{++m_lastFinger, 160, 40};
        platformView->touchesBegan(&finger, 1);
        platformView->touchesEnded(&finger, 1);
        return taps == before + 1;
    }

    ScreenApplication application;
    KLDirector* director = nullptr;
    EAGLView* platformView = nullptr;
    KLLayer* form = nullptr;
    int taps = 0;

    KLScene* gameScene()
    {
        KLScene* scene = KLScene::create();
        auto* game = new GameLayer(&taps);
        game->init();
        game->setTouchEnabled(true);
        scene->addChild(game);
        game->release();
        return scene;
    }

private:
    // Fingers 1 to 9 are the test's own.
    int m_lastFinger = 9;
};

// How a row says the form goes: the row itself, or its `goes`.
inline FormGoes howTheFormGoes(FormGoes goes)
{
    return goes;
}

template <typename Row> FormGoes howTheFormGoes(const Row& row)
{
    return row.goes;
}

// The rows say how the form goes.
template <typename Row> class FormGoingScreen : public KeyboardScreen<Row>
{
protected:
    void TearDown() override
    {
        KeyboardScreen<Row>::TearDown();
        if (m_pKept != nullptr)
        {
            // Let go as the director lets a scene go: what it still runs, started off the
            // screen, ends with it.
            m_pKept->cleanup();
            m_pKept->release();
        }
    }

    FormGoes goes() const { return howTheFormGoes(this->GetParam()); }

    // The form leaves as the row says, without a frame: the scene replaced goes at the next one.
    void formLeaves()
    {
        if (keepsTheForm(goes()))
        {
            m_pKept = goes() == FormGoes::RemovedAndKept ? static_cast<KLNode*>(this->form)
                                                         : this->director->getRunningScene();
            m_pKept->retain();
        }
        if (goes() == FormGoes::RemovedFromParent || goes() == FormGoes::RemovedAndKept)
        {
            this->form->removeFromParent();
        }
        else
        {
            this->director->replaceScene(this->gameScene());
        }
        this->form = nullptr;
    }

    // The form goes as the row says, then the game does `meanwhile`, and a frame passes.
    void formGoes(const std::function<void()>& meanwhile = {})
    {
        formLeaves();
        if (meanwhile)
        {
            meanwhile();
        }
        this->frame();
    }

    // The form or scene the game kept is shown again, and a frame passes.
    void keptFormComesBack()
    {
        ASSERT_NE(m_pKept, nullptr);
        if (goes() == FormGoes::RemovedAndKept)
        {
            this->form = static_cast<KLLayer*>(m_pKept);
            this->director->getRunningScene()->addChild(this->form);
        }
        else
        {
            this->director->replaceScene(static_cast<KLScene*>(m_pKept));
        }
        m_pKept->release();
        m_pKept = nullptr;
        this->frame();
    }

    // With the keyboard up for a field of the form, which takes the taps, the form goes: the
    // field goes with it unless the game keeps the form, and the keyboard goes by the end of the
    // frame either way, so taps reach the game again.
    template <typename Field>
    void formGoesWithTheKeyboardUp(const KLWeakRef<Field>& field, const std::function<void()>& meanwhile = {})
    {
        ASSERT_TRUE(this->platformView->isKeyboardShown());
        ASSERT_FALSE(this->tapReachesTheGame()) << "a keyboard that is up takes the taps";

        formGoes(meanwhile);

        ASSERT_EQ(field.get() != nullptr, keepsTheForm(goes()));
        EXPECT_FALSE(this->platformView->isKeyboardShown());
        EXPECT_FALSE(this->platformView->isFirstResponder());
        EXPECT_TRUE(this->tapReachesTheGame());
    }

private:
    // The form or scene the game keeps.
    KLNode* m_pKept = nullptr;
};

using KeyboardScreenTest = FormGoingScreen<FormGoes>;

} // namespace test
} // namespace kiln
