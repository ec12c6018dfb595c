#pragma once
// A horizontal row of pages, each a container as large as the view, shown one at a time. A
// horizontal drag moves all pages together within the row's ends; on release the view turns to
// the neighbouring page when the current one was dragged at least half a page, else it returns,
// either way in a 0.2 s animation. Drags that start on a child widget of a page reach the view
// through the child's touch events; a horizontal move of more than a few points takes the focus
// away from the child. Main thread only.

#include "extensions/widgets/Layout.h"
#include "extensions/widgets/UIScrollInterface.h"

namespace kiln
{
namespace ui
{

// What the page listener gets.
enum PageViewEventType
{
    // A turn animation finished.
    PAGEVIEW_EVENT_TURNING = 0,
};

typedef void (KLObject::*SEL_PageViewEvent)(KLObject*, PageViewEventType);

// The direction of the last drag step, or of the turn animation.
enum PVTouchDir
{
    PAGEVIEW_TOUCHLEFT = 0,
    PAGEVIEW_TOUCHRIGHT = 1,
};

class PageView : public Layout, public UIScrollInterface
{
public:
    PageView();
    // Releases the pages and forgets the listener.
    ~PageView() override;

    // A new page view without pages, clipping and touch enabled; autoreleased, null on failure.
    static PageView* create();
    // The object factory's creator: create().
    static KLObject* createInstance();

    // Runs the turn animation.
    void update(float dt) override;
    bool init() override;
    // A page removed as a child leaves the pages too; the first and last page are looked up
    // again after every removal. The pages close up around the current page, which keeps
    // showing, so a drag or a turn towards it carries on; a page removed before it lowers the
    // current index. When the current page itself goes (the one shown, or the one a turn heads
    // for), the page taking its index, or the new last page, is lined up at once, and a turn in
    // progress ends on the next frame, reporting that page; a view at rest reports nothing.
    // Removing every child sets the current index back to the first page.
    void removeChild(KLNode* child) override;
    void removeChild(KLNode* child, bool cleanup) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    // Starts the per-frame update.
    void onEnter() override;
    // Takes over the drags of the pages' widgets.
    void onChildTouchEvent(int event, Widget* sender, const KLPoint& touchPoint) override;
    bool onTouchBegan(KLTouch* touch, KLEvent* unusedEvent) override;
    // Drags the pages; the view's own focus does not follow the finger.
    void onTouchMoved(KLTouch* touch, KLEvent* unusedEvent) override;
    void onTouchEnded(KLTouch* touch, KLEvent* unusedEvent) override;
    void onTouchCancelled(KLTouch* touch, KLEvent* unusedEvent) override;
    std::string getDescription() const override;
    // A page view keeps no layout type: the setter does nothing, the getter answers 0.
    void setLayoutType(int type) override;
    int getLayoutType() const override;
    // Only clears the dirty flag.
    void doLayout() override;

    void handlePressLogic(const KLPoint& touchPoint) override;
    void handleMoveLogic(const KLPoint& touchPoint) override;
    void handleReleaseLogic(const KLPoint& touchPoint) override;
    void interceptTouchEvent(int handleState, Widget* sender, const KLPoint& touchPoint) override;
    // Moves every page by the offset, stopping the row's ends at the view's edges; false when
    // an end stopped it or there is nothing to move.
    virtual bool scrollPages(float offset);

    // Appends a container widget as the last page, sized to the view, one view width after the
    // last page, even while a drag or a turn moves the row; null, a page already added or a
    // widget that is not a container are ignored.
    void addPage(Layout* page);
    KLArray* getPages();
    // Starts the 0.2 s animation that brings the page to the view; an index outside the pages
    // does nothing. A new size or a return to the stage lines the pages up at that page at once;
    // the turn then ends on the next frame, reporting the page as a finished turn does.
    void scrollToPage(int index);

protected:
    void onSizeChanged() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    // Clones of the model's pages, in order.
    void copyClonedWidgetChildren(Widget* model) override;

    float getPositionXByIndex(int index);
    float positionXAfterTheLastPage();
    // Keeps the current index on the page it showed, or in range when that page went.
    void closeTheRowAt(int removed);
    void lineUpAroundTheCurrentPage();
    void updateBoundaryPages();
    void updateChildrenPosition();
    void movePages(float offset);
    void pageTurningEvent();

    int m_nCurPageIdx;
    KLArray* m_pPages;
    int m_touchMoveDir;
    float m_fTouchMoveStartLocation;
    float m_fTouchStartLocation;
    KLPoint m_movePagePoint;
    // The first and the last page; the pages array keeps them alive.
    Layout* m_pLeftChild;
    Layout* m_pRightChild;
    float m_fLeftBoundary;
    float m_fRightBoundary;
    bool m_bIsAutoScrolling;
    float m_fAutoScrollDistance;
    float m_fAutoScrollSpeed;
    int m_nAutoScrollDir;
    float m_fChildFocusCancelOffset;
    // Nothing in this system sets the listener; the event goes nowhere unless a subclass does. Weak:
    // a target that has gone is never called.
    KLWeakRef<KLObject> m_pPageViewEventListener;
    SEL_PageViewEvent m_pfnPageViewEventSelector;

private:
    PageView(const PageView&) = delete;
    PageView& operator=(const PageView&) = delete;
};

} // namespace ui
} // namespace kiln
