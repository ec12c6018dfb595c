#include "kiln/platform/linux/KLWindowEventPump.h"

#include "kiln/platform/KLCommon.h"
#include "kiln/platform/linux/EAGLView.h"
#include "kiln/platform/linux/KLBrokenPipeGuard.h"
#include "kiln/platform/linux/KLDirectorCaller.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <errno.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace kiln
{

namespace
{

// Touch ids of the window's devices, above every id an input script may use.
constexpr int kMouseTouchId = 1 << 30;
constexpr int kFirstFingerTouchId = kMouseTouchId + 1;

// An X11 window can be destroyed by another client (a window manager's kill, xkill, a test).
// Every later request naming it then fails with an X error, which Xlib's default handler
// answers by ending the process. Errors about the watched window only mark it gone; the view
// then takes it as the player closing the window. Any other error goes to the handler that was
// there before.
unsigned long s_watchedX11Window = 0;
bool s_x11WindowGone = false;
int (*s_previousXErrorHandler)(Display*, XErrorEvent*) = nullptr;

int watchedWindowErrorHandler(Display* display, XErrorEvent* event)
{
    if (s_watchedX11Window != 0 && event->resourceid == s_watchedX11Window)
    {
        s_x11WindowGone = true;
        return 0;
    }
    return s_previousXErrorHandler != nullptr ? s_previousXErrorHandler(display, event) : 0;
}

// Writes all of `text` to standard error, with nothing but the system call.
void writeToStandardError(const char* text, std::size_t length)
{
    while (length > 0)
    {
        const ssize_t written = write(STDERR_FILENO, text, length);
        if (written < 0 && errno == EINTR)
        {
            continue;
        }
        if (written <= 0)
        {
            return;
        }
        text += written;
        length -= static_cast<std::size_t>(written);
    }
}

// The X connection itself broke: the server went (a logout) or another client cut it. Nothing
// more can be asked of the server, and Xlib ends the process if this returns. Its own end was
// exit(), whose exit handlers tear the sound library down while its mixer thread still runs
// (OpenAL Soft then aborts on its locks). So this never returns and runs no exit handler: one
// line by write(2), which takes no lock another thread may hold, then _exit, which stops every
// thread at once. What the game saved is in committed transactions, so nothing saved is lost.
int connectionLostHandler(Display* display)
{
    const char* program = program_invocation_short_name;
    const char* name = display != nullptr && DisplayString(display) != nullptr ? DisplayString(display) : "";
    char line[512];
    std::size_t length = 0;
    for (const char* part : {program, ": lost the connection to display ", name})
    {
        const std::size_t partLength = std::min(std::strlen(part), sizeof(line) - 1 - length);
        std::memcpy(line + length, part, partLength);
        length += partLength;
    }
    line[length++] = '\n';
    writeToStandardError(line, length);
    _exit(1);
}

// The window's next pending event; false when there is none. Only the window system's part is
// guarded: handling the event calls the game.
bool pollWindowEvent(SDL_Event* event)
{
    KLBrokenPipeGuard guard;
    return SDL_PollEvent(event) != 0;
}

} // namespace

void KLWindowEventPump::watchX11Window(unsigned long window)
{
    // Writes to a connection the server has closed fail, rather than raise SIGPIPE, under the
    // guards the engine's calls into the window system hold: the handler then says what happened.
    XSetIOErrorHandler(connectionLostHandler);
    // Ending the video subsystem puts back the handler it found, so each window installs it.
    int (*previous)(Display*, XErrorEvent*) = XSetErrorHandler(watchedWindowErrorHandler);
    if (previous != watchedWindowErrorHandler)
    {
        s_previousXErrorHandler = previous;
    }
    s_watchedX11Window = window;
    s_x11WindowGone = false;
    // The window's destruction arrives as an X event SDL does not report otherwise.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

bool KLWindowEventPump::isX11WindowGone()
{
    return s_x11WindowGone;
}

KLWindowEventPump::KLWindowEventPump(EAGLView& view)
    : m_view(view), m_bMouseDown(false), m_bQuitRequested(false), m_bWindowActive(true), m_bWindowMinimised(false),
      m_xEventTime(0), m_bHasXEventTime(false)
{
}

void KLWindowEventPump::windowOpened()
{
    m_bQuitRequested = false;
    m_bWindowActive = true;
    m_bWindowMinimised = false;
}

void KLWindowEventPump::forgetDevices()
{
    m_fingers.clear();
    m_bMouseDown = false;
}

void KLWindowEventPump::pollEvents()
{
    SDL_Event event;
    while (pollWindowEvent(&event))
    {
        handleEvent(event);
    }
    if (s_x11WindowGone && !m_bQuitRequested)
    {
        // Destroyed by another client: the same end as the player closing it.
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        handleEvent(quit);
    }
}

void KLWindowEventPump::handleEvent(const SDL_Event& event)
{
    switch (event.type)
    {
    case SDL_QUIT:
        m_bQuitRequested = true;
        m_view.cancelAllTouches();
        KLDirectorCaller::sharedDirectorCaller()->stop();
        break;
    case SDL_SYSWMEVENT:
        if (event.syswm.msg != nullptr && event.syswm.msg->subsystem == SDL_SYSWM_X11)
        {
            const XEvent& x11 = event.syswm.msg->msg.x11.event;
            if (x11.type == DestroyNotify && x11.xdestroywindow.window == s_watchedX11Window)
            {
                s_x11WindowGone = true;
            }
            else if (x11.type == ButtonPress || x11.type == ButtonRelease)
            {
                // SDL reports the pointer event next, stamped with when it read it.
                m_xEventTime = static_cast<std::uint32_t>(x11.xbutton.time);
                m_bHasXEventTime = true;
            }
            else if (x11.type == MotionNotify)
            {
                m_xEventTime = static_cast<std::uint32_t>(x11.xmotion.time);
                m_bHasXEventTime = true;
            }
        }
        break;
    case SDL_WINDOWEVENT:
        handleFocusEvent(event.window.event);
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (event.button.which != SDL_TOUCH_MOUSEID && event.button.button == SDL_BUTTON_LEFT)
        {
            m_bMouseDown = true;
            deliverTouch(&EAGLView::touchesBegan, kMouseTouchId, static_cast<float>(event.button.x),
                         static_cast<float>(event.button.y), touchTime(event));
        }
        break;
    case SDL_MOUSEMOTION:
        if (event.motion.which != SDL_TOUCH_MOUSEID && m_bMouseDown)
        {
            deliverTouch(&EAGLView::touchesMoved, kMouseTouchId, static_cast<float>(event.motion.x),
                         static_cast<float>(event.motion.y), touchTime(event));
        }
        break;
    case SDL_MOUSEBUTTONUP:
        if (event.button.which != SDL_TOUCH_MOUSEID && event.button.button == SDL_BUTTON_LEFT && m_bMouseDown)
        {
            m_bMouseDown = false;
            deliverTouch(&EAGLView::touchesEnded, kMouseTouchId, static_cast<float>(event.button.x),
                         static_cast<float>(event.button.y), touchTime(event));
        }
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
        handleFingerEvent(event);
        break;
    case SDL_TEXTINPUT:
    case SDL_KEYDOWN:
        m_view.m_keyboard.handleKeyEvent(event);
        break;
    default:
        break;
    }
    if (event.type != SDL_SYSWMEVENT)
    {
        // An X time belongs only to the event SDL made of it.
        m_bHasXEventTime = false;
    }
}

std::int64_t KLWindowEventPump::touchTime(const SDL_Event& event)
{
    const std::int64_t now = runClockMicroseconds();
    if (isVirtualTimeOfDay())
    {
        // The virtual clock moves only with the frames: a touch is made in the frame that
        // reads it, however long the process stood still.
        return now;
    }
    // How long ago the touch was made, in milliseconds. SDL stamps an event when it reads it
    // from the window system, which is late after a stall; the X server's own time says when
    // the player acted. A local server counts it on the monotonic clock: an age that is not
    // plausible on it (a remote server's clock) is not used.
    constexpr std::uint32_t kMaxPlausibleAgeMs = 60000;
    std::uint32_t ageMs = static_cast<std::uint32_t>(SDL_GetTicks() - event.common.timestamp);
    if (m_bHasXEventTime)
    {
        timespec monotonic;
        clock_gettime(CLOCK_MONOTONIC, &monotonic);
        const std::uint64_t nowMs = static_cast<std::uint64_t>(monotonic.tv_sec) * 1000 +
                                    static_cast<std::uint64_t>(monotonic.tv_nsec) / 1000000;
        const std::uint32_t xAgeMs = static_cast<std::uint32_t>(static_cast<std::uint32_t>(nowMs) - m_xEventTime);
        if (xAgeMs <= kMaxPlausibleAgeMs)
        {
            ageMs = std::max(ageMs, xAgeMs);
        }
    }
    if (ageMs > kMaxPlausibleAgeMs)
    {
        ageMs = 0;
    }
    return now - static_cast<std::int64_t>(ageMs) * 1000;
}

void KLWindowEventPump::handleFocusEvent(std::uint8_t windowEvent)
{
    // The application hears resign before background and foreground before active, each
    // once, whatever order the window system reports focus and minimising in.
    switch (windowEvent)
    {
    case SDL_WINDOWEVENT_FOCUS_LOST:
        changeWindowState(&m_bWindowActive, false, KLLifecycleEvent::Resign);
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        changeWindowState(&m_bWindowMinimised, false, KLLifecycleEvent::Foreground);
        changeWindowState(&m_bWindowActive, true, KLLifecycleEvent::Active);
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN:
        changeWindowState(&m_bWindowActive, false, KLLifecycleEvent::Resign);
        changeWindowState(&m_bWindowMinimised, true, KLLifecycleEvent::Background);
        break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SHOWN:
        changeWindowState(&m_bWindowMinimised, false, KLLifecycleEvent::Foreground);
        break;
    default:
        break;
    }
}

void KLWindowEventPump::changeWindowState(bool* state, bool value, KLLifecycleEvent event)
{
    if (*state != value)
    {
        *state = value;
        m_view.deliverLifecycleEvent(event);
    }
}

void KLWindowEventPump::handleFingerEvent(const SDL_Event& event)
{
    if (event.tfinger.touchId == SDL_MOUSE_TOUCHID)
    {
        return;
    }
    const int id = fingerTouchId(event.tfinger.fingerId, event.type == SDL_FINGERDOWN);
    if (id < 0)
    {
        return;
    }
    // Finger positions come normalised to the window.
    const KLSize& size = m_view.frame().size;
    const float x = event.tfinger.x * size.width;
    const float y = event.tfinger.y * size.height;
    const std::int64_t madeAt = touchTime(event);
    if (event.type == SDL_FINGERDOWN)
    {
        deliverTouch(&EAGLView::touchesBegan, id, x, y, madeAt);
    }
    else if (event.type == SDL_FINGERMOTION)
    {
        deliverTouch(&EAGLView::touchesMoved, id, x, y, madeAt);
    }
    else
    {
        forgetFinger(event.tfinger.fingerId);
        deliverTouch(&EAGLView::touchesEnded, id, x, y, madeAt);
    }
}

void KLWindowEventPump::deliverTouch(void (EAGLView::*phase)(const EAGLTouch*, int, std::int64_t), int id, float x,
                                     float y, std::int64_t madeAt)
{
    // Window coordinates to the view's, which differ while the view is moved.
    const KLPoint moved = m_view.moveOffset();
    const EAGLTouch touch{id, x - moved.x, y - moved.y};
    (m_view.*phase)(&touch, 1, madeAt);
}

int KLWindowEventPump::fingerTouchId(std::int64_t fingerId, bool create)
{
    for (const auto& finger : m_fingers)
    {
        if (finger.first == fingerId)
        {
            return finger.second;
        }
    }
    if (!create)
    {
        return -1;
    }
    // The lowest id no finger that is down holds.
    int id = kFirstFingerTouchId;
    while (std::any_of(m_fingers.begin(), m_fingers.end(),
                       [id](const std::pair<std::int64_t, int>& finger) { return finger.second == id; }))
    {
        ++id;
    }
    m_fingers.emplace_back(fingerId, id);
    return id;
}

void KLWindowEventPump::forgetFinger(std::int64_t fingerId)
{
    m_fingers.erase(std::remove_if(m_fingers.begin(), m_fingers.end(),
                                   [fingerId](const std::pair<std::int64_t, int>& finger)
                                   { return finger.first == fingerId; }),
                    m_fingers.end());
}

} // namespace kiln
