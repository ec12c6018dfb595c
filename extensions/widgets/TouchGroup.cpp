#include "extensions/widgets/TouchGroup.h"

#include "extensions/widgets/Widget.h"
#include "extensions/widgets/WidgetSearch.h"
#include "kiln/base/KLArray.h"
#include "kiln/base/KLArrayHeldCopy.h"
#include "kiln/base/KLObjectHold.h"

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
    // Safe: a touch-began below or on the widget may free it (a panel dismissing its overlay), or
    // remove any sibling, itself included: the widget is held, and the walk goes back to front
    // over a held copy of its children (touches begin far less often than frames), asking each
    // widget that is still among them when its turn comes, once.
    // The copy goes before the widget's own touch-began, so it keeps nobody beyond the walk.
    const KLObjectHold hold(root);
    bool hitted = false;
    {
        const KLArrayHeldCopy<Widget> turns(root->getChildren());
        for (auto child = turns.items().rbegin(); child != turns.items().rend() && !hitted; ++child)
        {
            KLArray* now = root->getChildren();
            hitted = now != nullptr && now->containsObject(*child) && checkTouchEvent(*child, touch, event);
        }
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
