/*
 * A check box drawn as five overlapping sprites: a background box, the box shown while pressed,
 * the cross, and greyed copies of box and cross. Each loader records its image's name and type,
 * then refits that sprite to the widget size and reapplies anchor, flips and tint. The press-state
 * hooks from the widget base choose which box shows, and the selected flag decides whether the
 * cross of that look is visible. A touch that ends while focused flips the flag and then tells the
 * single registered listener, stopping early if listener code destroyed the box. Cloning reloads
 * the model's images by name.
 */
#include "extensions/widgets/CheckBox.h"

#include "extensions/widgets/ObjectFactory.h"
#include "extensions/widgets/WidgetRenderer.h"
#include "kiln/input/KLTouch.h"
#include "kiln/sprites/KLSprite.h"

namespace kiln
{
namespace ui
{

namespace
{

// Equal z orders: the sprites draw in the order they were added, the cross over the boxes.
constexpr int kRendererZ = -1;
constexpr int kRendererTag = -1;

} // namespace

// Pairs the type name "CheckBox" with createInstance for the object factory; built during static
// initialisation, before any code in this file runs.
static extension::ObjectFactory::TInfo s_checkBoxType("CheckBox", &CheckBox::createInstance);

// The selected flag starts true so that the setSelectedState(false) in init gets past its equality
// check and sets the cross visibility.
CheckBox::CheckBox()
    : m_pBackGroundBoxRenderer(nullptr), m_pBackGroundSelectedBoxRenderer(nullptr), m_pFrontCrossRenderer(nullptr),
      m_pBackGroundBoxDisabledRenderer(nullptr), m_pFrontCrossDisabledRenderer(nullptr), m_bIsSelected(true),
      m_pCheckBoxEventListener(nullptr), m_pfnCheckBoxEventSelector(nullptr), m_eBackGroundTexType(TEXTURE_RES_LOCAL),
      m_eBackGroundSelectedTexType(TEXTURE_RES_LOCAL), m_eFrontCrossTexType(TEXTURE_RES_LOCAL),
      m_eBackGroundDisabledTexType(TEXTURE_RES_LOCAL), m_eFrontCrossDisabledTexType(TEXTURE_RES_LOCAL)
{
}

CheckBox::~CheckBox()
{
    m_pCheckBoxEventListener = nullptr;
    m_pfnCheckBoxEventSelector = nullptr;
}

// Returns an autoreleased box, or null after releasing it when init fails.
CheckBox* CheckBox::create()
{
    CheckBox* widget = new CheckBox();
    if (!widget->init())
    {
        widget->release();
        return nullptr;
    }
    widget->autorelease();
    return widget;
}

KLObject* CheckBox::createInstance()
{
    return create();
}

// Selection goes to false before touch is enabled; as the flag starts true, this hides the cross
// of the current bright or greyed look.
bool CheckBox::init()
{
    if (!Widget::init())
    {
        return false;
    }
    setSelectedState(false);
    setTouchEnabled(true);
    return true;
}

// All five sprites share one z order and tag, so the order of these addChild calls is their draw
// order: boxes first, the bright cross above them, the greyed cross last.
void CheckBox::initRenderer()
{
    m_pBackGroundBoxRenderer = KLSprite::create();
    m_pBackGroundSelectedBoxRenderer = KLSprite::create();
    m_pFrontCrossRenderer = KLSprite::create();
    m_pBackGroundBoxDisabledRenderer = KLSprite::create();
    m_pFrontCrossDisabledRenderer = KLSprite::create();
    KLNode::addChild(m_pBackGroundBoxRenderer, kRendererZ, kRendererTag);
    KLNode::addChild(m_pBackGroundSelectedBoxRenderer, kRendererZ, kRendererTag);
    KLNode::addChild(m_pFrontCrossRenderer, kRendererZ, kRendererTag);
    KLNode::addChild(m_pBackGroundBoxDisabledRenderer, kRendererZ, kRendererTag);
    KLNode::addChild(m_pFrontCrossDisabledRenderer, kRendererZ, kRendererTag);
}

std::string CheckBox::getDescription() const
{
    return "CheckBox";
}

// Lists the five images in loader order, each added through addTextureFile with its own resource
// type.
std::vector<std::string> CheckBox::getTextureFiles() const
{
    std::vector<std::string> files;
    addTextureFile(files, m_strBackGroundFileName, m_eBackGroundTexType);
    addTextureFile(files, m_strBackGroundSelectedFileName, m_eBackGroundSelectedTexType);
    addTextureFile(files, m_strFrontCrossFileName, m_eFrontCrossTexType);
    addTextureFile(files, m_strBackGroundDisabledFileName, m_eBackGroundDisabledTexType);
    addTextureFile(files, m_strFrontCrossDisabledFileName, m_eFrontCrossDisabledTexType);
    return files;
}

// ---- Textures --------------------------------------------------------------------------------

void CheckBox::loadTextures(const char* backGround, const char* backGroundSelected, const char* cross,
                            const char* backGroundDisabled, const char* frontCrossDisabled, TextureResType texType)
{
    loadTextureBackGround(backGround, texType);
    loadTextureBackGroundSelected(backGroundSelected, texType);
    loadTextureFrontCross(cross, texType);
    loadTextureBackGroundDisabled(backGroundDisabled, texType);
    loadTextureFrontCrossDisabled(frontCrossDisabled, texType);
}

// Returns false, leaving the stored name and type untouched, for a null or empty name. Otherwise
// it records both before loading and returns true whatever the load does, so callers rescale and
// refresh even for an image that did not load.
bool CheckBox::loadSpriteTexture(KLSprite* sprite, std::string* storedName, TextureResType* storedType,
                                 const char* name, TextureResType texType)
{
    if (name == nullptr || name[0] == '\0')
    {
        return false;
    }
    *storedName = name;
    *storedType = texType;
    renderer::loadTexture(sprite, name, texType, KLRect());
    return true;
}

// The flips go to all five sprites, while colour and opacity go only to the sprite just loaded.
void CheckBox::refreshRenderer(KLSprite* sprite)
{
    updateAnchorPoint();
    updateFlippedX();
    updateFlippedY();
    updateRGBAToRenderer(sprite);
}

void CheckBox::loadTextureBackGround(const char* backGround, TextureResType texType)
{
    // Refitting comes before the refresh, so that when the size is ignored m_size already matches
    // the new background before the anchor is reapplied.
    if (loadSpriteTexture(m_pBackGroundBoxRenderer, &m_strBackGroundFileName, &m_eBackGroundTexType, backGround,
                          texType))
    {
        backGroundTextureScaleChangedWithSize();
        refreshRenderer(m_pBackGroundBoxRenderer);
    }
}

void CheckBox::loadTextureBackGroundSelected(const char* backGroundSelected, TextureResType texType)
{
    if (loadSpriteTexture(m_pBackGroundSelectedBoxRenderer, &m_strBackGroundSelectedFileName,
                          &m_eBackGroundSelectedTexType, backGroundSelected, texType))
    {
        backGroundSelectedTextureScaleChangedWithSize();
        refreshRenderer(m_pBackGroundSelectedBoxRenderer);
    }
}

void CheckBox::loadTextureFrontCross(const char* cross, TextureResType texType)
{
    if (loadSpriteTexture(m_pFrontCrossRenderer, &m_strFrontCrossFileName, &m_eFrontCrossTexType, cross, texType))
    {
        frontCrossTextureScaleChangedWithSize();
        refreshRenderer(m_pFrontCrossRenderer);
    }
}

void CheckBox::loadTextureBackGroundDisabled(const char* backGroundDisabled, TextureResType texType)
{
    if (loadSpriteTexture(m_pBackGroundBoxDisabledRenderer, &m_strBackGroundDisabledFileName,
                          &m_eBackGroundDisabledTexType, backGroundDisabled, texType))
    {
        backGroundDisabledTextureScaleChangedWithSize();
        refreshRenderer(m_pBackGroundBoxDisabledRenderer);
    }
}

void CheckBox::loadTextureFrontCrossDisabled(const char* frontCrossDisabled, TextureResType texType)
{
    if (loadSpriteTexture(m_pFrontCrossDisabledRenderer, &m_strFrontCrossDisabledFileName,
                          &m_eFrontCrossDisabledTexType, frontCrossDisabled, texType))
    {
        frontCrossDisabledTextureScaleChangedWithSize();
        refreshRenderer(m_pFrontCrossDisabledRenderer);
    }
}

// ---- State and events ------------------------------------------------------------------------

void CheckBox::setSelectedState(bool selected)
{
    // Setting the value it already has changes nothing, not even visibility.
    if (selected == m_bIsSelected)
    {
        return;
    }
    m_bIsSelected = selected;
    // A greyed box shows the disabled cross; the bright one stays hidden until it is bright.
    if (m_bBright)
    {
        m_pFrontCrossRenderer->setVisible(m_bIsSelected);
    }
    else
    {
        m_pFrontCrossDisabledRenderer->setVisible(m_bIsSelected);
    }
}

void CheckBox::addEventListenerCheckBox(KLObject* target, SEL_SelectedStateEvent selector)
{
    m_pCheckBoxEventListener = target;
    m_pfnCheckBoxEventSelector = selector;
}

// Tells the listener, with this box and the selected kind, through the stored selector.
void CheckBox::selectedEvent()
{
    m_pCheckBoxEventListener.call(m_pfnCheckBoxEventSelector, this, CHECKBOX_STATE_EVENT_SELECTED);
}

void CheckBox::unSelectedEvent()
{
    m_pCheckBoxEventListener.call(m_pfnCheckBoxEventSelector, this, CHECKBOX_STATE_EVENT_UNSELECTED);
}

// Only a touch that ends while focused toggles the box; either way focus is dropped and the widget
// parent, if any, gets WIDGET_TOUCH_ENDED with the end position.
void CheckBox::onTouchEnded(KLTouch* touch, KLEvent*)
{
    const EventHold hold(this);
    m_touchEndPos = touch->getLocation();
    if (m_bFocus)
    {
        // Each listener may close a dialog that keeps the box by value, and the box with it.
        releaseUpEvent();
        if (hold.get() == nullptr)
        {
            return;
        }
        // The flag changes before the event, so a listener that reads the box sees the new state.
        // Example: a selected, bright box hides its cross, then the unselected event fires.
        if (m_bIsSelected)
        {
            setSelectedState(false);
            unSelectedEvent();
        }
        else
        {
            setSelectedState(true);
            selectedEvent();
        }
        if (hold.get() == nullptr)
        {
            return;
        }
    }
    setFocused(false);
    if (Widget* widgetParent = getWidgetParent())
    {
        widgetParent->onChildTouchEvent(WIDGET_TOUCH_ENDED, this, m_touchEndPos);
    }
}

// ---- Looks -----------------------------------------------------------------------------------

void CheckBox::onPressStateChangedToNormal()
{
    // Bright look: the plain box, with the bright cross only when selected.
    m_pBackGroundBoxRenderer->setVisible(true);
    m_pBackGroundSelectedBoxRenderer->setVisible(false);
    m_pBackGroundBoxDisabledRenderer->setVisible(false);
    m_pFrontCrossDisabledRenderer->setVisible(false);
    m_pFrontCrossRenderer->setVisible(m_bIsSelected);
}

void CheckBox::onPressStateChangedToPressed()
{
    // The bright cross is left as it was, so a box pressed from its normal look keeps its cross
    // while held.
    m_pBackGroundBoxRenderer->setVisible(false);
    m_pBackGroundSelectedBoxRenderer->setVisible(true);
    m_pBackGroundBoxDisabledRenderer->setVisible(false);
    m_pFrontCrossDisabledRenderer->setVisible(false);
}

void CheckBox::onPressStateChangedToDisabled()
{
    // Greyed look: the bright cross always hides, and the greyed cross stands for the selection.
    m_pBackGroundBoxRenderer->setVisible(false);
    m_pBackGroundSelectedBoxRenderer->setVisible(false);
    m_pBackGroundBoxDisabledRenderer->setVisible(true);
    m_pFrontCrossRenderer->setVisible(false);
    m_pFrontCrossDisabledRenderer->setVisible(m_bIsSelected);
}

// ---- Size ------------------------------------------------------------------------------------

void CheckBox::setAnchorPoint(const KLPoint& pt)
{
    // Every sprite takes the widget's anchor so all five stay stacked on the same point.
    Widget::setAnchorPoint(pt);
    m_pBackGroundBoxRenderer->setAnchorPoint(pt);
    m_pBackGroundSelectedBoxRenderer->setAnchorPoint(pt);
    m_pFrontCrossRenderer->setAnchorPoint(pt);
    m_pBackGroundBoxDisabledRenderer->setAnchorPoint(pt);
    m_pFrontCrossDisabledRenderer->setAnchorPoint(pt);
}

const KLSize& CheckBox::getContentSize() const
{
    // The natural size is the background box's, whatever look is showing.
    return m_pBackGroundBoxRenderer->getContentSize();
}

KLNode* CheckBox::getVirtualRenderer()
{
    return m_pBackGroundBoxRenderer;
}

// The base runs first; then each of the five sprites is refitted to the new size.
void CheckBox::onSizeChanged()
{
    Widget::onSizeChanged();
    backGroundTextureScaleChangedWithSize();
    backGroundSelectedTextureScaleChangedWithSize();
    frontCrossTextureScaleChangedWithSize();
    backGroundDisabledTextureScaleChangedWithSize();
    frontCrossDisabledTextureScaleChangedWithSize();
}

// Ignoring the size shows the sprite at its natural scale of 1; otherwise the sprite's own size
// and m_size go to renderer::scaleToSize.
void CheckBox::fitToSize(KLSprite* sprite)
{
    if (m_bIgnoreSize)
    {
        sprite->setScale(1.0f);
    }
    else
    {
        renderer::scaleToSize(sprite, sprite->getContentSize(), m_size);
    }
}

void CheckBox::backGroundTextureScaleChangedWithSize()
{
    fitToSize(m_pBackGroundBoxRenderer);
    // Only the background drives the widget size: when the size is ignored, m_size becomes its
    // natural size, and the other sprites do not change it.
    if (m_bIgnoreSize)
    {
        m_size = m_pBackGroundBoxRenderer->getContentSize();
    }
}

void CheckBox::backGroundSelectedTextureScaleChangedWithSize()
{
    fitToSize(m_pBackGroundSelectedBoxRenderer);
}

void CheckBox::frontCrossTextureScaleChangedWithSize()
{
    fitToSize(m_pFrontCrossRenderer);
}

void CheckBox::backGroundDisabledTextureScaleChangedWithSize()
{
    fitToSize(m_pBackGroundBoxDisabledRenderer);
}

void CheckBox::frontCrossDisabledTextureScaleChangedWithSize()
{
    fitToSize(m_pFrontCrossDisabledRenderer);
}

// ---- Colour and flips ------------------------------------------------------------------------

void CheckBox::updateTextureColor()
{
    // Colour, opacity and RGBA reach all five sprites, hidden ones too, so the next look switch
    // needs no update.
    updateColorToRenderer(m_pBackGroundBoxRenderer);
    updateColorToRenderer(m_pBackGroundSelectedBoxRenderer);
    updateColorToRenderer(m_pFrontCrossRenderer);
    updateColorToRenderer(m_pBackGroundBoxDisabledRenderer);
    updateColorToRenderer(m_pFrontCrossDisabledRenderer);
}

void CheckBox::updateTextureOpacity()
{
    updateOpacityToRenderer(m_pBackGroundBoxRenderer);
    updateOpacityToRenderer(m_pBackGroundSelectedBoxRenderer);
    updateOpacityToRenderer(m_pFrontCrossRenderer);
    updateOpacityToRenderer(m_pBackGroundBoxDisabledRenderer);
    updateOpacityToRenderer(m_pFrontCrossDisabledRenderer);
}

void CheckBox::updateTextureRGBA()
{
    updateRGBAToRenderer(m_pBackGroundBoxRenderer);
    updateRGBAToRenderer(m_pBackGroundSelectedBoxRenderer);
    updateRGBAToRenderer(m_pFrontCrossRenderer);
    updateRGBAToRenderer(m_pBackGroundBoxDisabledRenderer);
    updateRGBAToRenderer(m_pFrontCrossDisabledRenderer);
}

void CheckBox::updateFlippedX()
{
    m_pBackGroundBoxRenderer->setFlipX(m_bFlippedX);
    m_pBackGroundSelectedBoxRenderer->setFlipX(m_bFlippedX);
    m_pFrontCrossRenderer->setFlipX(m_bFlippedX);
    m_pBackGroundBoxDisabledRenderer->setFlipX(m_bFlippedX);
    m_pFrontCrossDisabledRenderer->setFlipX(m_bFlippedX);
}

void CheckBox::updateFlippedY()
{
    m_pBackGroundBoxRenderer->setFlipY(m_bFlippedY);
    m_pBackGroundSelectedBoxRenderer->setFlipY(m_bFlippedY);
    m_pFrontCrossRenderer->setFlipY(m_bFlippedY);
    m_pBackGroundBoxDisabledRenderer->setFlipY(m_bFlippedY);
    m_pFrontCrossDisabledRenderer->setFlipY(m_bFlippedY);
}

// ---- Cloning ---------------------------------------------------------------------------------

Widget* CheckBox::createCloneInstance()
{
    // May be null, as create is when init fails.
    return CheckBox::create();
}

void CheckBox::copySpecialProperties(Widget* model)
{
    // A model that is not a CheckBox copies nothing.
    CheckBox* checkBox = dynamic_cast<CheckBox*>(model);
    if (checkBox == nullptr)
    {
        return;
    }
    // Reloads by the model's names and types; a name the model never set is empty and skipped, so
    // that sprite stays blank. The listener and selector are not copied.
    loadTextureBackGround(checkBox->m_strBackGroundFileName.c_str(), checkBox->m_eBackGroundTexType);
    loadTextureBackGroundSelected(checkBox->m_strBackGroundSelectedFileName.c_str(),
                                  checkBox->m_eBackGroundSelectedTexType);
    loadTextureFrontCross(checkBox->m_strFrontCrossFileName.c_str(), checkBox->m_eFrontCrossTexType);
    loadTextureBackGroundDisabled(checkBox->m_strBackGroundDisabledFileName.c_str(),
                                  checkBox->m_eBackGroundDisabledTexType);
    loadTextureFrontCrossDisabled(checkBox->m_strFrontCrossDisabledFileName.c_str(),
                                  checkBox->m_eFrontCrossDisabledTexType);
    // Selection comes last, after all images are in place, and its cross follows the clone's own
    // bright flag.
    setSelectedState(checkBox->m_bIsSelected);
}

} // namespace ui
} // namespace kiln
