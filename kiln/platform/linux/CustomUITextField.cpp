/*
 * Implements a text field that edits only at the end of its UTF-8 text. insertText appends and
 * deleteBackward drops the last character. Both go through replace, which asks the delegate with a
 * UTF-16 range before changing the text and then runs the editing-changed handler. Focus moves
 * through becomeFirstResponder and resignFirstResponder; each consults the delegate and has the
 * superview take or release the keyboard. The default delegate answers agree.
 */
#include "kiln/platform/linux/CustomUITextField.h"

#include "kiln/platform/KLEGLView.h"
#include "kiln/platform/linux/EAGLView.h"

namespace kiln
{

namespace
{

bool isContinuationByte(unsigned char byte)
{
    // Continuation bytes have the bit pattern 10xxxxxx.
    return (byte & 0xC0) == 0x80;
}

// UTF-16 units of UTF-8 text: one per character, two for a character beyond the basic plane.
int utf16Length(const std::string& text)
{
    int units = 0;
    for (unsigned char byte : text)
    {
        if (!isContinuationByte(byte))
        {
            // A lead byte from 0xF0 starts a four-byte character beyond the basic plane, which
            // needs a surrogate pair. Example: bytes 61, C3 A9, F0 9F 98 80 give 1 + 1 + 2 = 4.
            units += byte >= 0xF0 ? 2 : 1;
        }
    }
    return units;
}

} // namespace

bool UITextFieldDelegate::textFieldShouldBeginEditing(CustomUITextField* /*textField*/)
{
    return true;
}

bool UITextFieldDelegate::textFieldShouldEndEditing(CustomUITextField* /*textField*/)
{
    return true;
}

bool UITextFieldDelegate::textFieldShouldReturn(CustomUITextField* /*textField*/)
{
    return true;
}

bool UITextFieldDelegate::textField(CustomUITextField* /*textField*/, KLTextRange /*range*/,
                                    const std::string& /*replacement*/)
{
    return true;
}

CustomUITextField* CustomUITextField::textFieldWithFrame(const KLRect& frame)
{
    CustomUITextField* pField = new CustomUITextField(frame);
    // Returned autoreleased rather than owned by the caller.
    pField->autorelease();
    return pField;
}

CustomUITextField::CustomUITextField(const KLRect& frame)
    : m_frame(frame), m_bHidden(false), m_bFirstResponder(false), m_pSuperview(nullptr)
{
}

CustomUITextField::~CustomUITextField() = default;

KLRect CustomUITextField::textRectForBounds(const KLRect& bounds) const
{
    const EAGLView* pView = EAGLView::sharedEGLView();
    // Falls back to a scale of 1 when no EAGLView exists.
    const float contentScale = pView != nullptr ? pView->contentScaleFactor() : 1.0f;
    // Five units scaled by the GL view's x scale and divided by the content scale. Example: scaleX
    // 2 and content scale 2 give an inset of 5, shrinking width and height by 10.
    const float inset = KLEGLView::sharedOpenGLView()->getScaleX() * 5.0f / contentScale;
    return KLRect(bounds.origin.x + inset, bounds.origin.y + inset, bounds.size.width - 2 * inset,
                  bounds.size.height - 2 * inset);
}

KLRect CustomUITextField::editingRectForBounds(const KLRect& bounds) const
{
    return textRectForBounds(bounds);
}

void CustomUITextField::addTarget(std::function<void()> action, unsigned int controlEvents)
{
    // Only the editing-changed event is kept, and a new action replaces the old one; other events
    // are ignored.
    if ((controlEvents & UIControlEventEditingChanged) != 0)
    {
        m_editingChanged = std::move(action);
    }
}

void CustomUITextField::removeFromSuperview()
{
    if (m_pSuperview == nullptr)
    {
        return;
    }
    if (m_bFirstResponder)
    {
        // Resigned while still a subview, so the superview gets textFieldReleasesKeyboard before
        // removeSubview.
        resignFirstResponder();
    }
    m_pSuperview->removeSubview(this);
}

bool CustomUITextField::becomeFirstResponder()
{
    if (m_bFirstResponder)
    {
        return true;
    }
    // A field outside a view never takes focus; the delegate is asked before the superview.
    if (m_pSuperview == nullptr || !delegateAgrees(&UITextFieldDelegate::textFieldShouldBeginEditing))
    {
        return false;
    }
    if (!m_pSuperview->textFieldTakesKeyboard(this))
    {
        return false;
    }
    m_bFirstResponder = true;
    return true;
}

bool CustomUITextField::resignFirstResponder()
{
    if (!m_bFirstResponder)
    {
        return true;
    }
    if (!delegateAgrees(&UITextFieldDelegate::textFieldShouldEndEditing))
    {
        return false;
    }
    // Cleared before the superview is told, so the field reads as not editing during that call.
    m_bFirstResponder = false;
    if (m_pSuperview != nullptr)
    {
        m_pSuperview->textFieldReleasesKeyboard(this);
    }
    return true;
}

void CustomUITextField::insertText(const std::string& text)
{
    // Nothing is asked or run without focus, or for an empty insertion.
    if (!m_bFirstResponder || text.empty())
    {
        return;
    }
    // The UTF-16 range starts at the text's length in units, with length 0, and the byte position
    // is its byte size: both mark the end.
    replace(KLTextRange{utf16Length(m_text), 0}, m_text.size(), text);
}

void CustomUITextField::deleteBackward()
{
    if (!m_bFirstResponder || m_text.empty())
    {
        return;
    }
    std::size_t start = m_text.size() - 1;
    // Steps back to the lead byte of the last character. Example: a text ending C3 A9 starts at
    // the C3 with length 1; a four-byte character gives length 2.
    while (start > 0 && isContinuationByte(static_cast<unsigned char>(m_text[start])))
    {
        --start;
    }
    const int length = utf16Length(m_text.substr(start));
    replace(KLTextRange{utf16Length(m_text) - length, length}, start, std::string());
}

void CustomUITextField::returnKey()
{
    if (m_bFirstResponder)
    {
        // The delegate's answer is ignored; this only notifies it.
        delegateAgrees(&UITextFieldDelegate::textFieldShouldReturn);
    }
}

void CustomUITextField::replace(KLTextRange range, std::size_t byteStart, const std::string& replacement)
{
    // A refusing delegate leaves the text unchanged and the handler is not run.
    if (!delegateAgrees(&UITextFieldDelegate::textField, range, replacement))
    {
        return;
    }
    // Every edit here replaces the end of the text.
    m_text.replace(byteStart, std::string::npos, replacement);
    // The handler may end editing and release the field: it stays alive for the call.
    retain();
    if (m_editingChanged)
    {
        m_editingChanged();
    }
    // Balances the retain above; the field may be freed here if the handler dropped its last other
    // reference.
    release();
}

} // namespace kiln
