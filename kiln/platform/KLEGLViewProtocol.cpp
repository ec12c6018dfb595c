/*
 * Maps between the platform's frame pixels and the application's design points and hands raw
 * touches to the delegate. setFrameSize records the drawable size, and setDesignResolutionSize
 * derives the two scale factors and a centred viewport rectangle from it. Every later conversion
 * (viewport, scissor, touch positions) uses those three values. Touches go through the
 * process-wide touch table, which assigns slots to native ids; each handler collects the slots'
 * touches into a set and passes it to the delegate while it is alive.
 */
#include "kiln/platform/KLEGLViewProtocol.h"

#include "kiln/base/KLSet.h"
#include "kiln/input/EGLTouchDelegate.h"
#include "kiln/input/KLTouch.h"
#include "kiln/platform/KLDirectorCalls.h"
#include "kiln/platform/KLTouchTable.h"
#include "kiln/platform/klGLFrame.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kiln
{

KLEGLViewProtocol::KLEGLViewProtocol()
    : m_obScreenSize(KLSizeZero), m_obDesignResolutionSize(KLSizeZero), m_obViewPortRect(KLRectZero), m_szViewName{},
      m_fScaleX(1.0f), m_fScaleY(1.0f), m_eResolutionPolicy(kResolutionUnKnown)
{
}

KLEGLViewProtocol::~KLEGLViewProtocol() {}

void KLEGLViewProtocol::setIMEKeyboardState(bool /*bOpen*/) {}

const KLSize& KLEGLViewProtocol::getFrameSize() const
{
    return m_obScreenSize;
}

void KLEGLViewProtocol::setFrameSize(float width, float height)
{
    m_obScreenSize = KLSize(width, height);
    // The design size follows the frame until a design resolution is set; the scales are left as
    // they were.
    m_obDesignResolutionSize = m_obScreenSize;
}

KLSize KLEGLViewProtocol::getVisibleSize() const
{
    if (m_eResolutionPolicy == kResolutionNoBorder)
    {
        // Example: a 1136×640 frame with a 960×640 design scales by max(1.183, 1) = 1.183, showing
        // about 960×541 design points.
        return KLSize(m_obScreenSize.width / m_fScaleX, m_obScreenSize.height / m_fScaleY);
    }
    return m_obDesignResolutionSize;
}

KLPoint KLEGLViewProtocol::getVisibleOrigin() const
{
    if (m_eResolutionPolicy == kResolutionNoBorder)
    {
        // Continuing the example: the origin is (0, (640 - 540.8) / 2) = (0, 49.6), half the
        // height that is cut off.
        return KLPoint((m_obDesignResolutionSize.width - m_obScreenSize.width / m_fScaleX) / 2,
                       (m_obDesignResolutionSize.height - m_obScreenSize.height / m_fScaleY) / 2);
    }
    return KLPointZero;
}

void KLEGLViewProtocol::setDesignResolutionSize(float width, float height, ResolutionPolicy resolutionPolicy)
{
    // The early return also keeps the divisions below away from a zero design size.
    if (width == 0.0f || height == 0.0f)
    {
        return;
    }

    m_obDesignResolutionSize = KLSize(width, height);
    m_fScaleX = m_obScreenSize.width / m_obDesignResolutionSize.width;
    m_fScaleY = m_obScreenSize.height / m_obDesignResolutionSize.height;

    switch (resolutionPolicy)
    {
    case kResolutionNoBorder:
        m_fScaleX = m_fScaleY = std::max(m_fScaleX, m_fScaleY);
        break;
    case kResolutionShowAll:
        m_fScaleX = m_fScaleY = std::min(m_fScaleX, m_fScaleY);
        break;
    case kResolutionFixedHeight:
        m_fScaleX = m_fScaleY;
        // Example: a 1136×640 frame and a 480×320 design give a scale of 2 and a design width of
        // ceil(568) = 568.
        m_obDesignResolutionSize.width = std::ceil(m_obScreenSize.width / m_fScaleX);
        break;
    case kResolutionFixedWidth:
        m_fScaleY = m_fScaleX;
        m_obDesignResolutionSize.height = std::ceil(m_obScreenSize.height / m_fScaleY);
        break;
    default:
        break;
    }

    const float viewPortW = m_obDesignResolutionSize.width * m_fScaleX;
    const float viewPortH = m_obDesignResolutionSize.height * m_fScaleY;
    // Centres the viewport: with show all, a 1136×640 frame and a 960×640 design give a scale of
    // 1, a 960×640 viewport and the origin (88, 0).
    m_obViewPortRect =
        KLRect((m_obScreenSize.width - viewPortW) / 2, (m_obScreenSize.height - viewPortH) / 2, viewPortW, viewPortH);

    // The policy is stored before the director is told, so getVisibleSize already follows it
    // inside the callback.
    m_eResolutionPolicy = resolutionPolicy;

    klDirectorCalls().designResolutionChanged(getDesignResolutionSize());
}

const KLSize& KLEGLViewProtocol::getDesignResolutionSize() const
{
    return m_obDesignResolutionSize;
}

void KLEGLViewProtocol::setTouchDelegate(EGLTouchDelegate* pDelegate)
{
    m_touchDelegate = pDelegate;
}

void KLEGLViewProtocol::setViewPortInPoints(float x, float y, float w, float h)
{
    // Points times scale plus the viewport origin: in the show-all example, x = 10 becomes pixel
    // 98.
    klGLViewport(static_cast<int>(x * m_fScaleX + m_obViewPortRect.origin.x),
                 static_cast<int>(y * m_fScaleY + m_obViewPortRect.origin.y), static_cast<int>(w * m_fScaleX),
                 static_cast<int>(h * m_fScaleY));
}

void KLEGLViewProtocol::setScissorInPoints(float x, float y, float w, float h)
{
    glScissor(static_cast<GLint>(x * m_fScaleX + m_obViewPortRect.origin.x),
              static_cast<GLint>(y * m_fScaleY + m_obViewPortRect.origin.y), static_cast<GLsizei>(w * m_fScaleX),
              static_cast<GLsizei>(h * m_fScaleY));
}

bool KLEGLViewProtocol::isScissorEnabled()
{
    // Asks GL directly, so the answer is whatever the current context has enabled.
    return glIsEnabled(GL_SCISSOR_TEST) != GL_FALSE;
}

KLRect KLEGLViewProtocol::getScissorRect()
{
    // Without a current context GL leaves the box untouched: it then reads as zero.
    GLfloat params[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glGetFloatv(GL_SCISSOR_BOX, params);
    return KLRect((params[0] - m_obViewPortRect.origin.x) / m_fScaleX,
                  (params[1] - m_obViewPortRect.origin.y) / m_fScaleY, params[2] / m_fScaleX, params[3] / m_fScaleY);
}

void KLEGLViewProtocol::setViewName(const char* pszViewName)
{
    if (pszViewName != nullptr && pszViewName[0] != '\0')
    {
        // strncpy leaves a name that fills the buffer unterminated, so the last byte is forced to
        // zero, and names are cut at 49 characters.
        std::strncpy(m_szViewName, pszViewName, sizeof(m_szViewName) - 1);
        m_szViewName[sizeof(m_szViewName) - 1] = '\0';
    }
}

KLTouchTable& KLEGLViewProtocol::openTouches()
{
    // Made on first use and kept for the process: the platform has one touch screen.
    static KLTouchTable* s_pTable = new KLTouchTable();
    return *s_pTable;
}

void KLEGLViewProtocol::placeTouch(KLTouch* pTouch, int slot, float x, float y) const
{
    // Example: pixel x = 98 with origin 88 and scale 1 becomes design x = 10; y is scaled but not
    // flipped, so it keeps the frame's top-left origin.
    pTouch->setTouchInfo(slot, (x - m_obViewPortRect.origin.x) / m_fScaleX,
                         (y - m_obViewPortRect.origin.y) / m_fScaleY);
}

void KLEGLViewProtocol::handleTouchesBegin(int num, int ids[], float xs[], float ys[])
{
    KLTouchTable& table = openTouches();
    // The set is released at the end whether or not it reached the delegate.
    KLSet* pSet = new KLSet();
    for (int i = 0; i < num; ++i)
    {
        // A live id keeps its slot; with all slots in use this finger is never mapped, so its
        // moves and end are ignored.
        const int slot = table.began(ids[i], xs[i], ys[i]);
        if (slot < 0)
        {
            continue;
        }
        KLTouch* pTouch = table.touchInSlot(slot);
        placeTouch(pTouch, slot, xs[i], ys[i]);
        pSet->addObject(pTouch);
    }

    // Begin and move deliver nothing when no id was mapped, unlike end and cancel.
    if (pSet->count() > 0)
    {
        // hold answers empty once the delegate has gone, and the collected set is then dropped.
        if (const auto delegate = m_touchDelegate.hold())
        {
            delegate->touchesBegan(pSet, nullptr);
        }
    }
    pSet->release();
}

void KLEGLViewProtocol::handleTouchesMove(int num, int ids[], float xs[], float ys[])
{
    KLTouchTable& table = openTouches();
    KLSet* pSet = new KLSet();
    for (int i = 0; i < num; ++i)
    {
        // An unknown id gets a negative slot and is skipped.
        const int slot = table.moved(ids[i], xs[i], ys[i]);
        if (slot < 0)
        {
            continue;
        }
        KLTouch* pTouch = table.touchInSlot(slot);
        placeTouch(pTouch, slot, xs[i], ys[i]);
        pSet->addObject(pTouch);
    }

    if (pSet->count() > 0)
    {
        if (const auto delegate = m_touchDelegate.hold())
        {
            delegate->touchesMoved(pSet, nullptr);
        }
    }
    pSet->release();
}

void KLEGLViewProtocol::getSetOfTouchesEndOrCancel(KLSet& set, int num, int ids[], float xs[], float ys[])
{
    KLTouchTable& table = openTouches();
    for (int i = 0; i < num; ++i)
    {
        int slot = -1;
        KLTouch* pTouch = table.finished(ids[i], &slot);
        // An id the table does not hold gives null and is skipped, so it contributes nothing to
        // the set.
        if (pTouch == nullptr)
        {
            continue;
        }
        placeTouch(pTouch, slot, xs[i], ys[i]);
        // The set takes over: the touch lives on while the handlers run.
        set.addObject(pTouch);
        pTouch->release();
    }
}

void KLEGLViewProtocol::handleTouchesEnd(int num, int ids[], float xs[], float ys[])
{
    KLSet* pSet = new KLSet();
    getSetOfTouchesEndOrCancel(*pSet, num, ids, xs, ys);
    // Sent even when no id was known, so the delegate may receive an empty set.
    if (const auto delegate = m_touchDelegate.hold())
    {
        delegate->touchesEnded(pSet, nullptr);
    }
    pSet->release();
}

void KLEGLViewProtocol::handleTouchesCancel(int num, int ids[], float xs[], float ys[])
{
    KLSet* pSet = new KLSet();
    getSetOfTouchesEndOrCancel(*pSet, num, ids, xs, ys);
    if (const auto delegate = m_touchDelegate.hold())
    {
        delegate->touchesCancelled(pSet, nullptr);
    }
    pSet->release();
}

} // namespace kiln
