/*
 * Owns an OpenGL ES 2 context and the framebuffers the engine draws into. It switches between a
 * surfaceless EGL context drawing into its own texture-backed framebuffer and an X11 window
 * context drawing into framebuffer 0. The expected order is initWithDepthFormat, then
 * resizeFromLayer to give the buffers storage, then per frame resolveMultisample and, in a window,
 * presentToWindow. attachToX11Window and detachFromWindow rebuild the GL objects in whichever
 * context is current afterwards. The EGL display and the multisample entry points are file-scope
 * state shared by every renderer, and all GL calls assume this renderer's context is current.
 */
#include "kiln/platform/linux/KLES2Renderer.h"

#include "kiln/base/KLAssert.h"
#include "kiln/platform/KLCommon.h"
#include "kiln/platform/klGLTextureCalls.h"
#include "kiln/platform/linux/KLX11WindowContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace kiln
{

namespace
{

// Mesa's surfaceless display needs no window system: it works with and without one. It is
// never terminated: unloading the driver while the process runs gains nothing.
EGLDisplay sharedDisplay()
{
    // The display is looked up at most once per process; a failed attempt is not retried and
    // leaves EGL_NO_DISPLAY.
    static EGLDisplay s_display = EGL_NO_DISPLAY;
    static bool s_bTried = false;
    if (!s_bTried)
    {
        s_bTried = true;
        // The platform-display entry point comes from an extension, so it is fetched at run time;
        // a null pointer means the surfaceless platform cannot be asked for.
        const auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplay != nullptr)
        {
            EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
            // A display that exists but fails to initialize is treated like no display.
            if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr) == EGL_TRUE)
            {
                s_display = display;
            }
        }
    }
    return s_display;
}

bool hasExtension(const char* extensions, const char* name)
{
    // This is a substring search of EGL's or GL's space-separated extension list. A null list, as
    // returned on query failure, means absent.
    return extensions != nullptr && std::strstr(extensions, name) != nullptr;
}

// Requests client major version 2; the list is terminated by EGL_NONE.
const EGLint kContextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};

// A context for OpenGL ES 2 that draws into framebuffer objects only.
EGLContext createContext(EGLDisplay display, EGLContext shareContext)
{
    // The bound API is per thread and decides what kind of context eglCreateContext makes.
    if (eglBindAPI(EGL_OPENGL_ES_API) != EGL_TRUE)
    {
        return EGL_NO_CONTEXT;
    }
    EGLConfig config = EGL_NO_CONFIG_KHR;
    // With EGL_KHR_no_config_context, EGL_NO_CONFIG_KHR may be passed and no config is needed,
    // because the context never draws to a surface. Otherwise the first config supporting pbuffers
    // and ES2 rendering is taken.
    if (!hasExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_no_config_context"))
    {
        const EGLint configAttribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
                                        EGL_NONE};
        EGLint count = 0;
        // A successful call that matches nothing reports a count of 0; that case is also a
        // failure.
        if (eglChooseConfig(display, configAttribs, &config, 1, &count) != EGL_TRUE || count < 1)
        {
            return EGL_NO_CONTEXT;
        }
    }
    // A non-null shareContext puts the new context's objects in that context's share group.
    return eglCreateContext(display, config, shareContext, kContextAttribs);
}

// The texture format that matches the drawable's pixel format.
void colorTextureFormat(unsigned int pixelFormat, GLenum* format, GLenum* type)
{
    // Only GL_RGB565 gives a 16-bit 5-6-5 texture. Every other value, including 0 and
    // GL_RGBA8_OES, gives 8-bit RGBA.
    if (pixelFormat == GL_RGB565)
    {
        *format = GL_RGB;
        *type = GL_UNSIGNED_SHORT_5_6_5;
    }
    else
    {
        *format = GL_RGBA;
        *type = GL_UNSIGNED_BYTE;
    }
}

// The multisample entry points exist only where the driver has the extension.
PFNGLRENDERBUFFERSTORAGEMULTISAMPLEAPPLEPROC s_renderbufferStorageMultisample = nullptr;
// These pointers are process-wide and are overwritten by every renderer that asks for
// multisampling. They stay null when the extension is absent.
PFNGLRESOLVEMULTISAMPLEFRAMEBUFFERAPPLEPROC s_resolveMultisampleFramebuffer = nullptr;

