/*
 * Draws the platform's views over the finished frame. On each visit it fills each loaded, visible
 * banner's rectangle in dark grey and, while an interstitial is showing, fills the whole window in
 * lighter grey and tells the GL view that a cover was in this frame. The fills use scissored
 * clears that restore the GL state they change.
 */
#include "proj.linux/PlatformOverlay.h"

#include "kiln/platform/linux/EAGLView.h"
#include "proj.linux/AppController.h"
#include "proj.linux/IOSAdmob.h"
#include "proj.linux/PlatformServices.h"

#include <GLES2/gl2.h>

PlatformOverlay* PlatformOverlay::create()
{
    PlatformOverlay* overlay = new PlatformOverlay();
    // Handed out autoreleased, so the node that adds it is the one that keeps it alive.
    overlay->autorelease();
    return overlay;
}

// A scissored clear fills the rectangle without touching the engine's programs, buffers or
// matrices; the scissor and clear state are put back afterwards.
void PlatformOverlay::fillWindowRect(const kiln::KLRect& rect, float grey)
{
    const kiln::KLSize window = platformScreenSize();
    GLint box[4];
    GLfloat clearColor[4];
    // Saves the scissor box, clear colour and scissor switch so that the engine's later drawing
    // sees them unchanged.
    glGetIntegerv(GL_SCISSOR_BOX, box);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColor);
    const GLboolean scissorOn = glIsEnabled(GL_SCISSOR_TEST);
    glEnable(GL_SCISSOR_TEST);
    // GL's scissor origin is the bottom-left corner and frames grow downwards, so y flips: on a
    // 960-point window, the bottom banner at y = 910, height 50, gives scissor y = 0, and the top
    // banner at y = 0 gives 910.
    glScissor(static_cast<GLint>(rect.origin.x), static_cast<GLint>(window.height - rect.origin.y - rect.size.height),
              static_cast<GLsizei>(rect.size.width), static_cast<GLsizei>(rect.size.height));
    glClearColor(grey, grey, grey, 1.0f);
    // Only the colour buffer is cleared, and only inside the scissor box.
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(clearColor[0], clearColor[1], clearColor[2], clearColor[3]);
    glScissor(box[0], box[1], box[2], box[3]);
    if (!scissorOn)
    {
        glDisable(GL_SCISSOR_TEST);
    }
}

void PlatformOverlay::visit()
{
    // Checking hasInstance keeps drawing from creating the manager and its banners before the game
    // asks for ads.
    if (IOSAdmobManager::hasInstance())
    {
        IOSAdmobManager* ads = IOSAdmobManager::getInstance();
        for (IOSAdmob* banner : {ads->banner(), ads->bannerUp()})
        {
            const AdBannerView* view = banner->adBannerView();
            // A banner is drawn only after a successful load and while it is not hidden.
            if (view != nullptr && view->hasAd && !view->hidden)
            {
                fillWindowRect(view->frame, 0.25f);
            }
        }
    }
    AppController* app = AppController::sharedDelegate();
    const InterstitialAd* interstitial = app->interstitial();
    // Drawn after the banners, so the interstitial's 0.5 grey covers them.
    if (interstitial != nullptr && interstitial->isShowing())
    {
        const kiln::KLSize window = platformScreenSize();
        fillWindowRect(kiln::KLRect(0, 0, window.width, window.height), 0.5f);
        // Until a frame without it is on the screen, touches are made on the ad.
        if (app->glView() != nullptr)
        {
            // Called in every frame in which the interstitial covers the window.
            app->glView()->coverShownInFrame();
        }
    }
}
