#pragma once
// The engine's GL view: the one view the director presents through. It forwards the platform
// operations (presenting, readiness, the keyboard, tear-down) to the platform's shared view,
// whose pixel size becomes the frame and design size when the view is first made.
// Main thread only.

#include "kiln/platform/KLEGLViewProtocol.h"

namespace kiln
{

class KLEGLView : public KLEGLViewProtocol
{
public:
    // The single view; the first call makes it. A director that replaces it deletes it; the
    // next call then makes a new one.
    static KLEGLView* sharedOpenGLView();

    ~KLEGLView() override;

    // Destroys the frame pump and takes the platform view off the screen.
    void end() override;
    // Whether the platform's shared view exists.
    bool isOpenGLReady() override;
    void swapBuffers() override;
    void setIMEKeyboardState(bool bOpen) override;
    // While the platform view draws into its window moved out of the keyboard's way, the
    // viewport and scissor box move with the picture; the scissor rectangle reads as set.
    void setViewPortInPoints(float x, float y, float w, float h) override;
    void setScissorInPoints(float x, float y, float w, float h) override;
    KLRect getScissorRect() override;

    // Sets both scale factors. Only allowed before a design resolution is set: afterwards the
    // program stops.
    virtual bool setContentScaleFactor(float contentScaleFactor);

private:
    KLEGLView();
    KLEGLView(const KLEGLView&) = delete;
    KLEGLView& operator=(const KLEGLView&) = delete;
};

} // namespace kiln
