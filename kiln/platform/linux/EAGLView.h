#pragma once
// The platform view: it owns the renderer (GL context and framebuffer), brings touches into
// the engine and presents frames. Without a window the engine draws into the view's own
// framebuffer and that is all (screenshots read it back). In an X11 window (SDL2, when a
// display exists) the context becomes the window's, the engine draws straight into the
// window's framebuffer and presenting is the swap; in other windows the engine draws into the
// view's framebuffer and presenting copies the colour buffer in. Touches come from the
// window's mouse and touch-screen events or from an input script; every touch that began
// gets its end or cancel, since an open touch keeps one of the engine's five touch slots.
// Main thread only.

#include "kiln/base/KLGeometry.h"
#include "kiln/base/KLObject.h"
#include "kiln/platform/linux/KLES2Renderer.h"
#include "kiln/platform/linux/KLInputScript.h"
#include "kiln/platform/linux/KLKeyboardNotificationCenter.h"
#include "kiln/platform/linux/KLKeyboardRouter.h"
#include "kiln/platform/linux/KLTouchCover.h"
#include "kiln/platform/linux/KLWindowEventPump.h"
#include "kiln/platform/linux/KLWindowPresenter.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kiln
{

class CustomUITextField;

// One touch as the platform reports it: a small id, stable while the finger is down, and its
// location in the view's points (origin top left).
struct EAGLTouch
{
    int id;
    float x;
    float y;
};

// The colour formats of the view's drawable.
extern const char* const kEAGLColorFormat565;
extern const char* const kEAGLColorFormatRGBA8;

class EAGLView : public KLObject
{
public:
    // Autoreleased views; null when the GL set-up fails. The short forms use an RGB565
    // drawable without depth buffer, no preserved backbuffer, no share group and no
    // multisampling.
    static EAGLView* viewWithFrame(const KLRect& frame);
    static EAGLView* viewWithFrame(const KLRect& frame, const char* format);
    static EAGLView* viewWithFrame(const KLRect& frame, const char* format, unsigned int depth);
    static EAGLView* viewWithFrame(const KLRect& frame, const char* format, unsigned int depth, bool retained,
                                   void* sharegroup, bool multisampling, unsigned int samples);

    EAGLView();
    ~EAGLView() override;

    bool initWithFrame(const KLRect& frame);
    bool initWithFrame(const KLRect& frame, const char* format);
    // The full initialiser: on success the view is the shared view.
    bool initWithFrame(const KLRect& frame, const char* format, unsigned int depth, bool retained, void* sharegroup,
                       bool multisampling, unsigned int samples);

    // The last view whose GL set-up succeeded (null once it is destroyed).
    static EAGLView* sharedEGLView();

    const KLRect& frame() const { return m_frame; }
    // The frame at the origin.
    KLRect bounds() const { return KLRect(0, 0, m_frame.size.width, m_frame.size.height); }
    // Bounds × the content scale factor, in pixels.
    int getWidth() const;
    int getHeight() const;
    // The backing size in pixels, as of the last layout.
    KLSize surfaceSize() const { return m_size; }
    const char* pixelFormat() const { return m_pixelformat.c_str(); }
    unsigned int depthFormat() const { return m_depthFormat; }
    // The EGL context.
    void* context() const { return m_context; }
    bool multiSampling() const { return m_bMultiSampling; }
    void setMultiSampling(bool multiSampling) { m_bMultiSampling = multiSampling; }
    KLES2Renderer* renderer() const { return m_pRenderer; }

    // "EAGLColorFormat565" gives GL_RGB565; any other text GL_RGBA8_OES.
    static unsigned int convertPixelFormat(const char* pixelFormat);
    KLPoint convertPointFromViewToSurface(const KLPoint& point) const;
    KLRect convertRectFromViewToSurface(const KLRect& rect) const;

    // Pixels per point; 1 on this platform's screens.
    float contentScaleFactor() const { return m_fContentScaleFactor; }
    void setContentScaleFactor(float contentScaleFactor);
    // The next pass of the run loop lays the view out again.
    void setNeedsLayout() { m_bNeedsLayout = true; }
    // Resizes the buffers to the layer and takes the new backing size.
    void layoutSubviews();
    // Resolves multisampling and presents the colour buffer (into the window, if any).
    void swapBuffers();
    // Screenshots of a window: the window's back buffer is gone once swapped, so while this is
    // on, each swap into a window first keeps the frame for `saveScreenshot`. Off at first.
    void setKeepsFrames(bool keeps) { m_presenter.setKeepsFrames(keeps); }
    bool keepsFrames() const { return m_presenter.keepsFrames(); }
    // Makes the view's context current.
    bool makeCurrent();

    // The soft keyboard. This platform has none on the screen: a simulated one covers the
    // bottom third of the view. Whoever is the first responder (the view itself, for the
    // engine's text input, or one of its text fields) owns it; the keyboard comes up when the
    // first one takes it and goes down when the last one gives it back, posting will-show and
    // did-show (will-hide and did-hide) keyboard notifications. In a window, the window's text
    // input runs meanwhile and typed text, backspace and return reach the owner.
    bool canBecomeFirstResponder();
    bool becomeFirstResponder();
    bool resignFirstResponder();
    bool isFirstResponder() const { return m_keyboard.isFirstResponder(); }
    // Between the keyboard's did-show and did-hide notifications.
    bool isKeyboardShown() const { return m_keyboard.isKeyboardShown(); }

    // Registers the view for the keyboard notifications, once however often it arrives in a
    // window (a second registration would hand every notification over twice).
    void didMoveToWindow();
    // The keyboard notification handler: the frames become design coordinates for the
    // engine's text-input objects, the caret follows the keyboard, and did-show / did-hide
    // set whether the keyboard counts as shown.
    void onUIKeyboardNotification(const KLKeyboardNotification& notification);
    // The last will-show notification, null when none was seen.
    const KLKeyboardNotification* keyboardShowNotification() const { return m_keyboard.keyboardShowNotification(); }
    void setKeyboardShowNotification(const KLKeyboardNotification* notification);

    // The platform's text input: typed UTF-8 text and the delete key for the engine's
    // attached text-input object; pending (marked) text is committed by `unmarkText` and
    // dropped by typed text or a deletion.
    void insertText(const char* text);
    void deleteBackward();
    void setMarkedText(const char* text);
    void unmarkText();
    const std::string& markedText() const { return m_keyboard.markedText(); }
    bool hasText() const { return false; }
    // No automatic capitals (0).
    int autocapitalizationType() const { return 0; }
    // The caret rectangle reported to the platform: below the keyboard's top while it is up.
    const KLRect& caretRect() const { return m_keyboard.caretRect(); }

    // Moves the view up by `distance` design points (the frame at creation is the base), to
    // get an edited field out of the keyboard's way; in a window the picture moves with it.
    void doAnimationWhenKeyboardMoveWithDuration(float duration, float distance);
    // Where the view's picture starts in the window's framebuffer, in GL pixels right and up:
    // not at the origin only while the engine draws into the window and the view is moved.
    // False (and 0, 0) when the picture is not moved.
    bool windowDrawOffset(int* x, int* y) const;
    // Moves the current viewport (GL_VIEWPORT) or scissor box (GL_SCISSOR_BOX) by the window
    // draw offset, so that what the engine set for the view lands on the moved picture.
    void placeInWindow(unsigned int box) const;
    // Posts the stored will-show notification again, so that the layout follows a newly
    // focused field.
    void doAnimationWhenAnotherEditBeClicked();
    // A touch began while the keyboard was shown: the first text field that is the first
    // responder resigns.
    void handleTouchesAfterKeyboardShow();
    // The frame the view had when it was made.
    const KLRect& originalRect() const { return m_originalRect; }

    // Text fields inside the view, retained, in the order added. Adding a field that is in
    // another view moves it.
    void addSubview(CustomUITextField* pField);
    const std::vector<CustomUITextField*>& subviews() const { return m_keyboard.subviews(); }

    // Runs `call` with `target` on the next pass of the run loop (`runLoopSource`); the target
    // is retained until then.
    void performOnNextPass(KLObject* target, void (*call)(KLObject*));

    // Platform touches, at most ten per call, made at `madeAt` on the run's clock
    // (`runClockMicroseconds`): the window system's event time, or the time of the frame an
    // input script names. The short forms are touches made now. While the keyboard is shown, a
    // began touch only dismisses a text field's keyboard, and its later phases are dropped; moves
    // are dropped, but a touch the engine heard begin still gets its end or cancel (the tap that
    // opened the keyboard finishes as any tap).
    void touchesBegan(const EAGLTouch* touches, int count, std::int64_t madeAt);
    void touchesMoved(const EAGLTouch* touches, int count, std::int64_t madeAt);
    void touchesEnded(const EAGLTouch* touches, int count, std::int64_t madeAt);
    void touchesCancelled(const EAGLTouch* touches, int count, std::int64_t madeAt);
    void touchesBegan(const EAGLTouch* touches, int count);
    void touchesMoved(const EAGLTouch* touches, int count);
    void touchesEnded(const EAGLTouch* touches, int count);
    void touchesCancelled(const EAGLTouch* touches, int count);
    // Cancels every touch that began and has not ended (focus lost, quit, view removed). The
    // engine's view keeps the open touches, whoever handed them in: this view asks it.
    void cancelAllTouches();
    // The number of touches that began and have not ended.
    std::size_t openTouchCount() const;
    // Whether touches reach the engine. Off: touches that begin are dropped, and so are their
    // later phases, which the engine never hears of; switching it off cancels the touches still
    // down, so that each began touch still gets its end or cancel.
    void setUserInteractionEnabled(bool enabled);
    bool isUserInteractionEnabled() const { return m_bUserInteractionEnabled; }
    // Something drawn into the view's frames covers it (a full-screen ad) from `from` on the
    // run's clock until the first frame drawn without it has been presented (`swapBuffers`),
    // which may be a frame or more after it stopped being drawn, or much later when the frames
    // stall. Whoever draws it calls `coverShownInFrame` while drawing each frame that shows it.
    // A touch is judged by when it was made, not when it is read: one that began while covered
    // reaches nothing, and its later phases are dropped; a touch down when the cover came is
    // cancelled, by the first pass at or after its start or by its next phase, however late
    // that is read. Each began touch that reached the engine still gets its end or cancel. The
    // same start told again changes nothing; a new one replaces the cover.
    void setCoveredFrom(std::int64_t from) { m_cover.setCoveredFrom(from); }
    void coverShownInFrame() { m_cover.coverShownInFrame(); }

    // Called with the application's lifecycle events (window focus, minimising, an input
    // script). Null: nobody listens.
    void setLifecycleHandler(void (*handler)(KLLifecycleEvent)) { m_pLifecycleHandler = handler; }
    // Passes a lifecycle event on; leaving the foreground cancels the open touches first.
    void deliverLifecycleEvent(KLLifecycleEvent event);
    // The script played before each frame; the view owns it. Null removes it.
    void setInputScript(std::unique_ptr<KLInputScript> script) { m_pInputScript = std::move(script); }
    KLInputScript* inputScript() const { return m_pInputScript.get(); }

    // Puts the view on the screen: in a window titled `title` when a display exists. False
    // when no window could be opened; the view then goes on without one. In an X11 window the
    // GL context is made anew as the window's: call this before the engine makes GL
    // objects (textures, shaders), as the game and the tools do right after making the view.
    bool addToWindow(const char* title);
    bool isInWindow() const { return m_presenter.isOpen(); }
    // Takes the view off the screen: open touches are cancelled and the window closes.
    void removeFromSuperview();
    // Whether the window was closed by its user.
    bool isQuitRequested() const { return m_events.isQuitRequested(); }
    // Handles the window's pending events: touches, focus, minimising, closing.
    void pollEvents();

    // The colour buffer of the framebuffer the engine draws into (in an X11 window, the
    // window's back buffer) as 8-bit RGBA, rows top to bottom. False without GL, and once
    // another client destroyed the window the view draws into.
    bool readPixels(std::vector<std::uint8_t>& rgba, int* width, int* height);
    // Writes the frame to a PNG file: the frame the last swap kept (`setKeepsFrames`), else the
    // colour buffer as `readPixels` reads it. False when it cannot be read or written.
    bool saveScreenshot(const char* path);
    // Whether another client destroyed the window the view draws into: only a frame kept
    // before can be saved then.
    bool isWindowGone() const { return m_presenter.isWindowGone(); }

    // The frame pump's hooks: the shared view's context made current, and the run loop's
    // work between frames (pending layout, window events, the input script).
    static void makeSharedContextCurrent();
    static void runLoopSource();

private:
    EAGLView(const EAGLView&) = delete;
    EAGLView& operator=(const EAGLView&) = delete;

    bool setupSurfaceWithSharegroup(void* sharegroup);
    // Hands touches to the engine's view in pixels.
    void forwardTouches(int phase, int count, int* ids, float* xs, float* ys);
    // Touches in the view's points, at most ten.
    void forwardViewTouches(int phase, const EAGLTouch* touches, int count);
    // A later phase (moved, ended, cancelled) made at `madeAt`: touches held back are dropped,
    // touches down when the covered period began are cancelled, the rest pass on.
    void forwardLaterPhase(int phase, const EAGLTouch* touches, int count, std::int64_t madeAt);
    // Once the covered period has begun, cancels the touches that were down at its start.
    void cancelTouchesDownWhenCovered();
    // How far the view is moved from the frame it was made with, in points.
    KLPoint moveOffset() const
    {
        return KLPoint(m_frame.origin.x - m_originalRect.origin.x, m_frame.origin.y - m_originalRect.origin.y);
    }

    // The parts the view hands its concerns to reach into its state.
    friend class CustomUITextField;
    friend class KLKeyboardRouter;
    friend class KLWindowEventPump;
    friend class KLWindowPresenter;
    // A field asks for the keyboard: the view or another field gives it up first.
    bool textFieldTakesKeyboard(CustomUITextField* pField) { return m_keyboard.textFieldTakesKeyboard(pField); }
    void textFieldReleasesKeyboard(CustomUITextField* /*pField*/) { m_keyboard.textFieldReleasesKeyboard(); }
    void removeSubview(CustomUITextField* pField) { m_keyboard.removeSubview(pField); }

    KLES2Renderer* m_pRenderer;
    void* m_context;
    std::string m_pixelformat;
    unsigned int m_depthFormat;
    bool m_bPreserveBackbuffer;
    KLSize m_size;
    bool m_bMultiSampling;
    unsigned int m_requestedSamples;

    KLRect m_frame;
    float m_fContentScaleFactor;
    bool m_bNeedsLayout;
    KLRect m_originalRect;
    std::vector<std::pair<KLObject*, void (*)(KLObject*)>> m_nextPassCalls;
    void (*m_pLifecycleHandler)(KLLifecycleEvent);
    std::unique_ptr<KLInputScript> m_pInputScript;

    bool m_bUserInteractionEnabled = true;
    // Which touches the covered period and the off switch keep from the engine.
    KLTouchCover m_cover;
    KLKeyboardRouter m_keyboard;
    KLWindowEventPump m_events;
    KLWindowPresenter m_presenter;
};

} // namespace kiln
