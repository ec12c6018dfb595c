#include "extensions/widgets/PageView.h"

#include "extensions/widgets/ObjectFactory.h"
#include "kiln/base/KLArray.h"
#include "kiln/input/KLTouch.h"

#include <cmath>

namespace kiln
{
namespace ui
{

namespace
{
extension::ObjectFactory::TInfo s_pageViewType("PageView", &PageView::createInstance);

// Every turn lasts this long, whatever the distance.
constexpr float kTurnDuration = 0.2f;
} // namespace

PageView::PageView()
    : m_nCurPageIdx(0), m_pPages(nullptr), m_touchMoveDir(PAGEVIEW_TOUCHLEFT), m_fTouchMoveStartLocation(0.0f),
      m_fTouchStartLocation(0.0f), m_movePagePoint(KLPointZero), m_pLeftChild(nullptr), m_pRightChild(nullptr),
      m_fLeftBoundary(0.0f), m_fRightBoundary(0.0f), m_bIsAutoScrolling(false), m_fAutoScrollDistance(0.0f),
      m_fAutoScrollSpeed(0.0f), m_nAutoScrollDir(0), m_fChildFocusCancelOffset(5.0f), m_pPageViewEventListener(nullptr),
      m_pfnPageViewEventSelector(nullptr)
{
}

PageView::~PageView()
{
    if (m_pPages != nullptr)
    {
        m_pPages->removeAllObjects();
        m_pPages->release();
    }
    m_pPageViewEventListener = nullptr;
    m_pfnPageViewEventSelector = nullptr;
}

PageView* PageView::create()
{
    auto* view = new PageView();
    if (!view->init())
    {
        delete view;
        return nullptr;
    }
    view->autorelease();
    return view;
}

KLObject* PageView::createInstance()
{
    return create();
}

bool PageView::init()
{
    if (!Layout::init())
    {
        return false;
    }
    m_pPages = KLArray::create();
    m_pPages->retain();
    setClippingEnabled(true);
    setTouchEnabled(true);
    return true;
}

void PageView::onEnter()
{
    Layout::onEnter();
    scheduleUpdate();
}

std::string PageView::getDescription() const
{
    return "PageView";
}

void PageView::setLayoutType(int) {}

int PageView::getLayoutType() const
{
    return LAYOUT_ABSOLUTE;
}

void PageView::doLayout()
{
    m_bDoLayoutDirty = false;
}

// --- Pages -------------------------------------------------------------------------------------

void PageView::addPage(Layout* page)
{
    if (page == nullptr || page->getWidgetType() != WIDGET_TYPE_CONTAINER || m_pPages->containsObject(page))
    {
        return;
    }
    if (!page->getSize().equals(m_size))
    {
        page->setSize(m_size);
    }
    page->setPosition(KLPoint(positionXAfterTheLastPage(), 0.0f));
    m_pPages->addObject(page);
    addChild(page);
    updateBoundaryPages();
}

KLArray* PageView::getPages()
{
    return m_pPages;
}

float PageView::getPositionXByIndex(int index)
{
    return m_size.width * static_cast<float>(index - m_nCurPageIdx);
}

float PageView::positionXAfterTheLastPage()
{
    // While a drag or a turn moves the row, the current index alone does not say where the row
    // is; the last page does.
    auto* last = static_cast<Layout*>(m_pPages->lastObject());
    if (last == nullptr)
    {
        return getPositionXByIndex(0);
    }
    return last->getPosition().x + m_size.width;
}

void PageView::updateBoundaryPages()
{
    if (m_pPages == nullptr || m_pPages->count() == 0)
    {
        m_pLeftChild = nullptr;
        m_pRightChild = nullptr;
        return;
    }
    m_pLeftChild = static_cast<Layout*>(m_pPages->objectAtIndex(0));
    m_pRightChild = static_cast<Layout*>(m_pPages->lastObject());
}

void PageView::removeChild(KLNode* child)
{
    removeChild(child, true);
}

void PageView::removeChild(KLNode* child, bool cleanup)
{
    const unsigned int index = m_pPages->indexOfObject(child);
    if (index != KL_INVALID_INDEX)
    {
        // Set right before the page leaves, so that whatever its leaving calls finds the pages in
        // order. The first and last page are not retained: a removed one must not stay in them.
        m_pPages->removeObjectAtIndex(index);
        updateBoundaryPages();
        closeTheRowAt(static_cast<int>(index));
    }
    Layout::removeChild(child, cleanup);
}

void PageView::closeTheRowAt(int removed)
{
    if (removed == m_nCurPageIdx || m_pPages->count() == 0)
    {
        // The page shown, or the one a turn heads for, has gone: the page now at its index (the
        // new last one past the end) is lined up at once, as after a new size, and a turn in
        // progress ends on the next frame reporting it.
        updateChildrenPosition();
        return;
    }
    if (removed < m_nCurPageIdx)
    {
        --m_nCurPageIdx;
    }
    lineUpAroundTheCurrentPage();
}

void PageView::lineUpAroundTheCurrentPage()
{
    // The current page stays where it is, so a drag or a turn towards it carries on.
    const int count = static_cast<int>(m_pPages->count());
    const float currentX =
        static_cast<Layout*>(m_pPages->objectAtIndex(static_cast<unsigned int>(m_nCurPageIdx)))->getPosition().x;
    for (int i = 0; i < count; ++i)
    {
        auto* page = static_cast<Layout*>(m_pPages->objectAtIndex(static_cast<unsigned int>(i)));
        page->setPosition(
            KLPoint(currentX + static_cast<float>(i - m_nCurPageIdx) * m_size.width, page->getPosition().y));
    }
}

void PageView::removeAllChildren()
{
    removeAllChildrenWithCleanup(true);
}

void PageView::removeAllChildrenWithCleanup(bool cleanup)
{
    m_pPages->removeAllObjects();
    updateBoundaryPages();
    updateChildrenPosition();
    Layout::removeAllChildrenWithCleanup(cleanup);
}

void PageView::onSizeChanged()
{
    Layout::onSizeChanged();
    m_fRightBoundary = m_size.width;
    if (m_pPages == nullptr)
    {
        return;
    }
    KLObject* object = nullptr;
    KLARRAY_FOREACH(m_pPages, object)
    {
        static_cast<Layout*>(object)->setSize(m_size);
    }
    updateChildrenPosition();
}

void PageView::updateChildrenPosition()
{
    if (m_pPages == nullptr)
    {
        return;
    }
    // A turn cut short by a new size, by a return to the stage or by the loss of its page has just
    // reached its page: its remaining distance would push the row off the page again. The next
    // frame ends it with no step and reports the page, as a turn that runs its course does.
    m_fAutoScrollDistance = 0.0f;
    const int count = static_cast<int>(m_pPages->count());
    if (count <= 0)
    {
        // With the pages gone there is no page to turn to, and none to report.
        m_nCurPageIdx = 0;
        m_bIsAutoScrolling = false;
        return;
    }
    if (m_nCurPageIdx >= count)
    {
        m_nCurPageIdx = count - 1;
    }
    for (int i = 0; i < count; ++i)
    {
        auto* page = static_cast<Layout*>(m_pPages->objectAtIndex(static_cast<unsigned int>(i)));
        page->setPosition(KLPoint(static_cast<float>(i - m_nCurPageIdx) * m_size.width, 0.0f));
    }
}

// --- Turning -----------------------------------------------------------------------------------

void PageView::scrollToPage(int index)
{
    if (index < 0 || index >= static_cast<int>(m_pPages->count()))
    {
        return;
    }
    m_nCurPageIdx = index;
    auto* page = static_cast<Layout*>(m_pPages->objectAtIndex(static_cast<unsigned int>(index)));
    m_fAutoScrollDistance = -page->getPosition().x;
    m_fAutoScrollSpeed = std::fabs(m_fAutoScrollDistance) / kTurnDuration;
    m_nAutoScrollDir = m_fAutoScrollDistance > 0.0f ? PAGEVIEW_TOUCHRIGHT : PAGEVIEW_TOUCHLEFT;
    m_bIsAutoScrolling = true;
}

void PageView::update(float dt)
{
    if (!m_bIsAutoScrolling)
    {
        return;
    }
    const float step = m_fAutoScrollSpeed * dt;
    switch (m_nAutoScrollDir)
    {
    case PAGEVIEW_TOUCHLEFT:
    {
        float move = step;
        if (m_fAutoScrollDistance + step >= 0.0f)
        {
            move = -m_fAutoScrollDistance;
            m_fAutoScrollDistance = 0.0f;
            m_bIsAutoScrolling = false;
        }
        else
        {
            m_fAutoScrollDistance += step;
        }
        scrollPages(-move);
        break;
    }
    case PAGEVIEW_TOUCHRIGHT:
    {
        float move = step;
        if (m_fAutoScrollDistance - step <= 0.0f)
        {
            move = m_fAutoScrollDistance;
            m_fAutoScrollDistance = 0.0f;
            m_bIsAutoScrolling = false;
        }
        else
        {
            m_fAutoScrollDistance -= step;
        }
        scrollPages(move);
        break;
    }
    default:
        break;
    }
    if (!m_bIsAutoScrolling)
    {
        pageTurningEvent();
    }
}

void PageView::movePages(float offset)
{
    KLObject* object = nullptr;
    KLARRAY_FOREACH(m_pPages, object)
    {
        auto* page = static_cast<Layout*>(object);
        m_movePagePoint = KLPoint(page->getPosition().x + offset, page->getPosition().y);
        page->setPosition(m_movePagePoint);
    }
}

bool PageView::scrollPages(float offset)
{
    if (m_pPages->count() == 0 || m_pLeftChild == nullptr || m_pRightChild == nullptr)
    {
        return false;
    }
    switch (m_touchMoveDir)
    {
    case PAGEVIEW_TOUCHRIGHT:
    {
        const float left = m_pLeftChild->getLeftInParent();
        if (left + offset >= m_fLeftBoundary)
        {
            movePages(m_fLeftBoundary - left);
            return false;
        }
        break;
    }
    case PAGEVIEW_TOUCHLEFT:
    {
        const float right = m_pRightChild->getRightInParent();
        if (right + offset <= m_fRightBoundary)
        {
            movePages(m_fRightBoundary - right);
            return false;
        }
        break;
    }
    default:
        break;
    }
    movePages(offset);
    return true;
}

void PageView::pageTurningEvent()
{
    m_pPageViewEventListener.call(m_pfnPageViewEventSelector, this, PAGEVIEW_EVENT_TURNING);
}

// --- Drag --------------------------------------------------------------------------------------

void PageView::handlePressLogic(const KLPoint& touchPoint)
{
    const float x = convertToNodeSpace(touchPoint).x;
    m_fTouchMoveStartLocation = x;
    m_fTouchStartLocation = x;
}

void PageView::handleMoveLogic(const KLPoint& touchPoint)
{
    const float x = convertToNodeSpace(touchPoint).x;
    const float offset = x - m_fTouchMoveStartLocation;
    m_fTouchMoveStartLocation = x;
    if (offset < 0.0f)
    {
        m_touchMoveDir = PAGEVIEW_TOUCHLEFT;
    }
    else if (offset > 0.0f)
    {
        m_touchMoveDir = PAGEVIEW_TOUCHRIGHT;
    }
    scrollPages(offset);
}

void PageView::handleReleaseLogic(const KLPoint&)
{
    const int count = static_cast<int>(m_pPages->count());
    if (count == 0 || m_nCurPageIdx < 0 || m_nCurPageIdx >= count)
    {
        return;
    }
    auto* page = static_cast<Layout*>(m_pPages->objectAtIndex(static_cast<unsigned int>(m_nCurPageIdx)));
    const float p = page->getPosition().x;
    const float half = m_size.width / 2.0f;
    if (p <= -half)
    {
        if (m_nCurPageIdx < count - 1)
        {
            scrollToPage(m_nCurPageIdx + 1);
        }
        else
        {
            scrollPages(-p);
        }
    }
    else if (p >= half)
    {
        if (m_nCurPageIdx > 0)
        {
            scrollToPage(m_nCurPageIdx - 1);
        }
        else
        {
            scrollPages(-p);
        }
    }
    else
    {
        scrollToPage(m_nCurPageIdx);
    }
}

void PageView::interceptTouchEvent(int handleState, Widget* sender, const KLPoint& touchPoint)
{
    switch (handleState)
    {
    case WIDGET_TOUCH_BEGAN:
        handlePressLogic(touchPoint);
        break;
    case WIDGET_TOUCH_MOVED:
        if (std::fabs(sender->getTouchStartPos().x - touchPoint.x) > m_fChildFocusCancelOffset)
        {
            sender->setFocused(false);
            handleMoveLogic(touchPoint);
        }
        break;
    case WIDGET_TOUCH_ENDED:
    case WIDGET_TOUCH_CANCELLED:
        // A cancelled drag settles on a page as a release does.
        handleReleaseLogic(touchPoint);
        break;
    default:
        break;
    }
}

// --- Touches -----------------------------------------------------------------------------------

bool PageView::onTouchBegan(KLTouch* touch, KLEvent* unusedEvent)
{
    // Each phase holds the view past the widget's own, whose listener may close a form that keeps
    // the view by value: nothing of a view that went is read.
    const EventHold hold(this);
    const bool pass = Layout::onTouchBegan(touch, unusedEvent);
    if (hold.get() != nullptr && m_bHitted)
    {
        handlePressLogic(m_touchStartPos);
    }
    return pass;
}

void PageView::onTouchMoved(KLTouch* touch, KLEvent*)
{
    const EventHold hold(this);
    m_touchMovePos = touch->getLocation();
    handleMoveLogic(m_touchMovePos);
    if (Widget* widgetParent = getWidgetParent())
    {
        widgetParent->onChildTouchEvent(WIDGET_TOUCH_MOVED, this, m_touchMovePos);
        if (hold.get() == nullptr)
        {
            return;
        }
    }
    moveEvent();
}

void PageView::onTouchEnded(KLTouch* touch, KLEvent* unusedEvent)
{
    const EventHold hold(this);
    Layout::onTouchEnded(touch, unusedEvent);
    if (hold.get() != nullptr)
    {
        handleReleaseLogic(m_touchEndPos);
    }
}

void PageView::onTouchCancelled(KLTouch* touch, KLEvent* unusedEvent)
{
    const EventHold hold(this);
    Layout::onTouchCancelled(touch, unusedEvent);
    if (hold.get() != nullptr)
    {
        handleReleaseLogic(touch->getLocation());
    }
}

void PageView::onChildTouchEvent(int event, Widget* sender, const KLPoint& touchPoint)
{
    interceptTouchEvent(event, sender, touchPoint);
}

// --- Cloning -----------------------------------------------------------------------------------

Widget* PageView::createCloneInstance()
{
    return PageView::create();
}

void PageView::copySpecialProperties(Widget* widget)
{
    if (auto* model = dynamic_cast<PageView*>(widget))
    {
        Layout::copySpecialProperties(model);
    }
}

void PageView::copyClonedWidgetChildren(Widget* widget)
{
    auto* model = dynamic_cast<PageView*>(widget);
    if (model == nullptr)
    {
        return;
    }
    KLObject* object = nullptr;
    KLARRAY_FOREACH(model->m_pPages, object)
    {
        addPage(dynamic_cast<Layout*>(static_cast<Widget*>(object)->clone()));
    }
}

} // namespace ui
} // namespace kiln
