/*
 * Builds the platform view and routes its work. The factory and initialisers set up the renderer,
 * make the view the shared one and install GL hooks, so the engine's GL queries and frame calls
 * reach real GL; the destructor undoes this. Each touch event first goes through the cover, which
 * decides per phase which touches pass, are held back or are cancelled. The passing touches are
 * then scaled to pixels and handed by phase to the engine's shared GL view. Keyboard, text input
 * and window work go to the keyboard router, event pump and presenter, and runLoopSource does each
 * pass's work on the shared view.
 */
#include "kiln/platform/linux/EAGLView.h"

#include "kiln/base/KLAssert.h"
#include "kiln/platform/KLCommon.h"
#include "kiln/platform/KLConfiguration.h"
#include "kiln/platform/KLEGLView.h"
#include "kiln/platform/KLTouchTable.h"
#include "kiln/platform/klGLFrame.h"
#include "kiln/platform/linux/KLBrokenPipeGuard.h"
#include "kiln/platform/linux/KLProcessAllocation.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cstring>

namespace kiln
{

// The names convertPixelFormat compares against; any text other than the 565 name gives an RGBA8
// drawable.
const char* const kEAGLColorFormat565 = "EAGLColorFormat565";
const char* const kEAGLColorFormatRGBA8 = "EAGLColorFormatRGBA8";

namespace
{

// The view whose set-up last succeeded; frameClear reads it, and only this view's destructor
// clears it and the hooks.
EAGLView* s_pSharedView = nullptr;

// Platform event sizes: a touch screen reports at most this many touches at once.
constexpr int kMaxTouchesPerEvent = 10;

// forwardTouches sends every value other than the first three, Cancelled included, to the engine's
// cancel handler.
enum TouchPhase
{
    kPhaseBegan,
    kPhaseMoved,
    kPhaseEnded,
    kPhaseCancelled,
};

// glGetString answers unsigned bytes; the engine's query seam takes char text.
const char* queryString(unsigned int name)
{
    return reinterpret_cast<const char*>(glGetString(name));
}

// A name the context does not know reads as 0 and leaves no error behind.
void queryInteger(unsigned int name, int* value)
{
    GLint result = 0;
    glGetIntegerv(name, &result);
    *value = glGetError() == GL_NO_ERROR ? result : 0;
}

// Thin wrappers with the shapes the engine's frame-call table takes.
void frameViewport(int x, int y, int width, int height)
{
    glViewport(x, y, width, height);
}

void frameClearColor(float r, float g, float b, float a)
{
    glClearColor(r, g, b, a);
}

// A view moved in its window shows black where it does not cover the window: the clear that
// starts a frame blacks the whole window and gives only the view's picture the clear colour.
// A clear the engine limits by a scissor box stays within it. The first drawing after a swap
// asks the server for the window's size, and the clear that starts a frame is that drawing.
void frameClear(unsigned int mask)
{
    // Held for the whole function, so it covers every clear below, including the first drawing
    // after a swap.
    KLBrokenPipeGuard guard;
    int x = 0;
    int y = 0;
    // The plain clear is used when no colour is cleared, when there is no shared view, when the
    // picture is not moved, or when the engine already limits the clear by a scissor box.
    if ((mask & GL_COLOR_BUFFER_BIT) == 0 || s_pSharedView == nullptr || !s_pSharedView->windowDrawOffset(&x, &y) ||
        glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE)
    {
        glClear(mask);
        return;
    }
    // The engine's clear colour and scissor box are saved so that its state is the same after the
    // two clears.
    GLfloat colour[4] = {};
    GLint box[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, colour);
    glGetIntegerv(GL_SCISSOR_BOX, box);
    // Example: offset (0, 120) and surface 480×320. The whole window turns black, then only the
    // box from x 0 to 480 and y 120 to 440 gets the engine's colour.
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(mask);
    glClearColor(colour[0], colour[1], colour[2], colour[3]);
    const KLSize size = s_pSharedView->surfaceSize();
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, y, static_cast<GLsizei>(size.width), static_cast<GLsizei>(size.height));
    glClear(GL_COLOR_BUFFER_BIT);
    // The box is restored and the test switched off again; it was off on entry, since an enabled
    // test takes the plain path.
    glScissor(box[0], box[1], box[2], box[3]);
    glDisable(GL_SCISSOR_TEST);
}

void frameEnableDepthTest(bool enabled)
{
    // Switching the test on also sets the comparison to GL_LEQUAL; switching it off leaves the
    // comparison as it was.
    if (enabled)
    {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
    }
    else
    {
        glDisable(GL_DEPTH_TEST);
    }
}

// While a view with a context exists, the engine's GL seams reach the real GL.
void installGLHooks()
{
    KLConfiguration::setGLQueries(KLGLQueries{queryString, queryInteger});
    klGLSetFrameCalls(KLGLFrameCalls{frameViewport, frameClearColor, frameClear, frameEnableDepthTest});
}

void removeGLHooks()
{
    // Null entries leave the seams unconnected once the shared view is gone.
    KLConfiguration::setGLQueries(KLGLQueries{nullptr, nullptr});
    klGLSetFrameCalls(KLGLFrameCalls{nullptr, nullptr, nullptr, nullptr});
}

} // namespace

