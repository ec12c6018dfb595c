#pragma once
// The platform view's window events: the window's mouse and touch-screen fingers become the
// view's touches, focus and minimising become lifecycle events, typed keys go to the view's
// keyboard, and closing the window (by its user, or by another client destroying it) asks the
// application to quit. The view owns it and pumps it between frames. Main thread only.

#include "kiln/platform/linux/KLInputScript.h"

#include <cstdint>
#include <utility>
#include <vector>

union SDL_Event;

namespace kiln
{

class EAGLView;
struct EAGLTouch;

class KLWindowEventPump
{
public:
    explicit KLWindowEventPump(EAGLView& view);

    // A window was opened: it is active, shown and not asked to close.
    void windowOpened();
    // Handles the window's pending events.
    void pollEvents();
    bool isQuitRequested() const { return m_bQuitRequested; }
    // The fingers and the mouse button that are down are forgotten with the touches they made.
    void forgetDevices();

    // Watches an X11 window for its destruction by another client. Later requests naming it
    // then fail without ending the process, and the window counts as gone. A connection to the
    // X server that breaks ends the process at once: one line on standard error naming the
    // display, exit status 1. The process's signals stay as they were.
    static void watchX11Window(unsigned long window);
    static bool isX11WindowGone();

private:
    KLWindowEventPump(const KLWindowEventPump&) = delete;
    KLWindowEventPump& operator=(const KLWindowEventPump&) = delete;

    void handleEvent(const SDL_Event& event);
    void handleFocusEvent(std::uint8_t windowEvent);
    void handleFingerEvent(const SDL_Event& event);
    // When the touch of a mouse or finger event was made, on the run's clock.
    std::int64_t touchTime(const SDL_Event& event);
    // Hands one touch at a window position, made at `madeAt`, to the view.
    void deliverTouch(void (EAGLView::*phase)(const EAGLTouch*, int, std::int64_t), int id, float x, float y,
                      std::int64_t madeAt);
    // Sets a window state the application hears about: a change passes `event` on, once.
    void changeWindowState(bool* state, bool value, KLLifecycleEvent event);
    // The touch id of a finger that is down; with `create`, a new finger gets the lowest free
    // one. -1 for an unknown finger otherwise.
    int fingerTouchId(std::int64_t fingerId, bool create);
    void forgetFinger(std::int64_t fingerId);

    EAGLView& m_view;
    // Touch-screen fingers that are down: the platform's finger id and the touch id it got.
    std::vector<std::pair<std::int64_t, int>> m_fingers;
    bool m_bMouseDown;
    bool m_bQuitRequested;
    // The window's state as the application last heard it.
    bool m_bWindowActive;
    bool m_bWindowMinimised;
    // The X server's time of the pointer event SDL reports next, in milliseconds; valid while
    // the flag is set.
    std::uint32_t m_xEventTime;
    bool m_bHasXEventTime;
};

} // namespace kiln
