#include "kiln/platform/linux/EAGLView.h"

#include "kiln/base/KLAssert.h"
#include "kiln/input/KLIMEDispatcher.h"
#include "kiln/platform/KLConfiguration.h"
#include "kiln/platform/KLEGLView.h"
#include "kiln/platform/klGLFrame.h"
#include "kiln/platform/linux/CustomUITextField.h"
#include "kiln/platform/linux/KLDirectorCaller.h"
#include "kiln/platform/linux/KLProcessAllocation.h"
#include "kiln/platform/linux/StatusBarOrientation.h"
#include "kiln/platform/linux/SystemVersion.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <SDL.h>
#include <SDL_syswm.h>
#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace kiln
{

const char* const kEAGLColorFormat565 = "EAGLColorFormat565";
const char* const kEAGLColorFormatRGBA8 = "EAGLColorFormatRGBA8";

namespace
{

EAGLView* s_pSharedView = nullptr;

// Platform event sizes: a touch screen reports at most this many touches at once.
constexpr int kMaxTouchesPerEvent = 10;

// Touch ids of the window's devices, above every id an input script may use.
constexpr int kMouseTouchId = 1 << 30;
constexpr int kFirstFingerTouchId = kMouseTouchId + 1;

// The platform's small system font size, in points: the caret sits this far above the
// keyboard's top.
constexpr float kSmallSystemFontSize = 12.0f;
// How long the simulated keyboard takes to move in or out, in seconds.
constexpr double kSoftKeyboardDuration = 0.25;

enum TouchPhase
{
    kPhaseBegan,
    kPhaseMoved,
    kPhaseEnded,
    kPhaseCancelled,
};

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
// A clear the engine limits by a scissor box stays within it.
void frameClear(unsigned int mask)
{
    int x = 0;
    int y = 0;
    if ((mask & GL_COLOR_BUFFER_BIT) == 0 || s_pSharedView == nullptr || !s_pSharedView->windowDrawOffset(&x, &y) ||
        glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE)
    {
        glClear(mask);
        return;
    }
    GLfloat colour[4] = {};
    GLint box[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, colour);
    glGetIntegerv(GL_SCISSOR_BOX, box);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(mask);
    glClearColor(colour[0], colour[1], colour[2], colour[3]);
    const KLSize size = s_pSharedView->surfaceSize();
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, y, static_cast<GLsizei>(size.width), static_cast<GLsizei>(size.height));
    glClear(GL_COLOR_BUFFER_BIT);
    glScissor(box[0], box[1], box[2], box[3]);
    glDisable(GL_SCISSOR_TEST);
}

void frameEnableDepthTest(bool enabled)
{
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
    KLConfiguration::setGLQueries(KLGLQueries{nullptr, nullptr});
    klGLSetFrameCalls(KLGLFrameCalls{nullptr, nullptr, nullptr, nullptr});
}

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

void watchX11Window(unsigned long window)
{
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

// Whether a window system is there to open a window on.
bool displayExists()
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 != nullptr && x11[0] != '\0') || (wayland != nullptr && wayland[0] != '\0');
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
        pView->release();
        return nullptr;
    }
    pView->autorelease();
    return pView;
}

EAGLView::EAGLView()
    : m_pRenderer(nullptr), m_context(nullptr), m_depthFormat(0), m_bPreserveBackbuffer(false), m_size(KLSizeZero),
      m_bMultiSampling(false), m_requestedSamples(0), m_frame(KLRectZero), m_fContentScaleFactor(1.0f),
      m_bNeedsLayout(false), m_bKeyboardShown(false), m_bFirstResponder(false), m_bIsUseUITextField(true),
      m_caretRect(KLRectZero), m_originalRect(KLRectZero),
      m_bHasKeyboardShowNotification(false), m_keyboardShowNotification{KLKeyboardNotificationName::WillShow,
                                                                        KLRectZero, KLRectZero, 0.0},
      m_bSoftKeyboardUp(false), m_bMouseDown(false), m_pLifecycleHandler(nullptr), m_pWindow(nullptr),
      m_bQuitRequested(false), m_bWindowActive(true), m_bWindowMinimised(false), m_bKeepsFrames(false),
      m_bFrameKept(false), m_keptWidth(0), m_keptHeight(0), m_bVideoHeldByRenderer(false)
{
}

