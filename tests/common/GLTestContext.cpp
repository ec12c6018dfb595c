/*
 * Keeps one surfaceless EGL context and one framebuffer object per process in file-scope state and
 * lends them to GLTest fixtures. makeCurrent tries to create the context only on its first call,
 * then rebinds it on every call and rebuilds the framebuffer only when the requested size changes.
 * SetUp calls it before resetting the engine's GL caches and matrix stack, and readPixel and
 * pixelNear read back whatever is bound.
 */
#include "tests/common/GLTestContext.h"

#include "kiln/draw_nodes/klDrawingPrimitives.h"
#include "kiln/gl/KLShaderCache.h"
#include "kiln/gl/klGLStateCache.h"
#include "kiln/kazmath/kmGLMatrix.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstdlib>

namespace kiln
{
namespace test
{

namespace
{
// Set on the first makeCurrent whatever the outcome, so a process whose driver cannot give a
// context fails fast in every later test instead of retrying EGL setup.
bool s_contextTried = false;
bool s_contextReady = false;
EGLDisplay s_display = EGL_NO_DISPLAY;
EGLContext s_context = EGL_NO_CONTEXT;
// Zero until the first framebuffer is built; nonzero means the three GL objects exist and must be
// deleted before a rebuild.
GLuint s_framebuffer = 0;
GLuint s_colorBuffer = 0;
GLuint s_depthStencilBuffer = 0;
// The size of the last framebuffer that came out complete; a failed rebuild leaves these
// unchanged, so the next makeCurrent tries again.
int s_width = 0;
int s_height = 0;

bool createContext()
{
    // The surfaceless platform is reached through the EXT entry point looked up at run time; when
    // the driver lacks it, no context can be had.
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay == nullptr)
    {
        return false;
    }
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY)
    {
        return false;
    }
    EGLint major = 0;
    EGLint minor = 0;
    if (eglInitialize(display, &major, &minor) != EGL_TRUE || eglBindAPI(EGL_OPENGL_ES_API) != EGL_TRUE)
    {
        return false;
    }
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    // No config is passed because nothing is drawn to an EGL surface; all drawing goes into the
    // framebuffer object.
    EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT)
    {
        return false;
    }
    // The display and context are stored only once every step has succeeded; otherwise they keep
    // their empty values and s_contextReady stays false.
    s_display = display;
    s_context = context;
    return true;
}

bool createFramebuffer(int width, int height)
{
    // A resize replaces all three objects rather than reallocating storage in place.
    if (s_framebuffer != 0)
    {
        glDeleteFramebuffers(1, &s_framebuffer);
        glDeleteRenderbuffers(1, &s_colorBuffer);
        glDeleteRenderbuffers(1, &s_depthStencilBuffer);
    }
    glGenFramebuffers(1, &s_framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, s_framebuffer);

    glGenRenderbuffers(1, &s_colorBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, s_colorBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGB565, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, s_colorBuffer);

    glGenRenderbuffers(1, &s_depthStencilBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, s_depthStencilBuffer);
    // One packed renderbuffer serves both the depth and the stencil attachment.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, s_depthStencilBuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, s_depthStencilBuffer);

    // On an incomplete framebuffer the new objects stay bound and the recorded size stays old,
    // which forces another rebuild on the next call.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    {
        return false;
    }
    s_width = width;
    s_height = height;
    return true;
}
} // namespace

bool GLTestContext::makeCurrent(int width, int height)
{
    if (!s_contextTried)
    {
        s_contextTried = true;
        s_contextReady = createContext();
    }
    // Other tests of the same process may have made their own context current.
    if (!s_contextReady || eglMakeCurrent(s_display, EGL_NO_SURFACE, EGL_NO_SURFACE, s_context) != EGL_TRUE)
    {
        return false;
    }
    // Example: a first 64 × 64 call builds the buffer, a second 64 × 64 call only rebinds it, and
    // a 32 × 32 call rebuilds it.
    if (s_framebuffer == 0 || width != s_width || height != s_height)
    {
        if (!createFramebuffer(width, height))
        {
            return false;
        }
    }
    // Rebinding is needed even without a rebuild, because other code in the process may have bound
    // a different framebuffer.
    glBindFramebuffer(GL_FRAMEBUFFER, s_framebuffer);
    glViewport(0, 0, width, height);
    return true;
}

klColor4B GLTestContext::readPixel(int x, int y)
{
    GLubyte pixel[4] = {0, 0, 0, 0};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // GL_RGBA with GL_UNSIGNED_BYTE is the read format GL ES 2 always accepts; the buffer keeps
    // fewer bits per channel, so values come back rounded.
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    return klColor4BMake(pixel[0], pixel[1], pixel[2], pixel[3]);
}

void GLTest::SetUp()
{
    ASSERT_TRUE(GLTestContext::makeCurrent(kWidth, kHeight)) << "no headless GL context";

    // Programs, primitives and remembered GL state from an earlier test belong to no context
    // this test knows about.
    klDrawFree();
    // Both are cleared and the state cache is invalidated, so the engine's remembered bindings
    // match the real GL state before the first draw.
    KLShaderCache::purgeSharedShaderCache();
    klGLInvalidateStateCache();
    glUseProgram(0);
    glDisable(GL_BLEND);
    // Deleting programs made in another test's context names nothing in this one.
    while (glGetError() != GL_NO_ERROR)
    {
    }

    // Example: a point at (32, 32) lands in the middle of the 64 × 64 buffer, and depths from
    // -1024 to 1024 stay inside the clip volume.
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLLoadIdentity();
    kmMat4 ortho;
    kmMat4OrthographicProjection(&ortho, 0, kWidth, 0, kHeight, -1024, 1024);
    kmGLMultMatrix(&ortho);
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLLoadIdentity();

    // An opaque black start, so each test checks only what it drew itself.
    clear(klColor4BMake(0, 0, 0, 255));
}

void GLTest::TearDown()
{
    klDrawFree();
    KLShaderCache::purgeSharedShaderCache();
    klGLInvalidateStateCache();
    // Any error here came from this test's own GL calls, since SetUp drained earlier ones.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

void GLTest::clear(const klColor4B& color)
{
    // Bytes become floats from 0 to 1; for example 255 becomes 1.0 and 128 about 0.502.
    glClearColor(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, color.a / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

::testing::AssertionResult GLTest::pixelNear(int x, int y, const klColor4B& expected, int tolerance)
{
    const klColor4B actual = GLTestContext::readPixel(x, y);
    // Alpha is not compared. Example: reading (250, 4, 0) against (255, 0, 0) with tolerance 8
    // passes, since no channel is off by more than 8.
    const int dr = std::abs(actual.r - expected.r);
    const int dg = std::abs(actual.g - expected.g);
    const int db = std::abs(actual.b - expected.b);
    if (dr <= tolerance && dg <= tolerance && db <= tolerance)
    {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is (" << int(actual.r) << ", "
                                         << int(actual.g) << ", " << int(actual.b) << "), expected (" << int(expected.r)
                                         << ", " << int(expected.g) << ", " << int(expected.b) << ") within "
                                         << tolerance;
}

} // namespace test
} // namespace kiln