EAGLView* EAGLView::viewWithFrame(const KLRect& frame)
{
    return viewWithFrame(frame, kEAGLColorFormat565, 0, false, nullptr, false, 0);
}

EAGLView* EAGLView::viewWithFrame(const KLRect& frame, const char* format)
{
    return viewWithFrame(frame, format, 0, false, nullptr, false, 0);
}

EAGLView* EAGLView::viewWithFrame(const KLRect& frame, const char* format, unsigned int depth)
{
    return viewWithFrame(frame, format, depth, false, nullptr, false, 0);
}

EAGLView* EAGLView::viewWithFrame(const KLRect& frame, const char* format, unsigned int depth, bool retained,
                                  void* sharegroup, bool multisampling, unsigned int samples)
{
    EAGLView* pView = new EAGLView();
    if (!pView->initWithFrame(frame, format, depth, retained, sharegroup, multisampling, samples))
    {
        // A failed view is released here, and the caller gets null; a successful one is
        // autoreleased, so the caller retains it to keep it.
        pView->release();
        return nullptr;
    }
    pView->autorelease();
    return pView;
}

// The helper parts are handed the view they work for; the real set-up happens in initWithFrame.
EAGLView::EAGLView()
    : m_pRenderer(nullptr), m_context(nullptr), m_depthFormat(0), m_bPreserveBackbuffer(false), m_size(KLSizeZero),
      m_bMultiSampling(false), m_requestedSamples(0), m_frame(KLRectZero), m_fContentScaleFactor(1.0f),
      m_bNeedsLayout(false), m_originalRect(KLRectZero), m_pLifecycleHandler(nullptr), m_keyboard(*this),
      m_events(*this), m_presenter(*this)
{
}

EAGLView::~EAGLView()
{
    // Open touches are cancelled first, while the cover and the other parts still exist, so each
    // began touch gets its end.
    if (openTouchCount() != 0)
    {
        cancelAllTouches();
    }
    m_presenter.closeWindow();
    KLKeyboardNotificationCenter::defaultCenter()->removeObserver(this);
    m_keyboard.releaseSubviews();
    // Calls still waiting never run; each target gets back the retain performOnNextPass took.
    for (auto& call : m_nextPassCalls)
    {
        call.first->release();
    }
    // Only the shared view removes the hooks; a view destroyed after another one became shared
    // leaves them in place.
    if (s_pSharedView == this)
    {
        s_pSharedView = nullptr;
        removeGLHooks();
    }
    if (m_pRenderer != nullptr)
    {
        m_pRenderer->release();
    }
    m_presenter.releaseVideo();
}

bool EAGLView::initWithFrame(const KLRect& frame)
{
    return initWithFrame(frame, kEAGLColorFormat565, 0, false, nullptr, false, 0);
}

bool EAGLView::initWithFrame(const KLRect& frame, const char* format)
{
    return initWithFrame(frame, format, 0, false, nullptr, false, 0);
}

bool EAGLView::initWithFrame(const KLRect& frame, const char* format, unsigned int depth, bool retained,
                             void* sharegroup, bool multisampling, unsigned int samples)
{
    m_frame = frame;
    // A null format falls back to the 565 name, the same as the short initialisers.
    m_pixelformat = format != nullptr ? format : kEAGLColorFormat565;
    m_depthFormat = depth;
    m_bMultiSampling = multisampling;
    m_requestedSamples = samples;
    m_bPreserveBackbuffer = retained;

    if (!setupSurfaceWithSharegroup(sharegroup))
    {
        return false;
    }

    // Only after the surface exists does the view become the shared one, and the GL seams reach
    // real GL.
    s_pSharedView = this;
    installGLHooks();
    m_originalRect = frame;
    // Starts with no stored will-show notification.
    setKeyboardShowNotification(nullptr);
    // The view is on its screen from now on, with or without a window around it.
    didMoveToWindow();
    // The screens here have one pixel per point.
    m_fContentScaleFactor = 1.0f;
    // The buffers get their storage before the first frame, as a first layout pass gives them.
    layoutSubviews();
    return true;
}

