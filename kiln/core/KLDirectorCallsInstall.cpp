// Installs what the layers below the director reach through their seams (the view, the frame
// pump, touches, textures and GL programs). The installation runs before main in every program
// that links the director's library: its link interface names this file's anchor, so the
// linker never drops the file from the archive.

#include "kiln/core/KLDirector.h"
#include "kiln/platform/KLDirectorCalls.h"
#include "kiln/platform/KLEGLViewProtocol.h"

namespace kiln
{

struct KLDirectorCallsInstall
{
    static void mainLoop() { KLDirector::sharedDirector()->mainLoop(); }

    static void designResolutionChanged(const KLSize& designSize)
    {
        KLDirector* pDirector = KLDirector::sharedDirector();
        pDirector->m_obWinSizeInPoints = designSize;
        pDirector->createStatsLabel();
        pDirector->setGLDefaultValues();
    }

    static KLPoint convertToGL(const KLPoint& point) { return KLDirector::sharedDirector()->convertToGL(point); }

    static float contentScaleFactor() { return KLDirector::sharedDirector()->getContentScaleFactor(); }

    static double runningTime()
    {
        const KLDirector* director = KLDirector::sharedDirector();
        return director->getTotalFrames() * director->getAnimationInterval();
    }

    // A text field that goes late (after the director's purge, or at exit) must not bring up a
    // new director just to close a keyboard that went with the old one's view.
    static void closeTextKeyboard()
    {
        KLDirector* director = KLDirector::sharedDirectorIfAny();
        KLEGLViewProtocol* view = director != nullptr ? director->getOpenGLView() : nullptr;
        if (view != nullptr)
        {
            view->setIMEKeyboardState(false);
        }
    }

    static void returnedFromAway() { KLDirector::sharedDirector()->m_bNextDeltaTimeZero = true; }
};

namespace
{
[[maybe_unused]] const bool s_installed =
    (klSetDirectorCalls({KLDirectorCallsInstall::mainLoop, KLDirectorCallsInstall::designResolutionChanged,
                         KLDirectorCallsInstall::convertToGL, KLDirectorCallsInstall::contentScaleFactor,
                         KLDirectorCallsInstall::runningTime, KLDirectorCallsInstall::closeTextKeyboard,
                         KLDirectorCallsInstall::returnedFromAway}),
     true);
} // namespace

} // namespace kiln

extern "C" void kilnDirectorCallsAnchor() {}
