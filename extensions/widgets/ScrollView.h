#pragma once
// A clipping container whose content lives in an inner container at least as large as the view.
// Dragging moves the inner container vertically, horizontally or both, within boundaries; a flick
// keeps it moving with constant deceleration, and with bounce enabled the content may be dragged
// a third of the view past its edges and springs back. A drag that starts on a child widget
// reaches the view through the child's touch events; moving more than a few points takes the
// focus away from the child. Child and node operations act on the inner container. Main thread.

#include "extensions/widgets/Layout.h"
#include "extensions/widgets/UIScrollInterface.h"

namespace kiln
{
namespace ui
{

// The content of a scroll view. Its children size and place themselves in percent of the
// visible area, not of the content.
class ScrollInnerContainer : public Layout
{
public:
    static ScrollInnerContainer* create();
    // The widget parent's size; its own size without one.
    const KLSize& getLayoutSize() override;
    // However a child leaves (removed by the view, by the content, or from itself), the view
    // hears of it once the child is out.
    using Layout::removeAllChildren;
    using Layout::removeChild;
    void removeChild(KLNode* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

private:
    void tellTheView();
};

enum ScrollViewDir
{
    SCROLLVIEW_DIR_NONE = 0,
    SCROLLVIEW_DIR_VERTICAL = 1,
    SCROLLVIEW_DIR_HORIZONTAL = 2,
    SCROLLVIEW_DIR_BOTH = 3,
};

// What the scroll listener gets.
enum ScrollviewEventType
{
    // A drag reached that boundary.
    SCROLLVIEW_EVENT_SCROLL_TO_TOP = 0,
    SCROLLVIEW_EVENT_SCROLL_TO_BOTTOM = 1,
    SCROLLVIEW_EVENT_SCROLL_TO_LEFT = 2,
    SCROLLVIEW_EVENT_SCROLL_TO_RIGHT = 3,
    SCROLLVIEW_EVENT_SCROLLING = 4,
    // The spring-back reached that boundary.
    SCROLLVIEW_EVENT_BOUNCE_TOP = 5,
    SCROLLVIEW_EVENT_BOUNCE_BOTTOM = 6,
    SCROLLVIEW_EVENT_BOUNCE_LEFT = 7,
    SCROLLVIEW_EVENT_BOUNCE_RIGHT = 8,
};

typedef void (KLObject::*SEL_ScrollViewEvent)(KLObject*, ScrollviewEventType);

class ScrollView : public Layout, public UIScrollInterface
{
public:
    ScrollView();
    ~ScrollView() override;

    // A new vertical scroll view, clipping and touch enabled; autoreleased, null on failure.
    static ScrollView* create();
    // The object factory's creator: create().
    static KLObject* createInstance();

    // Inertia and spring-back, then the slid time of a running drag.
    void update(float dt) override;
    bool init() override;

    // Child and node operations act on the inner container.
    using Layout::addChild;
    void addChild(KLNode* child, int zOrder, int tag) override;
    KLNode* getChildByTag(int tag) override;
    KLArray* getChildren() const override;
    unsigned int getChildrenCount() const override;
    void removeChild(KLNode* child) override;
    void removeChild(KLNode* child, bool cleanup) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    Widget* getChildByName(const char* name) override;
    void addNode(KLNode* node) override;
    void addNode(KLNode* node, int zOrder) override;
    void addNode(KLNode* node, int zOrder, int tag) override;
    KLNode* getNodeByTag(int tag) override;
    KLArray* getNodes() override;
    void removeNode(KLNode* node) override;
    void removeNodeByTag(int tag) override;
    void removeAllNodes() override;

    // Starts the per-frame update; the content comes at rest, at its top.
    void onEnter() override;
    // Takes over the drags of the content's widgets; the event goes no further up.
    void onChildTouchEvent(int event, Widget* sender, const KLPoint& touchPoint) override;
    bool onTouchBegan(KLTouch* touch, KLEvent* unusedEvent) override;
    void onTouchMoved(KLTouch* touch, KLEvent* unusedEvent) override;
    void onTouchEnded(KLTouch* touch, KLEvent* unusedEvent) override;
    void onTouchCancelled(KLTouch* touch, KLEvent* unusedEvent) override;
    std::string getDescription() const override;

    // Forwarded to the inner container, which arranges the content.
    void setLayoutType(int type) override;
    int getLayoutType() const override;
    // Only clears the view's own dirty flag.
    void doLayout() override;

