/*
 * Holds a widget's own lists beside the node tree: widget children (only widgets, in z and arrival
 * order), hosted plain nodes, and layout parameters keyed by their type. Size and position are
 * either absolute or fractions of the parent's size. A setter records one form and derives the
 * other while on stage. onSizeChanged then makes each widget child refit to this widget's layout
 * size through updateSizeAndPosition, which onEnter also runs. A touch that begins on the widget's
 * box inside every clipping layout above it focuses the widget. Each touch phase first climbs the
 * widget parents through onChildTouchEvent, then reaches the listener, unless the widget went
 * meanwhile. clone builds the same class, copies its properties, then clones the children.
 */
#include "extensions/widgets/Widget.h"

#include "extensions/widgets/Layout.h"
#include "extensions/widgets/WidgetSearch.h"
#include "kiln/base/KLArray.h"
#include "kiln/base/KLArrayHeldCopy.h"
#include "kiln/base/KLDictionary.h"
#include "kiln/input/KLTouch.h"

#include <cmath>

namespace kiln
{
namespace ui
{

namespace
{
// A point as a fraction of the parent size, for example (50, 30) in 200x100 gives (0.25, 0.3). Any
// non-positive side gives zero, so a parent without a size never divides by zero.
KLPoint fractionOf(const KLPoint& p, const KLSize& parent)
{
    if (parent.width <= 0.0f || parent.height <= 0.0f)
    {
        return KLPointZero;
    }
    return KLPoint(p.x / parent.width, p.y / parent.height);
}

// Each axis on its own, unlike fractionOf: 100x40 in 200x0 gives (0.5, 0), keeping the width's
// fraction.
KLPoint sizeFractionOf(const KLSize& s, const KLSize& parent)
{
    return KLPoint(parent.width > 0.0f ? s.width / parent.width : 0.0f,
                   parent.height > 0.0f ? s.height / parent.height : 0.0f);
}

// An in-place insertion sort over the array's raw storage: ascending z-order, ties by order of
// arrival. An item moves back only past a strictly larger key, so equal keys keep their places.
// For example, z 1, 0, 1 with arrivals 5, 6, 7 ends as the z 0 item, then arrival 5, then arrival
// 7.
void sortByZThenArrival(KLArray* list)
{
    KLObject** items = list->m_pData->items;
    const unsigned int count = list->count();
    for (unsigned int i = 1; i < count; ++i)
    {
        KLObject* item = items[i];
        KLNode* node = static_cast<KLNode*>(item);
        unsigned int j = i;
        while (j > 0)
        {
            KLNode* before = static_cast<KLNode*>(items[j - 1]);
            const bool moves =
                before->getZOrder() > node->getZOrder() ||
                (before->getZOrder() == node->getZOrder() && node->getOrderOfArrival() < before->getOrderOfArrival());
            if (!moves)
            {
                break;
            }
            items[j] = items[j - 1];
            --j;
        }
        items[j] = item;
    }
}
} // namespace

// The reorder flag starts dirty, so the first sort also orders the widget list. The colour starts
// white and the opacity opaque.
Widget::Widget()
    : m_bEnabled(true), m_bBright(true), m_bTouchEnabled(false), m_bTouchPassedEnabled(false), m_bFocus(false),
      m_nBrightStyle(BRIGHT_NONE), m_touchStartPos(KLPointZero), m_touchMovePos(KLPointZero),
      m_touchEndPos(KLPointZero), m_pTouchEventListener(nullptr), m_pfnTouchEventSelector(nullptr),
      m_strName("default"), m_nWidgetType(WIDGET_TYPE_WIDGET), m_nActionTag(0), m_size(KLSizeZero),
      m_customSize(KLSizeZero), m_bIgnoreSize(false), m_bAffectByClipping(false), m_nSizeType(SIZE_ABSOLUTE),
      m_sizePercent(KLPointZero), m_nPositionType(POSITION_ABSOLUTE), m_positionPercent(KLPointZero),
      m_bReorderWidgetChildDirty(true), m_bHitted(false), m_pWidgetChildren(nullptr),
      m_pLayoutParameterDictionary(nullptr), m_pNodes(nullptr), m_tColor(klColor3BMake(255, 255, 255)), m_nOpacity(255),
      m_bFlippedX(false), m_bFlippedY(false), m_pExtraObject(nullptr)
{
}

// Each list is checked because a failed init may have stopped before creating them. The extra
// object holds the count that setExtraObject took.
Widget::~Widget()
{
    m_pTouchEventListener = nullptr;
    m_pfnTouchEventSelector = nullptr;
    if (m_pWidgetChildren != nullptr)
    {
        m_pWidgetChildren->removeAllObjects();
        m_pWidgetChildren->release();
    }
    if (m_pLayoutParameterDictionary != nullptr)
    {
        m_pLayoutParameterDictionary->removeAllObjects();
        m_pLayoutParameterDictionary->release();
    }
    if (m_pNodes != nullptr)
    {
        m_pNodes->removeAllObjects();
        m_pNodes->release();
    }
    if (m_pExtraObject != nullptr)
    {
        m_pExtraObject->release();
    }
}

Widget* Widget::create()
{
    Widget* widget = new Widget();
    if (!widget->init())
    {
        delete widget;
        return nullptr;
    }
    widget->autorelease();
    return widget;
}

// Ignoring the size makes the size follow getContentSize until a custom size is switched on.
bool Widget::init()
{
    if (!initWidgetBase())
    {
        return false;
    }
    setIgnoreSize(true);
    setAnchorPoint(KLPoint(0.5f, 0.5f));
    return true;
}

bool Widget::initWidgetBase()
{
    // The plain node's init: the colour node's would reset the node base's colour, which a
    // widget does not use.
    if (!KLNode::init())
    {
        return false;
    }
    // All three are retained here and released by the destructor. They exist before initRenderer
    // runs.
    m_pWidgetChildren = KLArray::create();
    m_pWidgetChildren->retain();
    m_pLayoutParameterDictionary = KLDictionary::create();
    m_pLayoutParameterDictionary->retain();
    m_pNodes = KLArray::create();
    m_pNodes->retain();
    initRenderer();
    // Runs after initRenderer, so the normal-look hook finds the subclass's renderers in place.
    setBright(true);
    return true;
}

// --- Lifecycle and drawing ---------------------------------------------------------------------

void Widget::onEnter()
{
    // Runs before the node's own enter, and so before the children's enter. Each child widget then
    // refits to a parent whose size already follows its own parent.
    updateSizeAndPosition();
    KLNodeRGBA::onEnter();
}

void Widget::onExit()
{
    // Stops any per-frame update a subclass scheduled, so nothing off the stage runs each frame.
    unscheduleUpdate();
    KLNodeRGBA::onExit();
}

void Widget::visit()
{
    // A disabled widget draws neither itself nor its subtree, since setEnabled also disables every
    // widget child.
    if (m_bEnabled)
    {
        KLNodeRGBA::visit();
    }
}

// --- Widget children ---------------------------------------------------------------------------

void Widget::addChild(KLNode* child, int zOrder, int tag)
{
    if (child == nullptr)
    {
        return;
    }
    // The node refuses a child that has a parent, or that is this widget or an ancestor; the list
    // must then stay as it is. Only widgets enter the list: the touch group, the layouts and the
    // searches treat every entry as one (plain nodes belong in addNode).
    const bool free = child->getParent() == nullptr;
    KLNodeRGBA::addChild(child, zOrder, tag);
    if (free && child->getParent() == this && dynamic_cast<Widget*>(child) != nullptr)
    {
        // Appended, so the list is in arrival order until the next sortAllChildren.
        m_pWidgetChildren->addObject(child);
    }
}

// Searches widget children only, returning the first match in list order; hosted nodes are found
// through getNodeByTag.
KLNode* Widget::getChildByTag(int tag)
{
    KLObject* object = nullptr;
    KLARRAY_FOREACH(m_pWidgetChildren, object)
    {
        KLNode* child = static_cast<KLNode*>(object);
        if (child->getTag() == tag)
        {
            return child;
        }
    }
    return nullptr;
}

// The widget list, not the node's full child array: hosted nodes are absent, and the touch group
// and searches rely on that.
KLArray* Widget::getChildren() const
{
    return m_pWidgetChildren;
}

unsigned int Widget::getChildrenCount() const
{
    // Zero for a widget whose init never created the list.
    return m_pWidgetChildren != nullptr ? m_pWidgetChildren->count() : 0;
}

void Widget::removeFromParent()
{
    removeFromParentAndCleanup(true);
}

void Widget::removeFromParentAndCleanup(bool cleanup)
{
    KLNodeRGBA::removeFromParentAndCleanup(cleanup);
}

void Widget::removeChild(KLNode* child)
{
    removeChild(child, true);
}

void Widget::removeChild(KLNode* child, bool cleanup)
{
    if (child == nullptr)
    {
        return;
    }
    KLNodeRGBA::removeChild(child, cleanup);
    m_pWidgetChildren->removeObject(child);
}

void Widget::removeChildByTag(int tag, bool cleanup)
{
    KLNode* child = getChildByTag(tag);
    if (child != nullptr)
    {
        removeChild(child, cleanup);
    }
}

void Widget::removeAllChildren()
{
    removeAllChildrenWithCleanup(true);
}

void Widget::removeAllChildrenWithCleanup(bool cleanup)
{
    // The held copy keeps each child alive through its removal and lets the loop run over a
    // snapshot, while exit calls change the list.
    const KLArrayHeldCopy<KLNode> children(m_pWidgetChildren);
    for (KLNode* child : children.items())
    {
        KLNodeRGBA::removeChild(child, cleanup);
    }
    forgetChildrenThatLeft(m_pWidgetChildren);
}

void Widget::forgetChildrenThatLeft(KLArray* list)
{
    // What a leaving child's exit calls added meanwhile stays a child, and so stays listed.
    for (unsigned int i = list->count(); i-- > 0;)
    {
        if (static_cast<KLNode*>(list->objectAtIndex(i))->getParent() != this)
        {
            list->removeObjectAtIndex(i);
        }
    }
}

void Widget::sortAllChildren()
{
    // The node's dirty flag is taken before the node's own sort runs, so the widget list is sorted
    // exactly when the node's children were due to be.
    m_bReorderWidgetChildDirty = m_bReorderChildDirty;
    KLNodeRGBA::sortAllChildren();
    if (m_bReorderWidgetChildDirty)
    {
        sortByZThenArrival(m_pWidgetChildren);
        m_bReorderWidgetChildDirty = false;
    }
}

Widget* Widget::getChildByName(const char* name)
{
    return WidgetSearch::findWidgetByName(this, name);
}

Widget* Widget::getWidgetParent()
{
    return dynamic_cast<Widget*>(getParent());
}

// --- Hosted nodes ------------------------------------------------------------------------------

void Widget::addNode(KLNode* node)
{
    if (node == nullptr)
    {
        return;
    }
    addNode(node, node->getZOrder(), node->getTag());
}

void Widget::addNode(KLNode* node, int zOrder)
{
    if (node == nullptr)
    {
        return;
    }
    addNode(node, zOrder, node->getTag());
}

void Widget::addNode(KLNode* node, int zOrder, int tag)
{
    if (node == nullptr)
    {
        return;
    }
    // The same accept check as addChild, but any node is kept, in the hosted list, and it never
    // enters the widget list.
    const bool free = node->getParent() == nullptr;
    KLNodeRGBA::addChild(node, zOrder, tag);
    if (free && node->getParent() == this)
    {
        m_pNodes->addObject(node);
    }
}

KLNode* Widget::getNodeByTag(int tag)
{
    KLObject* object = nullptr;
    KLARRAY_FOREACH(m_pNodes, object)
    {
        KLNode* node = static_cast<KLNode*>(object);
        if (node->getTag() == tag)
        {
            return node;
        }
    }
    return nullptr;
}

KLArray* Widget::getNodes()
{
    return m_pNodes;
}

void Widget::removeNode(KLNode* node)
{
    // Only a listed hosted node is removed, so a widget child cannot be taken out through this
    // path.
    if (node == nullptr || !m_pNodes->containsObject(node))
    {
        return;
    }
    KLNodeRGBA::removeChild(node, true);
    m_pNodes->removeObject(node);
}

void Widget::removeNodeByTag(int tag)
{
    if (KLNode* node = getNodeByTag(tag))
    {
        removeNode(node);
    }
}

void Widget::removeAllNodes()
{
    const KLArrayHeldCopy<KLNode> nodes(m_pNodes);
    for (KLNode* node : nodes.items())
    {
        KLNodeRGBA::removeChild(node, true);
    }
    forgetChildrenThatLeft(m_pNodes);
}

// --- Properties --------------------------------------------------------------------------------

void Widget::setEnabled(bool enabled)
{
    // Spreads to every widget child, so enabling a parent also re-enables a child that was
    // disabled on its own.
    m_bEnabled = enabled;
    KLObject* object = nullptr;
    KLARRAY_FOREACH(m_pWidgetChildren, object)
    {
        static_cast<Widget*>(object)->setEnabled(enabled);
    }
}

bool Widget::isEnabled() const
{
    return m_bEnabled;
}

void Widget::setBright(bool bright)
{
    m_bBright = bright;
    if (m_bBright)
    {
        // From "none", so that the normal look is applied again even when it was the last one.
        m_nBrightStyle = BRIGHT_NONE;
        setBrightStyle(BRIGHT_NORMAL);
    }
    else
    {
        // The disabled look; the bright style is left as it was.
        onPressStateChangedToDisabled();
    }
}

bool Widget::isBright() const
{
    return m_bBright;
}

// The argument is ignored; like active below, it only switches the look and touch together.
void Widget::disable(bool)
{
    setBright(false);
    setTouchEnabled(false);
}

void Widget::active(bool)
{
    setBright(true);
    setTouchEnabled(true);
}

void Widget::setFlippedX(bool flippedX)
{
    m_bFlippedX = flippedX;
    updateFlippedX();
}

bool Widget::isFlippedX()
{
    return m_bFlippedX;
}

void Widget::setFlippedY(bool flippedY)
{
    m_bFlippedY = flippedY;
    updateFlippedY();
}

bool Widget::isFlippedY()
{
    return m_bFlippedY;
}

void Widget::setColor(const klColor3B& color)
{
    m_tColor = color;
    updateTextureColor();
}

const klColor3B& Widget::getColor() const
{
    return m_tColor;
}

void Widget::setOpacity(GLubyte opacity)
{
    m_nOpacity = opacity;
    updateTextureOpacity();
}

GLubyte Widget::getOpacity() const
{
    return m_nOpacity;
}

// A renderer without colour support is left unchanged. The same holds for the opacity and RGBA
// variants below.
void Widget::updateColorToRenderer(KLNode* renderer)
{
    if (auto* rgba = dynamic_cast<KLRGBAProtocol*>(renderer))
    {
        rgba->setColor(m_tColor);
    }
}

void Widget::updateOpacityToRenderer(KLNode* renderer)
{
    if (auto* rgba = dynamic_cast<KLRGBAProtocol*>(renderer))
    {
        rgba->setOpacity(m_nOpacity);
    }
}

void Widget::updateRGBAToRenderer(KLNode* renderer)
{
    if (auto* rgba = dynamic_cast<KLRGBAProtocol*>(renderer))
    {
        rgba->setColor(m_tColor);
        rgba->setOpacity(m_nOpacity);
    }
}

void Widget::updateAnchorPoint()
{
    // Applies the current anchor again, so an overriding setAnchorPoint passes it on to the
    // subclass's renderers.
    const KLPoint anchor = getAnchorPoint();
    setAnchorPoint(anchor);
}

void Widget::setName(const char* name)
{
    // A null name is stored as the empty string.
    m_strName = name != nullptr ? name : "";
}

const char* Widget::getName() const
{
    return m_strName.c_str();
}

void Widget::setActionTag(int tag)
{
    m_nActionTag = tag;
}

int Widget::getActionTag() const
{
    return m_nActionTag;
}

int Widget::getWidgetType() const
{
    return m_nWidgetType;
}

void Widget::setLayoutParameter(LayoutParameter* parameter)
{
    if (parameter == nullptr)
    {
        return;
    }
    // One parameter per layout type: setting another of the same type replaces the first.
    m_pLayoutParameterDictionary->setObject(parameter, static_cast<intptr_t>(parameter->getLayoutType()));
}

LayoutParameter* Widget::getLayoutParameter(int type)
{
    return static_cast<LayoutParameter*>(m_pLayoutParameterDictionary->objectForKey(static_cast<intptr_t>(type)));
}

KLObject* Widget::getExtraObject()
{
    return m_pExtraObject;
}

void Widget::setExtraObject(KLObject* object)
{
    // The new object is retained before the old one is released, so passing the current object
    // again never frees it in between.
    if (object != nullptr)
    {
        object->retain();
    }
    if (m_pExtraObject != nullptr)
    {
        m_pExtraObject->release();
    }
    m_pExtraObject = object;
}

KLNode* Widget::getVirtualRenderer()
{
    return this;
}

std::string Widget::getDescription() const
{
    return "Widget";
}

std::vector<std::string> Widget::getTextureFiles() const
{
    return {};
}

void Widget::addTextureFile(std::vector<std::string>& files, const std::string& name, int texType)
{
    // Only local-resource textures with a name are listed.
    if (texType == TEXTURE_RES_LOCAL && !name.empty())
    {
        files.push_back(name);
    }
}

void Widget::initRenderer() {}

void Widget::onPressStateChangedToNormal() {}

void Widget::onPressStateChangedToPressed() {}

void Widget::onPressStateChangedToDisabled() {}

void Widget::updateTextureColor() {}

void Widget::updateTextureOpacity() {}

void Widget::updateTextureRGBA() {}

void Widget::updateFlippedX() {}

void Widget::updateFlippedY() {}

// --- Cloning -----------------------------------------------------------------------------------

Widget* Widget::clone()
{
    // The properties, including size and one onSizeChanged, are set before any child is added. The
    // child clones are then added as they stand.
    Widget* clonedWidget = createCloneInstance();
    clonedWidget->copyProperties(this);
    clonedWidget->copyClonedWidgetChildren(this);
    return clonedWidget;
}

Widget* Widget::createCloneInstance()
{
    return Widget::create();
}

void Widget::copySpecialProperties(Widget*) {}

void Widget::copyClonedWidgetChildren(Widget* model)
{
    KLObject* object = nullptr;
    KLARRAY_FOREACH(model->getChildren(), object)
    {
        addChild(static_cast<Widget*>(object)->clone());
    }
}

void Widget::copyProperties(Widget* model)
{
    setEnabled(model->isEnabled());
    setVisible(model->isVisible());
    setBright(model->isBright());
    setTouchEnabled(model->isTouchEnabled());
    // Pass-through is not copied; each clone starts stopping the touches it takes.
    m_bTouchPassedEnabled = false;
    setZOrder(model->getZOrder());
    setTag(model->getTag());
    setName(model->getName());
    setActionTag(model->getActionTag());
    // These fields are copied raw, past setIgnoreSize and setSize, so nothing refits until the
    // onSizeChanged at the end.
    m_bIgnoreSize = model->m_bIgnoreSize;
    m_size = model->m_size;
    m_customSize = model->m_customSize;
    copySpecialProperties(model);
    m_nSizeType = model->m_nSizeType;
    m_sizePercent = model->m_sizePercent;
    m_nPositionType = model->m_nPositionType;
    m_positionPercent = model->m_positionPercent;
    setPosition(model->getPosition());
    setAnchorPoint(model->getAnchorPoint());
    setScaleX(model->getScaleX());
    setScaleY(model->getScaleY());
    setRotation(model->getRotation());
    setRotationX(model->getRotationX());
    setRotationY(model->getRotationY());
    setFlippedX(model->isFlippedX());
    setFlippedY(model->isFlippedY());
    setColor(model->getColor());
    setOpacity(model->getOpacity());
    KLDictElement* element = nullptr;
    KLDICT_FOREACH(model->m_pLayoutParameterDictionary, element)
    {
        // Each parameter is cloned, so the clone and its model never share one.
        setLayoutParameter(static_cast<LayoutParameter*>(element->getObject())->clone());
    }
    onSizeChanged();
}

// --- Size and position -------------------------------------------------------------------------

const KLSize& Widget::getContentSize() const
{
    // Subclasses override this with their natural size. An ignored size reads it through this
    // virtual call.
    return m_size;
}

const KLSize& Widget::getSize() const
{
    return m_size;
}

const KLSize& Widget::getCustomSize() const
{
    return m_customSize;
}

// What child widgets refit to in updateSizeAndPosition; the base gives the widget's own size.
const KLSize& Widget::getLayoutSize()
{
    return m_size;
}

KLSize Widget::parentSizeForSizing() const
{
    // The size a percent refers to: a widget parent's size, any other node's content size, and
    // zero without a parent, which makes every fraction zero.
    KLNode* parent = getParent();
    if (parent == nullptr)
    {
        return KLSizeZero;
    }
    if (auto* widgetParent = dynamic_cast<Widget*>(parent))
    {
        return widgetParent->getSize();
    }
    return parent->getContentSize();
}

bool Widget::isPixelValue(float value)
{
    // 2^31 is exact as a float; anything at or beyond it (or not finite) no int holds.
    return std::isfinite(value) && std::fabs(value) < 2147483648.0f;
}

bool Widget::isPixelSize(const KLSize& size)
{
    return isPixelValue(size.width) && isPixelValue(size.height);
}

void Widget::setSize(const KLSize& size)
{
    // Infinite, NaN or out-of-int sizes are dropped whole, before anything is recorded.
    if (!isPixelSize(size))
    {
        return;
    }
    m_customSize = size;
    m_size = m_bIgnoreSize ? getContentSize() : size;
    if (m_bRunning)
    {
        // Only on stage, where the parent is known. For example, 50x20 under a 200x100 parent
        // gives a percent of (0.25, 0.2).
        m_sizePercent = sizeFractionOf(m_customSize, parentSizeForSizing());
    }
    onSizeChanged();
}

void Widget::setSizePercent(const KLPoint& percent)
{
    // A non-finite fraction is dropped before anything changes.
    if (!std::isfinite(percent.x) || !std::isfinite(percent.y))
    {
        return;
    }
    m_sizePercent = percent;
    KLSize customSize = m_customSize;
    // Off the stage only the percent is stored; the size follows at the next refit. On stage,
    // (0.5, 0.5) of 200x100 gives 100x50.
    if (m_bRunning)
    {
        const KLSize parentSize = parentSizeForSizing();
        customSize = KLSize(parentSize.width * percent.x, parentSize.height * percent.y);
    }
    m_size = m_bIgnoreSize ? getContentSize() : customSize;
    m_customSize = customSize;
    onSizeChanged();
}

const KLPoint& Widget::getSizePercent() const
{
    return m_sizePercent;
}

void Widget::setSizeType(int type)
{
    m_nSizeType = type;
}

int Widget::getSizeType() const
{
    return m_nSizeType;
}

void Widget::setIgnoreSize(bool ignore)
{
    // An unchanged flag returns early, so no refit reaches the children.
    if (ignore == m_bIgnoreSize)
    {
        return;
    }
    m_bIgnoreSize = ignore;
    m_size = m_bIgnoreSize ? getContentSize() : m_customSize;
    onSizeChanged();
}

void Widget::switchScale9IgnoreSize(bool scale9, bool& prevIgnoreSize)
{
    if (scale9)
    {
        // The subclass's setIgnoreSize records false; the flag from before is the one to keep.
        const bool ignoreBefore = m_bIgnoreSize;
        setIgnoreSize(false);
        prevIgnoreSize = ignoreBefore;
    }
    else
    {
        // Leaving nine-slice mode restores the flag saved when it was entered.
        setIgnoreSize(prevIgnoreSize);
    }
}

void Widget::onSizeChanged()
{
    KLObject* object = nullptr;
    KLARRAY_FOREACH(m_pWidgetChildren, object)
    {
        static_cast<Widget*>(object)->updateSizeAndPosition();
    }
}

// On stage under a widget parent the percent follows the new point: (50, 25) in 200x100 records
// (0.25, 0.25). Elsewhere the percent keeps its last value.
void Widget::setPosition(const KLPoint& pos)
{
    if (m_bRunning)
    {
        if (Widget* widgetParent = getWidgetParent())
        {
            m_positionPercent = fractionOf(pos, widgetParent->getSize());
        }
    }
    KLNodeRGBA::setPosition(pos);
}

void Widget::setPositionPercent(const KLPoint& percent)
{
    m_positionPercent = percent;
    // Off the stage only the fraction is stored; onEnter's refit applies it when the position type
    // is percent.
    if (m_bRunning)
    {
        if (Widget* widgetParent = getWidgetParent())
        {
            const KLSize parentSize = widgetParent->getSize();
            setPosition(KLPoint(parentSize.width * percent.x, parentSize.height * percent.y));
        }
    }
}

const KLPoint& Widget::getPositionPercent() const
{
    return m_positionPercent;
}

void Widget::setPositionType(int type)
{
    m_nPositionType = type;
}

void Widget::updateSizeAndPosition()
{
    // Only a widget on its own (a tree not yet attached) has no parent; it has nothing to follow.
    KLNode* parent = getParent();
    if (parent == nullptr)
    {
        return;
    }
    Widget* widgetParent = dynamic_cast<Widget*>(parent);
    // A widget parent gives its layout size here, which may differ from the plain size that
    // setSize measures against.
    const KLSize parentSize = widgetParent != nullptr ? widgetParent->getLayoutSize() : parent->getContentSize();
    updateSizeAndPosition(parentSize);
}

void Widget::updateSizeAndPosition(const KLSize& parentSize)
{
    // Absolute keeps the custom size and derives the percent; percent derives the custom size. For
    // example, (0.5, 0.25) of 400x200 gives 200x50. An ignored size still shows the content size.
    switch (m_nSizeType)
    {
    case SIZE_ABSOLUTE:
        m_size = m_bIgnoreSize ? getContentSize() : m_customSize;
        m_sizePercent = sizeFractionOf(m_customSize, parentSize);
        break;
    case SIZE_PERCENT:
    {
        const KLSize customSize(parentSize.width * m_sizePercent.x, parentSize.height * m_sizePercent.y);
        m_size = m_bIgnoreSize ? getContentSize() : customSize;
        m_customSize = customSize;
        break;
    }
    default:
        break;
    }
    // Children refit to the new size before this widget's position changes.
    onSizeChanged();

    KLPoint position = getPosition();
    // As with size, absolute derives the fraction and percent derives the point. Any other type
    // keeps the current point.
    switch (m_nPositionType)
    {
    case POSITION_ABSOLUTE:
        m_positionPercent = fractionOf(position, parentSize);
        break;
    case POSITION_PERCENT:
        position = KLPoint(parentSize.width * m_positionPercent.x, parentSize.height * m_positionPercent.y);
        break;
    default:
        break;
    }
    setPosition(position);
}

float Widget::getLeftInParent()
{
    // The box's edge in parent space: x 100, anchor 0.5 and width 40 give a left of 80 and a right
    // of 120. Scale and rotation are not counted.
    return getPosition().x - getAnchorPoint().x * m_size.width;
}

float Widget::getBottomInParent()
{
    return getPosition().y - getAnchorPoint().y * m_size.height;
}

float Widget::getRightInParent()
{
    return getLeftInParent() + m_size.width;
}

float Widget::getTopInParent()
{
    return getBottomInParent() + m_size.height;
}

// --- Touches -----------------------------------------------------------------------------------

bool Widget::hitTest(const KLPoint& pt)
{
    // The box in local space starts at minus the anchor share of the size, edges included. A 40x20
    // box anchored at the centre spans x -20 to 20 and y -10 to 10.
    const KLPoint p = convertToNodeSpace(pt);
    const float minX = -m_size.width * m_obAnchorPoint.x;
    const float minY = -m_size.height * m_obAnchorPoint.y;
    return p.x >= minX && p.x <= minX + m_size.width && p.y >= minY && p.y <= minY + m_size.height;
}

// Finds the nearest clipping layout above, tests the point against it, then repeats from that
// layout for the next one up. A point must lie inside every clipping layout. Records along the way
// whether any clipping layout applies.
bool Widget::clippingParentAreaContainPoint(const KLPoint& pt)
{
    m_bAffectByClipping = false;
    Layout* clippingParent = nullptr;
    for (Widget* parent = getWidgetParent(); parent != nullptr; parent = parent->getWidgetParent())
    {
        auto* layout = dynamic_cast<Layout*>(parent);
        if (layout != nullptr && layout->isClippingEnabled())
        {
            clippingParent = layout;
            m_bAffectByClipping = true;
            break;
        }
    }
    if (clippingParent == nullptr)
    {
        return true;
    }
    if (!clippingParent->hitTest(pt))
    {
        return false;
    }
    return clippingParent->clippingParentAreaContainPoint(pt);
}

void Widget::setTouchEnabled(bool enabled)
{
    m_bTouchEnabled = enabled;
}

bool Widget::isTouchEnabled() const
{
    return m_bTouchEnabled;
}

bool Widget::isFocused() const
{
    return m_bFocus;
}

void Widget::setFocused(bool focused)
{
    // Unchanged focus does nothing. Otherwise a bright widget shows highlight or normal, and a
    // dark one keeps its disabled look.
    if (focused == m_bFocus)
    {
        return;
    }
    m_bFocus = focused;
    if (m_bBright)
    {
        setBrightStyle(m_bFocus ? BRIGHT_HIGHLIGHT : BRIGHT_NORMAL);
    }
    else
    {
        onPressStateChangedToDisabled();
    }
}

void Widget::setBrightStyle(int style)
{
    // The same style calls no hook again, which is why setBright first resets the style to none.
    if (style == m_nBrightStyle)
    {
        return;
    }
    m_nBrightStyle = style;
    switch (m_nBrightStyle)
    {
    case BRIGHT_NORMAL:
        onPressStateChangedToNormal();
        break;
    case BRIGHT_HIGHLIGHT:
        onPressStateChangedToPressed();
        break;
    default:
        break;
    }
}

void Widget::addTouchEventListener(KLObject* target, SEL_TouchEvent selector)
{
    // One listener at a time: a second call replaces target and selector together.
    m_pTouchEventListener = target;
    m_pfnTouchEventSelector = selector;
}

const KLPoint& Widget::getTouchStartPos() const
{
    return m_touchStartPos;
}

bool Widget::isHitted() const
{
    return m_bHitted;
}

void Widget::onChildTouchEvent(int event, Widget* sender, const KLPoint& touchPoint)
{
    // The base forwards to its parent, so the phase climbs to the root unless an override higher
    // up stops it.
    if (Widget* widgetParent = getWidgetParent())
    {
        widgetParent->onChildTouchEvent(event, sender, touchPoint);
    }
}

bool Widget::onTouchBegan(KLTouch* touch, KLEvent*)
{
    const EventHold hold(this);
    // Cleared first, so the touch group reads false for a disabled, untouchable or missed widget.
    m_bHitted = false;
    if (isEnabled() && isTouchEnabled())
    {
        m_touchStartPos = touch->getLocation();
        m_bHitted = hitTest(m_touchStartPos) && clippingParentAreaContainPoint(m_touchStartPos);
    }
    if (!m_bHitted)
    {
        return false;
    }
    setFocused(true);
    // A call out that closed a dialog keeping this widget by value took the widget along: it had
    // taken the touch, and nothing of it is read.
    if (Widget* widgetParent = getWidgetParent())
    {
        widgetParent->onChildTouchEvent(WIDGET_TOUCH_BEGAN, this, m_touchStartPos);
        if (hold.get() == nullptr)
        {
            return true;
        }
    }
    pushDownEvent();
    // Taken here (true) unless pass-through is on; a widget that went also counts as taken.
    return hold.get() == nullptr || !m_bTouchPassedEnabled;
}

void Widget::onTouchMoved(KLTouch* touch, KLEvent*)
{
    const EventHold hold(this);
    m_touchMovePos = touch->getLocation();
    // Focus follows whether the moving touch is still inside the box, without the clipping check.
    // Dragging out removes the highlight, and dragging back restores it.
    setFocused(hitTest(m_touchMovePos));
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

void Widget::onTouchEnded(KLTouch* touch, KLEvent*)
{
    const EventHold hold(this);
    m_touchEndPos = touch->getLocation();
    // Read before clearing: a release still inside the box reports ENDED, and one dragged out
    // reports CANCELLED.
    const bool focused = m_bFocus;
    setFocused(false);
    if (Widget* widgetParent = getWidgetParent())
    {
        widgetParent->onChildTouchEvent(WIDGET_TOUCH_ENDED, this, m_touchEndPos);
        if (hold.get() == nullptr)
        {
            return;
        }
    }
    if (focused)
    {
        releaseUpEvent();
    }
    else
    {
        cancelUpEvent();
    }
}

void Widget::onTouchCancelled(KLTouch* touch, KLEvent*)
{
    const EventHold hold(this);
    setFocused(false);
    // A scroll or page view that took over a drag begun on this widget ends it, as on a release.
    if (Widget* widgetParent = getWidgetParent())
    {
        widgetParent->onChildTouchEvent(WIDGET_TOUCH_CANCELLED, this, touch->getLocation());
        if (hold.get() == nullptr)
        {
            return;
        }
    }
    cancelUpEvent();
}

void Widget::pushDownEvent()
{
    // Each of the four reports its phase to the listener with this widget as sender.
    m_pTouchEventListener.call(m_pfnTouchEventSelector, this, WIDGET_TOUCH_BEGAN);
}

void Widget::moveEvent()
{
    m_pTouchEventListener.call(m_pfnTouchEventSelector, this, WIDGET_TOUCH_MOVED);
}

void Widget::releaseUpEvent()
{
    m_pTouchEventListener.call(m_pfnTouchEventSelector, this, WIDGET_TOUCH_ENDED);
}

void Widget::cancelUpEvent()
{
    m_pTouchEventListener.call(m_pfnTouchEventSelector, this, WIDGET_TOUCH_CANCELLED);
}

} // namespace ui
} // namespace kiln
