#pragma once
// The base of every element of a widget tree. A widget is a coloured node that keeps, beside
// the node's own children, a list of its widget children (what the touch group, the layouts and
// the searches walk) and a list of the plain nodes it hosts. The node base still owns and draws
// every child; renderer nodes of concrete widgets are plain node children in neither list.
// Sizes follow an absolute or a percent-of-parent model and are recomputed when the widget
// enters the stage and whenever its parent's size changes. Main thread only.

#include "extensions/widgets/LayoutParameter.h"
#include "kiln/base/KLGeometry.h"
#include "kiln/base/KLLifeRef.h"
#include "kiln/base/KLTypes.h"
#include "kiln/base/KLWeakRef.h"
#include "kiln/nodes/KLNodeRGBA.h"

#include <string>
#include <vector>

namespace kiln
{

class KLArray;
class KLDictionary;
class KLEvent;
class KLTouch;

namespace ui
{

// The event a widget's touch listener gets.
enum WidgetTouchEventType : int
{
    // Pressed on the widget.
    WIDGET_TOUCH_BEGAN = 0,
    WIDGET_TOUCH_MOVED = 1,
    // Released while still over the widget.
    WIDGET_TOUCH_ENDED = 2,
    // Released elsewhere, or the touch was cancelled.
    WIDGET_TOUCH_CANCELLED = 3,
};

// Where a texture name points: an image file or a sprite-frame name. Other values load nothing.
enum TextureResType : int
{
    TEXTURE_RES_LOCAL = 0,
    TEXTURE_RES_SPRITE_FRAME = 1,
};

// Plain integer codes; a value outside them selects no behaviour.
enum SizeType
{
    SIZE_ABSOLUTE = 0,
    SIZE_PERCENT = 1,
};

enum PositionType
{
    POSITION_ABSOLUTE = 0,
    POSITION_PERCENT = 1,
};

enum BrightStyle
{
    BRIGHT_NONE = -1,
    BRIGHT_NORMAL = 0,
    BRIGHT_HIGHLIGHT = 1,
};

enum WidgetType
{
    WIDGET_TYPE_WIDGET = 0,
    WIDGET_TYPE_CONTAINER = 1,
};

// A touch listener: a member function of the target's class, called as (sender, event).
typedef void (KLObject::*SEL_TouchEvent)(KLObject*, WidgetTouchEventType);

class Widget : public KLNodeRGBA
{
public:
    Widget();
    // Forgets the listener and releases the three lists and the extra object.
    ~Widget() override;

    // A new widget, autoreleased; null when init fails.
    static Widget* create();

    // The node's init, the three lists, the renderers, bright, ignore size, anchor (0.5, 0.5).
    bool init() override;

    using KLNodeRGBA::setPosition;
    // Records the position percent from the parent widget's size while running under one.
    void setPosition(const KLPoint& pos) override;
    // The size; concrete widgets return their renderer's natural size.
    const KLSize& getContentSize() const override;

    // A child enters the widget list only when the node took it (it has no other parent, and it
    // is neither this widget nor one of its ancestors). Plain nodes go through addNode.
    // The node's shorter forms forward to the three-argument one.
    using KLNodeRGBA::addChild;
    void addChild(KLNode* child, int zOrder, int tag) override;
    // The first widget child with the tag; hosted and renderer nodes are never found.
    KLNode* getChildByTag(int tag) override;
    // The widget children list, not the node's array.
    KLArray* getChildren() const override;
    unsigned int getChildrenCount() const override;
    void removeFromParent() override;
    void removeFromParentAndCleanup(bool cleanup) override;
    void removeChild(KLNode* child) override;
    // Removes the node child, then drops it from the widget list.
    void removeChild(KLNode* child, bool cleanup) override;
    using KLNodeRGBA::removeChildByTag;
    void removeChildByTag(int tag, bool cleanup) override;
    void removeAllChildren() override;
    // Removes every widget child (hosted and renderer nodes stay), then empties the list.
    void removeAllChildrenWithCleanup(bool cleanup) override;
    // Sorts the node's array, then the widget list the same way when an order changed.
    void sortAllChildren() override;
    void onEnter() override;
    void onExit() override;
    // A disabled widget draws nothing, neither itself nor anything below it.
    void visit() override;
    // The widget's own opacity and colour; the node base's fields are not used.
    GLubyte getOpacity() const override;
    void setOpacity(GLubyte opacity) override;
    const klColor3B& getColor() const override;
    void setColor(const klColor3B& color) override;

