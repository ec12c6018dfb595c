#pragma once
// The platform half of a native edit box: it owns a text field, acts as the field's delegate,
// opens and closes the keyboard by putting the field into the GL view and making it the first
// responder, and tells the engine-side edit box (an untyped pointer to its implementation
// object, not retained, reached through the calls of KLEditBoxCalls.h) and that box's delegate
// about the editing. Nothing in the game makes one. Main thread only.

#include "kiln/base/KLGeometry.h"
#include "kiln/base/KLObject.h"
#include "kiln/platform/linux/CustomUITextField.h"

namespace kiln
{

class EditBoxImplIOS : public KLObject, public UITextFieldDelegate
{
public:
    EditBoxImplIOS();
    // The editing under way ends (the engine side hears it), the field resigns, leaves its view and is let go.
    ~EditBoxImplIOS() override;

    // Makes a hidden text field with the frame, delegated to this object, and keeps the
    // engine-side pointer. False when no field could be made.
    bool initWithFrame(const KLRect& frame, void* editBox);

    // The field goes into the shared GL view and becomes the first responder.
    void openKeyboard();
    // The field resigns and leaves the view.
    void closeKeyboard();
    // Moves the field's frame, keeping its size; sizes it, keeping its origin.
    void setPosition(const KLPoint& pos);
    void setContentSize(const KLSize& size);
    void visit() {}
    // The shared GL view's keyboard moves.
    void doAnimationWhenKeyboardMoveWithDuration(float duration, float distance);
    void animationSelector();

    CustomUITextField* textField() const { return m_pTextField; }
    // Retained.
    void setTextField(CustomUITextField* pTextField);
    void* editBox() const { return m_pEditBox; }
    // Not retained, and no object this layer can know: cleared (null) before the implementation object goes.
    void setEditBox(void* editBox) { m_pEditBox = editBox; }
    // True while the field is being edited.
    bool isEditState() const { return m_bEditState; }

    // The text field's delegate.
    bool textFieldShouldBeginEditing(CustomUITextField* textField) override;
    bool textFieldShouldEndEditing(CustomUITextField* textField) override;
    bool textFieldShouldReturn(CustomUITextField* textField) override;
    // Within the engine-side maximum length (negative: none), in UTF-16 units.
    bool textField(CustomUITextField* textField, KLTextRange range, const std::string& replacement) override;
    // The field's text changed by typing.
    void textChanged();

private:
    EditBoxImplIOS(const EditBoxImplIOS&) = delete;
    EditBoxImplIOS& operator=(const EditBoxImplIOS&) = delete;

    void scriptEvent(const char* eventName);

    CustomUITextField* m_pTextField;
    void* m_pEditBox;
    bool m_bEditState;
};

} // namespace kiln
