#pragma once
// Where a screen's captions are drawn, in world points, for checking that each stays inside
// its space: the screen, the button or card under it, and clear of its neighbour.

#include "extensions/widgets/Label.h"
#include "extensions/widgets/TouchGroup.h"
#include "kiln/core/KLDirector.h"
#include "kiln/nodes/KLNode.h"

#include <algorithm>
#include <cmath>
#include <string>

// The rectangle the node draws, from its own content size: the real text or picture.
inline kiln::KLRect drawnRect(kiln::KLNode* node)
{
    const kiln::KLSize size = node->getContentSize();
    const kiln::KLPoint a = node->convertToWorldSpace(kiln::KLPoint(0, 0));
    const kiln::KLPoint b = node->convertToWorldSpace(kiln::KLPoint(size.width, size.height));
    return kiln::KLRect(std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y));
}

inline kiln::KLRect drawnRect(kiln::ui::TouchGroup* group, const char* name)
{
    kiln::ui::Widget* widget = group->getWidgetByName(name);
    return widget == nullptr ? kiln::KLRect() : drawnRect(widget->getVirtualRenderer());
}

inline kiln::KLRect visibleRect()
{
    kiln::KLDirector* director = kiln::KLDirector::sharedDirector();
    const kiln::KLPoint origin = director->getVisibleOrigin();
    const kiln::KLSize size = director->getVisibleSize();
    return kiln::KLRect(origin.x, origin.y, size.width, size.height);
}

// Whether `inner` lies across within `outer` (to a hundredth of a point).
inline bool fitsAcross(const kiln::KLRect& inner, const kiln::KLRect& outer)
{
    return inner.size.width > 0 && inner.getMinX() >= outer.getMinX() - 0.01f &&
           inner.getMaxX() <= outer.getMaxX() + 0.01f;
}

inline std::string describeAcross(const kiln::KLRect& r)
{
    return "[" + std::to_string(r.getMinX()) + ", " + std::to_string(r.getMaxX()) + "]";
}
