#pragma once
// A text-input object: something the keyboard can type into. Every one is known to the
// text-input dispatcher from its construction to its destruction, so a text-input node needs no
// registration of its own; only the one attached to the keyboard receives typed text and
// deletions, while the keyboard's show and hide notifications reach them all. A class can be
// attached only when it overrides the two "can" questions. Only one on the stage keeps the
// keyboard past a frame's end. Main thread only.

#include "kiln/base/KLGeometry.h"

namespace kiln
{

// The keyboard's rectangle when its animation begins and when it ends, in the engine's design
// coordinates, and the animation's length in seconds.
struct KLIMEKeyboardNotificationInfo
{
    KLRect begin;
    KLRect end;
    float duration;
};

class KLIMEDelegate
{
public:
    virtual ~KLIMEDelegate();

    // Asks the dispatcher to attach (detach) this object to (from) the keyboard.
    virtual bool attachWithIME();
    virtual bool detachWithIME();

    // False: the base can be neither attached nor detached.
    virtual bool canAttachWithIME() { return false; }
    virtual void didAttachWithIME() {}
    virtual bool canDetachWithIME() { return false; }
    virtual void didDetachWithIME() {}

    virtual void insertText(const char* text, int len)
    {
        (void)text;
        (void)len;
    }
    virtual void deleteBackward() {}
    virtual const char* getContentText() { return nullptr; }

    virtual void keyboardWillShow(KLIMEKeyboardNotificationInfo& info) { (void)info; }
    virtual void keyboardDidShow(KLIMEKeyboardNotificationInfo& info) { (void)info; }
    virtual void keyboardWillHide(KLIMEKeyboardNotificationInfo& info) { (void)info; }
    virtual void keyboardDidHide(KLIMEKeyboardNotificationInfo& info) { (void)info; }

    // Whether the player can reach it; one that is no node counts as on the stage.
    virtual bool isOnStage() const { return true; }
    // Whether it is off the stage on its way there: in a popup or scene not yet shown, which the
    // game may still place, or in the scene the director shows next. The player reaches it once
    // that shows. One that went, with its panel or scene, is on no way; one that is no node
    // neither.
    virtual bool isBeingPlaced() const { return false; }
    // At the end of a frame in which the dispatcher held it (a holder of the keyboard that left
    // the stage, or one that asked to be held), once the keyboard is settled, before it is let go.
    virtual void heldFrameEnded() {}

protected:
    KLIMEDelegate();

private:
    KLIMEDelegate(const KLIMEDelegate&) = delete;
    KLIMEDelegate& operator=(const KLIMEDelegate&) = delete;
};

} // namespace kiln
