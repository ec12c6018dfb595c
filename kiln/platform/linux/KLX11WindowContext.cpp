/*
 * Creates a GL ES 2 context through GLX for one X11 window and moves it to a 1×1 pbuffer once the
 * window goes. create checks that the server offers the ES 2 profile and the context-creation
 * entry point, picks the framebuffer configuration matching the window's visual, then creates the
 * context while X errors are ignored. The configuration is kept so that detachFromWindow can build
 * the pbuffer from it later. makeCurrent binds the window while there is one and the pbuffer after
 * that. The destructor releases the context if it is current, then destroys it and any pbuffer.
 */
#include "kiln/platform/linux/KLX11WindowContext.h"

#include "kiln/platform/linux/KLBrokenPipeGuard.h"

// Only the window-system interface here: the GL ES calls are made elsewhere, and desktop GL's
// header (which GLX brings) does not mix with GL ES's.
#include <GL/glx.h>
#include <GL/glxext.h>

#include <cstring>

namespace kiln
{

namespace
{

// A match counts only when it is bounded by the string's start or a space, and by its end or a
// space. So "GLX_EXT_a" inside "GLX_EXT_a_b" is skipped, and the search resumes one character past
// that hit.
bool hasExtension(const char* extensions, const char* name)
{
    if (extensions == nullptr)
    {
        return false;
    }
    const std::size_t length = std::strlen(name);
    for (const char* found = std::strstr(extensions, name); found != nullptr; found = std::strstr(found + 1, name))
    {
        const bool starts = found == extensions || found[-1] == ' ';
        const bool ends = found[length] == '\0' || found[length] == ' ';
        if (starts && ends)
        {
            return true;
        }
    }
    return false;
}

// The double-buffered RGBA configuration whose visual is the window's, with the depth and
// stencil buffers asked for.
GLXFBConfig configForWindow(Display* display, Window window, int depthBits, int stencilBits)
{
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) == 0 || attributes.visual == nullptr)
    {
        return nullptr;
    }
    const VisualID visual = XVisualIDFromVisual(attributes.visual);
    const int configAttribs[] = {GLX_DRAWABLE_TYPE,
                                 GLX_WINDOW_BIT | GLX_PBUFFER_BIT,
                                 GLX_RENDER_TYPE,
                                 GLX_RGBA_BIT,
                                 GLX_DOUBLEBUFFER,
                                 True,
                                 GLX_DEPTH_SIZE,
                                 depthBits,
                                 GLX_STENCIL_SIZE,
                                 stencilBits,
                                 None};
    int count = 0;
    // With no matching configuration, count stays 0, so the loop does nothing and null is
    // returned. The list is freed only when the server returned one.
    GLXFBConfig* configs = glXChooseFBConfig(display, XScreenNumberOfScreen(attributes.screen), configAttribs, &count);
    GLXFBConfig chosen = nullptr;
    // The first configuration whose visual id equals the window's is taken, so the context's
    // framebuffer fits the window.
    for (int i = 0; i < count && chosen == nullptr; ++i)
    {
        int id = 0;
        if (glXGetFBConfigAttrib(display, configs[i], GLX_VISUAL_ID, &id) == Success &&
            static_cast<VisualID>(id) == visual)
        {
            chosen = configs[i];
        }
    }
    if (configs != nullptr)
    {
        XFree(configs);
    }
    return chosen;
}

// Creating a context may raise an X error (a missing profile): that is a refusal, not a reason
// to end the process, as Xlib's default handler would.
int ignoreXError(Display* /*display*/, XErrorEvent* /*event*/)
{
    return 0;
}

} // namespace