EAGLView* EAGLView::sharedEGLView()
{
    return s_pSharedView;
}

bool EAGLView::setupSurfaceWithSharegroup(void* sharegroup)
{
    // Before the GL driver is loaded and starts allocating.
    klConfigureProcessAllocation();
    m_pRenderer = new KLES2Renderer();
    if (!m_pRenderer->initWithDepthFormat(m_depthFormat, convertPixelFormat(m_pixelformat.c_str()), sharegroup,
                                          m_bMultiSampling, m_requestedSamples))
    {
        // A renderer that fails to initialise is released and nulled, and the assertion then
        // checks for it.
        m_pRenderer->release();
        m_pRenderer = nullptr;
    }
    KL_ASSERT(m_pRenderer != nullptr, "OpenGL ES 2.O is required.");

    m_context = m_pRenderer->context();
    KL_CHECK_GL_ERROR();
    return true;
}

int EAGLView::getWidth() const
{
    // Example: bounds 480×320 at factor 1 give 480; at factor 1.5 they would give 720, with
    // fractions cut off by the cast.
    return static_cast<int>(bounds().size.width * m_fContentScaleFactor);
}

int EAGLView::getHeight() const
{
    return static_cast<int>(bounds().size.height * m_fContentScaleFactor);
}

unsigned int EAGLView::convertPixelFormat(const char* pixelFormat)
{
    // A null name or any other name falls through to RGBA8.
    if (pixelFormat != nullptr && std::strcmp(pixelFormat, kEAGLColorFormat565) == 0)
    {
        return GL_RGB565;
    }
    return GL_RGBA8_OES;
}

KLPoint EAGLView::convertPointFromViewToSurface(const KLPoint& point) const
{
    const KLRect rect = bounds();
    // Maps view points to backing pixels by proportion. Example: bounds 480×320 and backing
    // 960×640 map the point (120, 80) to (240, 160).
    return KLPoint((point.x - rect.origin.x) / rect.size.width * m_size.width,
                   (point.y - rect.origin.y) / rect.size.height * m_size.height);
}

KLRect EAGLView::convertRectFromViewToSurface(const KLRect& rect) const
{
    const KLRect viewBounds = bounds();
    // The origin is mapped as a point, and the size by the same ratios. Example: with the numbers
    // above, (10, 20, 100, 50) becomes (20, 40, 200, 100).
    return KLRect((rect.origin.x - viewBounds.origin.x) / viewBounds.size.width * m_size.width,
                  (rect.origin.y - viewBounds.origin.y) / viewBounds.size.height * m_size.height,
                  rect.size.width * m_size.width / viewBounds.size.width,
                  rect.size.height * m_size.height / viewBounds.size.height);
}

void EAGLView::setContentScaleFactor(float contentScaleFactor)
{
    // A factor that is zero, negative or unchanged is ignored; a change only marks layout, which
    // the next runLoopSource pass performs.
    if (contentScaleFactor > 0.0f && contentScaleFactor != m_fContentScaleFactor)
    {
        m_fContentScaleFactor = contentScaleFactor;
        setNeedsLayout();
    }
}

void EAGLView::layoutSubviews()
{
    // The flag is cleared even when there is no renderer or its context cannot be made current, so
    // a failed layout waits for the next setNeedsLayout.
    m_bNeedsLayout = false;
    if (m_pRenderer == nullptr || !makeCurrent())
    {
        return;
    }
    // The layer describes the wanted drawable: its pixel size, its colour format text and whether
    // the backbuffer is kept.
    CAEAGLLayer layer;
    layer.drawableWidth = getWidth();
    layer.drawableHeight = getHeight();
    layer.opaque = true;
    layer.retainedBacking = m_bPreserveBackbuffer;
    layer.colorFormat = m_pixelformat;
    m_pRenderer->resizeFromLayer(layer);
    // The conversion methods and frameClear's scissor box read this size.
    m_size = m_pRenderer->backingSize();
}