bool loadMultisampleFunctions()
{
    // glGetString needs a current context, so this is called only after eglMakeCurrent has
    // succeeded.
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!hasExtension(extensions, "GL_APPLE_framebuffer_multisample"))
    {
        return false;
    }
    s_renderbufferStorageMultisample = reinterpret_cast<PFNGLRENDERBUFFERSTORAGEMULTISAMPLEAPPLEPROC>(
        eglGetProcAddress("glRenderbufferStorageMultisampleAPPLE"));
    s_resolveMultisampleFramebuffer = reinterpret_cast<PFNGLRESOLVEMULTISAMPLEFRAMEBUFFERAPPLEPROC>(
        eglGetProcAddress("glResolveMultisampleFramebufferAPPLE"));
    // The extension being advertised is not enough; both functions must also resolve.
    return s_renderbufferStorageMultisample != nullptr && s_resolveMultisampleFramebuffer != nullptr;
}

} // namespace

KLES2Renderer::KLES2Renderer()
    : m_backingWidth(0), m_backingHeight(0), m_samplesToUse(0), m_bMultiSampling(false), m_depthFormat(0),
      m_pixelFormat(0), m_defaultFramebuffer(0), m_colorTexture(0), m_depthBuffer(0), m_msaaFramebuffer(0),
      m_msaaColorbuffer(0), m_context(nullptr), m_display(nullptr), m_bShared(false)
{
}

bool KLES2Renderer::initWithDepthFormat(unsigned int depthFormat, unsigned int pixelFormat, void* sharegroup,
                                        bool multiSampling, unsigned int requestedSamples)
{
    EGLDisplay display = sharedDisplay();
    if (display == EGL_NO_DISPLAY)
    {
        return false;
    }
    // The share group is passed as an opaque pointer and is taken to be an EGLContext.
    EGLContext context =
        createContext(display, sharegroup != nullptr ? static_cast<EGLContext>(sharegroup) : EGL_NO_CONTEXT);
    if (context == EGL_NO_CONTEXT)
    {
        return false;
    }
    // The context is made current with no surface, so drawing is only possible through framebuffer
    // objects.
    if (eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context) != EGL_TRUE)
    {
        // On failure the new context is destroyed, so the members stay at their empty values.
        eglDestroyContext(display, context);
        return false;
    }
    m_context = context;
    m_display = display;
    m_bShared = sharegroup != nullptr;

    m_depthFormat = depthFormat;
    m_pixelFormat = pixelFormat;
    // Without the driver's multisample extension there is no multisampling to switch on.
    m_bMultiSampling = multiSampling && loadMultisampleFunctions();
    if (m_bMultiSampling)
    {
        GLint maxSamplesAllowed = 0;
        glGetIntegerv(GL_MAX_SAMPLES_APPLE, &maxSamplesAllowed);
        // Clamps the request to the driver's maximum and treats a negative maximum as 0. For
        // example, a maximum of 4 with 8 requested gives 4 samples, and a maximum of 8 with 2
        // requested gives 2.
        m_samplesToUse = std::min(static_cast<unsigned int>(std::max(maxSamplesAllowed, 0)), requestedSamples);
    }
    // No window context exists yet, so this makes the renderer's own framebuffer and texture
    // names; they get storage in resizeFromLayer.
    createFramebuffers();
    KL_CHECK_GL_ERROR();
    return true;
}

void KLES2Renderer::createOwnFramebuffer()
{
    // Only names are made here. The texture has no storage, so the framebuffer is incomplete until
    // allocateColorTexture runs.
    glGenFramebuffers(1, &m_defaultFramebuffer);
    KL_ASSERT(m_defaultFramebuffer != 0, "Can't create default frame buffer");
    glGenTextures(1, &m_colorTexture);
    KL_ASSERT(m_colorTexture != 0, "Can't create the colour texture");
    glBindFramebuffer(GL_FRAMEBUFFER, m_defaultFramebuffer);
}

