#pragma once
// The drag logic that the scroll view and the page view share: a press, moves and a release in
// world points, and the touch phases of a child widget that the view takes over.

#include "kiln/base/KLGeometry.h"

namespace kiln
{
namespace ui
{

class Widget;

class UIScrollInterface
{
public:
    virtual ~UIScrollInterface() {}

    virtual void handlePressLogic(const KLPoint& touchPoint) = 0;
    virtual void handleMoveLogic(const KLPoint& touchPoint) = 0;
    virtual void handleReleaseLogic(const KLPoint& touchPoint) = 0;
    // A child's touch phase (WidgetTouchEventType) at a world point.
    virtual void interceptTouchEvent(int handleState, Widget* sender, const KLPoint& touchPoint) = 0;
};

} // namespace ui
} // namespace kiln
