#include "kiln/platform/KLEGLView.h"

#include "kiln/base/KLAssert.h"
#include "kiln/platform/linux/EAGLView.h"
#include "kiln/platform/linux/KLDirectorCaller.h"

namespace kiln
{

namespace
{
// Made on first use; a director that replaces the view deletes it, and then it is made anew.
KLEGLView* s_pSharedOpenGLView = nullptr;
} // namespace

KLEGLView* KLEGLView::sharedOpenGLView()
{
    if (s_pSharedOpenGLView == nullptr)
    {
        s_pSharedOpenGLView = new KLEGLView();
    }
    return s_pSharedOpenGLView;
}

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

void KLEGLView::end()
{
    KLDirectorCaller::destroy();
    if (EAGLView* pView = EAGLView::sharedEGLView())
    {
        pView->removeFromSuperview();
    }
}

bool KLEGLView::setContentScaleFactor(float contentScaleFactor)
{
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