void KLES2Renderer::createFramebuffers()
{
    // Only the headless path makes its own framebuffer, so framebuffer 0 is never passed to
    // glDeleteFramebuffers later.
    if (hasWindowSurface())
    {
        // The window's framebuffer is the default one.
        m_defaultFramebuffer = 0;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    else
    {
        createOwnFramebuffer();
    }
    if (m_bMultiSampling)
    {
        glGenFramebuffers(1, &m_msaaFramebuffer);
        KL_ASSERT(m_msaaFramebuffer != 0, "Can't create default MSAA frame buffer");
        // The multisample framebuffer stays bound so that drawing goes there first and is copied
        // out by resolveMultisample.
        glBindFramebuffer(GL_FRAMEBUFFER, m_msaaFramebuffer);
    }
}

void KLES2Renderer::deleteGLObjects()
{
    // Must run with the context that owns these names current. Each name is zeroed after deletion,
    // so a second call deletes nothing.
    if (m_defaultFramebuffer != 0)
    {
        glDeleteFramebuffers(1, &m_defaultFramebuffer);
        m_defaultFramebuffer = 0;
    }
    if (m_colorTexture != 0)
    {
        klGLTextureCalls().deleteTexture(m_colorTexture);
        m_colorTexture = 0;
    }
    if (m_depthBuffer != 0)
    {
        glDeleteRenderbuffers(1, &m_depthBuffer);
        m_depthBuffer = 0;
    }
    if (m_msaaColorbuffer != 0)
    {
        glDeleteRenderbuffers(1, &m_msaaColorbuffer);
        m_msaaColorbuffer = 0;
    }
    if (m_msaaFramebuffer != 0)
    {
        glDeleteFramebuffers(1, &m_msaaFramebuffer);
        m_msaaFramebuffer = 0;
    }
}

bool KLES2Renderer::allocateColorTexture(int width, int height)
{
    GLenum format = GL_RGB;
    GLenum type = GL_UNSIGNED_SHORT_5_6_5;
    // The initial format and type are overwritten; colorTextureFormat always writes both.
    colorTextureFormat(m_pixelFormat, &format, &type);
    klGLTextureCalls().bindTexture2D(m_colorTexture);
    // Shown one texel per pixel, never mipmapped; clamping is what a texture of any size needs.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // A null data pointer reserves storage without uploading pixels.
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), width, height, 0, format, type, nullptr);
    // glGetError also returns an error left pending before this call, and any such error counts as
    // failure here.
    const bool stored = glGetError() == GL_NO_ERROR;
    // This leaves the default framebuffer bound, not the multisample one. Callers that multisample
    // rebind it afterwards, as detachFromWindow does.
    glBindFramebuffer(GL_FRAMEBUFFER, m_defaultFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_colorTexture, 0);
    return stored;
}

bool KLES2Renderer::resizeFromLayer(const CAEAGLLayer& layer)
{
    // In a window the drawable is the window's, as big as the window; elsewhere the layer's
    // storage is a colour texture of the drawable's size and format.
    if (hasWindowSurface())
    {
        // In a window, the layer's size is ignored; when the window size cannot be read, the
        // previous backing size stays.
        if (!takeWindowSize())
        {
            KLLog("failed to call context");
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    else if (allocateColorTexture(layer.drawableWidth, layer.drawableHeight))
    {
        // The backing size is updated only when storage was allocated, so on failure the old size
        // stays and the texture may not match it.
        m_backingWidth = layer.drawableWidth;
        m_backingHeight = layer.drawableHeight;
    }
    else
    {
        KLSystemLog("failed to call context");
    }
    KLSystemLog("kiln: surface size: %dx%d", m_backingWidth, m_backingHeight);
    // The sample and depth buffers take the backing size set just above, so this call must come
    // after it.
    return allocateSampleAndDepthBuffers();
}

bool KLES2Renderer::allocateSampleAndDepthBuffers()
{
    if (m_bMultiSampling)
    {
        // The multisample colour renderbuffer is made anew on every resize; the old one is deleted
        // first.
        if (m_msaaColorbuffer != 0)
        {
            glDeleteRenderbuffers(1, &m_msaaColorbuffer);
            m_msaaColorbuffer = 0;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, m_msaaFramebuffer);
        glGenRenderbuffers(1, &m_msaaColorbuffer);
        KL_ASSERT(m_msaaColorbuffer != 0, "Can't create MSAA color buffer");
        glBindRenderbuffer(GL_RENDERBUFFER, m_msaaColorbuffer);
        // m_pixelFormat is used directly as the renderbuffer's internal format, so it must be a
        // renderbuffer colour format such as GL_RGB565.
        s_renderbufferStorageMultisample(GL_RENDERBUFFER, static_cast<GLsizei>(m_samplesToUse), m_pixelFormat,
                                         m_backingWidth, m_backingHeight);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_msaaColorbuffer);
        const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
        // Returning here skips the depth buffer, so a failed multisample setup leaves no depth
        // storage for the new size.
        if (status != GL_FRAMEBUFFER_COMPLETE)
        {
            KLSystemLog("Failed to make complete framebuffer object 0x%X", status);
            return false;
        }
    }

    KL_CHECK_GL_ERROR();

    // A window's framebuffer comes with its depth and stencil buffers.
    if (m_depthFormat != 0 && (m_bMultiSampling || !hasWindowSurface()))
    {
        // The depth renderbuffer name is reused across resizes; only its storage is specified
        // again.
        if (m_depthBuffer == 0)
        {
            glGenRenderbuffers(1, &m_depthBuffer);
            KL_ASSERT(m_depthBuffer != 0, "Can't create depth buffer");
        }
        glBindRenderbuffer(GL_RENDERBUFFER, m_depthBuffer);
        // The depth storage must have the same sample count as the colour attachment, or the
        // framebuffer is incomplete.
        if (m_bMultiSampling)
        {
            s_renderbufferStorageMultisample(GL_RENDERBUFFER, static_cast<GLsizei>(m_samplesToUse), m_depthFormat,
                                             m_backingWidth, m_backingHeight);
        }
        else
        {
            glRenderbufferStorage(GL_RENDERBUFFER, m_depthFormat, m_backingWidth, m_backingHeight);
        }
        // Attaches to whichever framebuffer is bound: the multisample one when multisampling,
        // otherwise the default one left bound by allocateColorTexture.
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_depthBuffer);
        // A packed depth-stencil format is attached at both points from the same renderbuffer.
        if (m_depthFormat == GL_DEPTH24_STENCIL8_OES)
        {
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_depthBuffer);
        }
    }

    KL_CHECK_GL_ERROR();

    // Checks the currently bound framebuffer, which is the one the engine will draw into.
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE)
    {
        KLSystemLog("Failed to make complete framebuffer object 0x%X", status);
        return false;
    }
    return true;
}

