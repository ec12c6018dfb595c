/*
 * Answers the corners, side middles and centre of the visible rectangle, which each accessor fills
 * from the GL view on first use and then reuses. Example: origin (0, 40) and size 960×560 give
 * left (0, 320), center (480, 320) and rightTop (960, 600).
 */
#include "Classes/VisibleArea.h"

#include "kiln/platform/KLEGLView.h"

using kiln::KLPoint;

kiln::KLRect VisibleArea::s_visibleRect;

void VisibleArea::lazyInit()
{
    // A 0×0 rectangle counts as not yet read, so while the view still reports zero size, every
    // call asks it again.
    if (s_visibleRect.size.width == 0.0f && s_visibleRect.size.height == 0.0f)
    {
        kiln::KLEGLView* view = kiln::KLEGLView::sharedOpenGLView();
        s_visibleRect.origin = view->getVisibleOrigin();
        s_visibleRect.size = view->getVisibleSize();
    }
}

KLPoint VisibleArea::left()
{
    lazyInit();
    return KLPoint(s_visibleRect.origin.x, s_visibleRect.origin.y + s_visibleRect.size.height / 2);
}

KLPoint VisibleArea::right()
{
    lazyInit();
    return KLPoint(s_visibleRect.origin.x + s_visibleRect.size.width,
                   s_visibleRect.origin.y + s_visibleRect.size.height / 2);
}

KLPoint VisibleArea::center()
{
    lazyInit();
    return KLPoint(s_visibleRect.origin.x + s_visibleRect.size.width / 2,
                   s_visibleRect.origin.y + s_visibleRect.size.height / 2);
}

KLPoint VisibleArea::leftTop()
{
    lazyInit();
    // Top is origin y plus the full height, so y grows upward here.
    return KLPoint(s_visibleRect.origin.x, s_visibleRect.origin.y + s_visibleRect.size.height);
}

KLPoint VisibleArea::rightTop()
{
    lazyInit();
    return KLPoint(s_visibleRect.origin.x + s_visibleRect.size.width,
                   s_visibleRect.origin.y + s_visibleRect.size.height);
}

KLPoint VisibleArea::leftBottom()
{
    lazyInit();
    return s_visibleRect.origin;
}

KLPoint VisibleArea::rightBottom()
{
    lazyInit();
    return KLPoint(s_visibleRect.origin.x + s_visibleRect.size.width, s_visibleRect.origin.y);
}
