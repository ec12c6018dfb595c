#pragma once
// The GL side of the platform view: an OpenGL ES 2 context and the framebuffer the engine draws
// into. Headless, the context lives on Mesa's surfaceless EGL display (opened once, open for the
// process) and the framebuffer is the renderer's own: a colour texture, the optional
// depth(-stencil) renderbuffer and, where the driver offers it, a multisample framebuffer
// resolved into it; a view in a window of another system copies the colour buffer in. Attached to an X11
// window, the context is made anew as the window's own (KLX11WindowContext) and the engine draws
// straight into the window's framebuffer (0), whose depth and stencil buffers the window's
// drawable has: presenting is the swap, and the frame is never read back. Once the window goes,
// the renderer makes its own framebuffer again. Main thread only.

#include "kiln/base/KLGeometry.h"
#include "kiln/base/KLObject.h"

#include <cstdio>
#include <memory>
#include <string>

// A pending GL error is printed and otherwise ignored (the includer brings in GL).
#define KL_CHECK_GL_ERROR()                                                                                            \
    do                                                                                                                 \
    {                                                                                                                  \
        const GLenum glError = glGetError();                                                                           \
        if (glError != GL_NO_ERROR)                                                                                    \
        {                                                                                                              \
            std::printf("OpenGL error 0x%04X in %s %d\n", glError, __FUNCTION__, __LINE__);                            \
        }                                                                                                              \
    } while (0)

namespace kiln
{

class KLX11WindowContext;

// What the view's layer says about the drawable it wants: its size in pixels and its
// properties (opaque, retained backing, colour format).
struct CAEAGLLayer
{
    int drawableWidth = 0;
    int drawableHeight = 0;
    bool opaque = false;
    bool retainedBacking = false;
    std::string colorFormat;
};

class KLES2Renderer : public KLObject
{
public:
    KLES2Renderer();
    // Deletes the GL objects and the context.
    ~KLES2Renderer() override;

    // Creates the context (in the share group's context when one is given) and the default
    // framebuffer with its colour texture. False when no context can be made current.
    bool initWithDepthFormat(unsigned int depthFormat, unsigned int pixelFormat, void* sharegroup, bool multiSampling,
                             unsigned int requestedSamples);
    // Gives the buffers the layer's size (in a window, the backing size is the window's);
    // false when the framebuffer is not complete.
    bool resizeFromLayer(const CAEAGLLayer& layer);

    // Width and height of the colour buffer in pixels.
    KLSize backingSize() const;
    // "<KLES2Renderer = ADDRESS | size = WxH>"
    std::string description() const;
    // The context (EGL's, or the window's once attached), as an opaque pointer.
    void* context() const { return m_context; }
    // Makes the context current (with the window, when there is one). False when refused.
    bool makeCurrent();

    // Replaces the context by one of the X11 window's (`x11Display` is the Xlib display,
    // `x11Window` the window's id), whose framebuffer has the depth and stencil of the depth
    // format, and draws into the window's framebuffer from then on: the renderer's own goes. GL
    // objects other than the renderer's stay behind with the old context: call this before the
    // engine makes any. False, with nothing changed, when the window system offers no such
    // context or the context shares objects with another.
    bool attachToX11Window(void* x11Display, unsigned long x11Window);
    // Lets go of the window before it goes; the context carries on drawing into a framebuffer of
    // the renderer's own, made anew at the backing size and bound.
    void detachFromWindow();
    // Whether the engine draws into a window's framebuffer, presented by swapping.
    bool hasWindowSurface() const;
    // Whether the context is a window's rather than the surfaceless display's.
    bool isOnWindowDisplay() const { return m_pWindowContext != nullptr; }
    // Shows the window's back buffer, into which the frame was drawn. False without a window.
    bool presentToWindow();
    // Whether the multisample path is in use.
    bool multiSampling() const { return m_bMultiSampling; }

    // The framebuffer the engine draws into: 0 (the window's) while attached to a window.
    unsigned int defaultFrameBuffer() const { return m_defaultFramebuffer; }
    // The texture the default framebuffer draws into; 0 in a window.
    unsigned int colorTexture() const { return m_colorTexture; }
    unsigned int msaaFrameBuffer() const { return m_msaaFramebuffer; }
    unsigned int msaaColorBuffer() const { return m_msaaColorbuffer; }
    unsigned int defaultFramebuffer() const { return m_defaultFramebuffer; }
    unsigned int msaaFramebuffer() const { return m_msaaFramebuffer; }
    unsigned int msaaColorbuffer() const { return m_msaaColorbuffer; }
    unsigned int depthBuffer() const { return m_depthBuffer; }

    // Resolves the multisample framebuffer into the default one (multisampling only).
    void resolveMultisample();

private:
    KLES2Renderer(const KLES2Renderer&) = delete;
    KLES2Renderer& operator=(const KLES2Renderer&) = delete;

    // The framebuffer objects in the current context (in a window, the multisample one only),
    // and their deletion.
    void createFramebuffers();
    // The renderer's own framebuffer and colour texture, made and bound.
    void createOwnFramebuffer();
    void deleteGLObjects();
    // Gives the colour texture its storage at the given size and attaches it.
    bool allocateColorTexture(int width, int height);
    // The storage of the multisample colour and of the depth buffer at the backing size (a
    // window's framebuffer has its own depth buffer); false when the framebuffer is not
    // complete.
    bool allocateSampleAndDepthBuffers();
    // The framebuffer objects made and given storage at the backing size (in a window: the
    // window's size).
    void setUpFramebuffers();
    // The backing size taken from the window; false without a window.
    bool takeWindowSize();

    int m_backingWidth;
    int m_backingHeight;
    unsigned int m_samplesToUse;
    bool m_bMultiSampling;
    unsigned int m_depthFormat;
    unsigned int m_pixelFormat;
    unsigned int m_defaultFramebuffer;
    unsigned int m_colorTexture;
    unsigned int m_depthBuffer;
    unsigned int m_msaaFramebuffer;
    unsigned int m_msaaColorbuffer;
    void* m_context;
    // The EGL display of the context (none once the window's context replaced it).
    void* m_display;
    std::unique_ptr<KLX11WindowContext> m_pWindowContext;
    // The context was made in another context's share group.
    bool m_bShared;
};

} // namespace kiln
