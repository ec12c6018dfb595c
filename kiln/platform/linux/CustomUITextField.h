#pragma once
// The platform's small text field, as the native edit box uses it: a frame in the view's
// points, UTF-8 text, a hidden flag and first-responder state. It lives inside the platform GL
// view (its superview, not retained; the view holds the field). While it is the first
// responder it owns the soft keyboard, and typed text and deletions edit it after its
// delegate agreed to each change. The text and editing rectangles are inset from its bounds
// by five design points. Main thread only.

#include "kiln/base/KLDelegateRef.h"
#include "kiln/base/KLGeometry.h"
#include "kiln/base/KLObject.h"

#include <functional>
#include <string>

namespace kiln
{

class CustomUITextField;
class EAGLView;

// A range of the field's text in UTF-16 units, the platform string's units.
struct KLTextRange
{
    int location;
    int length;
};

// The field's questions to its delegate; every answer is yes in the base.
class UITextFieldDelegate : public KLTrackedDelegate
{
public:
    virtual ~UITextFieldDelegate() = default;

    virtual bool textFieldShouldBeginEditing(CustomUITextField* textField);
    virtual bool textFieldShouldEndEditing(CustomUITextField* textField);
    // Asked when the return key is pressed.
    virtual bool textFieldShouldReturn(CustomUITextField* textField);
    // Asked before `range` of the text is replaced by `replacement`.
    virtual bool textField(CustomUITextField* textField, KLTextRange range, const std::string& replacement);
};

// The control event of a change of the text by typing.
constexpr unsigned int UIControlEventEditingChanged = 1u << 17;

class CustomUITextField : public KLObject
{
public:
    // Autoreleased.
    static CustomUITextField* textFieldWithFrame(const KLRect& frame);

    explicit CustomUITextField(const KLRect& frame);
    ~CustomUITextField() override;

    // The bounds inset by scale x × 5 / the view's content scale factor on every side.
    KLRect textRectForBounds(const KLRect& bounds) const;
    KLRect editingRectForBounds(const KLRect& bounds) const;

    const KLRect& frame() const { return m_frame; }
    void setFrame(const KLRect& frame) { m_frame = frame; }
    KLRect bounds() const { return KLRect(0, 0, m_frame.size.width, m_frame.size.height); }
    const std::string& text() const { return m_text; }
    void setText(const std::string& text) { m_text = text; }
    bool isHidden() const { return m_bHidden; }
    void setHidden(bool hidden) { m_bHidden = hidden; }
    // Null once the delegate has gone.
    UITextFieldDelegate* delegate() const { return m_delegate.get(); }
    // Not retained (the edit box's platform half), and forgotten when it goes.
    void setDelegate(UITextFieldDelegate* pDelegate) { m_delegate = pDelegate; }
    // The action runs after each typed change when `controlEvents` holds the editing-changed
    // event; a later call replaces it.
    void addTarget(std::function<void()> action, unsigned int controlEvents);

    EAGLView* superview() const { return m_pSuperview; }
    // Takes the field out of its view, which lets it go; a first responder resigns first.
    void removeFromSuperview();

    // Only a field inside a view can become the first responder, and only when its delegate
    // agrees; it then takes the soft keyboard. Answers whether it is the first responder.
    bool becomeFirstResponder();
    // Gives the keyboard back when the delegate agrees. Answers whether it no longer is.
    bool resignFirstResponder();
    bool isFirstResponder() const { return m_bFirstResponder; }

    // Typing, while the field is the first responder: text appended at the end, the last
    // character deleted, the return key.
    void insertText(const std::string& text);
    void deleteBackward();
    void returnKey();

private:
    friend class EAGLView;
    friend class KLKeyboardRouter;

    CustomUITextField(const CustomUITextField&) = delete;
    CustomUITextField& operator=(const CustomUITextField&) = delete;

    // What the delegate, held while it answers, says; without one the answer is yes.
    template <class... Params, class... Args>
    bool delegateAgrees(bool (UITextFieldDelegate::*question)(CustomUITextField*, Params...), const Args&... args)
    {
        const auto delegate = m_delegate.hold();
        return !delegate || (delegate.get()->*question)(this, args...);
    }
    // Replaces `range` (UTF-16 units) of the text when the delegate agrees.
    void replace(KLTextRange range, std::size_t byteStart, const std::string& replacement);

    KLRect m_frame;
    std::string m_text;
    bool m_bHidden;
    bool m_bFirstResponder;
    KLDelegateRef<UITextFieldDelegate> m_delegate;
    EAGLView* m_pSuperview;
    std::function<void()> m_editingChanged;
};

} // namespace kiln
