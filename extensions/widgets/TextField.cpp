/*
 * Implements a text input widget in two layers: an input label that edits the text, limits it by a
 * count of UTF-8 characters and can show a password mask, and a TextField widget that owns the
 * label, sizes itself to it and forwards its settings. The label is its own keyboard delegate, and
 * each attach, detach, insert or delete callback only raises a flag on it. The widget reads and
 * clears those flags in its per-frame update, sending one listener event per raised flag, with
 * attach and detach in the order they were raised. While the label is off the stage it instead
 * holds its widget and asks the input dispatcher to hold the label until the frame ends, and
 * reports then. Each report checks after every event that the widget still exists, because a
 * listener may destroy it.
 */
#include "extensions/widgets/TextField.h"

#include "extensions/widgets/ObjectFactory.h"
#include "extensions/widgets/WidgetRenderer.h"
#include "kiln/input/KLIMEDispatcher.h"

#include <cstring>
#include <utility>

namespace kiln
{
namespace ui
{

namespace
{

constexpr int kTextFieldRendererZ = -1;
constexpr int kRendererTag = -1;

const char kDefaultPlaceHolder[] = "input words here";
const char kDefaultFontName[] = "Thonburi";
constexpr float kDefaultFontSize = 20.0f;

// The only style texts a mask may use: one printable ASCII character.
constexpr unsigned char kFirstStyleChar = 33;
constexpr unsigned char kLastStyleChar = 126;

// A UTF-8 continuation byte has the bit pattern 10xxxxxx; every other byte starts a character, and
// calcCharCount and firstCharacters count only those.
bool isContinuationByte(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The text's first `count` characters: its bytes before the lead byte of character count + 1,
// so that no character is split. A text with no more characters stays whole.
std::string firstCharacters(const std::string& text, int count)
{
    // Example: "aé" (bytes 61 C3 A9) with count 1: 'a' raises seen to 1, then the lead byte C3
    // finds seen >= 1 and the result is "a". A count of zero or less gives "" for any non-empty
    // text.
    int seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        if (isContinuationByte(text[i]))
        {
            continue;
        }
        if (seen >= count)
        {
            return text.substr(0, i);
        }
        ++seen;
    }
    return text;
}

} // namespace

// Registers the name "TextField" with the object factory during static initialisation, so a loader
// can build this widget by that name through createInstance.
static extension::ObjectFactory::TInfo s_textFieldType("TextField", &TextField::createInstance);

// ---- The input label -------------------------------------------------------------------------

UIKLTextField::UIKLTextField()
    : m_bMaxLengthEnabled(false), m_nMaxLength(0), m_bPasswordEnabled(false), m_strPasswordStyleText("*"),
      m_bAttachWithIME(false), m_bDetachWithIME(false), m_bAttachRaisedLast(false), m_bInsertText(false),
      m_bDeleteBackward(false)
{
}

UIKLTextField::~UIKLTextField() = default;

// Starts from an empty text; a failed init releases the label and returns null, and a null
// placeholder keeps the label's own.
UIKLTextField* UIKLTextField::create(const char* placeholder, const char* fontName, float fontSize)
{
    UIKLTextField* field = new UIKLTextField();
    if (!field->initWithString("", fontName, fontSize))
    {
        field->release();
        return nullptr;
    }
    field->autorelease();
    if (placeholder != nullptr)
    {
        field->setPlaceHolder(placeholder);
    }
    return field;
}

void UIKLTextField::onEnter()
{
    // Making the label its own delegate, on every entry, routes its keyboard callbacks to the
    // flag-raising handlers below.
    setDelegate(this);
    KLTextFieldTTF::onEnter();
}

void UIKLTextField::onExit()
{
    KLTextFieldTTF::onExit();
    KLIMEDispatcher* dispatcher = KLIMEDispatcher::sharedDispatcher();
    // Leaving the stage while still attached to the keyboard, or with flags not yet reported,
    // hands the report to the frame-end path.
    if (dispatcher->getAttachedDelegate() == this || hasFlagsRaised())
    {
        reportAtTheFrameEndWhenOffTheStage();
    }
}

void UIKLTextField::setOwner(TextField* owner)
{
    m_owner = owner;
}

bool UIKLTextField::hasFlagsRaised() const
{
    return m_bAttachWithIME || m_bDetachWithIME || m_bInsertText || m_bDeleteBackward;
}

// Acts only while off the stage; a running label leaves its flags to the widget's update. The
// owner is held once, however many callbacks arrive before the frame ends.
void UIKLTextField::reportAtTheFrameEndWhenOffTheStage()
{
    if (isRunning())
    {
        return;
    }
    if (m_heldOwner.object() == nullptr)
    {
        m_heldOwner = KLLifeHold(m_owner.get());
    }
    KLIMEDispatcher::sharedDispatcher()->holdUntilTheFrameEnd(this);
}

void UIKLTextField::heldFrameEnded()
{
    // Let go of as this returns. Safe: the dispatcher holds this label until the call returns, so
    // the widget going with the release only takes the label off it; a widget that went before
    // (a form that kept it by value closed, by its listener or an earlier held field's) is not
    // let go of, nor asked to report.
    const KLLifeHold owner = std::move(m_heldOwner);
    // A label that is back on the stage by now is left to the widget's update, and with no flag
    // raised there is nothing to report.
    if (!isRunning() && hasFlagsRaised())
    {
        if (TextField* field = m_owner.get())
        {
            field->reportKeyboardFlags();
        }
    }
}

// A newline skips the length check. Example: max length 5, text "abc", input "xyz": 3 + 3 > 5, so
// only "xy" is inserted; with the text already at 5 characters nothing is inserted, and password
// mode only redraws the mask.
void UIKLTextField::insertText(const char* text, int len)
{
    if (text == nullptr || len < 0)
    {
        return;
    }
    std::string input(text, static_cast<std::size_t>(len));
    if (input != "\n" && m_bMaxLengthEnabled)
    {
        const int current = calcCharCount(getString());
        if (current >= m_nMaxLength)
        {
            if (m_bPasswordEnabled)
            {
                setPasswordText(getString());
            }
            return;
        }
        if (current + calcCharCount(input.c_str()) > m_nMaxLength)
        {
            input = firstCharacters(input, m_nMaxLength - current);
        }
    }
    KLTextFieldTTF::insertText(input.c_str(), static_cast<int>(input.size()));
    // Password mode redraws the mask after each change that leaves at least one character.
    if (m_bPasswordEnabled && getCharCount() > 0)
    {
        setPasswordText(getString());
    }
}

void UIKLTextField::deleteBackward()
{
    KLTextFieldTTF::deleteBackward();
    if (m_bPasswordEnabled && getCharCount() > 0)
    {
        setPasswordText(getString());
    }
}

void UIKLTextField::setMaxLengthEnabled(bool enable)
{
    m_bMaxLengthEnabled = enable;
}

bool UIKLTextField::isMaxLengthEnabled() const
{
    return m_bMaxLengthEnabled;
}

void UIKLTextField::setMaxLength(int length)
{
    m_nMaxLength = length;
}

int UIKLTextField::getMaxLength() const
{
    return m_nMaxLength;
}

void UIKLTextField::setPasswordEnabled(bool enable)
{
    m_bPasswordEnabled = enable;
}

bool UIKLTextField::isPasswordEnabled() const
{
    return m_bPasswordEnabled;
}

void UIKLTextField::setPasswordStyleText(const char* styleText)
{
    // Accepts only a one-byte text from '!' to '~'; anything else, null included, keeps the
    // previous style text.
    if (styleText == nullptr || std::strlen(styleText) != 1)
    {
        return;
    }
    const unsigned char c = static_cast<unsigned char>(styleText[0]);
    if (c < kFirstStyleChar || c > kLastStyleChar)
    {
        return;
    }
    m_strPasswordStyleText = styleText;
}

// Shows one style text per character through KLLabelTTF's setString rather than the text field's
// own; with the max length on, the mask stops there, e.g. "héllo" with limit 3 shows "***".
void UIKLTextField::setPasswordText(const char* text)
{
    int count = calcCharCount(text);
    if (m_bMaxLengthEnabled && count > m_nMaxLength)
    {
        count = m_nMaxLength;
    }
    std::string mask;
    for (int i = 0; i < count; ++i)
    {
        mask += m_strPasswordStyleText;
    }
    KLLabelTTF::setString(mask.c_str());
}

// Counts lead bytes only, so a null text counts 0 and "é" (two bytes) counts 1.
int UIKLTextField::calcCharCount(const char* text) const
{
    int count = 0;
    for (const char* p = text; p != nullptr && *p != '\0'; ++p)
    {
        if (!isContinuationByte(*p))
        {
            ++count;
        }
    }
    return count;
}

// Raising attach marks it as the latest keyboard change and raising detach clears that mark;
// lowering either flag leaves the mark alone.
void UIKLTextField::setAttachWithIME(bool attach)
{
    m_bAttachWithIME = attach;
    if (attach)
    {
        m_bAttachRaisedLast = true;
    }
}

bool UIKLTextField::getAttachWithIME() const
{
    return m_bAttachWithIME;
}

void UIKLTextField::setDetachWithIME(bool detach)
{
    m_bDetachWithIME = detach;
    if (detach)
    {
        m_bAttachRaisedLast = false;
    }
}

bool UIKLTextField::getDetachWithIME() const
{
    return m_bDetachWithIME;
}

bool UIKLTextField::isAttachRaisedLast() const
{
    return m_bAttachRaisedLast;
}

void UIKLTextField::setInsertText(bool insert)
{
    m_bInsertText = insert;
}

bool UIKLTextField::getInsertText() const
{
    return m_bInsertText;
}

void UIKLTextField::setDeleteBackward(bool deleteBackward)
{
    m_bDeleteBackward = deleteBackward;
}

bool UIKLTextField::getDeleteBackward() const
{
    return m_bDeleteBackward;
}

// Each keyboard callback records the change and, while off the stage, schedules the frame-end
// report.
bool UIKLTextField::onTextFieldAttachWithIME(KLTextFieldTTF*)
{
    setAttachWithIME(true);
    reportAtTheFrameEndWhenOffTheStage();
    return false;
}

bool UIKLTextField::onTextFieldDetachWithIME(KLTextFieldTTF*)
{
    setDetachWithIME(true);
    reportAtTheFrameEndWhenOffTheStage();
    return false;
}

bool UIKLTextField::onTextFieldInsertText(KLTextFieldTTF*, const char* text, int nLen)
{
    // The return key: let it end the editing without counting as typed text.
    if (nLen == 1 && std::strcmp(text, "\n") == 0)
    {
        return false;
    }
    setInsertText(true);
    reportAtTheFrameEndWhenOffTheStage();
    // Answers true only when the max length is on and the text already holds that many characters.
    return m_bMaxLengthEnabled && getCharCount() >= m_nMaxLength;
}

bool UIKLTextField::onTextFieldDeleteBackward(KLTextFieldTTF*, const char*, int)
{
    setDeleteBackward(true);
    reportAtTheFrameEndWhenOffTheStage();
    return false;
}

// ---- The widget ------------------------------------------------------------------------------

TextField::TextField()
    : m_pTextFieldRenderer(nullptr), m_fTouchWidth(0.0f), m_fTouchHeight(0.0f), m_bUseTouchArea(false),
      m_pTextFieldEventListener(nullptr), m_pfnTextFieldEventSelector(nullptr)
{
}

TextField::~TextField()
{
    m_pTextFieldEventListener = nullptr;
    m_pfnTextFieldEventSelector = nullptr;
}

TextField* TextField::create()
{
    TextField* widget = new TextField();
    if (!widget->init())
    {
        widget->release();
        return nullptr;
    }
    widget->autorelease();
    return widget;
}

KLObject* TextField::createInstance()
{
    return create();
}

bool TextField::init()
{
    // The base's size and anchor steps read the input label, so it must exist before them.
    if (!initWidgetBase() || m_pTextFieldRenderer == nullptr)
    {
        return false;
    }
    // Ignoring the size makes the widget take the label's content size, measured again on every
    // text or font change.
    setIgnoreSize(true);
    setAnchorPoint(KLPoint(0.5f, 0.5f));
    setTouchEnabled(true);
    return true;
}

void TextField::initRenderer()
{
    // A failed create leaves the renderer null, which init then turns into a failed init.
    m_pTextFieldRenderer = UIKLTextField::create(kDefaultPlaceHolder, kDefaultFontName, kDefaultFontSize);
    if (m_pTextFieldRenderer != nullptr)
    {
        m_pTextFieldRenderer->setOwner(this);
        KLNode::addChild(m_pTextFieldRenderer, kTextFieldRendererZ, kRendererTag);
    }
}

std::string TextField::getDescription() const
{
    return "TextField";
}

void TextField::onEnter()
{
    Widget::onEnter();
    // From here on, update polls the label's flags once per frame.
    scheduleUpdate();
}

void TextField::update(float)
{
    reportKeyboardFlags();
}

void TextField::reportKeyboardFlags()
{
    // Held for the whole report and asked after every event: a listener may close a form that
    // keeps this widget by value, which takes the widget along whatever its count, and nothing of
    // it is read or let go after that.
    const KLLifeHold self(this);
    // Reports attach and detach in the order they were raised: with attach raised last, detach
    // goes first, so a detach followed by an attach within one frame arrives as DETACH then
    // ATTACH. A false from either reporter means the widget has gone.
    if (m_pTextFieldRenderer->isAttachRaisedLast())
    {
        if (!reportDetach(self) || !reportAttach(self))
        {
            return;
        }
    }
    else if (!reportAttach(self) || !reportDetach(self))
    {
        return;
    }
    if (getInsertText())
    {
        insertTextEvent();
        if (self.get() == nullptr)
        {
            return;
        }
        // The flag is cleared only after its event, and only if the widget survived; then the
        // widget fits itself again to the changed text.
        setInsertText(false);
        textfieldRendererScaleChangedWithSize();
    }
    if (getDeleteBackward())
    {
        deleteBackwardEvent();
        if (self.get() == nullptr)
        {
            return;
        }
        setDeleteBackward(false);
        textfieldRendererScaleChangedWithSize();
    }
}

// ---- Touches and keyboard --------------------------------------------------------------------

void TextField::setTouchSize(const KLSize& size)
{
    // A size that isPixelSize rejects is ignored and the previous touch size stays.
    if (!isPixelSize(size))
    {
        return;
    }
    m_fTouchWidth = size.width;
    m_fTouchHeight = size.height;
}

KLSize TextField::getTouchSize() const
{
    return KLSize(m_fTouchWidth, m_fTouchHeight);
}

void TextField::setTouchAreaEnabled(bool enable)
{
    m_bUseTouchArea = enable;
}

bool TextField::hitTest(const KLPoint& pt)
{
    if (!m_bUseTouchArea)
    {
        return Widget::hitTest(pt);
    }
    // With the touch area on, the test uses a touch-size rectangle placed around the node origin
    // by the anchor: 100 by 40 at anchor (0.5, 0.5) spans x -50..50 and y -20..20, edges included.
    const KLPoint p = convertToNodeSpace(pt);
    const float minX = -m_fTouchWidth * m_obAnchorPoint.x;
    const float minY = -m_fTouchHeight * m_obAnchorPoint.y;
    return p.x >= minX && p.x <= minX + m_fTouchWidth && p.y >= minY && p.y <= minY + m_fTouchHeight;
}

bool TextField::onTouchBegan(KLTouch* touch, KLEvent* unusedEvent)
{
    // Held past the press's listener, which may close a form that keeps the field by value.
    const EventHold hold(this);
    const bool pass = Widget::onTouchBegan(touch, unusedEvent);
    // The keyboard is attached only if the widget outlived the press listener and the touch hit
    // it.
    if (hold.get() != nullptr && m_bHitted)
    {
        m_pTextFieldRenderer->attachWithIME();
    }
    return pass;
}

void TextField::detachWithIME()
{
    m_pTextFieldRenderer->detachWithIME();
}

void TextField::addEventListenerTextField(KLObject* target, SEL_TextFieldEvent selector)
{
    m_pTextFieldEventListener = target;
    m_pfnTextFieldEventSelector = selector;
}

void TextField::sendEvent(TextFieldEventType event)
{
    m_pTextFieldEventListener.call(m_pfnTextFieldEventSelector, this, event);
}

bool TextField::reportAttach(const KLLifeHold& self)
{
    // Returns false when the listener destroyed the widget, leaving the flag as it was; otherwise
    // the flag is cleared after its event and true is returned.
    if (getAttachWithIME())
    {
        attachWithIMEEvent();
        if (self.get() == nullptr)
        {
            return false;
        }
        setAttachWithIME(false);
    }
    return true;
}

bool TextField::reportDetach(const KLLifeHold& self)
{
    if (getDetachWithIME())
    {
        detachWithIMEEvent();
        if (self.get() == nullptr)
        {
            return false;
        }
        setDetachWithIME(false);
    }
    return true;
}

void TextField::attachWithIMEEvent()
{
    sendEvent(TEXTFIELD_EVENT_ATTACH_WITH_IME);
}

void TextField::detachWithIMEEvent()
{
    sendEvent(TEXTFIELD_EVENT_DETACH_WITH_IME);
}

void TextField::insertTextEvent()
{
    sendEvent(TEXTFIELD_EVENT_INSERT_TEXT);
}

void TextField::deleteBackwardEvent()
{
    sendEvent(TEXTFIELD_EVENT_DELETE_BACKWARD);
}

// ---- Text ------------------------------------------------------------------------------------

void TextField::setText(const std::string& text)
{
    std::string strText = text;
    if (isMaxLengthEnabled())
    {
        // The text is cut to the max length in characters before either path.
        strText = firstCharacters(strText, getMaxLength());
    }
    if (isPasswordEnabled())
    {
        // The mask is set first because insertText below redraws it only for a non-empty text, so
        // an empty text still replaces the old mask; emptying the string then lets insertText
        // apply the limit and mask from zero.
        m_pTextFieldRenderer->setPasswordText(strText.c_str());
        m_pTextFieldRenderer->setString("");
        m_pTextFieldRenderer->insertText(strText.c_str(), static_cast<int>(strText.size()));
    }
    else
    {
        m_pTextFieldRenderer->setString(strText.c_str());
    }
    textfieldRendererScaleChangedWithSize();
}

const char* TextField::getStringValue() const
{
    return m_pTextFieldRenderer->getString();
}

void TextField::setPlaceHolder(const std::string& value)
{
    m_pTextFieldRenderer->setPlaceHolder(value.c_str());
    textfieldRendererScaleChangedWithSize();
}

void TextField::setFontSize(int size)
{
    m_pTextFieldRenderer->setFontSize(static_cast<float>(size));
    textfieldRendererScaleChangedWithSize();
}

void TextField::setFontName(const std::string& name)
{
    m_pTextFieldRenderer->setFontName(name.c_str());
    textfieldRendererScaleChangedWithSize();
}

void TextField::setTextAreaSize(const KLSize& size)
{
    if (!isPixelSize(size))
    {
        return;
    }
    m_pTextFieldRenderer->setDimensions(size);
}

void TextField::setTextHorizontalAlignment(int alignment)
{
    m_pTextFieldRenderer->setHorizontalAlignment(alignment);
}

void TextField::setTextVerticalAlignment(int alignment)
{
    m_pTextFieldRenderer->setVerticalAlignment(alignment);
}

void TextField::setMaxLengthEnabled(bool enable)
{
    m_pTextFieldRenderer->setMaxLengthEnabled(enable);
}

bool TextField::isMaxLengthEnabled() const
{
    return m_pTextFieldRenderer->isMaxLengthEnabled();
}

void TextField::setMaxLength(int length)
{
    m_pTextFieldRenderer->setMaxLength(length);
    // The current text is set again so that it is cut to the new length.
    setText(getStringValue());
}

int TextField::getMaxLength() const
{
    return m_pTextFieldRenderer->getMaxLength();
}

void TextField::setPasswordEnabled(bool enable)
{
    m_pTextFieldRenderer->setPasswordEnabled(enable);
    // The current text is set again so that it is masked or shown under the new setting.
    setText(getStringValue());
}

bool TextField::isPasswordEnabled() const
{
    return m_pTextFieldRenderer->isPasswordEnabled();
}

void TextField::setPasswordStyleText(const char* styleText)
{
    m_pTextFieldRenderer->setPasswordStyleText(styleText);
    // The text is kept as passed, null as an empty string, for cloning.
    m_strPasswordStyleText = styleText != nullptr ? styleText : "";
    setText(getStringValue());
}

void TextField::setAttachWithIME(bool attach)
{
    m_pTextFieldRenderer->setAttachWithIME(attach);
}

bool TextField::getAttachWithIME() const
{
    return m_pTextFieldRenderer->getAttachWithIME();
}

void TextField::setDetachWithIME(bool detach)
{
    m_pTextFieldRenderer->setDetachWithIME(detach);
}

bool TextField::getDetachWithIME() const
{
    return m_pTextFieldRenderer->getDetachWithIME();
}

void TextField::setInsertText(bool insertText)
{
    m_pTextFieldRenderer->setInsertText(insertText);
}

bool TextField::getInsertText() const
{
    return m_pTextFieldRenderer->getInsertText();
}

void TextField::setDeleteBackward(bool deleteBackward)
{
    m_pTextFieldRenderer->setDeleteBackward(deleteBackward);
}

bool TextField::getDeleteBackward() const
{
    return m_pTextFieldRenderer->getDeleteBackward();
}

// ---- Size and colour -------------------------------------------------------------------------

void TextField::setAnchorPoint(const KLPoint& pt)
{
    Widget::setAnchorPoint(pt);
    // The label takes the widget's anchor, so it lines up with the widget's bounds and with the
    // touch area.
    m_pTextFieldRenderer->setAnchorPoint(pt);
}

const KLSize& TextField::getContentSize() const
{
    return m_pTextFieldRenderer->getContentSize();
}

KLNode* TextField::getVirtualRenderer()
{
    return m_pTextFieldRenderer;
}

void TextField::onSizeChanged()
{
    Widget::onSizeChanged();
    textfieldRendererScaleChangedWithSize();
}

void TextField::textfieldRendererScaleChangedWithSize()
{
    // Ignoring the size lets the label size itself to its text at scale 1 and the widget adopt
    // that size; otherwise the label is laid out in the widget's size and scaled from its content
    // size to it.
    if (m_bIgnoreSize)
    {
        m_pTextFieldRenderer->setDimensions(KLSize(0.0f, 0.0f));
        m_pTextFieldRenderer->setScale(1.0f);
        m_size = m_pTextFieldRenderer->getContentSize();
    }
    else
    {
        m_pTextFieldRenderer->setDimensions(m_size);
        renderer::scaleToSize(m_pTextFieldRenderer, m_pTextFieldRenderer->getContentSize(), m_size);
    }
}

void TextField::updateTextureColor()
{
    updateColorToRenderer(m_pTextFieldRenderer);
}

void TextField::updateTextureOpacity()
{
    updateOpacityToRenderer(m_pTextFieldRenderer);
}

void TextField::updateTextureRGBA()
{
    updateRGBAToRenderer(m_pTextFieldRenderer);
}

// ---- Cloning ---------------------------------------------------------------------------------

Widget* TextField::createCloneInstance()
{
    return TextField::create();
}

void TextField::copySpecialProperties(Widget* model)
{
    // Anything that is not a TextField copies nothing. The text is set first, because
    // setMaxLength, setPasswordEnabled and setPasswordStyleText each run setText again on the
    // current text, which leaves it cut and masked by the copied settings. The four keyboard flags
    // are copied as well, so the clone's update reports any that are still pending.
    TextField* textField = dynamic_cast<TextField*>(model);
    if (textField == nullptr)
    {
        return;
    }
    UIKLTextField* source = textField->m_pTextFieldRenderer;
    setText(source->getString());
    setPlaceHolder(source->getPlaceHolder());
    setFontSize(static_cast<int>(source->getFontSize()));
    setFontName(source->getFontName());
    setMaxLengthEnabled(textField->isMaxLengthEnabled());
    setMaxLength(textField->getMaxLength());
    setPasswordEnabled(textField->isPasswordEnabled());
    setPasswordStyleText(textField->m_strPasswordStyleText.c_str());
    setAttachWithIME(textField->getAttachWithIME());
    setDetachWithIME(textField->getDetachWithIME());
    setInsertText(textField->getInsertText());
    setDeleteBackward(textField->getDeleteBackward());
}

} // namespace ui
} // namespace kiln