KLSize KLES2Renderer::backingSize() const
{
    return KLSize(static_cast<float>(m_backingWidth), static_cast<float>(m_backingHeight));
}

std::string KLES2Renderer::description() const
{
    char text[96];
    std::snprintf(text, sizeof(text), "<%s = %08X | size = %ix%i>", "KLES2Renderer",
                  static_cast<unsigned int>(reinterpret_cast<std::uintptr_t>(this)), m_backingWidth, m_backingHeight);
    return text;
}

bool KLES2Renderer::makeCurrent()
{
    // Once a window context exists it takes precedence, and the EGL members are not used.
    if (m_pWindowContext != nullptr)
    {
        return m_pWindowContext->makeCurrent();
    }
    if (m_context == nullptr)
    {
        return false;
    }
    // Skips the EGL call when this context is already current on the thread.
    if (eglGetCurrentContext() == static_cast<EGLContext>(m_context))
    {
        return true;
    }
    return eglMakeCurrent(static_cast<EGLDisplay>(m_display), EGL_NO_SURFACE, EGL_NO_SURFACE,
                          static_cast<EGLContext>(m_context)) == EGL_TRUE;
}

void KLES2Renderer::setUpFramebuffers()
{
    // Rebuilds every GL object after a context change. The backing size must already be right for
    // the headless path.
    createFramebuffers();
    if (hasWindowSurface())
    {
        // The window's current size replaces the backing size; failure keeps the old one.
        takeWindowSize();
    }
    else
    {
        allocateColorTexture(m_backingWidth, m_backingHeight);
    }
    allocateSampleAndDepthBuffers();
    KL_CHECK_GL_ERROR();
}

bool KLES2Renderer::takeWindowSize()
{
    int width = 0;
    int height = 0;
    // On failure the backing size is left as it was.
    if (m_pWindowContext == nullptr || !m_pWindowContext->windowSize(&width, &height))
    {
        return false;
    }
    m_backingWidth = width;
    m_backingHeight = height;
    return true;
}

namespace
{

// The depth and stencil bits a window's framebuffer needs for a depth renderbuffer format.
void depthAndStencilBits(unsigned int depthFormat, int* depthBits, int* stencilBits)
{
    *depthBits = 0;
    *stencilBits = 0;
    // Gives the bits for the window's drawable config. For example, GL_DEPTH_COMPONENT16 gives 16
    // and 0, and format 0 gives 0 and 0.
    switch (depthFormat)
    {
    case GL_DEPTH24_STENCIL8_OES:
        *depthBits = 24;
        *stencilBits = 8;
        break;
    case GL_DEPTH_COMPONENT24_OES:
        *depthBits = 24;
        break;
    case GL_DEPTH_COMPONENT16:
        *depthBits = 16;
        break;
    case GL_STENCIL_INDEX8:
        *stencilBits = 8;
        break;
    default:
        // An unknown format gets what the game's drawable has.
        if (depthFormat != 0)
        {
            *depthBits = 24;
            *stencilBits = 8;
        }
        break;
    }
}

} // namespace

