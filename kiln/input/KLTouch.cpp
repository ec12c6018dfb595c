/*
 * Stores each update of one touch, shifting the current point into the previous one and fixing the
 * start point once, and converts the current point to GL space on request.
 */
#include "kiln/input/KLTouch.h"

#include "kiln/platform/KLDirectorCalls.h"

namespace kiln
{

KLTouch::KLTouch() : m_nId(0), m_bStartPointCaptured(false) {}

void KLTouch::setTouchInfo(int id, float x, float y)
{
    m_nId = id;
    m_prevPoint = m_point;
    m_point.x = x;
    m_point.y = y;
    if (!m_bStartPointCaptured)
    {
        m_startPoint = m_point;
        m_bStartPointCaptured = true;
    }
}

KLPoint KLTouch::getLocation() const
{
    return klDirectorCalls().convertToGL(m_point);
}

} // namespace kiln