void EAGLView::swapBuffers()
{
    m_presenter.swapBuffers();
    // The frame is on its way to the screen once the swap (or copy) returns: a touch made from
    // now on was made on this frame.
    m_cover.framePresented(runClockMicroseconds());
}

bool EAGLView::makeCurrent()
{
    return m_pRenderer != nullptr && m_pRenderer->makeCurrent();
}

bool EAGLView::canBecomeFirstResponder()
{
    return m_keyboard.canBecomeFirstResponder();
}

bool EAGLView::becomeFirstResponder()
{
    return m_keyboard.becomeFirstResponder();
}

bool EAGLView::resignFirstResponder()
{
    return m_keyboard.resignFirstResponder();
}

void EAGLView::addSubview(CustomUITextField* pField)
{
    m_keyboard.addSubview(pField);
}

// A null target or call is ignored. Otherwise the target stays retained until runLoopSource runs
// the call, or until the destructor releases it unrun.
void EAGLView::performOnNextPass(KLObject* target, void (*call)(KLObject*))
{
    if (target == nullptr || call == nullptr)
    {
        return;
    }
    target->retain();
    m_nextPassCalls.emplace_back(target, call);
}

void EAGLView::didMoveToWindow()
{
    m_keyboard.didMoveToWindow();
}

void EAGLView::onUIKeyboardNotification(const KLKeyboardNotification& notification)
{
    m_keyboard.onUIKeyboardNotification(notification);
}

void EAGLView::setKeyboardShowNotification(const KLKeyboardNotification* notification)
{
    m_keyboard.setKeyboardShowNotification(notification);
}

void EAGLView::insertText(const char* text)
{
    m_keyboard.insertText(text);
}

void EAGLView::deleteBackward()
{
    m_keyboard.deleteBackward();
}

void EAGLView::setMarkedText(const char* text)
{
    m_keyboard.setMarkedText(text);
}

void EAGLView::unmarkText()
{
    m_keyboard.unmarkText();
}

// The duration is not used; the move is passed on at once.
void EAGLView::doAnimationWhenKeyboardMoveWithDuration(float /*duration*/, float distance)
{
    m_keyboard.doAnimationWhenKeyboardMoveWithDuration(distance);
}

bool EAGLView::windowDrawOffset(int* x, int* y) const
{
    return m_presenter.windowDrawOffset(x, y);
}

void EAGLView::placeInWindow(unsigned int box) const
{
    m_presenter.placeInWindow(box);
}

void EAGLView::doAnimationWhenAnotherEditBeClicked()
{
    m_keyboard.doAnimationWhenAnotherEditBeClicked();
}

void EAGLView::handleTouchesAfterKeyboardShow()
{
    m_keyboard.handleTouchesAfterKeyboardShow();
}

void EAGLView::forwardTouches(int phase, int count, int* ids, float* xs, float* ys)
{
    // The coordinates reaching here are already in pixels.
    KLEGLView* pGLView = KLEGLView::sharedOpenGLView();
    switch (phase)
    {
    case kPhaseBegan:
        pGLView->handleTouchesBegin(count, ids, xs, ys);
        break;
    case kPhaseMoved:
        pGLView->handleTouchesMove(count, ids, xs, ys);
        break;
    case kPhaseEnded:
        pGLView->handleTouchesEnd(count, ids, xs, ys);
        break;
    default:
        pGLView->handleTouchesCancel(count, ids, xs, ys);
        break;
    }
}

void EAGLView::forwardViewTouches(int phase, const EAGLTouch* touches, int count)
{
    // These arrays hold ten entries, and the count is clamped to that. Example: with 12 touches,
    // the first 10 are forwarded and the last 2 dropped.
    int ids[kMaxTouchesPerEvent];
    float xs[kMaxTouchesPerEvent];
    float ys[kMaxTouchesPerEvent];
    const int num = std::min(count, kMaxTouchesPerEvent);
    for (int i = 0; i < num; ++i)
    {
        ids[i] = touches[i].id;
        // Points become pixels through the content scale factor; at 1 the values pass unchanged.
        xs[i] = touches[i].x * m_fContentScaleFactor;
        ys[i] = touches[i].y * m_fContentScaleFactor;
    }
    forwardTouches(phase, num, ids, xs, ys);
}