bool KLES2Renderer::attachToX11Window(void* x11Display, unsigned long x11Window)
{
    if (m_pWindowContext != nullptr)
    {
        // An already attached renderer ignores the new window and reports whether it still has
        // one.
        return m_pWindowContext->hasWindow();
    }
    // Objects of a share group cannot follow the context to another one.
    if (m_context == nullptr || m_bShared)
    {
        return false;
    }
    int depthBits = 0;
    int stencilBits = 0;
    // The window's drawable is asked for the depth and stencil that the chosen depth format would
    // have had.
    depthAndStencilBits(m_depthFormat, &depthBits, &stencilBits);
    std::unique_ptr<KLX11WindowContext> windowContext =
        KLX11WindowContext::create(x11Display, x11Window, depthBits, stencilBits);
    // The old context must be current so that deleteGLObjects frees the names in the context that
    // owns them.
    if (windowContext == nullptr || !makeCurrent())
    {
        return false;
    }
    // The framebuffer goes with the old context; the new one draws into the window's.
    EGLDisplay display = static_cast<EGLDisplay>(m_display);
    deleteGLObjects();
    // Releases the old context before the window's context is made current on this thread.
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (!windowContext->makeCurrent())
    {
        // On failure the old EGL context becomes current again and its framebuffers are rebuilt at
        // the backing size. The window context is destroyed when windowContext goes out of scope.
        makeCurrent();
        setUpFramebuffers();
        return false;
    }
    // The old context is destroyed only once the window's context is known to work.
    eglDestroyContext(display, static_cast<EGLContext>(m_context));
    m_pWindowContext = std::move(windowContext);
    m_context = m_pWindowContext->context();
    // From here on, makeCurrent and the destructor go through the window context, which owns its
    // own display.
    m_display = nullptr;
    // hasWindowSurface is now true, so this uses framebuffer 0 and the window's size, and adds
    // multisample and depth buffers only where needed.
    setUpFramebuffers();
    return true;
}

bool KLES2Renderer::hasWindowSurface() const
{
    return m_pWindowContext != nullptr && m_pWindowContext->hasWindow();
}

void KLES2Renderer::detachFromWindow()
{
    if (!hasWindowSurface())
    {
        return;
    }
    // The backing size stays as the window's last size, and the new texture is given that size.
    m_pWindowContext->detachFromWindow();
    // Drawing goes on into a framebuffer of the renderer's own, as big as the window was.
    if (m_pWindowContext->makeCurrent())
    {
        createOwnFramebuffer();
        allocateColorTexture(m_backingWidth, m_backingHeight);
        allocateSampleAndDepthBuffers();
        if (m_bMultiSampling)
        {
            // allocateColorTexture left the default framebuffer bound, so the multisample one is
            // bound again for drawing.
            glBindFramebuffer(GL_FRAMEBUFFER, m_msaaFramebuffer);
        }
        KL_CHECK_GL_ERROR();
    }
}

bool KLES2Renderer::presentToWindow()
{
    // Short-circuits, so no swap happens unless the window context could be made current.
    return hasWindowSurface() && makeCurrent() && m_pWindowContext->swapBuffers();
}

void KLES2Renderer::resolveMultisample()
{
    if (!m_bMultiSampling)
    {
        return;
    }
    // Copies from the multisample framebuffer into the default one. In a window the draw target is
    // 0, the window's framebuffer.
    glBindFramebuffer(GL_READ_FRAMEBUFFER_APPLE, m_msaaFramebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER_APPLE, m_defaultFramebuffer);
    // Only reached when multisampling is on, which implies the entry point was loaded.
    s_resolveMultisampleFramebuffer();
}

KLES2Renderer::~KLES2Renderer()
{
    KLSystemLog("kiln: deallocing %s", description().c_str());
    // In a window, m_context is the window context's own; it is released through reset, not
    // through eglDestroyContext.
    if (m_pWindowContext != nullptr)
    {
        // The names go with the context.
        if (m_pWindowContext->makeCurrent())
        {
            deleteGLObjects();
        }
        m_pWindowContext.reset();
        return;
    }
    if (m_context == nullptr)
    {
        return;
    }

    // The names belong to this renderer's context: delete them there, then leave no
    // destroyed context current.
    EGLDisplay display = static_cast<EGLDisplay>(m_display);
    EGLContext context = static_cast<EGLContext>(m_context);
    // The previous context is remembered so that a context current for another user is restored
    // afterwards.
    EGLContext previous = eglGetCurrentContext();
    // The names are deleted only if this context is, or can be made, current; otherwise they are
    // left to be freed with the context.
    if (previous == context || eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context) == EGL_TRUE)
    {
        deleteGLObjects();
    }
    // When this context or none was current before, the thread ends with no context current, so
    // the destroyed context is never left bound.
    if (previous == context || previous == EGL_NO_CONTEXT)
    {
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    else
    {
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, previous);
    }
    eglDestroyContext(display, context);
}

} // namespace kiln