EAGLView::~EAGLView()
{
    if (!m_openTouches.empty())
    {
        cancelAllTouches();
    }
    closeWindow();
    KLKeyboardNotificationCenter::defaultCenter()->removeObserver(this);
    for (CustomUITextField* pField : m_subviews)
    {
        pField->m_pSuperview = nullptr;
        pField->m_bFirstResponder = false;
        pField->release();
    }
    for (auto& call : m_nextPassCalls)
    {
        call.first->release();
    }
    if (s_pSharedView == this)
    {
        s_pSharedView = nullptr;
        removeGLHooks();
    }
    if (m_pRenderer != nullptr)
    {
        m_pRenderer->release();
    }
    if (m_bVideoHeldByRenderer)
    {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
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
    m_pixelformat = format != nullptr ? format : kEAGLColorFormat565;
    m_depthFormat = depth;
    m_bMultiSampling = multisampling;
    m_requestedSamples = samples;
    m_bPreserveBackbuffer = retained;

    if (!setupSurfaceWithSharegroup(sharegroup))
    {
        return false;
    }

    s_pSharedView = this;
    installGLHooks();
    m_originalRect = frame;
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
    return static_cast<int>(bounds().size.width * m_fContentScaleFactor);
}

int EAGLView::getHeight() const
{
    return static_cast<int>(bounds().size.height * m_fContentScaleFactor);
}

unsigned int EAGLView::convertPixelFormat(const char* pixelFormat)
{
    if (pixelFormat != nullptr && std::strcmp(pixelFormat, kEAGLColorFormat565) == 0)
    {
        return GL_RGB565;
    }
    return GL_RGBA8_OES;
}

KLPoint EAGLView::convertPointFromViewToSurface(const KLPoint& point) const
{
    const KLRect rect = bounds();
    return KLPoint((point.x - rect.origin.x) / rect.size.width * m_size.width,
                   (point.y - rect.origin.y) / rect.size.height * m_size.height);
}

KLRect EAGLView::convertRectFromViewToSurface(const KLRect& rect) const
{
    const KLRect viewBounds = bounds();
    return KLRect((rect.origin.x - viewBounds.origin.x) / viewBounds.size.width * m_size.width,
                  (rect.origin.y - viewBounds.origin.y) / viewBounds.size.height * m_size.height,
                  rect.size.width * m_size.width / viewBounds.size.width,
                  rect.size.height * m_size.height / viewBounds.size.height);
}

void EAGLView::setContentScaleFactor(float contentScaleFactor)
{
    if (contentScaleFactor > 0.0f && contentScaleFactor != m_fContentScaleFactor)
    {
        m_fContentScaleFactor = contentScaleFactor;
        setNeedsLayout();
    }
}

void EAGLView::layoutSubviews()
{
    m_bNeedsLayout = false;
    if (m_pRenderer == nullptr || !makeCurrent())
    {
        return;
    }
    CAEAGLLayer layer;
    layer.drawableWidth = getWidth();
    layer.drawableHeight = getHeight();
    layer.opaque = true;
    layer.retainedBacking = m_bPreserveBackbuffer;
    layer.colorFormat = m_pixelformat;
    m_pRenderer->resizeFromLayer(layer);
    m_size = m_pRenderer->backingSize();
}

void EAGLView::swapBuffers()
{
    if (m_pRenderer == nullptr)
    {
        return;
    }
    const bool multiSampling = m_pRenderer->multiSampling();
    if (multiSampling)
    {
        m_pRenderer->resolveMultisample();
    }
    if (s_x11WindowGone)
    {
        // Another client destroyed the window: nothing is presented into it any more.
        glFlush();
    }
    else if (m_pRenderer->hasWindowSurface())
    {
        // The frame is in the window's back buffer until the swap.
        m_bFrameKept = m_bKeepsFrames && readPixels(m_keptFrame, &m_keptWidth, &m_keptHeight);
        m_pRenderer->presentToWindow();
    }
    else if (m_pWindow != nullptr)
    {
        presentToWindow();
    }
    else
    {
        // Nothing shows the frame: without a flush the software renderer queues the work of
        // every frame and the process grows without bound.
        glFlush();
    }
    if (multiSampling)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, m_pRenderer->msaaFrameBuffer());
    }
}

bool EAGLView::makeCurrent()
{
    return m_pRenderer != nullptr && m_pRenderer->makeCurrent();
}

bool EAGLView::canBecomeFirstResponder()
{
    m_markedText.clear();
    return !m_bIsUseUITextField;
}

bool EAGLView::becomeFirstResponder()
{
    m_bIsUseUITextField = false;
    if (!canBecomeFirstResponder())
    {
        return false;
    }
    if (m_bFirstResponder)
    {
        return true;
    }
    // Claimed before a text field lets go, so that the keyboard stays up in between.
    m_bFirstResponder = true;
    if (CustomUITextField* pField = respondingTextField())
    {
        if (!pField->resignFirstResponder())
        {
            m_bFirstResponder = false;
            return false;
        }
    }
    showSoftKeyboard();
    return true;
}

bool EAGLView::resignFirstResponder()
{
    m_bIsUseUITextField = true;
    if (!m_bFirstResponder)
    {
        return true;
    }
    m_bFirstResponder = false;
    if (respondingTextField() == nullptr)
    {
        hideSoftKeyboard();
    }
    return true;
}

CustomUITextField* EAGLView::respondingTextField() const
{
    for (CustomUITextField* pField : m_subviews)
    {
        if (pField->isFirstResponder())
        {
            return pField;
        }
    }
    return nullptr;
}

bool EAGLView::textFieldTakesKeyboard(CustomUITextField* pField)
{
    CustomUITextField* pPrevious = respondingTextField();
    pField->m_bFirstResponder = true;
    if (pPrevious != nullptr && !pPrevious->resignFirstResponder())
    {
        pField->m_bFirstResponder = false;
        return false;
    }
    if (m_bFirstResponder)
    {
        resignFirstResponder();
    }
    showSoftKeyboard();
    return true;
}