void EAGLView::touchesBegan(const EAGLTouch* touches, int count, std::int64_t madeAt)
{
    // A null or empty event reaches neither the cover nor the engine.
    if (touches == nullptr || count <= 0)
    {
        return;
    }
    const int num = std::min(count, kMaxTouchesPerEvent);
    // The cover drops touches made while the view is covered or while interaction is off.
    if (!m_cover.admitBegan(touches, num, madeAt, m_bUserInteractionEnabled))
    {
        return;
    }
    // While the keyboard is shown, a began touch only dismisses a field's keyboard, and the engine
    // never hears of it.
    if (isKeyboardShown())
    {
        // The cover knows which touches the engine heard begin: it drops this one's end, not theirs.
        m_cover.heldBack(touches, num);
        handleTouchesAfterKeyboardShow();
        return;
    }
    // The touch is recorded with its time before it is forwarded, so its later phases can be
    // judged against a covered period.
    m_cover.delivered(touches, num, madeAt);
    forwardViewTouches(kPhaseBegan, touches, num);
}

void EAGLView::forwardLaterPhase(int phase, const EAGLTouch* touches, int count, std::int64_t madeAt)
{
    // Ended and cancelled finish a touch; a move does not.
    const bool finishes = phase != kPhaseMoved;
    EAGLTouch passing[kMaxTouchesPerEvent] = {};
    EAGLTouch cancelling[kMaxTouchesPerEvent] = {};
    int passingCount = 0;
    int cancellingCount = 0;
    // Passing touches go on in their own phase, and touches down when the cover came go on as
    // cancels; held-back touches appear in neither list.
    m_cover.judgeLaterPhase(touches, std::min(count, kMaxTouchesPerEvent), madeAt, finishes, passing, &passingCount,
                            cancelling, &cancellingCount);
    // An ended or cancelled event with no touches is still forwarded with count 0; an empty move
    // is not.
    if (passingCount > 0 || (count == 0 && finishes))
    {
        forwardViewTouches(phase, passing, passingCount);
    }
    if (cancellingCount > 0)
    {
        forwardViewTouches(kPhaseCancelled, cancelling, cancellingCount);
    }
}

void EAGLView::touchesMoved(const EAGLTouch* touches, int count, std::int64_t madeAt)
{
    // While the keyboard is shown, moves are dropped entirely; ends and cancels still pass, so a
    // touch the engine heard begin finishes.
    if (isKeyboardShown() || touches == nullptr || count <= 0)
    {
        return;
    }
    forwardLaterPhase(kPhaseMoved, touches, count, madeAt);
}

void EAGLView::touchesEnded(const EAGLTouch* touches, int count, std::int64_t madeAt)
{
    // A count of 0 passes here, unlike in begins and moves, so forwardLaterPhase can forward an
    // empty finishing event.
    if (touches == nullptr || count < 0)
    {
        return;
    }
    forwardLaterPhase(kPhaseEnded, touches, count, madeAt);
}

void EAGLView::touchesCancelled(const EAGLTouch* touches, int count, std::int64_t madeAt)
{
    if (touches == nullptr || count < 0)
    {
        return;
    }
    forwardLaterPhase(kPhaseCancelled, touches, count, madeAt);
}

void EAGLView::touchesBegan(const EAGLTouch* touches, int count)
{
    // The short forms stamp touches with the run clock at the moment of the call.
    touchesBegan(touches, count, runClockMicroseconds());
}

void EAGLView::touchesMoved(const EAGLTouch* touches, int count)
{
    touchesMoved(touches, count, runClockMicroseconds());
}

void EAGLView::touchesEnded(const EAGLTouch* touches, int count)
{
    touchesEnded(touches, count, runClockMicroseconds());
}

void EAGLView::touchesCancelled(const EAGLTouch* touches, int count)
{
    touchesCancelled(touches, count, runClockMicroseconds());
}

void EAGLView::setUserInteractionEnabled(bool enabled)
{
    // Setting the same value does nothing, so no cancels are repeated.
    if (enabled == m_bUserInteractionEnabled)
    {
        return;
    }
    m_bUserInteractionEnabled = enabled;
    if (!enabled)
    {
        // Switching off cancels the open touches, so each began touch gets its cancel; switching
        // on restores nothing.
        cancelAllTouches();
    }
}

void EAGLView::cancelTouchesDownWhenCovered()
{
    int ids[kMaxTouchesPerEvent];
    float xs[kMaxTouchesPerEvent];
    float ys[kMaxTouchesPerEvent];
    // The cover picks, among the engine's open touches, those that were down at the covered
    // period's start, at most ten, with their last pixel positions.
    const int count = m_cover.takeTouchesDownWhenCovered(
        runClockMicroseconds(), KLEGLViewProtocol::openTouches().openTouches(), ids, xs, ys, kMaxTouchesPerEvent);
    if (count > 0)
    {
        forwardTouches(kPhaseCancelled, count, ids, xs, ys);
    }
}

