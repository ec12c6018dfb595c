#pragma once
// A TrueType label that edits its own text from the keyboard. It is a text-input object from
// its construction on; while attached to the keyboard it takes typed text and deletions, and
// attaching and detaching open and close the soft keyboard through the director's GL view. A
// field still off the stage at a frame's end lets the keyboard go, so one moved to another parent
// within the frame keeps it; one that leaves with the keyboard is held until then, so its
// delegate hears the editing end even when the game lets go of the field. While the input is
// empty it shows a placeholder in the placeholder colour; in secure-entry mode it shows one
// bullet per character of the input. The input is counted and deleted in whole UTF-8
// characters. A delegate can veto every step but letting the keyboard go off the stage. The
// creator initialises it through the label's initialisers. Main thread only.

#include "kiln/base/KLDelegateRef.h"
#include "kiln/input/KLIMEDelegate.h"
#include "kiln/labels/KLLabelTTF.h"

#include <string>

namespace kiln
{

class KLTextFieldTTF;

// Answers true to stop the field from going on; every answer is false in the base.
class KLTextFieldDelegate : public KLTrackedDelegate
{
public:
    virtual bool onTextFieldAttachWithIME(KLTextFieldTTF* sender);
    virtual bool onTextFieldDetachWithIME(KLTextFieldTTF* sender);
    // Asked before typed text is appended, and with "\n" for a typed newline.
    virtual bool onTextFieldInsertText(KLTextFieldTTF* sender, const char* text, int nLen);
    // Asked before the last character (its bytes given) is deleted.
    virtual bool onTextFieldDeleteBackward(KLTextFieldTTF* sender, const char* delText, int nLen);
    virtual bool onDraw(KLTextFieldTTF* sender);

protected:
    ~KLTextFieldDelegate() = default;
};

class KLTextFieldTTF : public KLLabelTTF, public KLIMEDelegate
{
public:
    KLTextFieldTTF();
    ~KLTextFieldTTF() override;

    void draw() override;
    // Holding the keyboard, it tells the text-input dispatcher that it has shown.
    void onEnter() override;
    // Holding the keyboard, it is held by the text-input dispatcher until the frame's end.
    void onExit() override;
    // Sets the input; the display shows it, its bullets or, when empty, the placeholder.
    void setString(const char* text) override;
    // The input, not what is displayed.
    const char* getString() const override;

    // Attach (detach) and, on success, open (close) the soft keyboard. The attach answers true
    // only when the field still holds the keyboard once it is open: the keyboard's
    // notifications may move it on.
    bool attachWithIME() override;
    bool detachWithIME() override;

    // Null once the delegate has gone.
    virtual KLTextFieldDelegate* getDelegate() { return m_delegate.get(); }
    // Not retained, and forgotten when it goes, engine object or plain member of a form.
    virtual void setDelegate(KLTextFieldDelegate* pDelegate) { m_delegate = pDelegate; }
    // UTF-8 characters in the input.
    virtual int getCharCount() { return m_nCharCount; }
    virtual const klColor3B& getColorSpaceHolder() { return m_ColorSpaceHolder; }
    // Takes effect at the next draw.
    virtual void setColorSpaceHolder(const klColor3B& color);
    virtual void setPlaceHolder(const char* text);
    virtual const char* getPlaceHolder() { return m_placeHolder.c_str(); }
    virtual void setSecureTextEntry(bool value);
    virtual bool isSecureTextEntry() { return m_bSecureTextEntry; }

    // True without a delegate, else what the delegate's veto allows.
    bool canAttachWithIME() override;
    bool canDetachWithIME() override;
    // Appends the text up to its first newline; a newline then ends the editing.
    void insertText(const char* text, int len) override;
    // Removes the last UTF-8 character.
    void deleteBackward() override;
    const char* getContentText() override { return m_inputText.c_str(); }
    // While it runs: off the stage nothing can be typed into it.
    bool isOnStage() const override { return isRunning(); }
    // Off the stage, while a scene is shown: whether its topmost parent (the popup or scene it
    // is in, or the field itself) has never been on the stage, or is the scene the director
    // switches to at the next frame.
    bool isBeingPlaced() const override;

protected:
    KLDelegateRef<KLTextFieldDelegate> m_delegate;
    int m_nCharCount;
    std::string m_inputText;
    std::string m_placeHolder;
    klColor3B m_ColorSpaceHolder;
    bool m_bSecureTextEntry;

private:
    // Whether the delegate, held while it answers, stops the step; without one the field goes on.
    template <class... Params, class... Args>
    bool askedToStop(bool (KLTextFieldDelegate::*question)(KLTextFieldTTF*, Params...), Args... args)
    {
        const auto delegate = m_delegate.hold();
        return delegate && (delegate.get()->*question)(this, args...);
    }

    KLTextFieldTTF(const KLTextFieldTTF&) = delete;
    KLTextFieldTTF& operator=(const KLTextFieldTTF&) = delete;
};

} // namespace kiln