    // Also sets every widget child, so the whole subtree follows.
    virtual void setEnabled(bool enabled);
    virtual void setTouchEnabled(bool enabled);
    // Pre-order search from this widget, itself included.
    virtual Widget* getChildByName(const char* name);
    // A hosted node enters the nodes list only when the node took it.
    virtual void addNode(KLNode* node);
    virtual void addNode(KLNode* node, int zOrder);
    virtual void addNode(KLNode* node, int zOrder, int tag);
    virtual KLNode* getNodeByTag(int tag);
    virtual KLArray* getNodes();
    virtual void removeNode(KLNode* node);
    virtual void removeNodeByTag(int tag);
    virtual void removeAllNodes();
    virtual void setFlippedX(bool flippedX);
    virtual bool isFlippedX();
    virtual void setFlippedY(bool flippedY);
    virtual bool isFlippedY();
    // Hands the call to the widget parent; scroll and page views take over drags here.
    virtual void onChildTouchEvent(int event, Widget* sender, const KLPoint& touchPoint);
    virtual void setSize(const KLSize& size);
    virtual void setSizePercent(const KLPoint& percent);
    // The size this widget offers its children as their parent size.
    virtual const KLSize& getLayoutSize();
    // Whether the world point lies in the widget's rectangle, edges included.
    virtual bool hitTest(const KLPoint& pt);
    virtual bool onTouchBegan(KLTouch* touch, KLEvent* unusedEvent);
    virtual void onTouchMoved(KLTouch* touch, KLEvent* unusedEvent);
    virtual void onTouchEnded(KLTouch* touch, KLEvent* unusedEvent);
    virtual void onTouchCancelled(KLTouch* touch, KLEvent* unusedEvent);
    // True: the size is the renderer's natural size; false: the custom size.
    virtual void setIgnoreSize(bool ignore);
    // The node that shows the widget: the widget itself here.
    virtual KLNode* getVirtualRenderer();
    // The class name, as registered with the object factory.
    virtual std::string getDescription() const;
    // The image files (texture type local) its loaders were given, as given, whether or not they
    // loaded: a widget whose image does not load shows nothing in its place and says nothing,
    // so a caller that needs its images checks these. None here.
    virtual std::vector<std::string> getTextureFiles() const;
    virtual KLObject* getExtraObject();
    // Retained.
    virtual void setExtraObject(KLObject* object);

protected:
    // Every widget child updates its size and position; subclasses also resize their renderers.
    virtual void onSizeChanged();
    // Subclasses create their renderer nodes here.
    virtual void initRenderer();
    virtual void onPressStateChangedToNormal();
    virtual void onPressStateChangedToPressed();
    virtual void onPressStateChangedToDisabled();
    // Subclasses push the colour, the opacity or both to their renderers.
    virtual void updateTextureColor();
    virtual void updateTextureOpacity();
    virtual void updateTextureRGBA();
    virtual void updateFlippedX();
    virtual void updateFlippedY();
    // A new, empty widget of this class, autoreleased.
    virtual Widget* createCloneInstance();
    // Copies what only the subclass holds.
    virtual void copySpecialProperties(Widget* model);
    // Adds a clone of each of the model's widget children, in order.
    virtual void copyClonedWidgetChildren(Widget* model);

    // What every widget's init starts with: the node's init, the three lists, the renderers
    // and the bright look.
    bool initWidgetBase();

public:
    // Bright: the normal look; not bright: the disabled look.
    void setBright(bool bright);
    bool isBright() const;
    bool isEnabled() const;
    // The disabled look and no touches; the argument is not used.
    void disable(bool unused = false);
    // The normal look and touches; the argument is not used.
    void active(bool unused = false);
    bool isTouchEnabled() const;
    bool isFocused() const;
    void setFocused(bool focused);
    void setBrightStyle(int style);

    void setName(const char* name);
    const char* getName() const;
    void setActionTag(int tag);
    int getActionTag() const;
    int getWidgetType() const;
    // The node parent when it is a widget, else null.
    Widget* getWidgetParent();

    // Null is ignored; replaces a parameter of the same type.
    void setLayoutParameter(LayoutParameter* parameter);
    LayoutParameter* getLayoutParameter(int type);

