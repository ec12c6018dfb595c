#pragma once
// The one-line text input. A touch that begins on it opens the keyboard; typed text is inserted,
// an optional maximum length (in UTF-8 characters) cuts what would overflow, and an optional
// password mode shows one mask character per character while the input keeps the real text.
// The input label is its own delegate: the keyboard callbacks only raise four flags, which the
// widget polls once per frame while on stage and reports to its listener, so every event
// arrives one frame after its keyboard action, at most one of each kind per frame. Off the stage
// the flags are reported at the frame's end instead: a field that leaves with the keyboard (its
// panel closed, its scene replaced) reports the editing end in that frame, even when the game
// lets go of it, and a panel shown again later reports nothing stale. So a listener may hear
// DETACH at the frame's end, after the panel's other widgets went and after the frame's
// autoreleased objects were let go; from there it can give the keyboard to a field on the
// stage, or to one being placed (in a popup or scene not yet shown, focused before or after it
// is added), which keeps it once that shows. Any other field off the stage is refused: one that
// went, one added since to a panel or scene that went, and every one once the game quits.
// Main thread only.

#include "extensions/widgets/Widget.h"
#include "kiln/base/KLLifeRef.h"
#include "kiln/labels/KLTextFieldTTF.h"

#include <string>

namespace kiln
{
namespace ui
{

class TextField;

// The input label under the widget: a text-field label that limits and masks its input and
// turns the delegate's questions into flags.
class UIKLTextField : public KLTextFieldTTF, public KLTextFieldDelegate
{
public:
    UIKLTextField();
    ~UIKLTextField() override;

    // A new label with an empty input in the font and size, autoreleased; null when the label
    // cannot be initialised. A placeholder is set when given.
    static UIKLTextField* create(const char* placeholder, const char* fontName, float fontSize);

    // Becomes its own delegate, then enters as a text-field label.
    void onEnter() override;
    // Leaving with the keyboard or with flags not yet reported, it is held with its widget until
    // the frame's end, where the widget reports them.
    void onExit() override;
    // Reports the flags through the widget when still off the stage, then lets the widget go if
    // it still exists.
    void heldFrameEnded() override;
    // The widget that reports its flags; not retained.
    void setOwner(TextField* owner);
    // Cuts the text to the room left below the maximum length (nothing at all in a full field),
    // inserts it, and shows the mask again in password mode.
    void insertText(const char* text, int len) override;
    // Deletes the last character and shows the mask again in password mode.
    void deleteBackward() override;

    // Plain settings; none of them redraws.
    void setMaxLengthEnabled(bool enable);
    bool isMaxLengthEnabled() const;
    void setMaxLength(int length);
    int getMaxLength() const;
    void setPasswordEnabled(bool enable);
    bool isPasswordEnabled() const;
    // Accepted only as one printable character, "!" to "~".
    void setPasswordStyleText(const char* styleText);
    // Shows the style text once per character of the text (at most the maximum length while
    // that is on); the input stays as it is.
    void setPasswordText(const char* text);
    // Characters, counted as the bytes that are no UTF-8 continuation bytes.
    int calcCharCount(const char* text) const;

    void setAttachWithIME(bool attach);
    bool getAttachWithIME() const;
    void setDetachWithIME(bool detach);
    bool getDetachWithIME() const;
    // Whether the attach flag was raised after the detach flag, as when the field lets the
    // keyboard go and takes it again.
    bool isAttachRaisedLast() const;
    void setInsertText(bool insert);
    bool getInsertText() const;
    void setDeleteBackward(bool deleteBackward);
    bool getDeleteBackward() const;

    // Raise their flag and let the step go on. Insertion is refused in a full field; the
    // newline that ends the editing raises nothing.
    bool onTextFieldAttachWithIME(KLTextFieldTTF* sender) override;
    bool onTextFieldDetachWithIME(KLTextFieldTTF* sender) override;
    bool onTextFieldInsertText(KLTextFieldTTF* sender, const char* text, int nLen) override;
    bool onTextFieldDeleteBackward(KLTextFieldTTF* sender, const char* delText, int nLen) override;

protected:
    bool m_bMaxLengthEnabled;
    int m_nMaxLength;
    bool m_bPasswordEnabled;
    std::string m_strPasswordStyleText;
    bool m_bAttachWithIME;
    bool m_bDetachWithIME;
    bool m_bAttachRaisedLast;
    bool m_bInsertText;
    bool m_bDeleteBackward;

private:
    bool hasFlagsRaised() const;
    // Off the stage no update reports a raised flag: the label and its widget are held until the
    // frame's end, which does.
    void reportAtTheFrameEndWhenOffTheStage();

    KLWeakRef<TextField> m_owner;
    // The widget, held from the moment the field is held for the frame's end. A form that kept the
    // widget by value may go before then and take it along, whatever its count: the hold lets go
    // only of a widget that still exists.
    KLLifeHold m_heldOwner;