    // ScrollViewDir; not checked.
    virtual void setDirection(int direction);
    // Moves the content by the offset within the boundaries (the bounce ones with bounce
    // enabled); false when a boundary cut the move, true when none did. A scroll listener may
    // close a form that kept the view by value, which takes the view along: the call ends there
    // with the answer so far, and a caller that reads the view afterwards asks a hold it took
    // before the call (KLLifeHold::get), as the engine's own callers do.
    virtual bool scrollChildren(float dx, float dy);
    // On release: a spring-back when an edge is past its boundary, else inertia after a drag
    // that the view followed, longer than 0.016 s.
    virtual void endRecordSlidAction();
    void handlePressLogic(const KLPoint& touchPoint) override;
    void handleMoveLogic(const KLPoint& touchPoint) override;
    void handleReleaseLogic(const KLPoint& touchPoint) override;
    void interceptTouchEvent(int handleState, Widget* sender, const KLPoint& touchPoint) override;

    void setBounceEnabled(bool enabled);
    void setInertiaScrollEnabled(bool enabled);
    // Never smaller than the view; the content's top-left stays where it was, then the content
    // is clamped into the view.
    void setInnerContainerSize(const KLSize& size);
    const KLSize& getInnerContainerSize() const;

protected:
    void onSizeChanged() override;
    void initRenderer() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    friend class ScrollInnerContainer;
    // One or more children have just left the content; nothing in the plain view.
    virtual void onContentChildrenRemoved();

    void moveChildren(float dx, float dy);
    // The update's steps, given the update's hold of the view: asked after the events.
    void autoScrollChildren(float dt, const EventHold& hold);
    void bounceChildren(float dt, const EventHold& hold);
    // Like scrolling in both directions, against the plain boundaries, with the bounce events;
    // false when a boundary cut the move. As with scrollChildren, a caller asks its hold whether
    // the view went.
    bool bounceScrollChildren(float dx, float dy);
    // Starts a spring-back when bounce is enabled and an edge is past its boundary; false when
    // none started or the view went in a listener's call.
    bool checkNeedBounce();
    // Records which edges are past their boundaries, with their events; false when the view went
    // in a listener's call.
    bool checkBounceBoundary();
    void stopBounceChildren();
    void startAutoScrollChildren(const KLPoint& direction, float startSpeed, bool attenuated, float acceleration);
    void stopAutoScrollChildren();
    void startRecordSlidAction();
    // Whether the view is still there once the listener returns: a form that keeps the view by
    // value, closed by the listener, takes the view along whatever its count.
    bool scrollEvent(ScrollviewEventType event);

    ScrollInnerContainer* m_pInnerContainer;
    int m_eDirection;
    KLPoint m_touchBeganPoint;
    KLPoint m_touchMovedPoint;
    KLPoint m_touchEndedPoint;
    KLPoint m_touchMovingPoint;
    KLPoint m_autoScrollDir;
    float m_fTopBoundary;
    float m_fBottomBoundary;
    float m_fLeftBoundary;
    float m_fRightBoundary;
    float m_fBounceTopBoundary;
    float m_fBounceBottomBoundary;
    float m_fBounceLeftBoundary;
    float m_fBounceRightBoundary;
    bool m_bAutoScroll;
    float m_fAutoScrollAddUpTime;
    float m_fAutoScrollOriginalSpeed;
    float m_fAutoScrollAcceleration;
    bool m_bIsAutoScrollSpeedAttenuated;
    bool m_bBePressed;
    float m_fSlidTime;
    // The view followed a move of the current drag. A drag that a child keeps to itself (a
    // slider's thumb) ends unfollowed, and its release starts no inertia.
    bool m_bDragFollowed;
    KLPoint m_moveChildPoint;
    float m_fChildFocusCancelOffset;
    bool m_bLeftBounceNeeded;
    bool m_bTopBounceNeeded;
    bool m_bRightBounceNeeded;
    bool m_bBottomBounceNeeded;
    bool m_bBounceEnabled;
    bool m_bBouncing;
    KLPoint m_bounceDir;
    float m_fBounceOriginalSpeed;
    bool m_bInertiaScrollEnabled;
    // Nothing in this system sets the listener; the events go nowhere unless a subclass does. Weak:
    // a target that has gone is never called.
    KLWeakRef<KLObject> m_pScrollViewEventListener;
    SEL_ScrollViewEvent m_pfnScrollViewEventSelector;

private:
    ScrollView(const ScrollView&) = delete;
    ScrollView& operator=(const ScrollView&) = delete;
};

} // namespace ui
} // namespace kiln
