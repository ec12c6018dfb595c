#pragma once
// A scroll view whose content is a list of item widgets stacked vertically or horizontally, with
// a fixed gap between neighbours and one alignment (gravity) for the whole list. The list keeps
// its own ordered items, gives each a linear layout parameter from the gravity and the gap,
// sizes the inner container to hold them all, and lets the container's linear layout place
// them in the next visit. It remembers the item a touch started or ended on. Items join only
// through pushBackCustomItem; an item that leaves the content, however it is removed, leaves the
// items, and the rest close up. Main thread only.

#include "extensions/widgets/ScrollView.h"

namespace kiln
{
namespace ui
{

// The alignment of every item across the list: the first three for vertical lists, the last
// three for horizontal ones.
enum ListViewGravity
{
    LISTVIEW_GRAVITY_LEFT = 0,
    LISTVIEW_GRAVITY_RIGHT = 1,
    LISTVIEW_GRAVITY_CENTER_HORIZONTAL = 2,
    LISTVIEW_GRAVITY_TOP = 3,
    LISTVIEW_GRAVITY_BOTTOM = 4,
    LISTVIEW_GRAVITY_CENTER_VERTICAL = 5,
};

// What the list listener gets.
enum ListViewEventType
{
    LISTVIEW_ONSELECTEDITEM_START = 0,
    LISTVIEW_ONSELECTEDITEM_END = 1,
};

typedef void (KLObject::*SEL_ListViewEvent)(KLObject*, ListViewEventType);

class ListView : public ScrollView
{
public:
    ListView();
    // Forgets the listener, releases the items and the item model.
    ~ListView() override;

    // A new vertical list, autoreleased; null on failure.
    static ListView* create();
    // The object factory's creator: create().
    static KLObject* createInstance();

    bool init() override;
    // Re-parameters the items and resizes the content when something changed them, before the
    // inner container is visited and arranges them.
    void sortAllChildren() override;
    std::string getDescription() const override;
    // 1 vertical or 2 horizontal, with the matching linear layout; other values are ignored.
    void setDirection(int direction) override;
    // Also records the item under the touch and tells the listener.
    void interceptTouchEvent(int handleState, Widget* sender, const KLPoint& touchPoint) override;

    // A template item, retained; null is ignored.
    void setItemModel(Widget* model);
    // Appends the item and adds it to the content; null is ignored.
    void pushBackCustomItem(Widget* item);
    KLArray* getItems();
    // The item's place in the list; -1 for null or an item not in it.
    int getIndex(Widget* item) const;
    void setGravity(int gravity);
    void setItemsMargin(float margin);

protected:
    void onSizeChanged() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    // Clones of the model's items, in order.
    void copyClonedWidgetChildren(Widget* model) override;

    void refreshView();
    // Gives the item a linear parameter for its place in the list, the gap and the gravity.
    void remedyLayoutParameter(Widget* item);
    void updateInnerContainerSize();
    void selectedItemEvent(int event);
    // Drops the items that are no longer in the content; the selected index follows its item,
    // and is -1 once that item has gone.
    void onContentChildrenRemoved() override;

    Widget* m_pModel;
    int m_eGravity;
    float m_fItemsMargin;
    // Nothing in this system sets the listener; the events go nowhere unless a subclass does. Weak:
    // a target that has gone is never called.
    KLWeakRef<KLObject> m_pListViewEventListener;
    SEL_ListViewEvent m_pfnListViewEventSelector;
    int m_nCurSelectedIndex;
    bool m_bRefreshViewDirty;
    KLArray* m_pItems;

private:
    ListView(const ListView&) = delete;
    ListView& operator=(const ListView&) = delete;
};

} // namespace ui
} // namespace kiln