std::unique_ptr<KLX11WindowContext> KLX11WindowContext::create(void* x11Display, unsigned long x11Window, int depthBits,
                                                               int stencilBits)
{
    Display* display = static_cast<Display*>(x11Display);
    // Rejected before any request reaches the server.
    if (display == nullptr || x11Window == 0)
    {
        return nullptr;
    }
    KLBrokenPipeGuard guard;
    const char* extensions = glXQueryExtensionsString(display, DefaultScreen(display));
    const auto createContextAttribs = reinterpret_cast<PFNGLXCREATECONTEXTATTRIBSARBPROC>(
        glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXCreateContextAttribsARB")));
    // Both the ES 2 profile extension and the entry point are needed. Either one alone leaves no
    // way to ask for an ES context.
    if (!hasExtension(extensions, "GLX_EXT_create_context_es2_profile") || createContextAttribs == nullptr)
    {
        return nullptr;
    }
    GLXFBConfig config = configForWindow(display, x11Window, depthBits, stencilBits);
    if (config == nullptr)
    {
        return nullptr;
    }
    const int contextAttribs[] = {
        GLX_CONTEXT_MAJOR_VERSION_ARB,   2,   GLX_CONTEXT_MINOR_VERSION_ARB, 0, GLX_CONTEXT_PROFILE_MASK_ARB,
        GLX_CONTEXT_ES2_PROFILE_BIT_EXT, None};
    // The first sync drains errors from earlier requests, so ignoreXError does not swallow them.
    // The second sync makes this request's errors arrive while that handler is still installed.
    // Only after that is the previous handler restored.
    XSync(display, False);
    int (*previousHandler)(Display*, XErrorEvent*) = XSetErrorHandler(ignoreXError);
    // The context shares with no other context and asks for direct rendering.
    GLXContext context = createContextAttribs(display, config, nullptr, True, contextAttribs);
    XSync(display, False);
    XSetErrorHandler(previousHandler);
    if (context == nullptr)
    {
        return nullptr;
    }
    // The configuration is stored because detachFromWindow builds its pbuffer from it.
    std::unique_ptr<KLX11WindowContext> result(new KLX11WindowContext());
    result->m_display = display;
    result->m_config = config;
    result->m_context = context;
    result->m_window = x11Window;
    return result;
}

KLX11WindowContext::~KLX11WindowContext()
{
    KLBrokenPipeGuard guard;
    Display* display = static_cast<Display*>(m_display);
    // The context is released first, so it is not left current on this thread once it is
    // destroyed.
    if (isCurrent())
    {
        releaseCurrent();
    }
    glXDestroyContext(display, static_cast<GLXContext>(m_context));
    // A pbuffer exists only if detachFromWindow created one.
    if (m_pbuffer != 0)
    {
        glXDestroyPbuffer(display, m_pbuffer);
    }
}

bool KLX11WindowContext::isCurrent() const
{
    // This compares only against the calling thread's current context.
    return glXGetCurrentContext() == static_cast<GLXContext>(m_context);
}

bool KLX11WindowContext::makeCurrent()
{
    // An early return here skips both the rebinding and resetting the swap interval.
    if (isCurrent())
    {
        return true;
    }
    KLBrokenPipeGuard guard;
    Display* display = static_cast<Display*>(m_display);
    // After detachFromWindow, m_window is 0, so the pbuffer is used. If the pbuffer could not be
    // created, both are 0 and the call fails.
    const GLXDrawable drawable = m_window != 0 ? m_window : m_pbuffer;
    if (drawable == 0 || glXMakeContextCurrent(display, drawable, drawable, static_cast<GLXContext>(m_context)) != True)
    {
        return false;
    }
    // The swap interval is set only with a window, since a pbuffer is never swapped.
    if (m_window != 0)
    {
        // The frame pump paces the frames: the swap waits for nothing.
        const auto swapInterval = reinterpret_cast<PFNGLXSWAPINTERVALMESAPROC>(
            glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalMESA")));
        if (swapInterval != nullptr)
        {
            // An interval of 0 means swaps do not wait for the vertical retrace.
            swapInterval(0);
        }
    }
    return true;
}

void KLX11WindowContext::releaseCurrent()
{
    KLBrokenPipeGuard guard;
    glXMakeContextCurrent(static_cast<Display*>(m_display), None, None, nullptr);
}

bool KLX11WindowContext::swapBuffers()
{
    if (m_window == 0)
    {
        // After detachFromWindow there is nothing to show.
        return false;
    }
    KLBrokenPipeGuard guard;
    glXSwapBuffers(static_cast<Display*>(m_display), m_window);
    return true;
}

bool KLX11WindowContext::windowSize(int* width, int* height) const
{
    KLBrokenPipeGuard guard;
    XWindowAttributes attributes;
    // The size is read from the server on every call, so it follows resizes.
    if (m_window == 0 || XGetWindowAttributes(static_cast<Display*>(m_display), m_window, &attributes) == 0)
    {
        return false;
    }
    *width = attributes.width;
    *height = attributes.height;
    return true;
}

void KLX11WindowContext::detachFromWindow()
{
    if (m_window == 0)
    {
        return;
    }
    KLBrokenPipeGuard guard;
    const bool wasCurrent = isCurrent();
    Display* display = static_cast<Display*>(m_display);
    // The pbuffer is created once and reused. 1×1 is enough because only drawing into framebuffer
    // objects continues.
    if (m_pbuffer == 0)
    {
        const int pbufferAttribs[] = {GLX_PBUFFER_WIDTH, 1, GLX_PBUFFER_HEIGHT, 1, None};
        m_pbuffer = glXCreatePbuffer(display, static_cast<GLXFBConfig>(m_config), pbufferAttribs);
    }
    // The context is released while m_window still names the window. Clearing m_window first lets
    // makeCurrent below pick the pbuffer.
    if (wasCurrent)
    {
        releaseCurrent();
    }
    m_window = 0;
    // The context is made current again only if it was current before. Otherwise the next
    // makeCurrent binds the pbuffer.
    if (wasCurrent)
    {
        makeCurrent();
    }
}

} // namespace kiln