    const KLSize& getSize() const;
    const KLSize& getCustomSize() const;
    const KLPoint& getSizePercent() const;
    // Stores the type; nothing is recomputed until the widget enters or the parent resizes.
    void setSizeType(int type);
    int getSizeType() const;
    void setPositionPercent(const KLPoint& percent);
    const KLPoint& getPositionPercent() const;
    // Stores the type; nothing is recomputed at once.
    void setPositionType(int type);
    // With the parent's size: the widget parent's layout size, else the parent node's content size.
    void updateSizeAndPosition();
    void updateSizeAndPosition(const KLSize& parentSize);

    float getLeftInParent();
    float getBottomInParent();
    float getRightInParent();
    float getTopInParent();

    // Whether every clipping layout above the widget contains the world point.
    bool clippingParentAreaContainPoint(const KLPoint& pt);
    // Replaces the listener. The target is not retained: once it has gone it is never called.
    void addTouchEventListener(KLObject* target, SEL_TouchEvent selector);
    const KLPoint& getTouchStartPos() const;
    // Whether the last touch-began hit this widget.
    bool isHitted() const;

    // A copy of this widget and its widget subtree, autoreleased, without touch listener.
    Widget* clone();
    void copyProperties(Widget* model);

protected:
    // Whether a size, a margin or a font size can reach the renderers, which count it in whole
    // pixels: finite and inside int. The setters refuse any other value and keep their own.
    static bool isPixelValue(float value);
    static bool isPixelSize(const KLSize& size);

    // Keeps the widget alive until the rest of one event is over: a listener may close the dialog
    // holding the widget, and the event still reads the widget afterwards. A dialog that keeps the
    // widget by value takes it along whatever its count: after each call out the event asks the
    // hold (get()) and touches nothing of a widget that went, and the hold lets go of none. Listener
    // targets are not held here; each call holds its own target for that call alone.
    using EventHold = KLLifeHold;

    // For subclasses: push the widget's colour, opacity or both to a renderer that takes them.
    void updateColorToRenderer(KLNode* renderer);
    void updateOpacityToRenderer(KLNode* renderer);
    void updateRGBAToRenderer(KLNode* renderer);
    // Sets the anchor point again through the virtual setter, so overriding setters reach new renderers.
    void updateAnchorPoint();
    // A scale-9 renderer needs a custom size: switching scale-9 on keeps the ignore-size flag in
    // prevIgnoreSize and clears it; switching it off restores the kept flag.
    void switchScale9IgnoreSize(bool scale9, bool& prevIgnoreSize);

    void pushDownEvent();
    void moveEvent();
    void releaseUpEvent();
    void cancelUpEvent();
    // The parent size that setSize and setSizePercent read: the widget parent's size, else the
    // parent node's content size.
    KLSize parentSizeForSizing() const;
    // Adds the name to the files when it names an image file.
    static void addTextureFile(std::vector<std::string>& files, const std::string& name, int texType);

    bool m_bEnabled;
    bool m_bBright;
    bool m_bTouchEnabled;
    bool m_bTouchPassedEnabled;
    bool m_bFocus;
    int m_nBrightStyle;
    KLPoint m_touchStartPos;
    KLPoint m_touchMovePos;
    KLPoint m_touchEndPos;
    KLWeakRef<KLObject> m_pTouchEventListener;
    SEL_TouchEvent m_pfnTouchEventSelector;
    std::string m_strName;
    int m_nWidgetType;
    int m_nActionTag;
    KLSize m_size;
    KLSize m_customSize;
    bool m_bIgnoreSize;
    bool m_bAffectByClipping;
    int m_nSizeType;
    KLPoint m_sizePercent;
    int m_nPositionType;
    KLPoint m_positionPercent;
    bool m_bReorderWidgetChildDirty;
    bool m_bHitted;
    KLArray* m_pWidgetChildren;
    KLDictionary* m_pLayoutParameterDictionary;
    KLArray* m_pNodes;
    klColor3B m_tColor;
    GLubyte m_nOpacity;
    bool m_bFlippedX;
    bool m_bFlippedY;
    KLObject* m_pExtraObject;

private:
    // Drops from `list` (the widget children or the hosted nodes) every entry that is no child any more.
    void forgetChildrenThatLeft(KLArray* list);

    Widget(const Widget&) = delete;
    Widget& operator=(const Widget&) = delete;
};

} // namespace ui
} // namespace kiln

// Turns `&Class::member` of any KLObject class into a SEL_TouchEvent.
#define touchevent_selector(_SELECTOR) static_cast<kiln::ui::SEL_TouchEvent>(&_SELECTOR)
