/*
 * A scrolling view whose children all live in one inner content container, which the view moves
 * inside its own clipped bounds. Touches on the view, and moves forwarded from child widgets, go
 * through handlePressLogic, handleMoveLogic and handleReleaseLogic. These record the drag points
 * and shift the content through scrollChildren, which stops it at the view's edges or, with bounce
 * on, at a third of the view past them. After release, update steps either a spring-back to the
 * nearest edge or corner or a decelerating inertia slide, one step per frame. Every step can fire
 * a listener event, and that listener may destroy the view, so each path checks an EventHold or
 * KLLifeRef before it reads members again.
 */
#include "extensions/widgets/ScrollView.h"

#include "extensions/widgets/ObjectFactory.h"
#include "kiln/input/KLTouch.h"

#include <algorithm>
#include <cmath>

namespace kiln
{
namespace ui
{

namespace
{
// Registers "ScrollView" with the object factory while static initialisers run; if another entry
// claimed the name first, this one is ignored.
extension::ObjectFactory::TInfo s_scrollViewType("ScrollView", &ScrollView::createInstance);

// A drag shorter than this (in seconds) starts no inertia.
constexpr float kMinSlidTime = 0.016f;
// Upper bound on the inertia start speed, in points per second: a 400-point drag in 0.1 s would
// give 4000 and starts at 1000 instead.
constexpr double kMaxAutoScrollSpeed = 1000.0;
// Deceleration of the inertia slide, in points per second squared: a slide starting at the 1000
// cap stops after 1 s, having covered 1000·1 − 1000·1²/2 = 500 points.
constexpr float kAutoScrollAcceleration = -1000.0f;
// Every spring-back lasts this long, whatever the distance.
constexpr float kBounceDuration = 0.2f;
// Z-order and tag of the content container among the view's own children.
constexpr int kInnerContainerZOrder = 1;
constexpr int kInnerContainerTag = 1;
} // namespace

// --- Inner container ---------------------------------------------------------------------------

ScrollInnerContainer* ScrollInnerContainer::create()
{
    auto* container = new ScrollInnerContainer();
    // Same two-step pattern as the view: a failed init deletes the object and returns null, and a
    // success hands it to the autorelease pool.
    if (!container->init())
    {
        delete container;
        return nullptr;
    }
    container->autorelease();
    return container;
}

// While the content hangs under a widget parent, its children are laid out against the parent's
// size, not against the content's own, possibly larger, size; detached, it uses its own size.
const KLSize& ScrollInnerContainer::getLayoutSize()
{
    if (Widget* parent = getWidgetParent())
    {
        return parent->getSize();
    }
    return m_size;
}

void ScrollInnerContainer::removeChild(KLNode* child, bool cleanup)
{
    // Held: a child leaving the stage may close the view, and the content with it.
    const EventHold hold(this);
    Layout::removeChild(child, cleanup);
    // Runs after the removal, so the view sees the content with the child already gone.
    tellTheView();
}

void ScrollInnerContainer::removeAllChildrenWithCleanup(bool cleanup)
{
    const EventHold hold(this);
    Layout::removeAllChildrenWithCleanup(cleanup);
    tellTheView();
}

void ScrollInnerContainer::tellTheView()
{
    // A view that went meanwhile has cleared this content's parent.
    if (auto* view = dynamic_cast<ScrollView*>(getParent()))
    {
        // onContentChildrenRemoved does nothing in ScrollView itself. Any parent that is not a
        // ScrollView, or no parent, gets no notice.
        view->onContentChildrenRemoved();
    }
}

// --- Construction ------------------------------------------------------------------------------

ScrollView::ScrollView()
    : m_pInnerContainer(nullptr), m_eDirection(SCROLLVIEW_DIR_VERTICAL), m_touchBeganPoint(KLPointZero),
      m_touchMovedPoint(KLPointZero), m_touchEndedPoint(KLPointZero), m_touchMovingPoint(KLPointZero),
      m_autoScrollDir(KLPointZero), m_fTopBoundary(0.0f), m_fBottomBoundary(0.0f), m_fLeftBoundary(0.0f),
      m_fRightBoundary(0.0f), m_fBounceTopBoundary(0.0f), m_fBounceBottomBoundary(0.0f), m_fBounceLeftBoundary(0.0f),
      m_fBounceRightBoundary(0.0f), m_bAutoScroll(false), m_fAutoScrollAddUpTime(0.0f),
      m_fAutoScrollOriginalSpeed(0.0f), m_fAutoScrollAcceleration(kAutoScrollAcceleration),
      m_bIsAutoScrollSpeedAttenuated(false), m_bBePressed(false), m_fSlidTime(0.0f), m_bDragFollowed(false),
      m_moveChildPoint(KLPointZero), m_fChildFocusCancelOffset(5.0f), m_bLeftBounceNeeded(false),
      m_bTopBounceNeeded(false), m_bRightBounceNeeded(false), m_bBottomBounceNeeded(false), m_bBounceEnabled(false),
      m_bBouncing(false), m_bounceDir(KLPointZero), m_fBounceOriginalSpeed(0.0f), m_bInertiaScrollEnabled(true),
      m_pScrollViewEventListener(nullptr), m_pfnScrollViewEventSelector(nullptr)
{
}

ScrollView::~ScrollView()
{
    m_pScrollViewEventListener = nullptr;
    m_pfnScrollViewEventSelector = nullptr;
}

ScrollView* ScrollView::create()
{
    auto* view = new ScrollView();
    if (!view->init())
    {
        delete view;
        return nullptr;
    }
    view->autorelease();
    return view;
}

KLObject* ScrollView::createInstance()
{
    return create();
}

// m_pInnerContainer is used right after Layout::init, so it must exist by then; the constructor
// leaves it null and initRenderer makes it.
bool ScrollView::init()
{
    if (!Layout::init())
    {
        return false;
    }
    setTouchEnabled(true);
    setClippingEnabled(true);
    // The content takes no touches of its own; drags reach the view directly or through the child
    // widgets' onChildTouchEvent.
    m_pInnerContainer->setTouchEnabled(false);
    return true;
}

void ScrollView::initRenderer()
{
    m_pInnerContainer = ScrollInnerContainer::create();
    // Calls Layout::addChild explicitly because this class's addChild forwards to
    // m_pInnerContainer, which would then add the container to itself.
    Layout::addChild(m_pInnerContainer, kInnerContainerZOrder, kInnerContainerTag);
}

void ScrollView::onEnter()
{
    // Entering lays the content out afresh, its top at the view's top. A slide or spring-back
    // cut short by leaving would carry on from there as a jump or a slide of its own; it ended
    // when the view left, and the content rests where the layout puts it.
    stopAutoScrollChildren();
    stopBounceChildren();
    Layout::onEnter();
    // The per-frame update drives the inertia slide, the spring-back and the press timer.
    scheduleUpdate();
}

std::string ScrollView::getDescription() const
{
    return "ScrollView";
}

// --- Children, forwarded to the inner container ------------------------------------------------

void ScrollView::onContentChildrenRemoved() {}

void ScrollView::addChild(KLNode* child, int zOrder, int tag)
{
    // Every child call goes to the content, so callers see the content's children and never the
    // content itself, and those children move with the content when it scrolls.
    m_pInnerContainer->addChild(child, zOrder, tag);
}

KLNode* ScrollView::getChildByTag(int tag)
{
    return m_pInnerContainer->getChildByTag(tag);
}

KLArray* ScrollView::getChildren() const
{
    return m_pInnerContainer->getChildren();
}

unsigned int ScrollView::getChildrenCount() const
{
    return m_pInnerContainer->getChildrenCount();
}

void ScrollView::removeChild(KLNode* child)
{
    // The one-argument form removes with cleanup.
    m_pInnerContainer->removeChild(child, true);
}

void ScrollView::removeChild(KLNode* child, bool cleanup)
{
    m_pInnerContainer->removeChild(child, cleanup);
}

void ScrollView::removeAllChildren()
{
    m_pInnerContainer->removeAllChildrenWithCleanup(true);
}

void ScrollView::removeAllChildrenWithCleanup(bool cleanup)
{
    m_pInnerContainer->removeAllChildrenWithCleanup(cleanup);
}

Widget* ScrollView::getChildByName(const char* name)
{
    return m_pInnerContainer->getChildByName(name);
}

void ScrollView::addNode(KLNode* node)
{
    // A null node is ignored; otherwise the node keeps its own z-order and tag.
    if (node != nullptr)
    {
        addNode(node, node->getZOrder(), node->getTag());
    }
}

void ScrollView::addNode(KLNode* node, int zOrder)
{
    if (node != nullptr)
    {
        addNode(node, zOrder, node->getTag());
    }
}

void ScrollView::addNode(KLNode* node, int zOrder, int tag)
{
    m_pInnerContainer->addNode(node, zOrder, tag);
}

KLNode* ScrollView::getNodeByTag(int tag)
{
    return m_pInnerContainer->getNodeByTag(tag);
}

KLArray* ScrollView::getNodes()
{
    return m_pInnerContainer->getNodes();
}

void ScrollView::removeNode(KLNode* node)
{
    m_pInnerContainer->removeNode(node);
}

void ScrollView::removeNodeByTag(int tag)
{
    m_pInnerContainer->removeNodeByTag(tag);
}

void ScrollView::removeAllNodes()
{
    m_pInnerContainer->removeAllNodes();
}

void ScrollView::setLayoutType(int type)
{
    // The layout type belongs to the content, which lays the children out; the view's own doLayout
    // only clears the dirty flag.
    m_pInnerContainer->setLayoutType(type);
}

int ScrollView::getLayoutType() const
{
    return m_pInnerContainer->getLayoutType();
}

void ScrollView::doLayout()
{
    m_bDoLayoutDirty = false;
}

// --- Size --------------------------------------------------------------------------------------

void ScrollView::onSizeChanged()
{
    Layout::onSizeChanged();
    const float w = m_size.width;
    const float h = m_size.height;
    // Example: a 300×600 view gives top 600, right 300, bounce top 400, bounce bottom 200, bounce
    // left 100 and bounce right 200; bottom and left stay 0.
    m_fTopBoundary = h;
    m_fRightBoundary = w;
    // With bounce on, scrollChildren lets the content's bottom rise to h/3 above the view's bottom
    // and its top drop to 2h/3, so up to a third of the view can show empty space.
    m_fBounceTopBoundary = h - h / 3.0f;
    m_fBounceBottomBoundary = h / 3.0f;
    m_fBounceLeftBoundary = w / 3.0f;
    m_fBounceRightBoundary = w - w / 3.0f;
    const KLSize inner = m_pInnerContainer->getSize();
    // The content never becomes smaller than the view on either axis: a 300×1000 content in a
    // 300×600 view keeps its size, while a 200×400 one becomes 300×600.
    m_pInnerContainer->setSize(KLSize(std::max(inner.width, w), std::max(inner.height, h)));
    // Sets y to h − height, which with a zero anchor puts the content's top at the view's top: 600
    // − 1000 = −400.
    m_pInnerContainer->setPosition(KLPoint(0.0f, h - m_pInnerContainer->getSize().height));
}

void ScrollView::setInnerContainerSize(const KLSize& size)
{
    // A size that isPixelSize rejects leaves the content unchanged.
    if (!isPixelSize(size))
    {
        return;
    }
    // Held because scrollChildren below fires listener events.
    const EventHold hold(this);
    const KLSize oldSize = m_pInnerContainer->getSize();
    const float w = m_size.width;
    const float h = m_size.height;
    m_pInnerContainer->setSize(KLSize(size.width < w ? w : size.width, size.height < h ? h : size.height));
    const KLSize newSize = m_pInnerContainer->getSize();

    // Keep the content's top-left corner where it was.
    const bool rightEdgeInView = m_pInnerContainer->getRightInParent() <= w;
    switch (m_eDirection)
    {
    case SCROLLVIEW_DIR_VERTICAL:
        // Example: a height change from 1000 to 1200 moves the content down by 200, so its top
        // edge stays put; scrollChildren may cut that move at a limit, and it fires its events.
        scrollChildren(0.0f, oldSize.height - newSize.height);
        break;
    case SCROLLVIEW_DIR_HORIZONTAL:
        // The horizontal shift happens only while the resized content's right edge lies within the
        // view's width.
        if (rightEdgeInView)
        {
            scrollChildren(oldSize.width - newSize.width, 0.0f);
        }
        break;
    case SCROLLVIEW_DIR_BOTH:
        scrollChildren(rightEdgeInView ? oldSize.width - newSize.width : 0.0f, oldSize.height - newSize.height);
        break;
    default:
        break;
    }
    // The scroll listener may have closed a form that keeps this view by value.
    if (hold.get() == nullptr)
    {
        return;
    }

    // Then keep the content inside the view.
    const KLPoint anchor = m_pInnerContainer->getAnchorPoint();
    const KLPoint position = m_pInnerContainer->getPosition();
    // Each of the four checks pushes an edge that sits inside the view back onto the view's edge
    // and accounts for the anchor: with anchor x 0.5 and width 800, a left edge above 0 sets
    // position x to 400.
    if (m_pInnerContainer->getLeftInParent() > 0.0f)
    {
        m_pInnerContainer->setPosition(KLPoint(anchor.x * newSize.width, position.y));
    }
    if (m_pInnerContainer->getRightInParent() < w)
    {
        m_pInnerContainer->setPosition(
            KLPoint(w - (1.0f - anchor.x) * newSize.width, m_pInnerContainer->getPosition().y));
    }
    if (m_pInnerContainer->getPosition().y > 0.0f)
    {
        m_pInnerContainer->setPosition(KLPoint(m_pInnerContainer->getPosition().x, anchor.y * newSize.height));
    }
    if (m_pInnerContainer->getTopInParent() < h)
    {
        m_pInnerContainer->setPosition(
            KLPoint(m_pInnerContainer->getPosition().x, h - (1.0f - anchor.y) * newSize.height));
    }
}

const KLSize& ScrollView::getInnerContainerSize() const
{
    return m_pInnerContainer->getSize();
}

void ScrollView::setDirection(int direction)
{
    // The value is only stored; the next scroll step reads it.
    m_eDirection = direction;
}

void ScrollView::setBounceEnabled(bool enabled)
{
    // Read on each scrollChildren step to choose the limits, and by checkNeedBounce at the end of
    // a drag or slide.
    m_bBounceEnabled = enabled;
}

void ScrollView::setInertiaScrollEnabled(bool enabled)
{
    // Read only at release, by endRecordSlidAction.
    m_bInertiaScrollEnabled = enabled;
}

// --- Scrolling ---------------------------------------------------------------------------------

void ScrollView::moveChildren(float dx, float dy)
{
    // Shifts the content with no limits and no events; m_moveChildPoint keeps the last position
    // set.
    const KLPoint position = m_pInnerContainer->getPosition();
    m_moveChildPoint = KLPoint(position.x + dx, position.y + dy);
    m_pInnerContainer->setPosition(m_moveChildPoint);
}

bool ScrollView::scrollChildren(float dx, float dy)
{
    // A view that went with this event went before any boundary cut the move.
    if (!scrollEvent(SCROLLVIEW_EVENT_SCROLLING))
    {
        return true;
    }
    // With bounce on, the limits are the third-of-view lines set in onSizeChanged; otherwise they
    // are the view's edges.
    const float bottomLimit = m_bBounceEnabled ? m_fBounceBottomBoundary : m_fBottomBoundary;
    const float topLimit = m_bBounceEnabled ? m_fBounceTopBoundary : m_fTopBoundary;
    const float leftLimit = m_bBounceEnabled ? m_fBounceLeftBoundary : m_fLeftBoundary;
    const float rightLimit = m_bBounceEnabled ? m_fBounceRightBoundary : m_fRightBoundary;
    const float left = m_pInnerContainer->getLeftInParent();
    const float right = m_pInnerContainer->getRightInParent();
    const float bottom = m_pInnerContainer->getBottomInParent();
    const float top = m_pInnerContainer->getTopInParent();
    bool unclamped = true;
    switch (m_eDirection)
    {
    case SCROLLVIEW_DIR_VERTICAL:
    {
        float ry = dy;
        // Example: with bottom limit 0, a content bottom at −10 and dy = 30, −10 + 30 ≥ 0, so ry =
        // 10, the content's bottom stops on the limit and SCROLL_TO_BOTTOM is sent.
        if (bottom + dy >= bottomLimit)
        {
            ry = bottomLimit - bottom;
            if (!scrollEvent(SCROLLVIEW_EVENT_SCROLL_TO_BOTTOM))
            {
                return false;
            }
            unclamped = false;
        }
        // Both checks can fire in one step; the top check runs second, so its ry wins.
        if (top + dy <= topLimit)
        {
            ry = topLimit - top;
            if (!scrollEvent(SCROLLVIEW_EVENT_SCROLL_TO_TOP))
            {
                return false;
            }
            unclamped = false;
        }
        // The move runs after the events even when an edge clamped it, so the content lands
        // exactly on the limit.
        moveChildren(0.0f, ry);
        break;
    }
    case SCROLLVIEW_DIR_HORIZONTAL:
    {
        float rx = dx;
        if (right + dx <= rightLimit)
        {
            rx = rightLimit - right;
            if (!scrollEvent(SCROLLVIEW_EVENT_SCROLL_TO_RIGHT))
            {
                return false;
            }
            unclamped = false;
        }
        if (left + dx >= leftLimit)
        {
            rx = leftLimit - left;
            if (!scrollEvent(SCROLLVIEW_EVENT_SCROLL_TO_LEFT))
            {
                return false;
            }
            unclamped = false;
        }
        moveChildren(rx, 0.0f);
        break;
    }
    case SCROLLVIEW_DIR_BOTH:
    {
        float rx = dx;
        float ry = dy;
        // Here the edge tested depends on the sign of the move, and each axis is clamped on its
        // own, so a diagonal drag can stop on one axis while it slides on the other.
        if (dx > 0.0f && left + dx >= leftLimit)
        {
            rx = leftLimit - left;
            if (!scrollEvent(SCROLLVIEW_EVENT_SCROLL_TO_LEFT))
            {
                return false;
            }
            unclamped = false;
        }
        else if (dx < 0.0f && right + dx <= rightLimit)
        {
            rx = rightLimit - right;
            if (!scrollEvent(SCROLLVIEW_EVENT_SCROLL_TO_RIGHT))
            {
                return false;
            }
            unclamped = false;
        }
        if (dy > 0.0f && bottom + dy >= bottomLimit)
        {
            ry = bottomLimit - bottom;
            if (!scrollEvent(SCROLLVIEW_EVENT_SCROLL_TO_BOTTOM))
            {
                return false;
            }
            unclamped = false;
        }
        else if (dy < 0.0f && top + dy <= topLimit)
        {
            ry = topLimit - top;
            if (!scrollEvent(SCROLLVIEW_EVENT_SCROLL_TO_TOP))
            {
                return false;
            }
            unclamped = false;
        }
        moveChildren(rx, ry);
        break;
    }
    default:
        break;
    }
    return unclamped;
}

// --- Inertia -----------------------------------------------------------------------------------

void ScrollView::startAutoScrollChildren(const KLPoint& direction, float startSpeed, bool attenuated,
                                         float acceleration)
{
    // Stopping first resets the elapsed time and speed, so the new slide decelerates from its own
    // start.
    stopAutoScrollChildren();
    m_autoScrollDir = direction;
    m_bIsAutoScrollSpeedAttenuated = attenuated;
    m_fAutoScrollOriginalSpeed = startSpeed;
    m_fAutoScrollAcceleration = acceleration;
    m_bAutoScroll = true;
}

void ScrollView::stopAutoScrollChildren()
{
    m_bAutoScroll = false;
    m_fAutoScrollOriginalSpeed = 0.0f;
    m_fAutoScrollAddUpTime = 0.0f;
}

void ScrollView::autoScrollChildren(float dt, const EventHold& hold)
{
    const float t0 = m_fAutoScrollAddUpTime;
    m_fAutoScrollAddUpTime += dt;
    // The slide ends when the speed at the end of the step, v0 + a·(t0 + dt), is not positive;
    // that last step moves nothing, and a spring-back is checked instead. With v0 = 600 and a =
    // −1000, this happens at 0.6 s.
    if (m_fAutoScrollOriginalSpeed + m_fAutoScrollAcceleration * (t0 + dt) <= 0.0f)
    {
        stopAutoScrollChildren();
        checkNeedBounce();
        return;
    }
    // The mean speed over the step, so the distance matches the deceleration whatever dt is.
    const float offset = (m_fAutoScrollOriginalSpeed + m_fAutoScrollAcceleration * (2.0f * t0 + dt) * 0.5f) * dt;
    // Example: with v0 = 600, a = −1000, t0 = 0 and dt = 0.1, offset = (600 − 1000·0.05)·0.1 = 55
    // points along m_autoScrollDir. A clamped step ends the slide and checks for a spring-back,
    // unless the view went during the step.
    if (!scrollChildren(offset * m_autoScrollDir.x, offset * m_autoScrollDir.y) && hold.get() != nullptr)
    {
        stopAutoScrollChildren();
        checkNeedBounce();
    }
}

void ScrollView::update(float dt)
{
    // Asked after each step: the scroll listener may close a form that keeps this view by value.
    const EventHold hold(this);
    // The order matters: a slide that ends at an edge starts its spring-back through
    // checkNeedBounce, and bounceChildren then steps it in the same frame.
    if (m_bAutoScroll)
    {
        autoScrollChildren(dt, hold);
        if (hold.get() == nullptr)
        {
            return;
        }
    }
    if (m_bBouncing)
    {
        bounceChildren(dt, hold);
        if (hold.get() == nullptr)
        {
            return;
        }
    }
    if (m_bBePressed)
    {
        // Measures how long the press lasts; endRecordSlidAction divides the drag distance by it.
        m_fSlidTime += dt;
    }
}

// --- Spring-back -------------------------------------------------------------------------------

bool ScrollView::checkBounceBoundary()
{
    // Compares against the view's real edges, not the bounce limits, sets one flag per edge and
    // sends an edge event for each flag set; it returns false as soon as the view goes in one.
    m_bBottomBounceNeeded = m_pInnerContainer->getBottomInParent() > m_fBottomBoundary;
    if (m_bBottomBounceNeeded && !scrollEvent(SCROLLVIEW_EVENT_SCROLL_TO_BOTTOM))
    {
        return false;
    }
    m_bTopBounceNeeded = m_pInnerContainer->getTopInParent() < m_fTopBoundary;
    if (m_bTopBounceNeeded && !scrollEvent(SCROLLVIEW_EVENT_SCROLL_TO_TOP))
    {
        return false;
    }
    m_bRightBounceNeeded = m_pInnerContainer->getRightInParent() < m_fRightBoundary;
    if (m_bRightBounceNeeded && !scrollEvent(SCROLLVIEW_EVENT_SCROLL_TO_RIGHT))
    {
        return false;
    }
    m_bLeftBounceNeeded = m_pInnerContainer->getLeftInParent() > m_fLeftBoundary;
    if (m_bLeftBounceNeeded && !scrollEvent(SCROLLVIEW_EVENT_SCROLL_TO_LEFT))
    {
        return false;
    }
    return true;
}

bool ScrollView::checkNeedBounce()
{
    // No spring-back without bounce; a false return from checkBounceBoundary means the view is
    // gone, and nothing more of it is read.
    if (!m_bBounceEnabled || !checkBounceBoundary())
    {
        return false;
    }
    const float w = m_size.width;
    const float h = m_size.height;
    const float left = m_pInnerContainer->getLeftInParent();
    const float right = m_pInnerContainer->getRightInParent();
    const float bottom = m_pInnerContainer->getBottomInParent();
    const float top = m_pInnerContainer->getTopInParent();
    KLPoint vector;
    // The two-edge cases come first and move the content's matching corner onto the view's corner;
    // a single edge moves only its own axis.
    if (m_bTopBounceNeeded && m_bLeftBounceNeeded)
    {
        vector = KLPoint(0.0f, h) - KLPoint(left, top);
    }
    else if (m_bTopBounceNeeded && m_bRightBounceNeeded)
    {
        vector = KLPoint(w, h) - KLPoint(right, top);
    }
    else if (m_bBottomBounceNeeded && m_bLeftBounceNeeded)
    {
        vector = KLPoint(0.0f, 0.0f) - KLPoint(left, bottom);
    }
    else if (m_bBottomBounceNeeded && m_bRightBounceNeeded)
    {
        vector = KLPoint(w, 0.0f) - KLPoint(right, bottom);
    }
    else if (m_bTopBounceNeeded)
    {
        // Example: a view 600 high with the content's top at 550 gives vector (0, 50), which moves
        // the content up by 50.
        vector = KLPoint(0.0f, h - top);
    }
    else if (m_bBottomBounceNeeded)
    {
        vector = KLPoint(0.0f, -bottom);
    }
    else if (m_bLeftBounceNeeded)
    {
        vector = KLPoint(-left, 0.0f);
    }
    else if (m_bRightBounceNeeded)
    {
        vector = KLPoint(w - right, 0.0f);
    }
    else
    {
        return false;
    }
    // The speed is the distance over 0.2 s, so each spring-back takes about that long: 50 points
    // give 250 per second.
    m_fBounceOriginalSpeed = vector.getLength() / kBounceDuration;
    m_bounceDir = vector.normalize();
    m_bBouncing = true;
    return true;
}

void ScrollView::stopBounceChildren()
{
    m_bBouncing = false;
    m_fBounceOriginalSpeed = 0.0f;
    m_bLeftBounceNeeded = false;
    m_bRightBounceNeeded = false;
    m_bTopBounceNeeded = false;
    m_bBottomBounceNeeded = false;
}

void ScrollView::bounceChildren(float dt, const EventHold& hold)
{
    if (m_fBounceOriginalSpeed <= 0.0f)
    {
        stopBounceChildren();
    }
    // Steps along a fixed direction; the spring-back ends only when bounceScrollChildren reports a
    // clamp.
    const float step = dt * m_fBounceOriginalSpeed;
    if (!bounceScrollChildren(m_bounceDir.x * step, m_bounceDir.y * step) && hold.get() != nullptr)
    {
        stopBounceChildren();
    }
}

bool ScrollView::bounceScrollChildren(float dx, float dy)
{
    // A zero move counts as unclamped and changes nothing.
    if (dx == 0.0f && dy == 0.0f)
    {
        return true;
    }
    const float left = m_pInnerContainer->getLeftInParent();
    const float right = m_pInnerContainer->getRightInParent();
    const float bottom = m_pInnerContainer->getBottomInParent();
    const float top = m_pInnerContainer->getTopInParent();
    bool unclamped = true;
    float rx = dx;
    float ry = dy;
    // The limits here are the view's real edges, such as a rightward move stopping with the
    // content's right edge on the right boundary. Each clamp sends its BOUNCE event, and reaching
    // any edge returns false, which ends the spring-back.
    if (dx > 0.0f && right + dx >= m_fRightBoundary)
    {
        rx = m_fRightBoundary - right;
        if (!scrollEvent(SCROLLVIEW_EVENT_BOUNCE_RIGHT))
        {
            return false;
        }
        unclamped = false;
    }
    else if (dx < 0.0f && left + dx <= m_fLeftBoundary)
    {
        rx = m_fLeftBoundary - left;
        if (!scrollEvent(SCROLLVIEW_EVENT_BOUNCE_LEFT))
        {
            return false;
        }
        unclamped = false;
    }
    if (dy > 0.0f && top + dy >= m_fTopBoundary)
    {
        ry = m_fTopBoundary - top;
        if (!scrollEvent(SCROLLVIEW_EVENT_BOUNCE_TOP))
        {
            return false;
        }
        unclamped = false;
    }
    else if (dy < 0.0f && bottom + dy <= m_fBottomBoundary)
    {
        ry = m_fBottomBoundary - bottom;
        if (!scrollEvent(SCROLLVIEW_EVENT_BOUNCE_BOTTOM))
        {
            return false;
        }
        unclamped = false;
    }
    moveChildren(rx, ry);
    return unclamped;
}

// --- Drag --------------------------------------------------------------------------------------

void ScrollView::startRecordSlidAction()
{
    // A new press stops a running slide or spring-back, so the content stays under the finger, and
    // restarts the press timer.
    if (m_bAutoScroll)
    {
        stopAutoScrollChildren();
    }
    if (m_bBouncing)
    {
        stopBounceChildren();
    }
    m_fSlidTime = 0.0f;
}

void ScrollView::endRecordSlidAction()
{
    // The spring-back's events may close a form that keeps this view by value.
    const EventHold hold(this);
    // A needed spring-back takes precedence over inertia; the method also stops here when the view
    // went during the spring-back's events.
    if (checkNeedBounce() || hold.get() == nullptr)
    {
        return;
    }
    // No inertia when it is disabled, when the press saw no move, or for presses of 16 ms or less.
    if (!m_bInertiaScrollEnabled || !m_bDragFollowed || m_fSlidTime <= kMinSlidTime)
    {
        return;
    }
    float distance = 0.0f;
    KLPoint direction = KLPointZero;
    switch (m_eDirection)
    {
    case SCROLLVIEW_DIR_VERTICAL:
        // The distance runs from the press point to the release point, not from the last move; a
        // zero distance gives direction +1 but speed 0, so that slide ends on its first frame.
        distance = m_touchEndedPoint.y - m_touchBeganPoint.y;
        direction = KLPoint(0.0f, distance < 0.0f ? -1.0f : 1.0f);
        break;
    case SCROLLVIEW_DIR_HORIZONTAL:
        distance = m_touchEndedPoint.x - m_touchBeganPoint.x;
        direction = KLPoint(distance < 0.0f ? -1.0f : 1.0f, 0.0f);
        break;
    case SCROLLVIEW_DIR_BOTH:
    {
        const KLPoint drag = m_touchEndedPoint - m_touchBeganPoint;
        distance = drag.getLength();
        direction = drag.normalize();
        break;
    }
    default:
        break;
    }
    // Example: 300 points in 0.5 s give 600 per second, which at −1000 per second² slides for 0.6
    // s and 180 points.
    const double speed = std::min(std::fabs(static_cast<double>(distance)) / m_fSlidTime, kMaxAutoScrollSpeed);
    startAutoScrollChildren(direction, static_cast<float>(speed), true, kAutoScrollAcceleration);
    m_fSlidTime = 0.0f;
}

void ScrollView::handlePressLogic(const KLPoint& touchPoint)
{
    // Points are converted to the view's node space, so all drag distances use the view's own
    // coordinates.
    m_touchBeganPoint = convertToNodeSpace(touchPoint);
    m_touchMovingPoint = m_touchBeganPoint;
    startRecordSlidAction();
    m_bBePressed = true;
    // m_bDragFollowed stays false until a move arrives, so a plain tap starts no inertia.
    m_bDragFollowed = false;
}

void ScrollView::handleMoveLogic(const KLPoint& touchPoint)
{
    m_touchMovedPoint = convertToNodeSpace(touchPoint);
    // The delta runs from the previous move point, not from the press point.
    const KLPoint delta = m_touchMovedPoint - m_touchMovingPoint;
    m_touchMovingPoint = m_touchMovedPoint;
    m_bDragFollowed = true;
    switch (m_eDirection)
    {
    case SCROLLVIEW_DIR_VERTICAL:
        scrollChildren(0.0f, delta.y);
        break;
    case SCROLLVIEW_DIR_HORIZONTAL:
        scrollChildren(delta.x, 0.0f);
        break;
    case SCROLLVIEW_DIR_BOTH:
        scrollChildren(delta.x, delta.y);
        break;
    default:
        break;
    }
}

void ScrollView::handleReleaseLogic(const KLPoint& touchPoint)
{
    const EventHold hold(this);
    m_touchEndedPoint = convertToNodeSpace(touchPoint);
    endRecordSlidAction();
    if (hold.get() != nullptr)
    {
        // m_bBePressed is cleared only for a live view; clearing it stops the press timer in
        // update.
        m_bBePressed = false;
    }
}

void ScrollView::interceptTouchEvent(int handleState, Widget* sender, const KLPoint& touchPoint)
{
    const EventHold hold(this);
    switch (handleState)
    {
    case WIDGET_TOUCH_BEGAN:
        handlePressLogic(touchPoint);
        break;
    case WIDGET_TOUCH_MOVED:
    {
        // The distance is measured in any direction from where the child's touch started, so a
        // move of more than 5 points takes the child's focus and scrolls the view.
        const KLPoint offset = sender->getTouchStartPos() - touchPoint;
        if (offset.getLength() > m_fChildFocusCancelOffset)
        {
            sender->setFocused(false);
            handleMoveLogic(touchPoint);
        }
        break;
    }
    case WIDGET_TOUCH_ENDED:
    case WIDGET_TOUCH_CANCELLED:
        // A cancelled touch settles as a release does, with a spring-back or inertia.
        handleReleaseLogic(touchPoint);
        break;
    default:
        break;
    }
}

bool ScrollView::scrollEvent(ScrollviewEventType event)
{
    // Asked, not held, as it runs on every frame of a slide: a view that went in the listener's
    // call (let go of, or closed with a form that kept it by value) is reported gone, and its
    // callers read nothing more of it.
    const KLLifeRef life(this->life());
    m_pScrollViewEventListener.call(m_pfnScrollViewEventSelector, this, event);
    // Reports whether the view outlived the listener's call.
    return life.alive();
}

// --- Touches -----------------------------------------------------------------------------------

// Each phase holds the view past the widget's own, whose listener may close a form that keeps the
// view by value: nothing of a view that went is read.
bool ScrollView::onTouchBegan(KLTouch* touch, KLEvent* unusedEvent)
{
    const EventHold hold(this);
    const bool pass = Layout::onTouchBegan(touch, unusedEvent);
    if (hold.get() != nullptr && m_bHitted)
    {
        // The press logic runs only when the widget's own handling marked a hit; it starts from
        // the touch-start point that handling stored.
        handlePressLogic(m_touchStartPos);
    }
    return pass;
}

void ScrollView::onTouchMoved(KLTouch* touch, KLEvent* unusedEvent)
{
    const EventHold hold(this);
    Layout::onTouchMoved(touch, unusedEvent);
    if (hold.get() != nullptr)
    {
        // Uses the move position that the widget's own handler stored.
        handleMoveLogic(m_touchMovePos);
    }
}

void ScrollView::onTouchEnded(KLTouch* touch, KLEvent* unusedEvent)
{
    const EventHold hold(this);
    Layout::onTouchEnded(touch, unusedEvent);
    if (hold.get() != nullptr)
    {
        handleReleaseLogic(m_touchEndPos);
    }
}

void ScrollView::onTouchCancelled(KLTouch* touch, KLEvent* unusedEvent)
{
    const EventHold hold(this);
    Layout::onTouchCancelled(touch, unusedEvent);
    if (hold.get() != nullptr)
    {
        // Uses the touch's current location as the release point.
        handleReleaseLogic(touch->getLocation());
    }
}

void ScrollView::onChildTouchEvent(int event, Widget* sender, const KLPoint& touchPoint)
{
    interceptTouchEvent(event, sender, touchPoint);
}

// --- Cloning -----------------------------------------------------------------------------------

Widget* ScrollView::createCloneInstance()
{
    return ScrollView::create();
}

void ScrollView::copySpecialProperties(Widget* widget)
{
    auto* model = dynamic_cast<ScrollView*>(widget);
    if (model == nullptr)
    {
        return;
    }
    Layout::copySpecialProperties(model);
    // setInnerContainerSize runs before setDirection, so its corner-keeping shift follows this
    // view's direction at that moment, not the model's.
    setInnerContainerSize(model->getInnerContainerSize());
    setDirection(model->m_eDirection);
    setBounceEnabled(model->m_bBounceEnabled);
    setInertiaScrollEnabled(model->m_bInertiaScrollEnabled);
}

} // namespace ui
} // namespace kiln
