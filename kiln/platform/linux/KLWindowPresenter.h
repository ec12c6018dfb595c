#pragma once
// The platform view's window and what it shows: opening and closing the window (an X11
// window's surface becomes the renderer's), presenting each frame (the swap into an X11 window,
// a copy into any other, a flush without one), reading the frame back and writing screenshots,
// and where the view's picture sits in the window while the view is moved. The view owns it
// and hands these calls on. Main thread only.

#include <cstdint>
#include <vector>

namespace kiln
{

class EAGLView;

class KLWindowPresenter
{
public:
    explicit KLWindowPresenter(EAGLView& view);

    // Opens the window titled `title` when a display exists; false when none could be opened.
    bool openWindow(const char* title);
    void closeWindow();
    bool isOpen() const { return m_pWindow != nullptr; }
    // Ends the video subsystem when the renderer's context held it; once the renderer is gone.
    void releaseVideo();

    void swapBuffers();
    void setKeepsFrames(bool keeps) { m_bKeepsFrames = keeps; }
    bool keepsFrames() const { return m_bKeepsFrames; }
    // Whether another client destroyed the window the renderer draws into: its pixels are gone
    // with it, and the driver would read freed memory for them.
    bool isWindowGone() const;
    // False, without reading, once the window is gone.
    bool readPixels(std::vector<std::uint8_t>& rgba, int* width, int* height);
    bool saveScreenshot(const char* path);

    bool windowDrawOffset(int* x, int* y) const;
    void placeInWindow(unsigned int box) const;
    // The window draw offset changed from (previousX, previousY): the current viewport and
    // scissor box move along.
    void moveWindowDrawing(int previousX, int previousY);

private:
    KLWindowPresenter(const KLWindowPresenter&) = delete;
    KLWindowPresenter& operator=(const KLWindowPresenter&) = delete;

    // Lets the renderer draw into an X11 window's surface directly.
    void attachRendererToWindow();
    // Copies the view's framebuffer into a window that is not the renderer's.
    void presentToWindow();
    // Where the picture shows in the window, in pixels right and down.
    int presentOffsetX() const;
    int presentOffsetY() const;

    EAGLView& m_view;
    void* m_pWindow;
    // Scratch for presenting by copying: one frame of RGBA pixels, kept between frames.
    std::vector<std::uint8_t> m_presentPixels;
    // The frame the last swap into a window kept for screenshots.
    bool m_bKeepsFrames;
    bool m_bFrameKept;
    std::vector<std::uint8_t> m_keptFrame;
    int m_keptWidth;
    int m_keptHeight;
    // The renderer's context is the window system's: the video subsystem (and with it the
    // display connection) stays until the renderer goes.
    bool m_bVideoHeldByRenderer;
};

} // namespace kiln
