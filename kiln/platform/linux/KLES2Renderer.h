#pragma once
// The GL side of the platform view: an OpenGL ES 2 context on Mesa's surfaceless EGL display
// and the framebuffer the engine draws into, with its colour renderbuffer, the optional
// depth(-stencil) renderbuffer and, where the driver offers it, a multisample framebuffer
// resolved into the default one. There is no window surface: the view presents by copying
// the colour buffer out. The EGL display is opened once and stays open for the process.
// Main thread only.

#include "kiln/base/KLGeometry.h"
#include "kiln/base/KLObject.h"

#include <cstdio>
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
    // framebuffer with its colour renderbuffer. False when no context can be made current.
    bool initWithDepthFormat(unsigned int depthFormat, unsigned int pixelFormat, void* sharegroup, bool multiSampling,
                             unsigned int requestedSamples);
    // Gives the buffers the layer's size; false when the framebuffer is not complete.
    bool resizeFromLayer(const CAEAGLLayer& layer);

    // Width and height of the colour buffer in pixels.
    KLSize backingSize() const;
    // "<KLES2Renderer = ADDRESS | size = WxH>"
    std::string description() const;
    // The EGL context.
    void* context() const { return m_context; }
    // Makes the context current with the default framebuffer bound (or the multisample one,
    // which the frame is drawn into). False when EGL refuses.
    bool makeCurrent();
    // Whether the multisample path is in use.
    bool multiSampling() const { return m_bMultiSampling; }

    unsigned int defaultFrameBuffer() const { return m_defaultFramebuffer; }
    unsigned int colorRenderBuffer() const { return m_colorRenderbuffer; }
    unsigned int msaaFrameBuffer() const { return m_msaaFramebuffer; }
    unsigned int msaaColorBuffer() const { return m_msaaColorbuffer; }
    unsigned int defaultFramebuffer() const { return m_defaultFramebuffer; }
    unsigned int colorRenderbuffer() const { return m_colorRenderbuffer; }
    unsigned int msaaFramebuffer() const { return m_msaaFramebuffer; }
    unsigned int msaaColorbuffer() const { return m_msaaColorbuffer; }
    unsigned int depthBuffer() const { return m_depthBuffer; }

    // Resolves the multisample framebuffer into the default one (multisampling only).
    void resolveMultisample();

private:
    KLES2Renderer(const KLES2Renderer&) = delete;
    KLES2Renderer& operator=(const KLES2Renderer&) = delete;

    int m_backingWidth;
    int m_backingHeight;
    unsigned int m_samplesToUse;
    bool m_bMultiSampling;
    unsigned int m_depthFormat;
    unsigned int m_pixelFormat;
    unsigned int m_defaultFramebuffer;
    unsigned int m_colorRenderbuffer;
    unsigned int m_depthBuffer;
    unsigned int m_msaaFramebuffer;
    unsigned int m_msaaColorbuffer;
    void* m_context;
};

} // namespace kiln
