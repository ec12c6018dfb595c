/*
 * Keeps an ordered item array next to the inner container's children and keeps the two in step.
 * pushBackCustomItem appends an item, gives it a linear layout parameter and adds it to the
 * content. Removals reach the array through onContentChildrenRemoved, which also shifts the
 * selected index. Gravity, gap, size or item changes set a dirty flag. The next sortAllChildren
 * then re-numbers the z order, redoes every item's parameter and resizes the inner container
 * before the linear layout places the items. Touches that end up in the list record which item
 * they hit and notify the listener.
 */
#include "extensions/widgets/ListView.h"

#include "extensions/widgets/ObjectFactory.h"
#include "kiln/base/KLArray.h"

namespace kiln
{
namespace ui
{

namespace
{
// Registers "ListView" with the object factory during static initialisation, with createInstance
// as its creator.
extension::ObjectFactory::TInfo s_listViewType("ListView", &ListView::createInstance);

// The linear gravity for a list gravity, or -1 when the list gravity means nothing in that
// direction (the item's gravity then stays).
int linearGravityFor(int direction, int listGravity)
{
    // For example, a horizontal list with LISTVIEW_GRAVITY_LEFT falls to the second switch's
    // default and gets -1.
    if (direction == SCROLLVIEW_DIR_VERTICAL)
    {
        switch (listGravity)
        {
        case LISTVIEW_GRAVITY_LEFT:
            return LINEAR_GRAVITY_LEFT;
        case LISTVIEW_GRAVITY_RIGHT:
            return LINEAR_GRAVITY_RIGHT;
        case LISTVIEW_GRAVITY_CENTER_HORIZONTAL:
            return LINEAR_GRAVITY_CENTER_HORIZONTAL;
        default:
            return -1;
        }
    }
    switch (listGravity)
    {
    case LISTVIEW_GRAVITY_TOP:
        return LINEAR_GRAVITY_TOP;
    case LISTVIEW_GRAVITY_BOTTOM:
        return LINEAR_GRAVITY_BOTTOM;
    case LISTVIEW_GRAVITY_CENTER_VERTICAL:
        return LINEAR_GRAVITY_CENTER_VERTICAL;
    default:
        return -1;
    }
}
} // namespace

// The dirty flag starts true, so the first sortAllChildren parameters and sizes whatever was
// pushed before it. The default gravity matches the default vertical direction.
ListView::ListView()
    : m_pModel(nullptr), m_eGravity(LISTVIEW_GRAVITY_CENTER_HORIZONTAL), m_fItemsMargin(0.0f),
      m_pListViewEventListener(nullptr), m_pfnListViewEventSelector(nullptr), m_nCurSelectedIndex(0),
      m_bRefreshViewDirty(true), m_pItems(nullptr)
{
}

ListView::~ListView()
{
    m_pListViewEventListener = nullptr;
    m_pfnListViewEventSelector = nullptr;
    // Null only if init failed before the array was made.
    if (m_pItems != nullptr)
    {
        m_pItems->removeAllObjects();
        m_pItems->release();
    }
    if (m_pModel != nullptr)
    {
        m_pModel->release();
    }
}

ListView* ListView::create()
{
    auto* view = new ListView();
    // On failure the view was never autoreleased, so it is deleted outright.
    if (!view->init())
    {
        delete view;
        return nullptr;
    }
    view->autorelease();
    return view;
}

KLObject* ListView::createInstance()
{
    return create();
}

bool ListView::init()
{
    if (!ScrollView::init())
    {
        return false;
    }
    // Retained so the list owns the array until the destructor releases it.
    m_pItems = KLArray::create();
    m_pItems->retain();
    setLayoutType(LAYOUT_LINEAR_VERTICAL);
    return true;
}

std::string ListView::getDescription() const
{
    return "ListView";
}

// --- Items -------------------------------------------------------------------------------------

void ListView::setItemModel(Widget* model)
{
    if (model == nullptr)
    {
        return;
    }
    // Retained before the old model is released, so passing the current model again cannot free it
    // in between. The model is kept, never added to the content.
    model->retain();
    if (m_pModel != nullptr)
    {
        m_pModel->release();
    }
    m_pModel = model;
}

void ListView::pushBackCustomItem(Widget* item)
{
    if (item == nullptr)
    {
        return;
    }
    // Appended before remedyLayoutParameter so getIndex finds it. Otherwise the first item would
    // get index -1 and a gap before it.
    m_pItems->addObject(item);
    remedyLayoutParameter(item);
    addChild(item);
    m_bRefreshViewDirty = true;
}

KLArray* ListView::getItems()
{
    return m_pItems;
}

int ListView::getIndex(Widget* item) const
{
    if (item == nullptr)
    {
        return -1;
    }
    const unsigned int index = m_pItems->indexOfObject(item);
    // The array's invalid-index marker becomes -1, as for null.
    return index == KL_INVALID_INDEX ? -1 : static_cast<int>(index);
}

void ListView::setGravity(int gravity)
{
    if (gravity == m_eGravity)
    {
        return;
    }
    m_eGravity = gravity;
    m_bRefreshViewDirty = true;
}

void ListView::setItemsMargin(float margin)
{
    // An unchanged margin does not dirty the list; a value that isPixelValue refuses is dropped.
    if (margin == m_fItemsMargin || !isPixelValue(margin))
    {
        return;
    }
    m_fItemsMargin = margin;
    m_bRefreshViewDirty = true;
}

void ListView::setDirection(int direction)
{
    switch (direction)
    {
    case SCROLLVIEW_DIR_VERTICAL:
        setLayoutType(LAYOUT_LINEAR_VERTICAL);
        break;
    case SCROLLVIEW_DIR_HORIZONTAL:
        setLayoutType(LAYOUT_LINEAR_HORIZONTAL);
        break;
    // Any other value returns before the base call, so the direction and layout type stay as they
    // were.
    default:
        return;
    }
    ScrollView::setDirection(direction);
}

// --- Refresh -----------------------------------------------------------------------------------

void ListView::sortAllChildren()
{
    ScrollView::sortAllChildren();
    // The refresh runs after the base sort and at most once for any number of changes since the
    // last visit.
    if (m_bRefreshViewDirty)
    {
        refreshView();
        m_bRefreshViewDirty = false;
    }
}

void ListView::onSizeChanged()
{
    ScrollView::onSizeChanged();
    // The main-axis size of the content depends on the view's cross-axis size, so a resize needs a
    // refresh.
    m_bRefreshViewDirty = true;
}

void ListView::refreshView()
{
    const unsigned int count = m_pItems->count();
    for (unsigned int i = 0; i < count; ++i)
    {
        // The container's linear layout goes by z order: the list order.
        Widget* item = static_cast<Widget*>(m_pItems->objectAtIndex(i));
        item->setZOrder(static_cast<int>(i));
        // Redone for every item because removals move the first place: the new first item loses
        // its gap.
        remedyLayoutParameter(item);
    }
    updateInnerContainerSize();
}

void ListView::remedyLayoutParameter(Widget* item)
{
    // Any direction other than vertical or horizontal leaves the item's parameter untouched.
    if (item == nullptr || (m_eDirection != SCROLLVIEW_DIR_VERTICAL && m_eDirection != SCROLLVIEW_DIR_HORIZONTAL))
    {
        return;
    }
    const bool first = getIndex(item) == 0;
    // For example, with a margin of 10 the item at index 0 gets 0 and every later item gets 10.
    // The gap goes on the top in a vertical list and on the left in a horizontal one.
    const float gap = first ? 0.0f : m_fItemsMargin;
    const Margin margin =
        m_eDirection == SCROLLVIEW_DIR_VERTICAL ? Margin(0.0f, gap, 0.0f, 0.0f) : Margin(gap, 0.0f, 0.0f, 0.0f);
    const int gravity = linearGravityFor(m_eDirection, m_eGravity);
    auto* parameter = dynamic_cast<LinearLayoutParameter*>(item->getLayoutParameter(LAYOUT_PARAMETER_LINEAR));
    if (parameter == nullptr)
    {
        parameter = LinearLayoutParameter::create();
        // A new parameter needs some gravity, so -1 becomes LINEAR_GRAVITY_NONE.
        parameter->setGravity(gravity < 0 ? LINEAR_GRAVITY_NONE : gravity);
        parameter->setMargin(margin);
        item->setLayoutParameter(parameter);
        return;
    }
    parameter->setMargin(margin);
    // -1 keeps whatever gravity the item's parameter already had.
    if (gravity >= 0)
    {
        parameter->setGravity(gravity);
    }
}

void ListView::onContentChildrenRemoved()
{
    // Backwards, so the indexes still to look at stay put. Letting go of an item may free it;
    // its destructor calls out to no one.
    for (unsigned int i = m_pItems->count(); i-- > 0;)
    {
        // Items still under the inner container stay; only those that left the content are
        // dropped.
        if (static_cast<Widget*>(m_pItems->objectAtIndex(i))->getParent() == m_pInnerContainer)
        {
            continue;
        }
        const int index = static_cast<int>(i);
        // For example, with index 3 selected, removing index 1 makes it 2, and removing index 3
        // makes it -1. With -1 selected, no index is lower, so it stays.
        if (index == m_nCurSelectedIndex)
        {
            m_nCurSelectedIndex = -1;
        }
        else if (index < m_nCurSelectedIndex)
        {
            --m_nCurSelectedIndex;
        }
        m_pItems->removeObjectAtIndex(i);
        m_bRefreshViewDirty = true;
    }
}

void ListView::updateInnerContainerSize()
{
    const unsigned int count = m_pItems->count();
    // For example, three vertical items 40, 50 and 60 high with a margin of 10 give gaps of 20, a
    // length of 150 and an inner height of 170.
    const float gaps = (static_cast<float>(count) - 1.0f) * m_fItemsMargin;
    float length = 0.0f;
    KLObject* object = nullptr;
    switch (m_eDirection)
    {
    case SCROLLVIEW_DIR_HORIZONTAL:
        KLARRAY_FOREACH(m_pItems, object)
        {
            length += static_cast<Widget*>(object)->getSize().width;
        }
        // The cross axis takes the list view's own height (or width below), so items are laid out
        // across the visible size.
        setInnerContainerSize(KLSize(gaps + length, m_size.height));
        break;
    case SCROLLVIEW_DIR_VERTICAL:
        KLARRAY_FOREACH(m_pItems, object)
        {
            length += static_cast<Widget*>(object)->getSize().height;
        }
        setInnerContainerSize(KLSize(m_size.width, gaps + length));
        break;
    default:
        break;
    }
}

// --- Touches -----------------------------------------------------------------------------------

void ListView::interceptTouchEvent(int handleState, Widget* sender, const KLPoint& touchPoint)
{
    const EventHold hold(this);
    ScrollView::interceptTouchEvent(handleState, sender, touchPoint);
    // The scroll listener may have closed a form that keeps the list by value.
    if (handleState == WIDGET_TOUCH_MOVED || hold.get() == nullptr)
    {
        return;
    }
    // The item is the sender's ancestor right under the inner container; a sender outside the
    // content (none is found) selects -1.
    Widget* item = sender;
    while (item != nullptr && item->getParent() != m_pInnerContainer)
    {
        item = item->getWidgetParent();
    }
    // Recorded before the listener is called.
    m_nCurSelectedIndex = getIndex(item);
    selectedItemEvent(handleState);
}

void ListView::selectedItemEvent(int event)
{
    // A handle state of 0 reports START; any other state that reaches here reports END.
    const ListViewEventType type = event == 0 ? LISTVIEW_ONSELECTEDITEM_START : LISTVIEW_ONSELECTEDITEM_END;
    // Goes through the weak reference, so a listener that has gone is not called.
    m_pListViewEventListener.call(m_pfnListViewEventSelector, this, type);
}

// --- Cloning -----------------------------------------------------------------------------------

Widget* ListView::createCloneInstance()
{
    return ListView::create();
}

void ListView::copySpecialProperties(Widget* widget)
{
    auto* model = dynamic_cast<ListView*>(widget);
    if (model == nullptr)
    {
        return;
    }
    // The scroll view's part is copied first, then the list's own values through the setters. The
    // item model is shared with the model list, not cloned.
    ScrollView::copySpecialProperties(model);
    setItemModel(model->m_pModel);
    setItemsMargin(model->m_fItemsMargin);
    setGravity(model->m_eGravity);
}

void ListView::copyClonedWidgetChildren(Widget* widget)
{
    auto* model = dynamic_cast<ListView*>(widget);
    if (model == nullptr)
    {
        return;
    }
    KLObject* object = nullptr;
    KLARRAY_FOREACH(model->m_pItems, object)
    {
        // Each item is cloned and pushed like a new item, so the clones get their index, gap and
        // gravity afresh.
        pushBackCustomItem(static_cast<Widget*>(object)->clone());
    }
}

} // namespace ui
} // namespace kiln
