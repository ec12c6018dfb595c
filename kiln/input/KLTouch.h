#pragma once
// One finger on the screen. The GL view keeps one touch object per touch slot while the finger
// is down and updates it on every move; handlers may keep a reference after the finger is lifted.
// Points are in design-resolution points with the origin at the top left, as the view delivers them.

#include "kiln/base/KLGeometry.h"
#include "kiln/base/KLObject.h"

namespace kiln
{

class KLTouch : public KLObject
{
public:
    KLTouch();

    // The slot index of the touch; it stays the same for the touch's whole life.
    int getID() const { return m_nId; }
    KLPoint getLocationInView() const { return m_point; }
    // (0, 0) until the touch has been updated twice.
    KLPoint getPreviousLocationInView() const { return m_prevPoint; }
    KLPoint getStartLocationInView() const { return m_startPoint; }
    // The point in GL coordinates (origin at the bottom left), through the shared director.
    KLPoint getLocation() const;

    // The previous point becomes the old point; the first call also fixes the start point.
    void setTouchInfo(int id, float x, float y);

private:
    int m_nId;
    bool m_bStartPointCaptured;
    KLPoint m_startPoint;
    KLPoint m_point;
    KLPoint m_prevPoint;
};

} // namespace kiln
