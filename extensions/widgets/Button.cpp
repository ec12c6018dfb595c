/*
 * A push button widget built from three state images (normal, pressed, disabled) under a text
 * title, registered with the object factory as "Button". Each texture load records its file name
 * and type, so setScale9Enabled and copySpecialProperties can rebuild the renderers for the right
 * mode with the same images. The normal image gives the content size and, when the size is ignored
 * outside scale-9 mode, the widget size; size changes rescale all three images and keep the scale
 * factors the press callbacks return to. Pressing shows the pressed image, optionally with a short
 * zoom, or without one greys or enlarges the normal image.
 */
#include "extensions/widgets/Button.h"

#include "extensions/widgets/ObjectFactory.h"
#include "extensions/widgets/WidgetRenderer.h"
#include "kiln/actions/KLActionInterval.h"
#include "kiln/labels/KLLabelTTF.h"

namespace kiln
{
namespace ui
{

namespace
{

// State images lie under the title, and both under children of z order 0 or more.
constexpr int kStateRendererZ = -2;
constexpr int kTitleRendererZ = -1;
constexpr int kRendererTag = -1;

// The press zoom's duration in seconds, and what it adds to each scale.
constexpr float kZoomDuration = 0.05f;
constexpr float kZoomStep = 0.1f;

// The tint of the normal image while pressed, in scale-9 mode without a pressed image.
constexpr klColor3B kPressedGrey = {166, 166, 166};

// Sets both scales without animation, to snap an image to a scale after its zoom is stopped or to
// line it up with the other image.
void setScales(KLNode* node, float scaleX, float scaleY)
{
    node->setScaleX(scaleX);
    node->setScaleY(scaleY);
}

// Animates to the given scales over kZoomDuration; callers stop the image's running actions first.
void zoomTo(KLNode* node, float scaleX, float scaleY)
{
    node->runAction(KLScaleTo::create(kZoomDuration, scaleX, scaleY));
}

} // namespace

static extension::ObjectFactory::TInfo s_buttonType("Button", &Button::createInstance);

// The three texture sizes start as the widget size, the size counts as ignored (m_bPrevIgnoreSize
// true) until setIgnoreSize says otherwise, and no image counts as loaded yet.
Button::Button()
    : m_pButtonNormalRenderer(nullptr), m_pButtonClickedRenderer(nullptr), m_pButtonDisableRenderer(nullptr),
      m_pTitleRenderer(nullptr), m_bPrevIgnoreSize(true), m_bScale9Enabled(false), m_eNormalTexType(TEXTURE_RES_LOCAL),
      m_ePressedTexType(TEXTURE_RES_LOCAL), m_eDisabledTexType(TEXTURE_RES_LOCAL), m_normalTextureSize(m_size),
      m_pressedTextureSize(m_size), m_disabledTextureSize(m_size),
      m_bPressedActionEnabled(false), m_titleColor{255, 255, 255}, m_fNormalTextureScaleXInSize(1.0f),
      m_fNormalTextureScaleYInSize(1.0f), m_fPressedTextureScaleXInSize(1.0f), m_fPressedTextureScaleYInSize(1.0f),
      m_bNormalTextureLoaded(false), m_bPressedTextureLoaded(false), m_bDisabledTextureLoaded(false)
{
}

Button::~Button() = default;

Button* Button::create()
{
    Button* widget = new Button();
    // If init fails the new object is released and null is returned; on success it is autoreleased
    // before being returned.
    if (!widget->init())
    {
        widget->release();
        return nullptr;
    }
    widget->autorelease();
    return widget;
}

KLObject* Button::createInstance()
{
    return create();
}

bool Button::init()
{
    if (!Widget::init())
    {
        return false;
    }
    // Buttons take touches from creation on.
    setTouchEnabled(true);
    return true;
}

void Button::initRenderer()
{
    // The state renderers start in non-scale-9 form, matching m_bScale9Enabled being false after
    // construction.
    m_pButtonNormalRenderer = renderer::create(false);
    m_pButtonClickedRenderer = renderer::create(false);
    m_pButtonDisableRenderer = renderer::create(false);
    m_pTitleRenderer = KLLabelTTF::create();
    addStateRenderers();
    // The qualified KLNode::addChild call skips any addChild override on the widget classes, so
    // these renderers are added as plain nodes at their fixed z order.
    KLNode::addChild(m_pTitleRenderer, kTitleRendererZ, kRendererTag);
}

void Button::addStateRenderers()
{
    KLNode::addChild(m_pButtonNormalRenderer, kStateRendererZ, kRendererTag);
    KLNode::addChild(m_pButtonClickedRenderer, kStateRendererZ, kRendererTag);
    KLNode::addChild(m_pButtonDisableRenderer, kStateRendererZ, kRendererTag);
}

std::string Button::getDescription() const
{
    return "Button";
}

std::vector<std::string> Button::getTextureFiles() const
{
    std::vector<std::string> files;
    addTextureFile(files, m_strNormalFileName, m_eNormalTexType);
    addTextureFile(files, m_strClickedFileName, m_ePressedTexType);
    addTextureFile(files, m_strDisabledFileName, m_eDisabledTexType);
    return files;
}

// ---- Scale-9 mode ----------------------------------------------------------------------------

void Button::setScale9Enabled(bool able)
{
    // Setting the same mode again does nothing, so the renderers are rebuilt only on a real
    // change.
    if (m_bScale9Enabled == able)
    {
        return;
    }
    // The bright style is cleared here, and setBright(m_bBright) at the end runs once the new
    // renderers exist.
    m_nBrightStyle = BRIGHT_NONE;
    m_bScale9Enabled = able;

    // The old renderers are removed and replaced by ones made for the new mode.
    KLNode::removeChild(m_pButtonNormalRenderer, true);
    KLNode::removeChild(m_pButtonClickedRenderer, true);
    KLNode::removeChild(m_pButtonDisableRenderer, true);
    m_pButtonNormalRenderer = renderer::create(able);
    m_pButtonClickedRenderer = renderer::create(able);
    m_pButtonDisableRenderer = renderer::create(able);

    // Textures are reloaded from the stored names; a name never loaded is empty, so its load
    // returns at once. The loads run before the renderers are added back.
    loadTextureNormal(m_strNormalFileName.c_str(), m_eNormalTexType);
    loadTexturePressed(m_strClickedFileName.c_str(), m_ePressedTexType);
    loadTextureDisabled(m_strDisabledFileName.c_str(), m_eDisabledTexType);
    addStateRenderers();

    // Passes the new mode and the last applied ignore-size choice on, then reapplies the cap
    // insets, which were stored even while scale-9 was off and only reach the renderers now.
    switchScale9IgnoreSize(m_bScale9Enabled, m_bPrevIgnoreSize);
    setCapInsetsNormalRenderer(m_capInsetsNormal);
    setCapInsetsPressedRenderer(m_capInsetsPressed);
    setCapInsetsDisabledRenderer(m_capInsetsDisabled);
    setBright(m_bBright);
}

bool Button::isScale9Enabled() const
{
    return m_bScale9Enabled;
}

void Button::setIgnoreSize(bool ignore)
{
    // Ignoring the size is refused in scale-9 mode; m_bPrevIgnoreSize records only values that
    // were applied, for setScale9Enabled to pass on.
    if (m_bScale9Enabled && ignore)
    {
        return;
    }
    Widget::setIgnoreSize(ignore);
    m_bPrevIgnoreSize = ignore;
}

// ---- Textures --------------------------------------------------------------------------------

void Button::loadTextures(const char* normal, const char* selected, const char* disabled, TextureResType texType)
{
    loadTextureNormal(normal, texType);
    loadTexturePressed(selected, texType);
    loadTextureDisabled(disabled, texType);
}

void Button::loadTextureNormal(const char* normal, TextureResType texType)
{
    // A null or empty name leaves the current texture, name and type unchanged, so loadTextures
    // can skip a state by passing an empty string.
    if (normal == nullptr || normal[0] == '\0')
    {
        return;
    }
    m_strNormalFileName = normal;
    m_eNormalTexType = texType;
    renderer::loadTexture(m_pButtonNormalRenderer, normal, texType, m_capInsetsNormal);
    // The loaded image's content size becomes the normal texture size, which is also the button's
    // content size and, when the size is ignored outside scale-9 mode, its widget size.
    m_normalTextureSize = m_pButtonNormalRenderer->getContentSize();
    normalTextureScaleChangedWithSize();
    refreshRenderer(m_pButtonNormalRenderer);
    m_bNormalTextureLoaded = true;
}

void Button::loadTexturePressed(const char* selected, TextureResType texType)
{
    if (selected == nullptr || selected[0] == '\0')
    {
        return;
    }
    m_strClickedFileName = selected;
    m_ePressedTexType = texType;
    // Loading the pressed image sets m_bPressedTextureLoaded, which chooses the zoom path over the
    // tint or enlarge path in the press callbacks.
    renderer::loadTexture(m_pButtonClickedRenderer, selected, texType, m_capInsetsPressed);
    m_pressedTextureSize = m_pButtonClickedRenderer->getContentSize();
    pressedTextureScaleChangedWithSize();
    refreshRenderer(m_pButtonClickedRenderer);
    m_bPressedTextureLoaded = true;
}

void Button::loadTextureDisabled(const char* disabled, TextureResType texType)
{
    if (disabled == nullptr || disabled[0] == '\0')
    {
        return;
    }
    m_strDisabledFileName = disabled;
    m_eDisabledTexType = texType;
    renderer::loadTexture(m_pButtonDisableRenderer, disabled, texType, m_capInsetsDisabled);
    m_disabledTextureSize = m_pButtonDisableRenderer->getContentSize();
    disabledTextureScaleChangedWithSize();
    refreshRenderer(m_pButtonDisableRenderer);
    m_bDisabledTextureLoaded = true;
}

void Button::refreshRenderer(KLNode* renderer)
{
    // Brings a fresh texture in line with the anchor point, flips and colour already set on the
    // button.
    updateAnchorPoint();
    updateFlippedX();
    updateFlippedY();
    updateRGBAToRenderer(renderer);
}

void Button::setCapInsets(const KLRect& capInsets)
{
    setCapInsetsNormalRenderer(capInsets);
    setCapInsetsPressedRenderer(capInsets);
    setCapInsetsDisabledRenderer(capInsets);
}

void Button::setCapInsetsNormalRenderer(const KLRect& capInsets)
{
    // Insets are always stored but reach the renderer only in scale-9 mode; setScale9Enabled
    // applies the stored ones later.
    m_capInsetsNormal = capInsets;
    if (m_bScale9Enabled)
    {
        renderer::setCapInsets(m_pButtonNormalRenderer, capInsets);
    }
}

void Button::setCapInsetsPressedRenderer(const KLRect& capInsets)
{
    m_capInsetsPressed = capInsets;
    if (m_bScale9Enabled)
    {
        renderer::setCapInsets(m_pButtonClickedRenderer, capInsets);
    }
}

void Button::setCapInsetsDisabledRenderer(const KLRect& capInsets)
{
    m_capInsetsDisabled = capInsets;
    if (m_bScale9Enabled)
    {
        renderer::setCapInsets(m_pButtonDisableRenderer, capInsets);
    }
}

// ---- Size ------------------------------------------------------------------------------------

const KLSize& Button::getContentSize() const
{
    // Only the normal image's size counts; pressed and disabled images of another size do not
    // change the content size.
    return m_normalTextureSize;
}

void Button::onSizeChanged()
{
    Widget::onSizeChanged();
    normalTextureScaleChangedWithSize();
    pressedTextureScaleChangedWithSize();
    disabledTextureScaleChangedWithSize();
}

void Button::normalTextureScaleChangedWithSize()
{
    // Three cases: an ignored size outside scale-9 mode shows the image at scale 1 and makes the
    // widget size equal the texture size; an ignored size in scale-9 mode changes nothing;
    // otherwise scale-9 stretches the image to the widget size at scale 1, and plain mode scales
    // it and stores the factors the press callbacks return to.
    if (m_bIgnoreSize)
    {
        if (!m_bScale9Enabled)
        {
            m_pButtonNormalRenderer->setScale(1.0f);
            m_fNormalTextureScaleXInSize = m_fNormalTextureScaleYInSize = 1.0f;
            m_size = m_normalTextureSize;
        }
    }
    else if (m_bScale9Enabled)
    {
        renderer::setPreferredSize(m_pButtonNormalRenderer, m_size);
        m_fNormalTextureScaleXInSize = m_fNormalTextureScaleYInSize = 1.0f;
    }
    else
    {
        renderer::scaleToSize(m_pButtonNormalRenderer, m_normalTextureSize, m_size, &m_fNormalTextureScaleXInSize,
                              &m_fNormalTextureScaleYInSize);
    }
}

void Button::pressedTextureScaleChangedWithSize()
{
    // Same cases as the normal image, except that the pressed image never changes the widget size.
    if (m_bIgnoreSize)
    {
        if (!m_bScale9Enabled)
        {
            m_pButtonClickedRenderer->setScale(1.0f);
            m_fPressedTextureScaleXInSize = m_fPressedTextureScaleYInSize = 1.0f;
        }
    }
    else if (m_bScale9Enabled)
    {
        renderer::setPreferredSize(m_pButtonClickedRenderer, m_size);
        m_fPressedTextureScaleXInSize = m_fPressedTextureScaleYInSize = 1.0f;
    }
    else
    {
        renderer::scaleToSize(m_pButtonClickedRenderer, m_pressedTextureSize, m_size, &m_fPressedTextureScaleXInSize,
                              &m_fPressedTextureScaleYInSize);
    }
}

void Button::disabledTextureScaleChangedWithSize()
{
    // No scale factors are kept for the disabled image, because no press callback zooms it.
    if (m_bIgnoreSize)
    {
        if (!m_bScale9Enabled)
        {
            m_pButtonDisableRenderer->setScale(1.0f);
        }
    }
    else if (m_bScale9Enabled)
    {
        renderer::setPreferredSize(m_pButtonDisableRenderer, m_size);
    }
    else
    {
        renderer::scaleToSize(m_pButtonDisableRenderer, m_disabledTextureSize, m_size);
    }
}

void Button::setAnchorPoint(const KLPoint& pt)
{
    Widget::setAnchorPoint(pt);
    m_pButtonNormalRenderer->setAnchorPoint(pt);
    m_pButtonClickedRenderer->setAnchorPoint(pt);
    m_pButtonDisableRenderer->setAnchorPoint(pt);
    // Keeps the title at the button's centre: with size 100 x 40 and anchor (0, 0) it goes to (50,
    // 20), and with anchor (0.5, 0.5) to (0, 0).
    m_pTitleRenderer->setPosition(KLPoint(m_size.width * (0.5f - pt.x), m_size.height * (0.5f - pt.y)));
}

// ---- Press looks -----------------------------------------------------------------------------

void Button::onPressStateChangedToNormal()
{
    m_pButtonNormalRenderer->setVisible(true);
    m_pButtonClickedRenderer->setVisible(false);
    m_pButtonDisableRenderer->setVisible(false);
    // With a pressed image and the zoom on, the normal image animates back to its base scale and
    // the pressed image snaps to its own.
    if (m_bPressedTextureLoaded)
    {
        if (m_bPressedActionEnabled)
        {
            m_pButtonNormalRenderer->stopAllActions();
            m_pButtonClickedRenderer->stopAllActions();
            zoomTo(m_pButtonNormalRenderer, m_fNormalTextureScaleXInSize, m_fNormalTextureScaleYInSize);
            setScales(m_pButtonClickedRenderer, m_fPressedTextureScaleXInSize, m_fPressedTextureScaleYInSize);
        }
    }
    else if (m_bScale9Enabled)
    {
        // Without a pressed image in scale-9 mode, this undoes the grey tint put on the normal
        // image while pressed.
        updateTextureRGBA();
    }
    else
    {
        // In plain mode the normal image drops from its enlarged press scale back to its base
        // scale at once.
        m_pButtonNormalRenderer->stopAllActions();
        setScales(m_pButtonNormalRenderer, m_fNormalTextureScaleXInSize, m_fNormalTextureScaleYInSize);
    }
}

void Button::onPressStateChangedToPressed()
{
    if (m_bPressedTextureLoaded)
    {
        m_pButtonNormalRenderer->setVisible(false);
        m_pButtonClickedRenderer->setVisible(true);
        m_pButtonDisableRenderer->setVisible(false);
        if (m_bPressedActionEnabled)
        {
            m_pButtonNormalRenderer->stopAllActions();
            m_pButtonClickedRenderer->stopAllActions();
            // The pressed image zooms 0.1 past its base scale, from 1 to 1.1 for an unscaled
            // image, and the hidden normal image is set to that scale so it zooms back down from
            // there on release.
            const float zoomX = m_fPressedTextureScaleXInSize + kZoomStep;
            const float zoomY = m_fPressedTextureScaleYInSize + kZoomStep;
            zoomTo(m_pButtonClickedRenderer, zoomX, zoomY);
            setScales(m_pButtonNormalRenderer, zoomX, zoomY);
        }
        return;
    }
    // Without a pressed image the normal image stays visible and shows the press itself.
    m_pButtonNormalRenderer->setVisible(true);
    m_pButtonClickedRenderer->setVisible(true);
    m_pButtonDisableRenderer->setVisible(false);
    if (m_bScale9Enabled)
    {
        // The renderer is held as a plain KLNode, so the grey tint is applied only when it
        // supports colour.
        if (KLRGBAProtocol* rgba = dynamic_cast<KLRGBAProtocol*>(m_pButtonNormalRenderer))
        {
            rgba->setColor(kPressedGrey);
        }
    }
    else
    {
        m_pButtonNormalRenderer->stopAllActions();
        setScales(m_pButtonNormalRenderer, m_fNormalTextureScaleXInSize + kZoomStep,
                  m_fNormalTextureScaleYInSize + kZoomStep);
    }
}

void Button::onPressStateChangedToDisabled()
{
    m_pButtonNormalRenderer->setVisible(false);
    m_pButtonClickedRenderer->setVisible(false);
    m_pButtonDisableRenderer->setVisible(true);
    // Both images drop back to their base scales, so a press zoom does not remain while the button
    // is disabled.
    setScales(m_pButtonNormalRenderer, m_fNormalTextureScaleXInSize, m_fNormalTextureScaleYInSize);
    setScales(m_pButtonClickedRenderer, m_fPressedTextureScaleXInSize, m_fPressedTextureScaleYInSize);
}

KLNode* Button::getVirtualRenderer()
{
    // A button that is not bright always shows the disabled image; otherwise the bright style
    // decides, and any style other than normal or highlight, such as the BRIGHT_NONE set by
    // setScale9Enabled, gives null.
    if (!m_bBright)
    {
        return m_pButtonDisableRenderer;
    }
    switch (m_nBrightStyle)
    {
    case BRIGHT_NORMAL:
        return m_pButtonNormalRenderer;
    case BRIGHT_HIGHLIGHT:
        return m_pButtonClickedRenderer;
    default:
        return nullptr;
    }
}

void Button::setPressedActionEnabled(bool enabled)
{
    // Takes effect only on later press changes, and only when a pressed image is loaded.
    m_bPressedActionEnabled = enabled;
}

// ---- Colour and flips ------------------------------------------------------------------------

void Button::updateTextureColor()
{
    updateColorToRenderer(m_pButtonNormalRenderer);
    updateColorToRenderer(m_pButtonClickedRenderer);
    updateColorToRenderer(m_pButtonDisableRenderer);
}

// The title keeps its own colour but fades with the button.
void Button::updateTextureOpacity()
{
    updateOpacityToRenderer(m_pButtonNormalRenderer);
    updateOpacityToRenderer(m_pButtonClickedRenderer);
    updateOpacityToRenderer(m_pButtonDisableRenderer);
    updateOpacityToRenderer(m_pTitleRenderer);
}

void Button::updateTextureRGBA()
{
    // The title gets only the opacity; its colour comes from setTitleColor.
    updateRGBAToRenderer(m_pButtonNormalRenderer);
    updateRGBAToRenderer(m_pButtonClickedRenderer);
    updateRGBAToRenderer(m_pButtonDisableRenderer);
    updateOpacityToRenderer(m_pTitleRenderer);
}

void Button::updateFlippedX()
{
    // Flips apply to the title too, so it mirrors with the images.
    m_pTitleRenderer->setFlipX(m_bFlippedX);
    renderer::setFlippedX(m_pButtonNormalRenderer, m_bFlippedX);
    renderer::setFlippedX(m_pButtonClickedRenderer, m_bFlippedX);
    renderer::setFlippedX(m_pButtonDisableRenderer, m_bFlippedX);
}

void Button::updateFlippedY()
{
    m_pTitleRenderer->setFlipY(m_bFlippedY);
    renderer::setFlippedY(m_pButtonNormalRenderer, m_bFlippedY);
    renderer::setFlippedY(m_pButtonClickedRenderer, m_bFlippedY);
    renderer::setFlippedY(m_pButtonDisableRenderer, m_bFlippedY);
}

// ---- Title -----------------------------------------------------------------------------------

void Button::setTitleText(const std::string& text)
{
    m_pTitleRenderer->setString(text.c_str());
}

const char* Button::getTitleText() const
{
    return m_pTitleRenderer->getString();
}

void Button::setTitleColor(const klColor3B& color)
{
    // Stored so getTitleColor and cloning can read it back.
    m_titleColor = color;
    m_pTitleRenderer->updateDisplayedColor(color);
}

const klColor3B& Button::getTitleColor() const
{
    return m_titleColor;
}

void Button::setTitleFontSize(float size)
{
    // A size that isPixelValue rejects leaves the title's font size unchanged.
    if (!isPixelValue(size))
    {
        return;
    }
    m_pTitleRenderer->setFontSize(size);
}

float Button::getTitleFontSize() const
{
    return m_pTitleRenderer->getFontSize();
}

void Button::setTitleFontName(const char* fontName)
{
    m_pTitleRenderer->setFontName(fontName);
}

const char* Button::getTitleFontName() const
{
    return m_pTitleRenderer->getFontName();
}

// ---- Cloning ---------------------------------------------------------------------------------

Widget* Button::createCloneInstance()
{
    // Returns a blank button; copySpecialProperties then fills in the model's settings.
    return Button::create();
}

void Button::copySpecialProperties(Widget* model)
{
    // A model that is not a Button is ignored.
    Button* button = dynamic_cast<Button*>(model);
    if (button == nullptr)
    {
        return;
    }
    // The model's ignore-size choice is copied before the mode switch, so the switch inside
    // setScale9Enabled gets the model's value; if the modes already match, that call returns
    // early.
    m_bPrevIgnoreSize = button->m_bPrevIgnoreSize;
    setScale9Enabled(button->m_bScale9Enabled);
    // Textures load after the mode is set, so they go into renderers made for that mode, and the
    // cap insets follow them.
    loadTextureNormal(button->m_strNormalFileName.c_str(), button->m_eNormalTexType);
    loadTexturePressed(button->m_strClickedFileName.c_str(), button->m_ePressedTexType);
    loadTextureDisabled(button->m_strDisabledFileName.c_str(), button->m_eDisabledTexType);
    setCapInsetsNormalRenderer(button->m_capInsetsNormal);
    setCapInsetsPressedRenderer(button->m_capInsetsPressed);
    setCapInsetsDisabledRenderer(button->m_capInsetsDisabled);
    setTitleText(button->getTitleText());
    setTitleFontName(button->getTitleFontName());
    setTitleFontSize(button->getTitleFontSize());
    setTitleColor(button->getTitleColor());
    setPressedActionEnabled(button->m_bPressedActionEnabled);
}

} // namespace ui
} // namespace kiln
