#include "kiln/platform/linux/KLES2Renderer.h"

#include "kiln/base/KLAssert.h"
#include "kiln/platform/KLCommon.h"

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
    static EGLDisplay s_display = EGL_NO_DISPLAY;
    static bool s_bTried = false;
    if (!s_bTried)
    {
        s_bTried = true;
        const auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplay != nullptr)
        {
            EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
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
    return extensions != nullptr && std::strstr(extensions, name) != nullptr;
}

// A context for OpenGL ES 2 that draws into framebuffer objects only.
EGLContext createContext(EGLDisplay display, EGLContext shareContext)
{
    if (eglBindAPI(EGL_OPENGL_ES_API) != EGL_TRUE)
    {
        return EGL_NO_CONTEXT;
    }
    EGLConfig config = EGL_NO_CONFIG_KHR;
    if (!hasExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_no_config_context"))
    {
        const EGLint configAttribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
                                        EGL_NONE};
        EGLint count = 0;
        if (eglChooseConfig(display, configAttribs, &config, 1, &count) != EGL_TRUE || count < 1)
        {
            return EGL_NO_CONTEXT;
        }
    }
    const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    return eglCreateContext(display, config, shareContext, contextAttribs);
}

// The multisample entry points exist only where the driver has the extension.
PFNGLRENDERBUFFERSTORAGEMULTISAMPLEAPPLEPROC s_renderbufferStorageMultisample = nullptr;
PFNGLRESOLVEMULTISAMPLEFRAMEBUFFERAPPLEPROC s_resolveMultisampleFramebuffer = nullptr;

bool loadMultisampleFunctions()
{
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!hasExtension(extensions, "GL_APPLE_framebuffer_multisample"))
    {
        return false;
    }
    s_renderbufferStorageMultisample = reinterpret_cast<PFNGLRENDERBUFFERSTORAGEMULTISAMPLEAPPLEPROC>(
        eglGetProcAddress("glRenderbufferStorageMultisampleAPPLE"));
    s_resolveMultisampleFramebuffer = reinterpret_cast<PFNGLRESOLVEMULTISAMPLEFRAMEBUFFERAPPLEPROC>(
        eglGetProcAddress("glResolveMultisampleFramebufferAPPLE"));
    return s_renderbufferStorageMultisample != nullptr && s_resolveMultisampleFramebuffer != nullptr;
}

} // namespace

KLES2Renderer::KLES2Renderer()
    : m_backingWidth(0), m_backingHeight(0), m_samplesToUse(0), m_bMultiSampling(false), m_depthFormat(0),
      m_pixelFormat(0), m_defaultFramebuffer(0), m_colorRenderbuffer(0), m_depthBuffer(0), m_msaaFramebuffer(0),
      m_msaaColorbuffer(0), m_context(nullptr)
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
    EGLContext context =
        createContext(display, sharegroup != nullptr ? static_cast<EGLContext>(sharegroup) : EGL_NO_CONTEXT);
    if (context == EGL_NO_CONTEXT)
    {
        return false;
    }
    if (eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context) != EGL_TRUE)
    {
        eglDestroyContext(display, context);
        return false;
    }
    m_context = context;

    m_depthFormat = depthFormat;
    m_pixelFormat = pixelFormat;
    // Without the driver's multisample extension there is no multisampling to switch on.
    m_bMultiSampling = multiSampling && loadMultisampleFunctions();

    glGenFramebuffers(1, &m_defaultFramebuffer);
    KL_ASSERT(m_defaultFramebuffer != 0, "Can't create default frame buffer");
    glGenRenderbuffers(1, &m_colorRenderbuffer);
    KL_ASSERT(m_colorRenderbuffer != 0, "Can't create default render buffer");

    glBindFramebuffer(GL_FRAMEBUFFER, m_defaultFramebuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, m_colorRenderbuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_colorRenderbuffer);

    if (m_bMultiSampling)
    {
        GLint maxSamplesAllowed = 0;
        glGetIntegerv(GL_MAX_SAMPLES_APPLE, &maxSamplesAllowed);
        m_samplesToUse = std::min(static_cast<unsigned int>(std::max(maxSamplesAllowed, 0)), requestedSamples);

        glGenFramebuffers(1, &m_msaaFramebuffer);
        KL_ASSERT(m_msaaFramebuffer != 0, "Can't create default MSAA frame buffer");
        glBindFramebuffer(GL_FRAMEBUFFER, m_msaaFramebuffer);
    }

    KL_CHECK_GL_ERROR();
    return true;
}

