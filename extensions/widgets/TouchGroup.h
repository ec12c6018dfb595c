#pragma once
// The layer that hosts a widget tree in a scene and routes single touches to it. While it runs
// it is a swallowing one-touch-at-a-time handler of the touch dispatcher: a new touch is claimed
// when it lands on an enabled, touch-enabled widget (the deepest, last-added one under it), and
// the moves and the end of the touch go to the widgets so selected. The selection is shared by
// all touches: a touch that begins while another still holds a widget is claimed too, and the
// end of either ends both. Main thread only.

#include "kiln/base/KLLifeRef.h"
#include "kiln/nodes/KLLayer.h"

#include <vector>

namespace kiln
{
namespace ui
{

class Widget;

class TouchGroup : public KLLayer
{
public:
    TouchGroup();
    ~TouchGroup() override;

    // A new group with an empty root widget, autoreleased; null when init fails.
    static TouchGroup* create();

    bool init() override;
    // Registers with the touch dispatcher, one touch at a time, swallowing what it claims.
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    // Unregisters, and cancels the touch on every selected widget: the touches the group
    // claimed end for it when it leaves.
    void onExit() override;
    // Claims the touch when a widget under it took it.
    bool klTouchBegan(KLTouch* touch, KLEvent* event) override;
    void klTouchMoved(KLTouch* touch, KLEvent* event) override;
    // Ends the touch on every selected widget, in the order they were found, and forgets them.
    void klTouchEnded(KLTouch* touch, KLEvent* event) override;
    void klTouchCancelled(KLTouch* touch, KLEvent* event) override;

    // Removes every widget from the root.
    virtual void clear();

    void addWidget(Widget* widget);
    // Pre-order search from the root; null when nothing matches.
    Widget* getWidgetByName(const char* name);

protected:
    // Tries the widget's children last-added first, then the widget itself; true when one was selected.
    bool checkTouchEvent(Widget* root, KLTouch* touch, KLEvent* event);

    Widget* m_pRootWidget;
    // The widgets the touches went to, in the order they were found, each held while it exists: a
    // widget kept by value goes with its owner whatever its count.
    std::vector<KLLifeHold> m_selectedWidgets;
    // The touch that last made a widget selected, retained while any widget is: what a cancel
    // of the group's own is given.
    KLTouch* m_pClaimingTouch;

private:
    TouchGroup(const TouchGroup&) = delete;
    TouchGroup& operator=(const TouchGroup&) = delete;

    // Takes each selected widget out and ends the touch on it, kept alive across the call.
    template <typename EndPhase> void endSelected(const EndPhase& end);
    // Ends the touch on every selected widget with a cancel.
    void cancelSelected();
    void keepClaimingTouch(KLTouch* touch);
};

} // namespace ui
} // namespace kiln
