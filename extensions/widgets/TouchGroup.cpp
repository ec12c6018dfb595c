#include "extensions/widgets/TouchGroup.h"

#include "extensions/widgets/Widget.h"
#include "extensions/widgets/WidgetSearch.h"
#include "kiln/base/KLArray.h"
#include "kiln/base/KLLifeRef.h"
#include "kiln/input/KLTouch.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace kiln
{
namespace ui
{

TouchGroup::TouchGroup() : m_pRootWidget(nullptr), m_pClaimingTouch(nullptr) {}

TouchGroup::~TouchGroup()
{
    m_selectedWidgets.clear();
    if (m_pRootWidget != nullptr)
    {
        m_pRootWidget->release();
    }
    if (m_pClaimingTouch != nullptr)
    {
        m_pClaimingTouch->release();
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
    // The dispatcher forgets the touches it gave this group, so they are over for the widgets
    // that claimed them: each is cancelled now, else a later touch would end them with a click.
    const KLLifeHold hold(this);
    setTouchEnabled(false);
    cancelSelected();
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
    // widget that is still among them when its turn comes, once. Only a widget that was hit calls
    // out, and the walk ends with it, so the widget walked stays until then.
    // The copy goes before the widget's own touch-began, so it keeps nobody beyond the walk.
    // The holds let go only of what still exists: a press whose listener closed a form that kept
    // the widget, or this group, by value took it along whatever its count, and then the touch was
    // taken and nothing of what went is read.
    const KLLifeHold group(this);
    const KLLifeHold hold(root);
    {
        KLArray* children = root->getChildren();
        std::vector<KLLifeHold> turns;
        turns.reserve(klArrayCountOf(children));
        for (unsigned int i = 0; i < klArrayCountOf(children); ++i)
        {
            turns.emplace_back(klArrayItemOf(children, i));
        }
        for (auto child = turns.rbegin(); child != turns.rend(); ++child)
        {
            auto* widget = static_cast<Widget*>(child->get());
            KLArray* now = root->getChildren();
            if (widget != nullptr && now != nullptr && now->containsObject(widget) &&
                checkTouchEvent(widget, touch, event))
            {
                return true;
            }
        }
    }
    root->onTouchBegan(touch, event);
    if (hold.get() == nullptr || group.get() == nullptr)
    {
        return true;
    }
    if (!root->isHitted())
    {
        return false;
    }
    m_selectedWidgets.emplace_back(root);
    return true;
}

bool TouchGroup::klTouchBegan(KLTouch* touch, KLEvent* event)
{
    const KLLifeHold hold(this);
    checkTouchEvent(m_pRootWidget, touch, event);
    // A press that closed a form keeping this group by value took the group along: the touch was
    // the group's, and nothing of it is read.
    if (hold.get() == nullptr)
    {
        return true;
    }
    const bool claimed = !m_selectedWidgets.empty();
    if (claimed)
    {
        keepClaimingTouch(touch);
    }
    if (!isRunning())
    {
        // A press that took the group off the stage: the dispatcher drops the touch with the
        // group, so the widget that took it is cancelled at once. The touch stays swallowed.
        cancelSelected();
    }
    return claimed;
}

void TouchGroup::klTouchMoved(KLTouch* touch, KLEvent* event)
{
    // Safe: a move may change the tree, take the group off the stage, which empties the selection,
    // or close a form that keeps the group by value; the walk holds each widget across its call and
    // goes on only while the group is there and the widget it called still selected where it was.
    // A widget that went with a form keeping it by value is called no more.
    const KLLifeHold group(this);
    for (std::size_t i = 0; i < m_selectedWidgets.size(); ++i)
    {
        const KLLifeHold held(m_selectedWidgets[i]);
        auto* widget = static_cast<Widget*>(held.get());
        if (widget == nullptr)
        {
            continue;
        }
        widget->onTouchMoved(touch, event);
        if (group.get() == nullptr || i >= m_selectedWidgets.size() || m_selectedWidgets[i].object() != held.object())
        {
            return;
        }
    }
}

void TouchGroup::keepClaimingTouch(KLTouch* touch)
{
    touch->retain();
    if (m_pClaimingTouch != nullptr)
    {
        m_pClaimingTouch->release();
    }
    m_pClaimingTouch = touch;
}

void TouchGroup::cancelSelected()
{
    if (m_selectedWidgets.empty())
    {
        return;
    }
    // The touch a widget claimed last, where the view last saw it: the cancel of a scroll or
    // page view reads its location.
    KLTouch* touch = m_pClaimingTouch;
    const KLLifeHold holdTouch(touch);
    endSelected([touch](Widget* widget) { widget->onTouchCancelled(touch, nullptr); });
}

template <typename EndPhase> void TouchGroup::endSelected(const EndPhase& end)
{
    // A widget's handler may close a form that keeps the widget, or this group, by value, which
    // takes it along whatever its count: the holds let go only of what still exists, and the walk
    // ends with a group that went. A widget that went before its turn is ended without a call.
    const KLLifeHold group(this);
    const std::size_t count = m_selectedWidgets.size();
    for (std::size_t i = 0; i < count && !m_selectedWidgets.empty(); ++i)
    {
        // The selection's hold goes before the call, and a widget its tree dropped during the
        // touch may have no other owner: it must live until its handler returns.
        const KLLifeHold held = std::move(m_selectedWidgets.front());
        m_selectedWidgets.erase(m_selectedWidgets.begin());
        if (auto* widget = static_cast<Widget*>(held.get()))
        {
            end(widget);
        }
        if (group.get() == nullptr)
        {
            return;
        }
    }
    if (m_selectedWidgets.empty() && m_pClaimingTouch != nullptr)
    {
        KLTouch* touch = m_pClaimingTouch;
        m_pClaimingTouch = nullptr;
        touch->release();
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