bool KLES2Renderer::resizeFromLayer(const CAEAGLLayer& layer)
{
    // The layer's storage: a colour renderbuffer of the drawable's size and format.
    glBindRenderbuffer(GL_RENDERBUFFER, m_colorRenderbuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, m_pixelFormat, layer.drawableWidth, layer.drawableHeight);
    if (glGetError() != GL_NO_ERROR)
    {
        KLLog("failed to call context");
    }

    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &m_backingWidth);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &m_backingHeight);
    KLLog("kiln: surface size: %dx%d", m_backingWidth, m_backingHeight);

    if (m_bMultiSampling)
    {
        if (m_msaaColorbuffer != 0)
        {
            glDeleteRenderbuffers(1, &m_msaaColorbuffer);
            m_msaaColorbuffer = 0;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, m_msaaFramebuffer);
        glGenRenderbuffers(1, &m_msaaColorbuffer);
        KL_ASSERT(m_msaaColorbuffer != 0, "Can't create MSAA color buffer");
        glBindRenderbuffer(GL_RENDERBUFFER, m_msaaColorbuffer);
        s_renderbufferStorageMultisample(GL_RENDERBUFFER, static_cast<GLsizei>(m_samplesToUse), m_pixelFormat,
                                         m_backingWidth, m_backingHeight);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_msaaColorbuffer);
        const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
        if (status != GL_FRAMEBUFFER_COMPLETE)
        {
            KLLog("Failed to make complete framebuffer object 0x%X", status);
            return false;
        }
    }

    KL_CHECK_GL_ERROR();

    if (m_depthFormat != 0)
    {
        if (m_depthBuffer == 0)
        {
            glGenRenderbuffers(1, &m_depthBuffer);
            KL_ASSERT(m_depthBuffer != 0, "Can't create depth buffer");
        }
        glBindRenderbuffer(GL_RENDERBUFFER, m_depthBuffer);
        if (m_bMultiSampling)
        {
            s_renderbufferStorageMultisample(GL_RENDERBUFFER, static_cast<GLsizei>(m_samplesToUse), m_depthFormat,
                                             m_backingWidth, m_backingHeight);
        }
        else
        {
            glRenderbufferStorage(GL_RENDERBUFFER, m_depthFormat, m_backingWidth, m_backingHeight);
        }
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_depthBuffer);
        if (m_depthFormat == GL_DEPTH24_STENCIL8_OES)
        {
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_depthBuffer);
        }
        glBindRenderbuffer(GL_RENDERBUFFER, m_colorRenderbuffer);
    }

    KL_CHECK_GL_ERROR();

    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE)
    {
        KLLog("Failed to make complete framebuffer object 0x%X", status);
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
    if (m_context == nullptr)
    {
        return false;
    }
    if (eglGetCurrentContext() == static_cast<EGLContext>(m_context))
    {
        return true;
    }
    return eglMakeCurrent(sharedDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, static_cast<EGLContext>(m_context)) ==
           EGL_TRUE;
}

void KLES2Renderer::resolveMultisample()
{
    if (!m_bMultiSampling)
    {
        return;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER_APPLE, m_msaaFramebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER_APPLE, m_defaultFramebuffer);
    s_resolveMultisampleFramebuffer();
}

KLES2Renderer::~KLES2Renderer()
{
    KLLog("kiln: deallocing %s", description().c_str());
    if (m_context == nullptr)
    {
        return;
    }

    // The names belong to this renderer's context: delete them there, then leave no
    // destroyed context current.
    EGLDisplay display = sharedDisplay();
    EGLContext context = static_cast<EGLContext>(m_context);
    EGLContext previous = eglGetCurrentContext();
    if (previous == context || eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context) == EGL_TRUE)
    {
        if (m_defaultFramebuffer != 0)
        {
            glDeleteFramebuffers(1, &m_defaultFramebuffer);
        }
        if (m_colorRenderbuffer != 0)
        {
            glDeleteRenderbuffers(1, &m_colorRenderbuffer);
        }
        if (m_depthBuffer != 0)
        {
            glDeleteRenderbuffers(1, &m_depthBuffer);
        }
        if (m_msaaColorbuffer != 0)
        {
            glDeleteRenderbuffers(1, &m_msaaColorbuffer);
        }
        if (m_msaaFramebuffer != 0)
        {
            glDeleteFramebuffers(1, &m_msaaFramebuffer);
        }
    }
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
