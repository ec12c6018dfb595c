#include "kiln/platform/linux/EAGLView.h"

#include "kiln/base/KLAssert.h"
#include "kiln/core/KLConfiguration.h"
#include "kiln/gl/klGLFrame.h"
#include "kiln/platform/KLEGLView.h"
#include "kiln/platform/linux/KLDirectorCaller.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <SDL.h>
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

void frameClear(unsigned int mask)
{
    glClear(mask);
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
      m_bNeedsLayout(false), m_bKeyboardShown(false), m_bFirstResponder(false), m_bMouseDown(false),
      m_pLifecycleHandler(nullptr), m_pWindow(nullptr), m_bQuitRequested(false), m_bWindowActive(true),
      m_bWindowMinimised(false)
{
}

EAGLView::~EAGLView()
{
    if (!m_openTouches.empty())
    {
        cancelAllTouches();
    }
    closeWindow();
    if (s_pSharedView == this)
    {
        s_pSharedView = nullptr;
        removeGLHooks();
    }
    if (m_pRenderer != nullptr)
    {
        m_pRenderer->release();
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
    if (m_pWindow != nullptr)
    {
        presentToWindow();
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

bool EAGLView::becomeFirstResponder()
{
    m_bFirstResponder = true;
    return true;
}

bool EAGLView::resignFirstResponder()
{
    m_bFirstResponder = false;
    return true;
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
    if (m_bKeyboardShown || touches == nullptr || count <= 0)
    {
        // With the keyboard up a touch only dismisses it; there is no keyboard here yet.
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
    // The window only shows copies of the view's framebuffer: it needs no GL of its own, and a
    // GL-backed window surface would compete with the view's context on this thread.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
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
    m_bQuitRequested = false;
    m_bWindowActive = true;
    m_bWindowMinimised = false;
    return true;
}

void EAGLView::closeWindow()
{
    if (m_pWindow == nullptr)
    {
        return;
    }
    SDL_DestroyWindow(static_cast<SDL_Window*>(m_pWindow));
    m_pWindow = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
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
            const EAGLTouch touch{kMouseTouchId, static_cast<float>(event.button.x),
                                  static_cast<float>(event.button.y)};
            touchesBegan(&touch, 1);
        }
        break;
    case SDL_MOUSEMOTION:
        if (event.motion.which != SDL_TOUCH_MOUSEID && m_bMouseDown)
        {
            const EAGLTouch touch{kMouseTouchId, static_cast<float>(event.motion.x),
                                  static_cast<float>(event.motion.y)};
            touchesMoved(&touch, 1);
        }
        break;
    case SDL_MOUSEBUTTONUP:
        if (event.button.which != SDL_TOUCH_MOUSEID && event.button.button == SDL_BUTTON_LEFT && m_bMouseDown)
        {
            m_bMouseDown = false;
            const EAGLTouch touch{kMouseTouchId, static_cast<float>(event.button.x),
                                  static_cast<float>(event.button.y)};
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
        const EAGLTouch touch{id, event.tfinger.x * m_frame.size.width, event.tfinger.y * m_frame.size.height};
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
    default:
        break;
    }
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
    std::vector<std::uint8_t> pixels;
    int width = 0;
    int height = 0;
    if (path == nullptr || !readPixels(pixels, &width, &height))
    {
        return false;
    }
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
    const int w = std::min(width, surface->w);
    const int h = std::min(height, surface->h);
    SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_RGBA32, m_presentPixels.data(), width * 4, surface->format->format,
                      surface->pixels, surface->pitch);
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
    pView->release();
}

} // namespace kiln