void EAGLView::textFieldReleasesKeyboard(CustomUITextField* /*pField*/)
{
    if (!m_bFirstResponder && respondingTextField() == nullptr)
    {
        hideSoftKeyboard();
    }
}

void EAGLView::addSubview(CustomUITextField* pField)
{
    if (pField == nullptr || pField->m_pSuperview == this)
    {
        return;
    }
    pField->retain();
    if (pField->m_pSuperview != nullptr)
    {
        pField->removeFromSuperview();
    }
    m_subviews.push_back(pField);
    pField->m_pSuperview = this;
}

void EAGLView::removeSubview(CustomUITextField* pField)
{
    auto found = std::find(m_subviews.begin(), m_subviews.end(), pField);
    if (found == m_subviews.end())
    {
        return;
    }
    m_subviews.erase(found);
    pField->m_pSuperview = nullptr;
    pField->release();
}

void EAGLView::performOnNextPass(KLObject* target, void (*call)(KLObject*))
{
    if (target == nullptr || call == nullptr)
    {
        return;
    }
    target->retain();
    m_nextPassCalls.emplace_back(target, call);
}

KLRect EAGLView::softKeyboardFrame(bool up) const
{
    const float width = m_originalRect.size.width;
    const float height = m_originalRect.size.height / 3.0f;
    const float bottom = m_originalRect.origin.y + m_originalRect.size.height;
    return KLRect(m_originalRect.origin.x, up ? bottom - height : bottom, width, height);
}

void EAGLView::showSoftKeyboard()
{
    if (m_bSoftKeyboardUp)
    {
        return;
    }
    m_bSoftKeyboardUp = true;
    if (m_pWindow != nullptr)
    {
        SDL_StartTextInput();
    }
    postKeyboardNotification(KLKeyboardNotificationName::WillShow, true);
    postKeyboardNotification(KLKeyboardNotificationName::DidShow, true);
}

void EAGLView::hideSoftKeyboard()
{
    if (!m_bSoftKeyboardUp)
    {
        return;
    }
    m_bSoftKeyboardUp = false;
    if (m_pWindow != nullptr)
    {
        SDL_StopTextInput();
    }
    postKeyboardNotification(KLKeyboardNotificationName::WillHide, false);
    postKeyboardNotification(KLKeyboardNotificationName::DidHide, false);
}

void EAGLView::postKeyboardNotification(KLKeyboardNotificationName name, bool up)
{
    const KLKeyboardNotification notification{name, softKeyboardFrame(!up), softKeyboardFrame(up),
                                              kSoftKeyboardDuration};
    KLKeyboardNotificationCenter::defaultCenter()->postNotification(notification);
}

void EAGLView::didMoveToWindow()
{
    KLKeyboardNotificationCenter::defaultCenter()->addObserver(this, &EAGLView::keyboardNotificationHandler);
}

void EAGLView::keyboardNotificationHandler(void* observer, const KLKeyboardNotification& notification)
{
    static_cast<EAGLView*>(observer)->onUIKeyboardNotification(notification);
}

void EAGLView::setKeyboardShowNotification(const KLKeyboardNotification* notification)
{
    m_bHasKeyboardShowNotification = notification != nullptr;
    if (notification != nullptr)
    {
        m_keyboardShowNotification = *notification;
    }
}

namespace
{

// The keyboard's frame turned from the status bar's orientation into the portrait view's
// frame; `viewHeight` becomes the height of the view as the keyboard sees it.
KLRect orientKeyboardFrame(const KLRect& frame, int orientation, float viewWidth, float viewHeight)
{
    const float x = frame.origin.x;
    const float y = frame.origin.y;
    const float w = frame.size.width;
    const float h = frame.size.height;
    switch (orientation)
    {
    case UIInterfaceOrientationPortrait:
        return KLRect(x, viewHeight - y - h, w, h);
    case UIInterfaceOrientationPortraitUpsideDown:
        return KLRect(viewWidth - x - w, y, w, h);
    case UIInterfaceOrientationLandscapeRight:
        return KLRect(y, x, h, w);
    case UIInterfaceOrientationLandscapeLeft:
        return KLRect(y, viewWidth - x - w, h, w);
    default:
        return frame;
    }
}

KLRect scaleRect(const KLRect& rect, float sx, float sy)
{
    return KLRect(rect.origin.x * sx, rect.origin.y * sy, rect.size.width * sx, rect.size.height * sy);
}

// Current systems always lay the keyboard out upright.
int keyboardOrientation()
{
    return systemVersion() >= 8.0f ? static_cast<int>(UIInterfaceOrientationPortrait) : statusBarOrientation();
}

} // namespace

