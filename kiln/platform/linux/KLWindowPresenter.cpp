#include "kiln/platform/linux/KLWindowPresenter.h"

#include "kiln/platform/linux/EAGLView.h"
#include "kiln/platform/linux/KLBrokenPipeGuard.h"
#include "kiln/platform/linux/KLWindowEventPump.h"

#include <GLES2/gl2.h>
#include <SDL.h>
#include <SDL_syswm.h>
#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace kiln
{

namespace
{

// Whether a window system is there to open a window on.
bool displayExists()
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 != nullptr && x11[0] != '\0') || (wayland != nullptr && wayland[0] != '\0');
}

// The window's X11 handles; false when it is not an X11 window.
bool x11WindowInfo(void* pWindow, SDL_SysWMinfo* info)
{
    SDL_VERSION(&info->version);
    return SDL_GetWindowWMInfo(static_cast<SDL_Window*>(pWindow), info) == SDL_TRUE && info->subsystem == SDL_SYSWM_X11;
}

} // namespace

KLWindowPresenter::KLWindowPresenter(EAGLView& view)
    : m_view(view), m_pWindow(nullptr), m_bKeepsFrames(false), m_bFrameKept(false), m_keptWidth(0), m_keptHeight(0),
      m_bVideoHeldByRenderer(false)
{
}

bool KLWindowPresenter::openWindow(const char* title)
{
    KLBrokenPipeGuard guard;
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
    const KLRect& frame = m_view.frame();
    SDL_Window* window =
        SDL_CreateWindow(title != nullptr ? title : "", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         static_cast<int>(frame.size.width), static_cast<int>(frame.size.height), SDL_WINDOW_SHOWN);
    if (window == nullptr)
    {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    m_pWindow = window;
    attachRendererToWindow();
    return true;
}

void KLWindowPresenter::attachRendererToWindow()
{
    SDL_SysWMinfo info;
    if (!x11WindowInfo(m_pWindow, &info))
    {
        return;
    }
    KLWindowEventPump::watchX11Window(static_cast<unsigned long>(info.info.x11.window));
    KLES2Renderer* pRenderer = m_view.renderer();
    if (pRenderer == nullptr)
    {
        return;
    }
    // Elsewhere (or when the window system refuses) frames are copied into the window instead.
    if (pRenderer->attachToX11Window(info.info.x11.display, static_cast<unsigned long>(info.info.x11.window)))
    {
        m_view.m_context = pRenderer->context();
        m_bVideoHeldByRenderer = true;
        // The backing is the window's drawable now; a view already moved draws moved.
        m_view.m_size = pRenderer->backingSize();
        moveWindowDrawing(0, 0);
    }
}

void KLWindowPresenter::closeWindow()
{
    if (m_pWindow == nullptr)
    {
        return;
    }
    KLBrokenPipeGuard guard;
    // A context of the window system needs its connection until the renderer goes: the video
    // subsystem this window started is then ended with the view.
    KLES2Renderer* pRenderer = m_view.renderer();
    const bool heldByRenderer = pRenderer != nullptr && pRenderer->hasWindowSurface();
    if (heldByRenderer)
    {
        // The view's own framebuffer shows the picture unmoved.
        int x = 0;
        int y = 0;
        windowDrawOffset(&x, &y);
        pRenderer->detachFromWindow();
        moveWindowDrawing(x, y);
        m_bFrameKept = false;
    }
    // Requests about a window another client destroyed fail: their errors are taken here, while
    // the handler that expects them is still there (ending the video subsystem removes it).
    SDL_SysWMinfo info;
    Display* goneWindowDisplay = nullptr;
    if (KLWindowEventPump::isX11WindowGone() && x11WindowInfo(m_pWindow, &info))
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

void KLWindowPresenter::releaseVideo()
{
    if (m_bVideoHeldByRenderer)
    {
        KLBrokenPipeGuard guard;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

void KLWindowPresenter::swapBuffers()
{
    KLES2Renderer* pRenderer = m_view.renderer();
    if (pRenderer == nullptr)
    {
        return;
    }
    KLBrokenPipeGuard guard;
    const bool multiSampling = pRenderer->multiSampling();
    if (multiSampling)
    {
        pRenderer->resolveMultisample();
    }
    if (KLWindowEventPump::isX11WindowGone())
    {
        // Another client destroyed the window: nothing is presented into it any more.
        glFlush();
    }
    else if (pRenderer->hasWindowSurface())
    {
        // The frame is in the window's back buffer until the swap.
        m_bFrameKept = m_bKeepsFrames && readPixels(m_keptFrame, &m_keptWidth, &m_keptHeight);
        pRenderer->presentToWindow();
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
        glBindFramebuffer(GL_FRAMEBUFFER, pRenderer->msaaFrameBuffer());
    }
}

bool KLWindowPresenter::isWindowGone() const
{
    const KLES2Renderer* pRenderer = m_view.renderer();
    return pRenderer != nullptr && pRenderer->hasWindowSurface() && KLWindowEventPump::isX11WindowGone();
}

bool KLWindowPresenter::windowDrawOffset(int* x, int* y) const
{
    *x = 0;
    *y = 0;
    const KLES2Renderer* pRenderer = m_view.renderer();
    if (pRenderer == nullptr || !pRenderer->hasWindowSurface())
    {
        return false;
    }
    // GL's rows run bottom up: a view moved down draws lower.
    *x = presentOffsetX();
    *y = -presentOffsetY();
    return *x != 0 || *y != 0;
}

void KLWindowPresenter::placeInWindow(unsigned int box) const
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

void KLWindowPresenter::moveWindowDrawing(int previousX, int previousY)
{
    int x = 0;
    int y = 0;
    windowDrawOffset(&x, &y);
    if ((x == previousX && y == previousY) || !m_view.makeCurrent())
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

int KLWindowPresenter::presentOffsetX() const
{
    return static_cast<int>(m_view.moveOffset().x * m_view.contentScaleFactor());
}

int KLWindowPresenter::presentOffsetY() const
{
    return static_cast<int>(m_view.moveOffset().y * m_view.contentScaleFactor());
}

bool KLWindowPresenter::readPixels(std::vector<std::uint8_t>& rgba, int* width, int* height)
{
    KLES2Renderer* pRenderer = m_view.renderer();
    if (pRenderer == nullptr || isWindowGone() || !m_view.makeCurrent())
    {
        return false;
    }
    const KLSize size = m_view.surfaceSize();
    const int w = static_cast<int>(size.width);
    const int h = static_cast<int>(size.height);
    if (w <= 0 || h <= 0)
    {
        return false;
    }
    const std::size_t rowBytes = static_cast<std::size_t>(w) * 4;
    rgba.resize(rowBytes * static_cast<std::size_t>(h));
    // Reading the window's framebuffer may ask the server about the window.
    KLBrokenPipeGuard guard;

    GLint previousFramebuffer = 0;
    GLint previousAlignment = 4;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer);
    glGetIntegerv(GL_PACK_ALIGNMENT, &previousAlignment);
    glBindFramebuffer(GL_FRAMEBUFFER, pRenderer->defaultFrameBuffer());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glPixelStorei(GL_PACK_ALIGNMENT, previousAlignment);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previousFramebuffer));

    // A window shows its pixels opaque, whatever alpha its framebuffer keeps.
    if (pRenderer->hasWindowSurface())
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

bool KLWindowPresenter::saveScreenshot(const char* path)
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

void KLWindowPresenter::presentToWindow()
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

} // namespace kiln
