// Layout::doLayout: stacking the widget children from the top or from the left, or placing each
// against the layout's edges or a named sibling.

#include "extensions/widgets/Layout.h"
#include "extensions/widgets/WidgetSearch.h"
#include "kiln/base/KLArray.h"

namespace kiln
{
namespace ui
{

namespace
{
// Yields null when the child has no linear parameter or the stored one is of another class; both
// linear arrangements skip such children.
LinearLayoutParameter* linearParameterOf(Widget* child)
{
    return dynamic_cast<LinearLayoutParameter*>(child->getLayoutParameter(LAYOUT_PARAMETER_LINEAR));
}

// Null for a child without a relative parameter; arrangeRelative never places such a child.
RelativeLayoutParameter* relativeParameterOf(Widget* child)
{
    return dynamic_cast<RelativeLayoutParameter*>(child->getLayoutParameter(LAYOUT_PARAMETER_RELATIVE));
}

// The sibling's edges in the layout's space.
struct SiblingBox
{
    float left;
    float right;
    float bottom;
    float top;
    // Only the centred sibling codes read the size; the edge codes use the four edges alone.
    KLSize size;
};

// The position of a child of size (w, h) and anchor a by its align code, before the margin.
// Codes 10 to 21 need the sibling; without one they give (0, 0).
KLPoint alignedPosition(int align, const KLSize& layout, const KLSize& s, const KLPoint& a, const SiblingBox* sib)
{
    // Position is the corner plus anchor times size. Example: layout 200×100, child 40×20 with
    // anchor (0.5, 0.5): centerX = 100 − 40·0 = 100, top = 100 − 0.5·20 = 90, so the child's top
    // edge touches the layout's top.
    const float w = s.width;
    const float h = s.height;
    const float W = layout.width;
    const float H = layout.height;
    const float left = a.x * w;
    const float centerX = W * 0.5f - w * (0.5f - a.x);
    const float right = W - (1.0f - a.x) * w;
    const float top = H - (1.0f - a.y) * h;
    const float centerY = H * 0.5f - h * (0.5f - a.y);
    const float bottom = a.y * h;
    switch (align)
    {
    // A child with no align code is placed like top-left.
    case RELATIVE_ALIGN_NONE:
    case RELATIVE_PARENT_TOP_LEFT:
        return KLPoint(left, top);
    case RELATIVE_PARENT_TOP_CENTER:
        return KLPoint(centerX, top);
    case RELATIVE_PARENT_TOP_RIGHT:
        return KLPoint(right, top);
    case RELATIVE_PARENT_LEFT_CENTER:
        return KLPoint(left, centerY);
    case RELATIVE_PARENT_CENTER:
        return KLPoint(centerX, centerY);
    case RELATIVE_PARENT_RIGHT_CENTER:
        return KLPoint(right, centerY);
    case RELATIVE_PARENT_BOTTOM_LEFT:
        return KLPoint(left, bottom);
    case RELATIVE_PARENT_BOTTOM_CENTER:
        return KLPoint(centerX, bottom);
    case RELATIVE_PARENT_BOTTOM_RIGHT:
        return KLPoint(right, bottom);
    default:
        break;
    }
    // Out-of-range codes, and sibling codes whose sibling was not found, give the origin; the
    // caller still adds the margin.
    if (align < RELATIVE_ABOVE_LEFT_ALIGNED || align > RELATIVE_BELOW_RIGHT_ALIGNED || sib == nullptr)
    {
        return KLPointZero;
    }
    const float L = sib->left;
    const float R = sib->right;
    const float B = sib->bottom;
    const float T = sib->top;
    const float alignedLeft = L + a.x * w;
    // Centres the child on the sibling. Example: sibling left 50, width 60, child width 20, anchor
    // x 0: 50 + 30 + 0 − 10 = 70, so the child spans 70 to 90 around the sibling's centre, 80.
    const float alignedCenterX = L + sib->size.width * 0.5f + a.x * w - w * 0.5f;
    const float alignedRight = R - (1.0f - a.x) * w;
    const float alignedTop = T - (1.0f - a.y) * h;
    const float alignedCenterY = B + sib->size.height * 0.5f + a.y * h - h * 0.5f;
    const float alignedBottom = B + a.y * h;
    // The child's bottom edge sits on the sibling's top; below, leftOf and rightOf likewise put
    // the facing edges together.
    const float above = T + a.y * h;
    const float below = B - (1.0f - a.y) * h;
    const float leftOf = L - (1.0f - a.x) * w;
    const float rightOf = R + a.x * w;
    switch (align)
    {
    case RELATIVE_ABOVE_LEFT_ALIGNED:
        return KLPoint(alignedLeft, above);
    case RELATIVE_ABOVE_CENTERED:
        return KLPoint(alignedCenterX, above);
    case RELATIVE_ABOVE_RIGHT_ALIGNED:
        return KLPoint(alignedRight, above);
    case RELATIVE_LEFT_OF_TOP_ALIGNED:
        return KLPoint(leftOf, alignedTop);
    case RELATIVE_LEFT_OF_CENTERED:
        return KLPoint(leftOf, alignedCenterY);
    case RELATIVE_LEFT_OF_BOTTOM_ALIGNED:
        return KLPoint(leftOf, alignedBottom);
    case RELATIVE_RIGHT_OF_TOP_ALIGNED:
        return KLPoint(rightOf, alignedTop);
    case RELATIVE_RIGHT_OF_CENTERED:
        return KLPoint(rightOf, alignedCenterY);
    case RELATIVE_RIGHT_OF_BOTTOM_ALIGNED:
        return KLPoint(rightOf, alignedBottom);
    case RELATIVE_BELOW_LEFT_ALIGNED:
        return KLPoint(alignedLeft, below);
    case RELATIVE_BELOW_CENTERED:
        return KLPoint(alignedCenterX, below);
    default:
        // Any in-range code not listed above, RELATIVE_BELOW_RIGHT_ALIGNED included, takes the
        // below-right position.
        return KLPoint(alignedRight, below);
    }
}

// Which margin sides move the child for an align code: x by +left or −right, y by −top or +bottom.
KLPoint marginOffset(int align, const Margin& m)
{
    // Against the parent, the margin pushes the child inward from the edges it is aligned to; next
    // to a sibling, it also widens the gap on the facing side. A centred axis takes no margin, and
    // RELATIVE_PARENT_CENTER or any unlisted code gets none.
    switch (align)
    {
    case RELATIVE_ALIGN_NONE:
    case RELATIVE_PARENT_TOP_LEFT:
    case RELATIVE_RIGHT_OF_TOP_ALIGNED:
    case RELATIVE_BELOW_LEFT_ALIGNED:
        return KLPoint(m.left, -m.top);
    case RELATIVE_PARENT_TOP_CENTER:
    case RELATIVE_BELOW_CENTERED:
        return KLPoint(0.0f, -m.top);
    case RELATIVE_PARENT_TOP_RIGHT:
    case RELATIVE_LEFT_OF_TOP_ALIGNED:
    case RELATIVE_BELOW_RIGHT_ALIGNED:
        return KLPoint(-m.right, -m.top);
    case RELATIVE_PARENT_LEFT_CENTER:
    case RELATIVE_RIGHT_OF_CENTERED:
        return KLPoint(m.left, 0.0f);
    case RELATIVE_PARENT_RIGHT_CENTER:
    case RELATIVE_LEFT_OF_CENTERED:
        return KLPoint(-m.right, 0.0f);
    case RELATIVE_PARENT_BOTTOM_LEFT:
    case RELATIVE_ABOVE_LEFT_ALIGNED:
    case RELATIVE_RIGHT_OF_BOTTOM_ALIGNED:
        return KLPoint(m.left, m.bottom);
    case RELATIVE_PARENT_BOTTOM_CENTER:
    case RELATIVE_ABOVE_CENTERED:
        return KLPoint(0.0f, m.bottom);
    case RELATIVE_PARENT_BOTTOM_RIGHT:
    case RELATIVE_ABOVE_RIGHT_ALIGNED:
    case RELATIVE_LEFT_OF_BOTTOM_ALIGNED:
        return KLPoint(-m.right, m.bottom);
    default:
        return KLPointZero;
    }
}
} // namespace

void Layout::doLayout()
{
    // A clean layout leaves every child where it is, hand-set positions included, until something
    // marks it dirty again.
    if (!m_bDoLayoutDirty)
    {
        return;
    }
    switch (m_eLayoutType)
    {
    case LAYOUT_LINEAR_VERTICAL:
        arrangeLinearVertical();
        break;
    case LAYOUT_LINEAR_HORIZONTAL:
        arrangeLinearHorizontal();
        break;
    case LAYOUT_RELATIVE:
        arrangeRelative();
        break;
    // Absolute and unknown types move nothing, yet the flag is still cleared.
    default:
        break;
    }
    m_bDoLayoutDirty = false;
}

void Layout::arrangeLinearVertical()
{
    // Children are stacked in array order from the top edge down. Example: height 100, child
    // height 20, anchor (0, 0), top margin 5: y = 100 − 20 − 5 = 75; the next boundary is 75 minus
    // this child's bottom margin.
    float topBoundary = m_size.height;
    KLObject* object = nullptr;
    KLARRAY_FOREACH(m_pWidgetChildren, object)
    {
        Widget* child = static_cast<Widget*>(object);
        LinearLayoutParameter* parameter = linearParameterOf(child);
        if (parameter == nullptr)
        {
            continue;
        }
        const KLPoint a = child->getAnchorPoint();
        const KLSize s = child->getSize();
        float x = a.x * s.width;
        float y = topBoundary - (1.0f - a.y) * s.height;
        // Left gravity, and any other gravity value, keep the left-edge x worked out above.
        if (parameter->getGravity() == LINEAR_GRAVITY_RIGHT)
        {
            x = m_size.width - (1.0f - a.x) * s.width;
        }
        else if (parameter->getGravity() == LINEAR_GRAVITY_CENTER_HORIZONTAL)
        {
            x = m_size.width / 2.0f - s.width * (0.5f - a.x);
        }
        const Margin margin = parameter->getMargin();
        x += margin.left;
        y -= margin.top;
        child->setPosition(KLPoint(x, y));
        // Must come after setPosition: the bottom edge is read from the position just set.
        topBoundary = child->getBottomInParent() - margin.bottom;
    }
}

void Layout::arrangeLinearHorizontal()
{
    // Children run in array order from the left edge rightward, each top-aligned unless its
    // gravity says otherwise.
    float leftBoundary = 0.0f;
    KLObject* object = nullptr;
    KLARRAY_FOREACH(m_pWidgetChildren, object)
    {
        Widget* child = static_cast<Widget*>(object);
        LinearLayoutParameter* parameter = linearParameterOf(child);
        if (parameter == nullptr)
        {
            continue;
        }
        const KLPoint a = child->getAnchorPoint();
        const KLSize s = child->getSize();
        float x = leftBoundary + a.x * s.width;
        float y = m_size.height - (1.0f - a.y) * s.height;
        if (parameter->getGravity() == LINEAR_GRAVITY_BOTTOM)
        {
            y = a.y * s.height;
        }
        else if (parameter->getGravity() == LINEAR_GRAVITY_CENTER_VERTICAL)
        {
            y = m_size.height / 2.0f - s.height * (0.5f - a.y);
        }
        const Margin margin = parameter->getMargin();
        x += margin.left;
        // Only the top margin shifts y here; the bottom margin has no effect in a horizontal line.
        y -= margin.top;
        child->setPosition(KLPoint(x, y));
        // The next child starts past this one's right edge plus its right margin, read after
        // setPosition.
        leftBoundary = child->getRightInParent() + margin.right;
    }
}

void Layout::arrangeRelative()
{
    // Children without a relative parameter are counted but never placed, so when any exist the
    // loop ends through the empty-pass break, not by reaching zero.
    unsigned int unplaced = m_pWidgetChildren->count();
    KLObject* object = nullptr;
    KLARRAY_FOREACH(m_pWidgetChildren, object)
    {
        // Resetting every flag means each arrangement places all children again from scratch.
        if (RelativeLayoutParameter* parameter = relativeParameterOf(static_cast<Widget*>(object)))
        {
            parameter->setPut(false);
        }
    }
    while (unplaced > 0)
    {
        // Children naming each other in a cycle, or themselves, can never be placed: a pass
        // that places nothing ends the arrangement and leaves them where they are.
        unsigned int placedInPass = 0;
        KLARRAY_FOREACH(m_pWidgetChildren, object)
        {
            Widget* child = static_cast<Widget*>(object);
            RelativeLayoutParameter* parameter = relativeParameterOf(child);
            if (parameter == nullptr || parameter->isPut())
            {
                continue;
            }
            const int align = parameter->getAlign();
            const char* relativeTo = parameter->getRelativeToWidgetName();
            SiblingBox box{};
            const SiblingBox* sibling = nullptr;
            // An empty name means no sibling: parent codes work as usual, and sibling codes fall
            // back to the origin plus margin.
            if (relativeTo[0] != '\0')
            {
                // A name that finds no widget leaves the sibling null, with the same fallback.
                if (Widget* s = WidgetSearch::findWidgetByRelativeName(this, relativeTo))
                {
                    RelativeLayoutParameter* siblingParameter = relativeParameterOf(s);
                    const bool relativeCode =
                        align >= RELATIVE_ABOVE_LEFT_ALIGNED && align <= RELATIVE_BELOW_RIGHT_ALIGNED;
                    // Waits only for sibling codes and only for a sibling with a relative
                    // parameter not yet placed; a sibling without one is used where it stands, so
                    // placement order follows dependencies rather than array order.
                    if (relativeCode && siblingParameter != nullptr && !siblingParameter->isPut())
                    {
                        continue;
                    }
                    box = SiblingBox{s->getLeftInParent(), s->getRightInParent(), s->getBottomInParent(),
                                     s->getTopInParent(), s->getSize()};
                    sibling = &box;
                }
            }
            // Example: layout 200×100, child 40×20, anchor (0, 0), RELATIVE_PARENT_BOTTOM_RIGHT,
            // right margin 8: base (160, 0), offset (−8, 0), position (152, 0).
            const KLPoint base = alignedPosition(align, m_size, child->getSize(), child->getAnchorPoint(), sibling);
            const KLPoint offset = marginOffset(align, parameter->getMargin());
            child->setPosition(KLPoint(base.x + offset.x, base.y + offset.y));
            parameter->setPut(true);
            --unplaced;
            ++placedInPass;
        }
        // Without this check, a pass that places nothing would loop forever.
        if (placedInPass == 0)
        {
            break;
        }
    }
}

} // namespace ui
} // namespace kiln