    UIKLTextField(const UIKLTextField&) = delete;
    UIKLTextField& operator=(const UIKLTextField&) = delete;
};

// What the text-field listener gets, one frame after the keyboard action.
enum TextFieldEventType : int
{
    TEXTFIELD_EVENT_ATTACH_WITH_IME = 0,
    TEXTFIELD_EVENT_DETACH_WITH_IME = 1,
    TEXTFIELD_EVENT_INSERT_TEXT = 2,
    TEXTFIELD_EVENT_DELETE_BACKWARD = 3,
};

// A text-field listener: a member function of the target's class, called as (sender, event).
typedef void (KLObject::*SEL_TextFieldEvent)(KLObject*, TextFieldEventType);

class TextField : public Widget
{
public:
    TextField();
    // Forgets the listener.
    ~TextField() override;

    // A new field showing its placeholder, touch enabled, ignoring its size; autoreleased, null
    // when init fails.
    static TextField* create();
    // The object factory's creation function: create().
    static KLObject* createInstance();

    // Reports the keyboard flags raised since the last frame (reportKeyboardFlags).
    void update(float dt) override;
    // Attach and detach in the order they were raised (so the last says whether the field has
    // the keyboard), then insert and delete; each raised flag is cleared.
    void reportKeyboardFlags();
    // The widget's init, then touch on; false when the input label cannot be made.
    bool init() override;
    // Also anchors the input label.
    void setAnchorPoint(const KLPoint& pt) override;
    // The natural size: the rendered text's (the placeholder's while empty).
    const KLSize& getContentSize() const override;
    // Also starts the per-frame update.
    void onEnter() override;
    // With the touch area switched on, the touch size centred by the anchor replaces the size.
    bool hitTest(const KLPoint& pt) override;
    // A touch on the field opens the keyboard.
    bool onTouchBegan(KLTouch* touch, KLEvent* unusedEvent) override;
    KLNode* getVirtualRenderer() override;
    // "TextField".
    std::string getDescription() const override;

protected:
    void onSizeChanged() override;
    void initRenderer() override;
    void updateTextureColor() override;
    void updateTextureOpacity() override;
    void updateTextureRGBA() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

public:
    // Gives up the keyboard.
    virtual void detachWithIME();

    void setTouchSize(const KLSize& size);
    KLSize getTouchSize() const;
    // Whether hit tests use the touch size.
    void setTouchAreaEnabled(bool enable);
    // Cut to the maximum length while that is on; in password mode typed in, as from the
    // keyboard (so the insert event follows once on stage).
    void setText(const std::string& text);
    // The input, not the mask.
    const char* getStringValue() const;
    void setPlaceHolder(const std::string& value);
    void setFontSize(int size);
    void setFontName(const std::string& name);
    // Passed on; the next fit to the size sets the text box again.
    void setTextAreaSize(const KLSize& size);
    void setTextHorizontalAlignment(int alignment);
    void setTextVerticalAlignment(int alignment);

    void setMaxLengthEnabled(bool enable);
    bool isMaxLengthEnabled() const;
    // A shorter maximum cuts the present input at once.
    void setMaxLength(int length);
    int getMaxLength() const;
    void setPasswordEnabled(bool enable);
    bool isPasswordEnabled() const;
    // The input label may refuse the text; the widget records it anyway (for clones).
    void setPasswordStyleText(const char* styleText);

    void setAttachWithIME(bool attach);
    bool getAttachWithIME() const;
    void setDetachWithIME(bool detach);
    bool getDetachWithIME() const;
    void setInsertText(bool insertText);
    bool getInsertText() const;
    void setDeleteBackward(bool deleteBackward);
    bool getDeleteBackward() const;

    // Replaces the text-field listener. The target is not retained: once it has gone it is never called.
    void addEventListenerTextField(KLObject* target, SEL_TextFieldEvent selector);

protected:
    // The listener's events 0 to 3; nothing without a listener.
    void attachWithIMEEvent();
    void detachWithIMEEvent();
    void insertTextEvent();
    void deleteBackwardEvent();
    // Fits the input label to the widget size, or the widget to the text.
    void textfieldRendererScaleChangedWithSize();

    UIKLTextField* m_pTextFieldRenderer;
    float m_fTouchWidth;
    float m_fTouchHeight;
    bool m_bUseTouchArea;
    KLWeakRef<KLObject> m_pTextFieldEventListener;
    SEL_TextFieldEvent m_pfnTextFieldEventSelector;
    std::string m_strPasswordStyleText;

private:
    TextField(const TextField&) = delete;
    TextField& operator=(const TextField&) = delete;

    void sendEvent(TextFieldEventType event);
    // The event of a raised flag, which is cleared; false when this widget went in the listener's
    // call (`self` holds it), after which nothing of it may be read.
    bool reportAttach(const KLLifeHold& self);
    bool reportDetach(const KLLifeHold& self);
};

} // namespace ui
} // namespace kiln

// Turns `&Class::member` of any KLObject class into a SEL_TextFieldEvent.
#define textfieldeventselector(_SELECTOR) static_cast<kiln::ui::SEL_TextFieldEvent>(&_SELECTOR)
