#pragma once
// The process's text-input dispatcher: it knows every live text-input object, most recently
// made first, and the one attached to the keyboard. The platform view hands it typed text,
// deletions and the keyboard's notifications. A text-input object leaves the list when it is
// destroyed; the only references it holds are on holders of the keyboard that left the stage,
// until the frame's end, and it lets go only of one that still exists then. The shared instance
// lives until the process ends, so text-input objects destroyed late at exit still find it. Main
// thread only; no lock.

#include "kiln/input/KLIMEDelegate.h"

namespace kiln
{

class KLIMEDispatcher
{
public:
    static KLIMEDispatcher* sharedDispatcher();

    // At the front of the list; a null delegate or one already there is ignored.
    void addDelegate(KLIMEDelegate* pDelegate);
    // Takes the delegate out of the list. Removing the attached delegate clears the attachment
    // without its detach callback and calls no one: it is what a destroyed delegate does. The
    // keyboard it held closes on the director's view once the attach in progress ends, else at
    // the frame's end (`closeKeyboardOffTheStage`), unless a delegate took it meanwhile.
    void removeDelegate(KLIMEDelegate* pDelegate);

    // Called by a text-input node whose onExit has run. When it holds the keyboard, it is
    // retained (an engine object) until the frame's end, so that the game letting go of it or of
    // its form meanwhile does not destroy it before it is asked: its delegate hears the editing
    // end once, as a platform's own text field tells its delegate when it leaves its window.
    // One that leaves while it is asked to let the keyboard go (its box closing in its answer)
    // has heard the editing end then and is not asked again.
    void delegateLeftTheStage(KLIMEDelegate* pDelegate);
    // Called by a text-input node whose onEnter has run: a holder that took the keyboard at a
    // frame's end while it was being placed has shown, and holds it like any other.
    void delegateEnteredTheStage(KLIMEDelegate* pDelegate);
    // Retains a listed delegate that is an engine object until the frame's end, where it hears
    // heldFrameEnded once the keyboard is settled: one off the stage with something to tell its
    // listeners tells it there, where no removal is under way.
    void holdUntilTheFrameEnd(KLIMEDelegate* pDelegate);
    // Called by the director at each frame's end, where no removal is under way and no
    // destructor runs. When the holder of the keyboard is off the stage, it is asked as for any
    // detach, so that it hears its editing end, but its answer cannot keep the keyboard; it is
    // detached and the keyboard closes on the director's view, unless its answer gave the
    // keyboard to another delegate the player reaches, whose attach does not ask it again. A
    // keyboard whose holder was destroyed closes too, unless a delegate has taken it since. Then
    // the delegates held (the holders retained as they left, those back on the stage included)
    // hear heldFrameEnded and are let go, in the order they were held; one that went meanwhile
    // (kept by value by a form that its own call, or the call or release of one before it,
    // closed) is neither called nor let go. Until this returns a delegate off the stage takes the
    // keyboard only while it is being placed (it keeps it once its popup or scene shows), and
    // none does once this frame's end let go of a holder that never showed: one still being
    // placed, or one that took the keyboard at a frame's end while being placed and has not been
    // on the stage since (put into a panel that went, or destroyed with its unshown popup).
    void closeKeyboardOffTheStage();
    // The delegate holding the keyboard, null when none.
    KLIMEDelegate* getAttachedDelegate() const;

    // Attaches a listed delegate when the attached one (possibly the same) agrees to detach and
    // the new one agrees to attach. The attachment changes before each callback runs. One that
    // leaves the stage during these questions (a box closing itself when its field is tapped) is
    // refused. Throughout the frame's end, its held delegates' calls included, a delegate off
    // the stage is refused unless it is being placed, as closeKeyboardOffTheStage says.
    bool attachDelegateWithIME(KLIMEDelegate* pDelegate);
    // Detaches the attached delegate when it agrees and still holds the keyboard after being
    // asked; false when its answer's callbacks gave the keyboard to another delegate meanwhile.
    bool detachDelegateWithIME(KLIMEDelegate* pDelegate);

    // UTF-8 text of `len` bytes for the attached delegate; nothing for null text or len <= 0.
    void dispatchInsertText(const char* pText, int len);
    void dispatchDeleteBackward();

    // To every listed delegate, in list order.
    void dispatchKeyboardWillShow(KLIMEKeyboardNotificationInfo& info);
    void dispatchKeyboardDidShow(KLIMEKeyboardNotificationInfo& info);
    void dispatchKeyboardWillHide(KLIMEKeyboardNotificationInfo& info);
    void dispatchKeyboardDidHide(KLIMEKeyboardNotificationInfo& info);

private:
    struct Impl;

    // The attach itself, between the bookkeeping of attaches in progress.
    bool attachAsking(KLIMEDelegate* pDelegate);

    KLIMEDispatcher();
    KLIMEDispatcher(const KLIMEDispatcher&) = delete;
    KLIMEDispatcher& operator=(const KLIMEDispatcher&) = delete;

    Impl* m_pImpl;
};

} // namespace kiln