std::size_t EAGLView::openTouchCount() const
{
    return KLEGLViewProtocol::openTouches().count();
}

void EAGLView::cancelAllTouches()
{
    // The list is taken first: cancelling must reach the engine whatever a handler does.
    const std::vector<KLOpenTouch> open = KLEGLViewProtocol::openTouches().openTouches();
    // The event pump's device state and the cover's records are cleared before any cancel is sent.
    m_events.forgetDevices();
    m_cover.clearTouches();
    // Sent in batches of ten. Example: 23 open touches go out as 10, 10 and 3.
    for (std::size_t first = 0; first < open.size(); first += kMaxTouchesPerEvent)
    {
        int ids[kMaxTouchesPerEvent];
        float xs[kMaxTouchesPerEvent];
        float ys[kMaxTouchesPerEvent];
        const int count = static_cast<int>(std::min<std::size_t>(kMaxTouchesPerEvent, open.size() - first));
        for (int i = 0; i < count; ++i)
        {
            // Kept in the pixels the engine last heard.
            const KLOpenTouch& touch = open[first + static_cast<std::size_t>(i)];
            ids[i] = touch.id;
            xs[i] = touch.x;
            ys[i] = touch.y;
        }
        forwardTouches(kPhaseCancelled, count, ids, xs, ys);
    }
}

void EAGLView::deliverLifecycleEvent(KLLifecycleEvent event)
{
    // Only these two events cancel touches first; every event then reaches the handler, if one is
    // set.
    if (event == KLLifecycleEvent::Resign || event == KLLifecycleEvent::Background)
    {
        // Touches in progress never see their end once the application stops listening.
        cancelAllTouches();
    }
    if (m_pLifecycleHandler != nullptr)
    {
        m_pLifecycleHandler(event);
    }
}

bool EAGLView::addToWindow(const char* title)
{
    // A view already in a window answers true without opening a second window.
    if (isInWindow())
    {
        return true;
    }
    if (!m_presenter.openWindow(title))
    {
        return false;
    }
    // Once the window is open, the pump and the router learn of it, then didMoveToWindow registers
    // the view for notifications.
    m_events.windowOpened();
    m_keyboard.windowOpened();
    didMoveToWindow();
    return true;
}

void EAGLView::removeFromSuperview()
{
    // Cancelled before the window closes, so each began touch gets its end.
    cancelAllTouches();
    m_presenter.closeWindow();
}

void EAGLView::pollEvents()
{
    // Without a window there are no window events; touches from the input script still arrive in
    // runLoopSource.
    if (isInWindow())
    {
        m_events.pollEvents();
    }
}

bool EAGLView::readPixels(std::vector<std::uint8_t>& rgba, int* width, int* height)
{
    return m_presenter.readPixels(rgba, width, height);
}

bool EAGLView::saveScreenshot(const char* path)
{
    return m_presenter.saveScreenshot(path);
}

void EAGLView::makeSharedContextCurrent()
{
    // Without a shared view nothing is made current.
    if (s_pSharedView != nullptr)
    {
        s_pSharedView->makeCurrent();
    }
}

void EAGLView::runLoopSource()
{
    // Works only on the shared view; without one the pass does nothing.
    EAGLView* pView = s_pSharedView;
    if (pView == nullptr)
    {
        return;
    }
    // Handlers may release the view: it stays alive for the whole pass.
    pView->retain();
    // Pending layout runs first, so events and touches in this pass see the new backing size.
    if (pView->m_bNeedsLayout)
    {
        pView->layoutSubviews();
    }
    pView->pollEvents();
    if (pView->m_pInputScript != nullptr)
    {
        pView->m_pInputScript->playNextFrame(*pView);
    }
    // Runs after the events and the script, so touches they delivered are judged in the same pass.
    pView->cancelTouchesDownWhenCovered();
    // Calls asked for during this pass wait for the next one.
    std::vector<std::pair<KLObject*, void (*)(KLObject*)>> calls;
    calls.swap(pView->m_nextPassCalls);
    for (auto& call : calls)
    {
        // Each target is released after its call, which balances the retain from
        // performOnNextPass.
        call.second(call.first);
        call.first->release();
    }
    // Balances the retain at the top; the view may be destroyed here.
    pView->release();
}

} // namespace kiln
