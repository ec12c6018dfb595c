#include "kiln/platform/linux/EditBoxImplIOS.h"

#include "kiln/base/KLLifeRef.h"
#include "kiln/platform/KLEditBoxCalls.h"
#include "kiln/platform/linux/EAGLView.h"

namespace kiln
{

namespace
{

int utf16Length(const std::string& text)
{
    int units = 0;
    for (unsigned char byte : text)
    {
        if ((byte & 0xC0) != 0x80)
        {
            units += byte >= 0xF0 ? 2 : 1;
        }
    }
    return units;
}

void runAnimationSelector(KLObject* target)
{
    static_cast<EditBoxImplIOS*>(target)->animationSelector();
}

} // namespace

EditBoxImplIOS::EditBoxImplIOS() : m_pTextField(nullptr), m_pEditBox(nullptr), m_bEditState(false) {}

EditBoxImplIOS::~EditBoxImplIOS()
{
    if (m_pTextField != nullptr)
    {
        // Past its last reference this object is no delegate the field can reach any more: the
        // editing that the field's resigning ends is reported here, as the field would have asked.
        if (m_pTextField->isFirstResponder())
        {
            textFieldShouldEndEditing(m_pTextField);
        }
        // Whoever else may still hold the field must not reach this object through it.
        m_pTextField->setDelegate(nullptr);
        m_pTextField->addTarget(nullptr, UIControlEventEditingChanged);
        m_pTextField->resignFirstResponder();
        m_pTextField->removeFromSuperview();
    }
    setTextField(nullptr);
}

bool EditBoxImplIOS::initWithFrame(const KLRect& frame, void* editBox)
{
    m_bEditState = false;
    setTextField(CustomUITextField::textFieldWithFrame(frame));
    if (m_pTextField == nullptr)
    {
        return false;
    }
    // Colour, font, alignment, border and return key have nothing to show here: the field
    // draws nothing of its own on this platform.
    m_pTextField->setDelegate(this);
    m_pTextField->setHidden(true);
    m_pTextField->addTarget([this]() { textChanged(); }, UIControlEventEditingChanged);
    m_pEditBox = editBox;
    return true;
}

void EditBoxImplIOS::setTextField(CustomUITextField* pTextField)
{
    if (pTextField != nullptr)
    {
        pTextField->retain();
    }
    if (m_pTextField != nullptr)
    {
        m_pTextField->release();
    }
    m_pTextField = pTextField;
}

void EditBoxImplIOS::openKeyboard()
{
    EAGLView* pView = EAGLView::sharedEGLView();
    if (pView == nullptr || m_pTextField == nullptr)
    {
        return;
    }
    pView->addSubview(m_pTextField);
    m_pTextField->becomeFirstResponder();
}

void EditBoxImplIOS::closeKeyboard()
{
    if (m_pTextField == nullptr)
    {
        return;
    }
    m_pTextField->resignFirstResponder();
    m_pTextField->removeFromSuperview();
}

void EditBoxImplIOS::setPosition(const KLPoint& pos)
{
    if (m_pTextField != nullptr)
    {
        KLRect frame = m_pTextField->frame();
        frame.origin = pos;
        m_pTextField->setFrame(frame);
    }
}

void EditBoxImplIOS::setContentSize(const KLSize& size)
{
    if (m_pTextField != nullptr)
    {
        KLRect frame = m_pTextField->frame();
        frame.size = size;
        m_pTextField->setFrame(frame);
    }
}

void EditBoxImplIOS::doAnimationWhenKeyboardMoveWithDuration(float duration, float distance)
{
    if (EAGLView* pView = EAGLView::sharedEGLView())
    {
        pView->doAnimationWhenKeyboardMoveWithDuration(duration, distance);
    }
}

void EditBoxImplIOS::animationSelector()
{
    if (EAGLView* pView = EAGLView::sharedEGLView())
    {
        pView->doAnimationWhenAnotherEditBeClicked();
    }
}

void EditBoxImplIOS::scriptEvent(const char* eventName)
{
    const KLEditBoxCalls* calls = klEditBoxCalls();
    if (calls != nullptr && m_pEditBox != nullptr)
    {
        calls->scriptEvent(m_pEditBox, eventName);
    }
}

bool EditBoxImplIOS::textFieldShouldBeginEditing(CustomUITextField* /*textField*/)
{
    m_bEditState = true;
    EAGLView* pView = EAGLView::sharedEGLView();
    if (pView != nullptr && pView->isKeyboardShown())
    {
        // The keyboard is already up for another field: the layout follows on the next pass.
        pView->performOnNextPass(this, &runAnimationSelector);
    }
    const KLEditBoxCalls* calls = klEditBoxCalls();
    if (calls != nullptr && m_pEditBox != nullptr)
    {
        calls->editingBegan(m_pEditBox);
    }
    scriptEvent("began");
    return true;
}

bool EditBoxImplIOS::textFieldShouldEndEditing(CustomUITextField* /*textField*/)
{
    m_bEditState = false;
    const KLEditBoxCalls* calls = klEditBoxCalls();
    if (calls == nullptr || m_pEditBox == nullptr)
    {
        return true;
    }
    // The engine side stores its own current text again.
    const std::string text = calls->getText(m_pEditBox) != nullptr ? calls->getText(m_pEditBox) : "";
    calls->setText(m_pEditBox, text.c_str());
    calls->editingEnded(m_pEditBox);
    calls->editingReturned(m_pEditBox);
    scriptEvent("ended");
    scriptEvent("return");
    calls->onEndEditing(m_pEditBox);
    return true;
}

bool EditBoxImplIOS::textFieldShouldReturn(CustomUITextField* textField)
{
    if (textField == m_pTextField && m_pTextField != nullptr)
    {
        m_pTextField->resignFirstResponder();
    }
    return false;
}

bool EditBoxImplIOS::textField(CustomUITextField* textField, KLTextRange range, const std::string& replacement)
{
    const KLEditBoxCalls* calls = klEditBoxCalls();
    const int maxLength = calls != nullptr && m_pEditBox != nullptr ? calls->getMaxLength(m_pEditBox) : -1;
    if (maxLength < 0)
    {
        return true;
    }
    const long long length =
        static_cast<long long>(utf16Length(textField->text())) + utf16Length(replacement) - range.length;
    return length <= maxLength;
}

void EditBoxImplIOS::textChanged()
{
    // Held for the call: the field's action reaches this object as a plain target, and the
    // engine side's delegate may close the box, and this object with it, on the change.
    const KLLifeHold hold(this);
    const KLEditBoxCalls* calls = klEditBoxCalls();
    if (calls == nullptr || m_pEditBox == nullptr)
    {
        return;
    }
    const char* text = calls->getText(m_pEditBox);
    calls->textChanged(m_pEditBox, text != nullptr ? text : "");
    scriptEvent("changed");
}

} // namespace kiln
