#include "extensions/widgets/TouchGroup.h"

#include "extensions/widgets/Widget.h"
#include "extensions/widgets/WidgetSearch.h"
#include "kiln/base/KLArray.h"

namespace kiln
{
namespace ui
{

TouchGroup::TouchGroup() : m_pRootWidget(nullptr), m_pSelectedWidgets(nullptr) {}

TouchGroup::~TouchGroup()
{
    if (m_pSelectedWidgets != nullptr)
    {
        m_pSelectedWidgets->removeAllObjects();
        m_pSelectedWidgets->release();
    }
    if (m_pRootWidget != nullptr)
    {
        m_pRootWidget->release();
    }
}

TouchGroup* TouchGroup::create()
{
    TouchGroup* group = new TouchGroup();
    if (!group->init())
    {
        delete group;
        return nullptr;
    }
    group->autorelease();
    return group;
}

bool TouchGroup::init()
{
    if (!KLLayer::init())
    {
        return false;
    }
    m_pSelectedWidgets = KLArray::create();
    m_pSelectedWidgets->retain();
    m_pRootWidget = Widget::create();
    m_pRootWidget->retain();
    addChild(m_pRootWidget);
    return true;
}

void TouchGroup::onEnter()
{
    setTouchMode(kKLTouchesOneByOne);
    setTouchEnabled(true);
    KLLayer::onEnter();
}

void TouchGroup::onEnterTransitionDidFinish()
{
    KLLayer::onEnterTransitionDidFinish();
}

void TouchGroup::onExit()
{
    setTouchEnabled(false);
    KLLayer::onExit();
}

void TouchGroup::clear()
{
    m_pRootWidget->removeAllChildren();
}

void TouchGroup::addWidget(Widget* widget)
{
    m_pRootWidget->addChild(widget);
}

Widget* TouchGroup::getWidgetByName(const char* name)
{
    return WidgetSearch::findWidgetByName(m_pRootWidget, name);
}

bool TouchGroup::checkTouchEvent(Widget* root, KLTouch* touch, KLEvent* event)
{
    // Safe: a touch-began below or on the widget may free it (a panel dismissing its overlay);
    // held, it keeps its children list, which the walk reads afresh at every step.
    root->retain();
    bool hitted = false;
    KLArray* children = root->getChildren();
    if (children != nullptr && children->count() > 0)
    {
        // A touch-began may remove any sibling, itself included: the walk goes back to front
        // over a held copy (touches begin far less often than frames), asking each widget that
        // is still among the root's children when its turn comes, once. The copy is let go of
        // when the walk ends, so it keeps nobody beyond it.
        auto* turns = new KLArray();
        turns->initWithCapacity(children->count());
        KLObject* object = nullptr;
        KLARRAY_FOREACH(children, object)
        {
            turns->addObject(object);
        }
        for (unsigned int i = turns->count(); i-- > 0 && !hitted;)
        {
            auto* child = static_cast<Widget*>(turns->objectAtIndex(i));
            KLArray* now = root->getChildren();
            hitted = now != nullptr && now->containsObject(child) && checkTouchEvent(child, touch, event);
        }
        turns->release();
    }
    if (!hitted)
    {
        root->onTouchBegan(touch, event);
        hitted = root->isHitted();
        if (hitted)
        {
            m_pSelectedWidgets->addObject(root);
        }
    }
    root->release();
    return hitted;
}

bool TouchGroup::klTouchBegan(KLTouch* touch, KLEvent* event)
{
    checkTouchEvent(m_pRootWidget, touch, event);
    return m_pSelectedWidgets->count() > 0;
}

void TouchGroup::klTouchMoved(KLTouch* touch, KLEvent* event)
{
    KLObject* object = nullptr;
    KLARRAY_FOREACH(m_pSelectedWidgets, object)
    {
        static_cast<Widget*>(object)->onTouchMoved(touch, event);
    }
}

template <typename EndPhase> void TouchGroup::endSelected(const EndPhase& end)
{
    const unsigned int count = m_pSelectedWidgets->count();
    for (unsigned int i = 0; i < count && m_pSelectedWidgets->count() > 0; ++i)
    {
        // The array's reference goes before the call, and a widget its tree dropped during the
        // touch may have no other owner: it must live until its handler returns.
        Widget* widget = static_cast<Widget*>(m_pSelectedWidgets->objectAtIndex(0));
        widget->retain();
        m_pSelectedWidgets->removeObjectAtIndex(0);
        end(widget);
        widget->release();
    }
}

void TouchGroup::klTouchEnded(KLTouch* touch, KLEvent* event)
{
    endSelected([touch, event](Widget* widget) { widget->onTouchEnded(touch, event); });
}

void TouchGroup::klTouchCancelled(KLTouch* touch, KLEvent* event)
{
    endSelected([touch, event](Widget* widget) { widget->onTouchCancelled(touch, event); });
}

} // namespace ui
} // namespace kiln
