/*
 * Adapts the engine's view interface to the shared EAGLView, the process-wide singleton it obtains
 * lazily. Almost every method first asks EAGLView::sharedEGLView() for the view and does nothing
 * when there is none, so the calls are harmless before a window exists or after it is gone. The
 * screen size is read once, at construction. The base protocol class keeps the viewport, scissor
 * and scale state. This class forwards each change to the EGL view and corrects scissor reads for
 * the window's drawing offset.
 */
#include "kiln/platform/KLEGLView.h"

#include "kiln/base/KLAssert.h"
#include "kiln/platform/linux/EAGLView.h"
#include "kiln/platform/linux/KLDirectorCaller.h"

#include <GLES2/gl2.h>

namespace kiln
{

namespace
{
// Made on first use; a director that replaces the view deletes it, and then it is made anew.
KLEGLView* s_pSharedOpenGLView = nullptr;
} // namespace

// Creates the instance lazily; after the destructor clears the pointer, the next call builds a
// fresh one.
KLEGLView* KLEGLView::sharedOpenGLView()
{
    if (s_pSharedOpenGLView == nullptr)
    {
        s_pSharedOpenGLView = new KLEGLView();
    }
    return s_pSharedOpenGLView;
}

// Without an EGL view at this moment, the screen and design sizes keep their initial values; they
// are not filled in later.
KLEGLView::KLEGLView()
{
    EAGLView* pView = EAGLView::sharedEGLView();
    if (pView != nullptr)
    {
        m_obScreenSize = KLSize(static_cast<float>(pView->getWidth()), static_cast<float>(pView->getHeight()));
        m_obDesignResolutionSize = m_obScreenSize;
    }
}

KLEGLView::~KLEGLView()
{
    // Clears the pointer only when it refers to this instance, so deleting some other instance
    // leaves the singleton in place.
    if (s_pSharedOpenGLView == this)
    {
        s_pSharedOpenGLView = nullptr;
    }
}

bool KLEGLView::isOpenGLReady()
{
    return EAGLView::sharedEGLView() != nullptr;
}

void KLEGLView::swapBuffers()
{
    if (EAGLView* pView = EAGLView::sharedEGLView())
    {
        pView->swapBuffers();
    }
}

void KLEGLView::setIMEKeyboardState(bool bOpen)
{
    EAGLView* pView = EAGLView::sharedEGLView();
    if (pView == nullptr)
    {
        return;
    }
    if (bOpen)
    {
        pView->becomeFirstResponder();
    }
    else
    {
        pView->resignFirstResponder();
    }
}

void KLEGLView::setViewPortInPoints(float x, float y, float w, float h)
{
    KLEGLViewProtocol::setViewPortInPoints(x, y, w, h);
    if (EAGLView* pView = EAGLView::sharedEGLView())
    {
        pView->placeInWindow(GL_VIEWPORT);
    }
}

void KLEGLView::setScissorInPoints(float x, float y, float w, float h)
{
    KLEGLViewProtocol::setScissorInPoints(x, y, w, h);
    if (EAGLView* pView = EAGLView::sharedEGLView())
    {
        pView->placeInWindow(GL_SCISSOR_BOX);
    }
}

KLRect KLEGLView::getScissorRect()
{
    KLRect rect = KLEGLViewProtocol::getScissorRect();
    int x = 0;
    int y = 0;
    EAGLView* pView = EAGLView::sharedEGLView();
    // The offset is in pixels and is turned into points by dividing by the scale. For example, an
    // x offset of 40 at scale 2 moves the origin left by 20 points. Nothing changes when there is
    // no view or when windowDrawOffset returns false.
    if (pView != nullptr && pView->windowDrawOffset(&x, &y))
    {
        rect.origin.x -= static_cast<float>(x) / m_fScaleX;
        rect.origin.y -= static_cast<float>(y) / m_fScaleY;
    }
    return rect;
}

void KLEGLView::end()
{
    // The director caller is destroyed before the view leaves its superview, so nothing drives a
    // frame into a detached view.
    KLDirectorCaller::destroy();
    if (EAGLView* pView = EAGLView::sharedEGLView())
    {
        pView->removeFromSuperview();
    }
}

bool KLEGLView::setContentScaleFactor(float contentScaleFactor)
{
    // The scale may only be set while no resolution policy is chosen. Both axes get the same
    // factor, and the result is always true.
    KL_ASSERT(m_eResolutionPolicy == kResolutionUnKnown, "m_eResolutionPolicy == kResolutionUnKnown");
    m_fScaleX = contentScaleFactor;
    m_fScaleY = contentScaleFactor;
    if (EAGLView* pView = EAGLView::sharedEGLView())
    {
        pView->setNeedsLayout();
    }
    return true;
}

} // namespace kiln