void EAGLView::onUIKeyboardNotification(const KLKeyboardNotification& notification)
{
    // Screen points into the view's own coordinates.
    const KLPoint origin = m_frame.origin;
    KLRect begin(notification.beginFrame.origin.x - origin.x, notification.beginFrame.origin.y - origin.y,
                 notification.beginFrame.size.width, notification.beginFrame.size.height);
    KLRect end(notification.endFrame.origin.x - origin.x, notification.endFrame.origin.y - origin.y,
               notification.endFrame.size.width, notification.endFrame.size.height);
    const float viewWidth = m_frame.size.width;
    float viewHeight = m_frame.size.height;

    const int orientation = keyboardOrientation();
    begin = orientKeyboardFrame(begin, orientation, viewWidth, viewHeight);
    end = orientKeyboardFrame(end, orientation, viewWidth, viewHeight);
    if (orientation == UIInterfaceOrientationLandscapeRight || orientation == UIInterfaceOrientationLandscapeLeft)
    {
        viewHeight = viewWidth;
    }

    begin = scaleRect(begin, m_fContentScaleFactor, m_fContentScaleFactor);
    end = scaleRect(end, m_fContentScaleFactor, m_fContentScaleFactor);

    KLEGLView* pGLView = KLEGLView::sharedOpenGLView();
    const float viewportY = pGLView->getViewPortRect().origin.y;
    if (viewportY < 0.0f)
    {
        begin.origin.y += viewportY;
        begin.size.height -= viewportY;
        end.size.height -= viewportY;
    }
    const float sx = 1.0f / pGLView->getScaleX();
    const float sy = 1.0f / pGLView->getScaleY();
    KLIMEKeyboardNotificationInfo info{scaleRect(begin, sx, sy), scaleRect(end, sx, sy),
                                       static_cast<float>(notification.duration)};

    KLIMEDispatcher* pDispatcher = KLIMEDispatcher::sharedDispatcher();
    switch (notification.name)
    {
    case KLKeyboardNotificationName::WillShow:
        setKeyboardShowNotification(&notification);
        pDispatcher->dispatchKeyboardWillShow(info);
        break;
    case KLKeyboardNotificationName::DidShow:
        pDispatcher->dispatchKeyboardDidShow(info);
        m_caretRect =
            KLRect(info.end.origin.x, viewHeight - (info.end.origin.y + info.end.size.height + kSmallSystemFontSize),
                   info.end.size.width, 0.0f);
        m_bKeyboardShown = true;
        break;
    case KLKeyboardNotificationName::WillHide:
        pDispatcher->dispatchKeyboardWillHide(info);
        break;
    case KLKeyboardNotificationName::DidHide:
        m_caretRect = KLRectZero;
        pDispatcher->dispatchKeyboardDidHide(info);
        m_bKeyboardShown = false;
        break;
    }
}

void EAGLView::insertText(const char* text)
{
    m_markedText.clear();
    if (text != nullptr)
    {
        KLIMEDispatcher::sharedDispatcher()->dispatchInsertText(text, static_cast<int>(std::strlen(text)));
    }
}

void EAGLView::deleteBackward()
{
    m_markedText.clear();
    KLIMEDispatcher::sharedDispatcher()->dispatchDeleteBackward();
}

void EAGLView::setMarkedText(const char* text)
{
    m_markedText = text != nullptr ? text : "";
}

void EAGLView::unmarkText()
{
    if (m_markedText.empty())
    {
        return;
    }
    // Taken first: the text-input object may type again from its callback.
    std::string marked;
    marked.swap(m_markedText);
    KLIMEDispatcher::sharedDispatcher()->dispatchInsertText(marked.c_str(), static_cast<int>(marked.size()));
}

void EAGLView::doAnimationWhenKeyboardMoveWithDuration(float /*duration*/, float distance)
{
    float d = std::max(distance, 0.0f) * KLEGLView::sharedOpenGLView()->getScaleY();
    if (m_fContentScaleFactor != 0.0f)
    {
        d /= m_fContentScaleFactor;
    }
    KLRect frame = m_originalRect;
    switch (keyboardOrientation())
    {
    case UIInterfaceOrientationPortrait:
        frame.origin.y -= d;
        break;
    case UIInterfaceOrientationPortraitUpsideDown:
        frame.origin.y += d;
        break;
    case UIInterfaceOrientationLandscapeRight:
        frame.origin.x += d;
        break;
    case UIInterfaceOrientationLandscapeLeft:
        frame.origin.x -= d;
        break;
    default:
        return;
    }
    // The move is immediate: the next presented frame shows the view at its new place.
    int previousX = 0;
    int previousY = 0;
    windowDrawOffset(&previousX, &previousY);
    m_frame = frame;
    moveWindowDrawing(previousX, previousY);
}

bool EAGLView::windowDrawOffset(int* x, int* y) const
{
    *x = 0;
    *y = 0;
    if (m_pRenderer == nullptr || !m_pRenderer->hasWindowSurface())
    {
        return false;
    }
    // GL's rows run bottom up: a view moved down draws lower.
    *x = presentOffsetX();
    *y = -presentOffsetY();
    return *x != 0 || *y != 0;
}

void EAGLView::placeInWindow(unsigned int box) const
{
    int x = 0;
    int y = 0;
    if (!windowDrawOffset(&x, &y) || (box != GL_VIEWPORT && box != GL_SCISSOR_BOX))
    {
        return;
    }
    GLint values[4] = {};
    glGetIntegerv(box, values);
    if (box == GL_VIEWPORT)
    {
        glViewport(values[0] + x, values[1] + y, values[2], values[3]);
    }
    else
    {
        glScissor(values[0] + x, values[1] + y, values[2], values[3]);
    }
}

