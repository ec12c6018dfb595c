#pragma once
// The platform view's keyboard: who is the first responder (the view itself, for the engine's
// text input, or one of its text fields), the simulated soft keyboard that comes up for it with
// its keyboard notifications, the text the window's keyboard types into it, and the view's move
// out of the keyboard's way. The view owns it and hands these calls on. Main thread only.

#include "kiln/base/KLGeometry.h"
#include "kiln/platform/linux/KLKeyboardNotificationCenter.h"

#include <string>
#include <vector>

union SDL_Event;

namespace kiln
{

class CustomUITextField;
class EAGLView;

class KLKeyboardRouter
{
public:
    explicit KLKeyboardRouter(EAGLView& view);

    bool canBecomeFirstResponder();
    bool becomeFirstResponder();
    bool resignFirstResponder();
    bool isFirstResponder() const { return m_bFirstResponder; }
    bool isKeyboardShown() const { return m_bKeyboardShown; }

    // Registers the view for the keyboard notifications (the center keeps one entry per view).
    void didMoveToWindow();
    void onUIKeyboardNotification(const KLKeyboardNotification& notification);
    const KLKeyboardNotification* keyboardShowNotification() const
    {
        return m_bHasKeyboardShowNotification ? &m_keyboardShowNotification : nullptr;
    }
    void setKeyboardShowNotification(const KLKeyboardNotification* notification);

    void insertText(const char* text);
    void deleteBackward();
    void setMarkedText(const char* text);
    void unmarkText();
    const std::string& markedText() const { return m_markedText; }
    const KLRect& caretRect() const { return m_caretRect; }

    void doAnimationWhenKeyboardMoveWithDuration(float distance);
    void doAnimationWhenAnotherEditBeClicked();
    void handleTouchesAfterKeyboardShow();

    void addSubview(CustomUITextField* pField);
    void removeSubview(CustomUITextField* pField);
    const std::vector<CustomUITextField*>& subviews() const { return m_subviews; }
    // The view goes: its fields let go of it and are released.
    void releaseSubviews();
    bool textFieldTakesKeyboard(CustomUITextField* pField);
    void textFieldReleasesKeyboard();

    // A window was opened: its text input runs only while the soft keyboard is up.
    void windowOpened();
    // Typed text, backspace and return from the window, for whoever has the keyboard.
    void handleKeyEvent(const SDL_Event& event);

private:
    KLKeyboardRouter(const KLKeyboardRouter&) = delete;
    KLKeyboardRouter& operator=(const KLKeyboardRouter&) = delete;

    // The simulated keyboard's frame in screen points, up or down.
    KLRect softKeyboardFrame(bool up) const;
    void showSoftKeyboard();
    void hideSoftKeyboard();
    void postKeyboardNotification(KLKeyboardNotificationName name, bool up);
    static void keyboardNotificationHandler(void* observer, const KLKeyboardNotification& notification);
    // The text field that is the first responder, null when none.
    CustomUITextField* respondingTextField() const;

    EAGLView& m_view;
    bool m_bKeyboardShown;
    bool m_bFirstResponder;
    bool m_bIsUseUITextField;
    std::string m_markedText;
    KLRect m_caretRect;
    bool m_bHasKeyboardShowNotification;
    KLKeyboardNotification m_keyboardShowNotification;
    bool m_bSoftKeyboardUp;
    std::vector<CustomUITextField*> m_subviews;
};

} // namespace kiln
