#pragma once
// An OpenGL ES 2 context of the X server's own GL interface (GLX) for one X11 window. A
// software-rendered frame reaches an X11 window either way through a copy; GLX makes that copy
// through shared memory (MIT-SHM), while Mesa's EGL on X11 sends every frame through the X
// connection's socket, which costs more than the whole frame at small sprite counts. The
// window's framebuffer has the depth and stencil buffers asked for, so that the engine can draw
// straight into it. Once its window goes, the context carries on with a small offscreen
// drawable, so that drawing into framebuffer objects continues. Its calls to the server hold a
// KLBrokenPipeGuard. Main thread only.

#include <memory>

namespace kiln
{

class KLX11WindowContext
{
public:
    // A context for the window (`x11Display` is the Xlib display, `x11Window` the window's
    // id), not yet current, whose framebuffer has at least `depthBits` of depth and
    // `stencilBits` of stencil; null when the server or the driver offers no GL ES 2 context
    // with such buffers for the window's visual.
    static std::unique_ptr<KLX11WindowContext> create(void* x11Display, unsigned long x11Window, int depthBits,
                                                      int stencilBits);
    ~KLX11WindowContext();

    // The GLX context, as an opaque pointer.
    void* context() const { return m_context; }
    bool hasWindow() const { return m_window != 0; }
    bool isCurrent() const;
    // Makes the context current with the window (or, without it, the offscreen drawable).
    bool makeCurrent();
    // Leaves no GL context current on this thread.
    void releaseCurrent();
    // Shows the window's back buffer; false without a window.
    bool swapBuffers();
    // The window's size in pixels; false without a window.
    bool windowSize(int* width, int* height) const;
    // The window is going: the context moves to its offscreen drawable.
    void detachFromWindow();

private:
    KLX11WindowContext() = default;
    KLX11WindowContext(const KLX11WindowContext&) = delete;
    KLX11WindowContext& operator=(const KLX11WindowContext&) = delete;

    void* m_display = nullptr;
    void* m_config = nullptr;
    void* m_context = nullptr;
    unsigned long m_window = 0;
    unsigned long m_pbuffer = 0;
};

} // namespace kiln
