#pragma once
// The key points of the visible rectangle of the design area: corners, side middles and
// centre. Read from the GL view on the first call and kept for the life of the process, so
// the first call must come after the design resolution is set.

#include "kiln/base/KLGeometry.h"

class VisibleArea
{
public:
    static void lazyInit();

    static kiln::KLPoint left();
    static kiln::KLPoint right();
    static kiln::KLPoint center();
    static kiln::KLPoint leftTop();
    static kiln::KLPoint rightTop();
    static kiln::KLPoint leftBottom();
    static kiln::KLPoint rightBottom();

private:
    static kiln::KLRect s_visibleRect;
};