void EAGLView::moveWindowDrawing(int previousX, int previousY)
{
    int x = 0;
    int y = 0;
    windowDrawOffset(&x, &y);
    if ((x == previousX && y == previousY) || !makeCurrent())
    {
        return;
    }
    GLint viewport[4] = {};
    GLint scissor[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_SCISSOR_BOX, scissor);
    glViewport(viewport[0] + x - previousX, viewport[1] + y - previousY, viewport[2], viewport[3]);
    glScissor(scissor[0] + x - previousX, scissor[1] + y - previousY, scissor[2], scissor[3]);
}

void EAGLView::doAnimationWhenAnotherEditBeClicked()
{
    if (m_bHasKeyboardShowNotification)
    {
        const KLKeyboardNotification again = m_keyboardShowNotification;
        KLKeyboardNotificationCenter::defaultCenter()->postNotification(again);
    }
}

void EAGLView::handleTouchesAfterKeyboardShow()
{
    if (CustomUITextField* pField = respondingTextField())
    {
        pField->resignFirstResponder();
    }
}

void EAGLView::forwardTouches(int phase, const EAGLTouch* touches, int count)
{
    int ids[kMaxTouchesPerEvent];
    float xs[kMaxTouchesPerEvent];
    float ys[kMaxTouchesPerEvent];
    const int num = std::min(count, kMaxTouchesPerEvent);
    for (int i = 0; i < num; ++i)
    {
        ids[i] = touches[i].id;
        xs[i] = touches[i].x * m_fContentScaleFactor;
        ys[i] = touches[i].y * m_fContentScaleFactor;
    }
    KLEGLView* pGLView = KLEGLView::sharedOpenGLView();
    switch (phase)
    {
    case kPhaseBegan:
        pGLView->handleTouchesBegin(num, ids, xs, ys);
        break;
    case kPhaseMoved:
        pGLView->handleTouchesMove(num, ids, xs, ys);
        break;
    case kPhaseEnded:
        pGLView->handleTouchesEnd(num, ids, xs, ys);
        break;
    default:
        pGLView->handleTouchesCancel(num, ids, xs, ys);
        break;
    }
}

void EAGLView::rememberTouches(int phase, const EAGLTouch* touches, int count)
{
    for (int i = 0; i < count; ++i)
    {
        const EAGLTouch& touch = touches[i];
        auto open = std::find_if(m_openTouches.begin(), m_openTouches.end(),
                                 [&touch](const OpenTouch& candidate) { return candidate.id == touch.id; });
        if (phase == kPhaseEnded || phase == kPhaseCancelled)
        {
            if (open != m_openTouches.end())
            {
                m_openTouches.erase(open);
            }
        }
        else if (open != m_openTouches.end())
        {
            open->x = touch.x;
            open->y = touch.y;
        }
        else if (phase == kPhaseBegan)
        {
            m_openTouches.push_back(OpenTouch{touch.id, touch.x, touch.y});
        }
    }
}

void EAGLView::touchesBegan(const EAGLTouch* touches, int count)
{
    if (m_bKeyboardShown)
    {
        handleTouchesAfterKeyboardShow();
        return;
    }
    if (touches == nullptr || count <= 0)
    {
        return;
    }
    count = std::min(count, kMaxTouchesPerEvent);
    rememberTouches(kPhaseBegan, touches, count);
    forwardTouches(kPhaseBegan, touches, count);
}

void EAGLView::touchesMoved(const EAGLTouch* touches, int count)
{
    if (m_bKeyboardShown || touches == nullptr || count <= 0)
    {
        return;
    }
    count = std::min(count, kMaxTouchesPerEvent);
    rememberTouches(kPhaseMoved, touches, count);
    forwardTouches(kPhaseMoved, touches, count);
}

void EAGLView::touchesEnded(const EAGLTouch* touches, int count)
{
    if (m_bKeyboardShown || touches == nullptr || count < 0)
    {
        return;
    }
    count = std::min(count, kMaxTouchesPerEvent);
    rememberTouches(kPhaseEnded, touches, count);
    forwardTouches(kPhaseEnded, touches, count);
}

void EAGLView::touchesCancelled(const EAGLTouch* touches, int count)
{
    if (m_bKeyboardShown || touches == nullptr || count < 0)
    {
        return;
    }
    count = std::min(count, kMaxTouchesPerEvent);
    rememberTouches(kPhaseCancelled, touches, count);
    forwardTouches(kPhaseCancelled, touches, count);
}

void EAGLView::cancelAllTouches()
{
    // The list is taken first: cancelling must reach the engine whatever a handler does.
    std::vector<OpenTouch> open;
    open.swap(m_openTouches);
    m_fingers.clear();
    m_bMouseDown = false;
    for (std::size_t first = 0; first < open.size(); first += kMaxTouchesPerEvent)
    {
        EAGLTouch touches[kMaxTouchesPerEvent];
        const int count = static_cast<int>(std::min<std::size_t>(kMaxTouchesPerEvent, open.size() - first));
        for (int i = 0; i < count; ++i)
        {
            const OpenTouch& touch = open[first + static_cast<std::size_t>(i)];
            touches[i] = EAGLTouch{touch.id, touch.x, touch.y};
        }
        forwardTouches(kPhaseCancelled, touches, count);
    }
}

void EAGLView::deliverLifecycleEvent(KLLifecycleEvent event)
{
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
    if (m_pWindow != nullptr)
    {
        return true;
    }
    // SDL never draws into the window with GL of its own: in X11 the view's context draws the
    // frames into it, elsewhere they are copied into a plain window surface, and an SDL-made GL
    // surface would compete with the view's context on this thread.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Only the window system the environment names is tried: the library of another one would
    // complain on the terminal that it finds none (Wayland's without XDG_RUNTIME_DIR).
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (wayland == nullptr || wayland[0] == '\0')
    {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    }
    if (!displayExists() || SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)
    {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    SDL_Window* window =
        SDL_CreateWindow(title != nullptr ? title : "", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         static_cast<int>(m_frame.size.width), static_cast<int>(m_frame.size.height), SDL_WINDOW_SHOWN);
    if (window == nullptr)
    {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    m_pWindow = window;
    attachRendererToWindow();
    m_bQuitRequested = false;
    m_bWindowActive = true;
    m_bWindowMinimised = false;
    // The window's text input runs only while the soft keyboard is up.
    if (m_bSoftKeyboardUp)
    {
        SDL_StartTextInput();
    }
    else
    {
        SDL_StopTextInput();
    }
    didMoveToWindow();
    return true;
}

void EAGLView::attachRendererToWindow()
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(static_cast<SDL_Window*>(m_pWindow), &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
    {
        return;
    }
    watchX11Window(static_cast<unsigned long>(info.info.x11.window));
    if (m_pRenderer == nullptr)
    {
        return;
    }
    // Elsewhere (or when the window system refuses) frames are copied into the window instead.
    if (m_pRenderer->attachToX11Window(info.info.x11.display, static_cast<unsigned long>(info.info.x11.window)))
    {
        m_context = m_pRenderer->context();
        m_bVideoHeldByRenderer = true;
        // The backing is the window's drawable now; a view already moved draws moved.
        m_size = m_pRenderer->backingSize();
        moveWindowDrawing(0, 0);
    }
}

void EAGLView::closeWindow()
{
    if (m_pWindow == nullptr)
    {
        return;
    }
    // A context of the window system needs its connection until the renderer goes: the video
    // subsystem this window started is then ended with the view.
    const bool heldByRenderer = m_pRenderer != nullptr && m_pRenderer->hasWindowSurface();
    if (heldByRenderer)
    {
        // The view's own framebuffer shows the picture unmoved.
        int x = 0;
        int y = 0;
        windowDrawOffset(&x, &y);
        m_pRenderer->detachFromWindow();
        moveWindowDrawing(x, y);
        m_bFrameKept = false;
    }
    // Requests about a window another client destroyed fail: their errors are taken here, while
    // the handler that expects them is still there (ending the video subsystem removes it).
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    Display* goneWindowDisplay = nullptr;
    if (s_x11WindowGone && SDL_GetWindowWMInfo(static_cast<SDL_Window*>(m_pWindow), &info) == SDL_TRUE &&
        info.subsystem == SDL_SYSWM_X11)
    {
        goneWindowDisplay = info.info.x11.display;
    }
    SDL_DestroyWindow(static_cast<SDL_Window*>(m_pWindow));
    m_pWindow = nullptr;
    if (goneWindowDisplay != nullptr)
    {
        XSync(goneWindowDisplay, False);
    }
    if (!heldByRenderer)
    {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

int EAGLView::presentOffsetX() const
{
    return static_cast<int>((m_frame.origin.x - m_originalRect.origin.x) * m_fContentScaleFactor);
}

int EAGLView::presentOffsetY() const
{
    return static_cast<int>((m_frame.origin.y - m_originalRect.origin.y) * m_fContentScaleFactor);
}

void EAGLView::removeFromSuperview()
{
    cancelAllTouches();
    closeWindow();
}

int EAGLView::fingerTouchId(std::int64_t fingerId, bool create)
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

void EAGLView::forgetFinger(std::int64_t fingerId)
{
    m_fingers.erase(std::remove_if(m_fingers.begin(), m_fingers.end(),
                                   [fingerId](const std::pair<std::int64_t, int>& finger)
                                   { return finger.first == fingerId; }),
                    m_fingers.end());
}

void EAGLView::handleWindowEvent(const void* pEvent)
{
    const SDL_Event& event = *static_cast<const SDL_Event*>(pEvent);
    switch (event.type)
    {
    case SDL_QUIT:
        m_bQuitRequested = true;
        cancelAllTouches();
        KLDirectorCaller::sharedDirectorCaller()->stop();
        break;
    case SDL_SYSWMEVENT:
        if (event.syswm.msg != nullptr && event.syswm.msg->subsystem == SDL_SYSWM_X11 &&
            event.syswm.msg->msg.x11.event.type == DestroyNotify &&
            event.syswm.msg->msg.x11.event.xdestroywindow.window == s_watchedX11Window)
        {
            s_x11WindowGone = true;
        }
        break;
    case SDL_WINDOWEVENT:
        // The application hears resign before background and foreground before active, each
        // once, whatever order the window system reports focus and minimising in.
        switch (event.window.event)
        {
        case SDL_WINDOWEVENT_FOCUS_LOST:
            if (m_bWindowActive)
            {
                m_bWindowActive = false;
                deliverLifecycleEvent(KLLifecycleEvent::Resign);
            }
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            if (m_bWindowMinimised)
            {
                m_bWindowMinimised = false;
                deliverLifecycleEvent(KLLifecycleEvent::Foreground);
            }
            if (!m_bWindowActive)
            {
                m_bWindowActive = true;
                deliverLifecycleEvent(KLLifecycleEvent::Active);
            }
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
            if (m_bWindowActive)
            {
                m_bWindowActive = false;
                deliverLifecycleEvent(KLLifecycleEvent::Resign);
            }
            if (!m_bWindowMinimised)
            {
                m_bWindowMinimised = true;
                deliverLifecycleEvent(KLLifecycleEvent::Background);
            }
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
            if (m_bWindowMinimised)
            {
                m_bWindowMinimised = false;
                deliverLifecycleEvent(KLLifecycleEvent::Foreground);
            }
            break;
        default:
            break;
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (event.button.which != SDL_TOUCH_MOUSEID && event.button.button == SDL_BUTTON_LEFT)
        {
            m_bMouseDown = true;
            const EAGLTouch touch =
                touchFromWindow(kMouseTouchId, static_cast<float>(event.button.x), static_cast<float>(event.button.y));
            touchesBegan(&touch, 1);
        }
        break;
    case SDL_MOUSEMOTION:
        if (event.motion.which != SDL_TOUCH_MOUSEID && m_bMouseDown)
        {
            const EAGLTouch touch =
                touchFromWindow(kMouseTouchId, static_cast<float>(event.motion.x), static_cast<float>(event.motion.y));
            touchesMoved(&touch, 1);
        }
        break;
    case SDL_MOUSEBUTTONUP:
        if (event.button.which != SDL_TOUCH_MOUSEID && event.button.button == SDL_BUTTON_LEFT && m_bMouseDown)
        {
            m_bMouseDown = false;
            const EAGLTouch touch =
                touchFromWindow(kMouseTouchId, static_cast<float>(event.button.x), static_cast<float>(event.button.y));
            touchesEnded(&touch, 1);
        }
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
    {
        if (event.tfinger.touchId == SDL_MOUSE_TOUCHID)
        {
            break;
        }
        const int id = fingerTouchId(event.tfinger.fingerId, event.type == SDL_FINGERDOWN);
        if (id < 0)
        {
            break;
        }
        // Finger positions come normalised to the window.
        const EAGLTouch touch =
            touchFromWindow(id, event.tfinger.x * m_frame.size.width, event.tfinger.y * m_frame.size.height);
        if (event.type == SDL_FINGERDOWN)
        {
            touchesBegan(&touch, 1);
        }
        else if (event.type == SDL_FINGERMOTION)
        {
            touchesMoved(&touch, 1);
        }
        else
        {
            forgetFinger(event.tfinger.fingerId);
            touchesEnded(&touch, 1);
        }
        break;
    }
    case SDL_TEXTINPUT:
    case SDL_KEYDOWN:
        handleKeyboardEvent(pEvent);
        break;
    default:
        break;
    }
}

void EAGLView::handleKeyboardEvent(const void* pEvent)
{
    if (!m_bSoftKeyboardUp)
    {
        return;
    }
    const SDL_Event& event = *static_cast<const SDL_Event*>(pEvent);
    CustomUITextField* pField = respondingTextField();
    if (event.type == SDL_TEXTINPUT)
    {
        if (pField != nullptr)
        {
            pField->insertText(event.text.text);
        }
        else if (m_bFirstResponder)
        {
            insertText(event.text.text);
        }
        return;
    }
    switch (event.key.keysym.sym)
    {
    case SDLK_BACKSPACE:
        if (pField != nullptr)
        {
            pField->deleteBackward();
        }
        else if (m_bFirstResponder)
        {
            deleteBackward();
        }
        break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        // The keyboard's return key: a text field asks its delegate, the engine gets a newline.
        if (pField != nullptr)
        {
            pField->returnKey();
        }
        else if (m_bFirstResponder)
        {
            insertText("\n");
        }
        break;
    default:
        break;
    }
}

EAGLTouch EAGLView::touchFromWindow(int id, float x, float y) const
{
    return EAGLTouch{id, x - (m_frame.origin.x - m_originalRect.origin.x),
                     y - (m_frame.origin.y - m_originalRect.origin.y)};
}

void EAGLView::pollEvents()
{
    if (m_pWindow == nullptr)
    {
        return;
    }
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0)
    {
        handleWindowEvent(&event);
    }
    if (s_x11WindowGone && !m_bQuitRequested)
    {
        // Destroyed by another client: the same end as the player closing it.
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        handleWindowEvent(&quit);
    }
}

bool EAGLView::readPixels(std::vector<std::uint8_t>& rgba, int* width, int* height)
{
    if (m_pRenderer == nullptr || !makeCurrent())
    {
        return false;
    }
    const int w = static_cast<int>(m_size.width);
    const int h = static_cast<int>(m_size.height);
    if (w <= 0 || h <= 0)
    {
        return false;
    }
    const std::size_t rowBytes = static_cast<std::size_t>(w) * 4;
    rgba.resize(rowBytes * static_cast<std::size_t>(h));

    GLint previousFramebuffer = 0;
    GLint previousAlignment = 4;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer);
    glGetIntegerv(GL_PACK_ALIGNMENT, &previousAlignment);
    glBindFramebuffer(GL_FRAMEBUFFER, m_pRenderer->defaultFrameBuffer());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glPixelStorei(GL_PACK_ALIGNMENT, previousAlignment);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previousFramebuffer));

    // A window shows its pixels opaque, whatever alpha its framebuffer keeps.
    if (m_pRenderer->hasWindowSurface())
    {
        for (std::size_t alpha = 3; alpha < rgba.size(); alpha += 4)
        {
            rgba[alpha] = 0xFF;
        }
    }
    // GL's rows run bottom to top.
    for (int y = 0; y < h / 2; ++y)
    {
        std::swap_ranges(rgba.begin() + static_cast<std::ptrdiff_t>(rowBytes * static_cast<std::size_t>(y)),
                         rgba.begin() + static_cast<std::ptrdiff_t>(rowBytes * static_cast<std::size_t>(y + 1)),
                         rgba.begin() + static_cast<std::ptrdiff_t>(rowBytes * static_cast<std::size_t>(h - 1 - y)));
    }
    if (width != nullptr)
    {
        *width = w;
    }
    if (height != nullptr)
    {
        *height = h;
    }
    return true;
}

bool EAGLView::saveScreenshot(const char* path)
{
    std::vector<std::uint8_t> read;
    int width = m_keptWidth;
    int height = m_keptHeight;
    if (path == nullptr || (!m_bFrameKept && !readPixels(read, &width, &height)))
    {
        return false;
    }
    const std::vector<std::uint8_t>& pixels = m_bFrameKept ? m_keptFrame : read;
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    const int written = png_image_write_to_file(&image, path, 0, pixels.data(), 0, nullptr);
    png_image_free(&image);
    return written != 0;
}

void EAGLView::presentToWindow()
{
    int width = 0;
    int height = 0;
    if (!readPixels(m_presentPixels, &width, &height))
    {
        return;
    }
    SDL_Window* window = static_cast<SDL_Window*>(m_pWindow);
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (surface == nullptr)
    {
        return;
    }
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0)
    {
        return;
    }
    // A view moved out of the keyboard's way shows shifted in its window.
    const int dx = presentOffsetX();
    const int dy = presentOffsetY();
    if (dx != 0 || dy != 0)
    {
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    }
    const int srcX = std::max(0, -dx);
    const int srcY = std::max(0, -dy);
    const int dstX = std::max(0, dx);
    const int dstY = std::max(0, dy);
    const int w = std::min(width - srcX, surface->w - dstX);
    const int h = std::min(height - srcY, surface->h - dstY);
    if (w > 0 && h > 0)
    {
        const std::uint8_t* src =
            m_presentPixels.data() + (static_cast<std::size_t>(srcY) * static_cast<std::size_t>(width) + srcX) * 4;
        std::uint8_t* dst = static_cast<std::uint8_t*>(surface->pixels) +
                            static_cast<std::ptrdiff_t>(dstY) * surface->pitch +
                            static_cast<std::ptrdiff_t>(dstX) * surface->format->BytesPerPixel;
        SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_RGBA32, src, width * 4, surface->format->format, dst, surface->pitch);
    }
    if (SDL_MUSTLOCK(surface))
    {
        SDL_UnlockSurface(surface);
    }
    SDL_UpdateWindowSurface(window);
}

void EAGLView::makeSharedContextCurrent()
{
    if (s_pSharedView != nullptr)
    {
        s_pSharedView->makeCurrent();
    }
}

void EAGLView::runLoopSource()
{
    EAGLView* pView = s_pSharedView;
    if (pView == nullptr)
    {
        return;
    }
    // Handlers may release the view: it stays alive for the whole pass.
    pView->retain();
    if (pView->m_bNeedsLayout)
    {
        pView->layoutSubviews();
    }
    pView->pollEvents();
    if (pView->m_pInputScript != nullptr)
    {
        pView->m_pInputScript->playNextFrame(*pView);
    }
    // Calls asked for during this pass wait for the next one.
    std::vector<std::pair<KLObject*, void (*)(KLObject*)>> calls;
    calls.swap(pView->m_nextPassCalls);
    for (auto& call : calls)
    {
        call.second(call.first);
        call.first->release();
    }
    pView->release();
}

} // namespace kiln
