/*
 * A slider widget built from three layers: a track sprite, a progress sprite anchored at its left
 * end, and a thumb node holding three state sprites. A press or move turns the touch point into a
 * whole percent along the track, stores it through setPercent and notifies the listener.
 * setPercent places the thumb and sizes the progress bar from m_fBarLength, which the size
 * handlers derive from the widget size (or the track texture when size is ignored), so every
 * resize ends by re-running setPercent. Texture names, types and insets are stored so nine-slice
 * switches and clones can reload them.
 */
#include "extensions/widgets/Slider.h"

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

// The track under the progress bar, both under the thumb.
constexpr int kBarRendererZ = -3;
constexpr int kProgressRendererZ = -2;
constexpr int kSlidBallRendererZ = -1;
// One tag shared by every internal renderer; they are told apart by pointer and z order, never by
// tag.
constexpr int kRendererTag = -1;

// The progress bar grows to the right from its left end.
const KLPoint kProgressAnchor(0.0f, 0.5f);

// Top of the percent scale; setPercent clamps to 0..100 and the touch mapping clamps to the same
// range.
constexpr float kMaxPercent = 100.0f;

} // namespace

// Registers the "Slider" name with the object factory during static initialisation, with
// createInstance as the creator.
static extension::ObjectFactory::TInfo s_sliderType("Slider", &Slider::createInstance);

// The renderer pointers stay null until initRenderer runs; a zero bar length makes every percent
// place the thumb at x = 0.
Slider::Slider()
    : m_pBarRenderer(nullptr), m_pProgressBarRenderer(nullptr), m_pSlidBallNormalRenderer(nullptr),
      m_pSlidBallPressedRenderer(nullptr), m_pSlidBallDisabledRenderer(nullptr), m_pSlidBallRenderer(nullptr),
      m_fBarLength(0.0f), m_nPercent(0), m_bScale9Enabled(false), m_bPrevIgnoreSize(true),
      m_pSliderEventListener(nullptr), m_pfnSliderEventSelector(nullptr), m_eBarTexType(TEXTURE_RES_LOCAL),
      m_eProgressBarTexType(TEXTURE_RES_LOCAL), m_eBallNTexType(TEXTURE_RES_LOCAL), m_eBallPTexType(TEXTURE_RES_LOCAL),
      m_eBallDTexType(TEXTURE_RES_LOCAL)
{
}

Slider::~Slider()
{
    m_pSliderEventListener = nullptr;
    m_pfnSliderEventSelector = nullptr;
}

// Autoreleased on success; on a failed init the only reference is released and the caller gets
// null.
Slider* Slider::create()
{
    Slider* widget = new Slider();
    if (!widget->init())
    {
        widget->release();
        return nullptr;
    }
    widget->autorelease();
    return widget;
}

KLObject* Slider::createInstance()
{
    return create();
}

bool Slider::init()
{
    if (!Widget::init())
    {
        return false;
    }
    // Without this the slider would receive no presses or moves.
    setTouchEnabled(true);
    return true;
}

// Pressed and disabled thumbs start hidden, so only the normal one shows. Grouping the three under
// one node lets setPercent move them with a single setPosition.
void Slider::initRenderer()
{
    m_pBarRenderer = KLSprite::create();
    m_pProgressBarRenderer = KLSprite::create();
    m_pProgressBarRenderer->setAnchorPoint(kProgressAnchor);
    addBarRenderers();
    m_pSlidBallNormalRenderer = KLSprite::create();
    m_pSlidBallPressedRenderer = KLSprite::create();
    m_pSlidBallPressedRenderer->setVisible(false);
    m_pSlidBallDisabledRenderer = KLSprite::create();
    m_pSlidBallDisabledRenderer->setVisible(false);
    m_pSlidBallRenderer = KLNode::create();
    m_pSlidBallRenderer->addChild(m_pSlidBallNormalRenderer);
    m_pSlidBallRenderer->addChild(m_pSlidBallPressedRenderer);
    m_pSlidBallRenderer->addChild(m_pSlidBallDisabledRenderer);
    KLNode::addChild(m_pSlidBallRenderer, kSlidBallRendererZ, kRendererTag);
}

// Shared by initRenderer and setScale9Enabled, which recreates both bar sprites; the z values keep
// the track under the progress bar and both under the thumb.
void Slider::addBarRenderers()
{
    KLNode::addChild(m_pBarRenderer, kBarRendererZ, kRendererTag);
    KLNode::addChild(m_pProgressBarRenderer, kProgressRendererZ, kRendererTag);
}

std::string Slider::getDescription() const
{
    return "Slider";
}

// The five stored names with their types, in the order track, progress, thumb normal, pressed and
// disabled.
std::vector<std::string> Slider::getTextureFiles() const
{
    std::vector<std::string> files;
    addTextureFile(files, m_strTextureFile, m_eBarTexType);
    addTextureFile(files, m_strProgressBarTextureFile, m_eProgressBarTexType);
    addTextureFile(files, m_strSlidBallNormalTextureFile, m_eBallNTexType);
    addTextureFile(files, m_strSlidBallPressedTextureFile, m_eBallPTexType);
    addTextureFile(files, m_strSlidBallDisabledTextureFile, m_eBallDTexType);
    return files;
}

// ---- Textures --------------------------------------------------------------------------------

void Slider::loadBarTexture(const char* fileName, TextureResType texType)
{
    // A null or empty name changes nothing, not even the stored name; setScale9Enabled relies on
    // this when it reloads textures that were never set.
    if (fileName == nullptr || fileName[0] == '\0')
    {
        return;
    }
    m_strTextureFile = fileName;
    m_eBarTexType = texType;
    // Zero insets: what a freshly initialised nine-slice sprite has; the stored ones come only
    // through their setter.
    renderer::loadTexture(m_pBarRenderer, fileName, texType, KLRect());
    updateRGBAToRenderer(m_pBarRenderer);
    // A new texture can change the track's natural size, and the progress bar is placed from the
    // bar length, so both are rescaled.
    barRendererScaleChangedWithSize();
    progressBarRendererScaleChangedWithSize();
}

void Slider::loadProgressBarTexture(const char* fileName, TextureResType texType)
{
    if (fileName == nullptr || fileName[0] == '\0')
    {
        return;
    }
    m_strProgressBarTextureFile = fileName;
    m_eProgressBarTexType = texType;
    // The whole image is kept only when the load succeeded; showShareOf cuts the visible share
    // from it when nine-slice is off.
    if (renderer::loadTexture(m_pProgressBarRenderer, fileName, texType, KLRect()))
    {
        m_progressBarImage = renderer::wholeImageOf(m_pProgressBarRenderer);
    }
    updateRGBAToRenderer(m_pProgressBarRenderer);
    // Re-applied because setScale9Enabled may have just swapped in a new sprite with the default
    // anchor.
    m_pProgressBarRenderer->setAnchorPoint(kProgressAnchor);
    // Natural size before any scaling: the source size for scaleToSize and, in nine-slice mode,
    // the height setPercent keeps.
    m_progressBarTextureSize = m_pProgressBarRenderer->getContentSize();
    progressBarRendererScaleChangedWithSize();
}

void Slider::loadSlidBallTextures(const char* normal, const char* pressed, const char* disabled, TextureResType texType)
{
    loadSlidBallTextureNormal(normal, texType);
    loadSlidBallTexturePressed(pressed, texType);
    loadSlidBallTextureDisabled(disabled, texType);
}

// Shared by the three thumb loaders; the name and type are stored through the pointers for
// getTextureFiles and cloning. The thumb sprites are not resized here.
void Slider::loadSlidBallTexture(KLSprite* sprite, std::string* storedName, TextureResType* storedType,
                                 const char* name, TextureResType texType)
{
    if (name == nullptr || name[0] == '\0')
    {
        return;
    }
    *storedName = name;
    *storedType = texType;
    renderer::loadTexture(sprite, name, texType, KLRect());
    updateRGBAToRenderer(sprite);
}

void Slider::loadSlidBallTextureNormal(const char* normal, TextureResType texType)
{
    loadSlidBallTexture(m_pSlidBallNormalRenderer, &m_strSlidBallNormalTextureFile, &m_eBallNTexType, normal, texType);
}

void Slider::loadSlidBallTexturePressed(const char* pressed, TextureResType texType)
{
    loadSlidBallTexture(m_pSlidBallPressedRenderer, &m_strSlidBallPressedTextureFile, &m_eBallPTexType, pressed,
                        texType);
}

void Slider::loadSlidBallTextureDisabled(const char* disabled, TextureResType texType)
{
    loadSlidBallTexture(m_pSlidBallDisabledRenderer, &m_strSlidBallDisabledTextureFile, &m_eBallDTexType, disabled,
                        texType);
}

// Order matters: the old sprites leave, new ones of the requested kind take their place, the image
// cut from the old sprite is dropped, stored textures reload, the sprites rejoin at their z
// values, the ignore-size setting is reconciled, and the stored insets are applied last.
void Slider::setScale9Enabled(bool able)
{
    if (m_bScale9Enabled == able)
    {
        return;
    }
    m_bScale9Enabled = able;
    KLNode::removeChild(m_pBarRenderer, true);
    KLNode::removeChild(m_pProgressBarRenderer, true);
    m_pBarRenderer = renderer::create(able);
    m_pProgressBarRenderer = renderer::create(able);
    m_progressBarImage = renderer::WholeImage();
    loadBarTexture(m_strTextureFile.c_str(), m_eBarTexType);
    loadProgressBarTexture(m_strProgressBarTextureFile.c_str(), m_eProgressBarTexType);
    addBarRenderers();
    switchScale9IgnoreSize(m_bScale9Enabled, m_bPrevIgnoreSize);
    setCapInsetsBarRenderer(m_capInsetsBarRenderer);
    setCapInsetsProgressBarRenderer(m_capInsetsProgressBarRenderer);
}

bool Slider::isScale9Enabled() const
{
    return m_bScale9Enabled;
}

// Stored even when nine-slice is off, so a later switch to nine-slice applies them.
void Slider::setCapInsetsBarRenderer(const KLRect& capInsets)
{
    m_capInsetsBarRenderer = capInsets;
    if (m_bScale9Enabled)
    {
        renderer::setCapInsets(m_pBarRenderer, capInsets);
    }
}

void Slider::setCapInsetsProgressBarRenderer(const KLRect& capInsets)
{
    m_capInsetsProgressBarRenderer = capInsets;
    if (m_bScale9Enabled)
    {
        renderer::setCapInsets(m_pProgressBarRenderer, capInsets);
    }
}

// While nine-slice is on, a request to ignore size is dropped and not remembered;
// m_bPrevIgnoreSize holds the last accepted value for setScale9Enabled.
void Slider::setIgnoreSize(bool ignore)
{
    if (m_bScale9Enabled && ignore)
    {
        return;
    }
    Widget::setIgnoreSize(ignore);
    m_bPrevIgnoreSize = ignore;
}

// ---- Percent ---------------------------------------------------------------------------------

void Slider::setPercent(int percent)
{
    // Out-of-range values are clamped, not rejected: 150 becomes 100 and -5 becomes 0.
    if (percent > 100)
    {
        percent = 100;
    }
    if (percent < 0)
    {
        percent = 0;
    }
    m_nPercent = percent;
    // The track runs from -m_fBarLength/2 to +m_fBarLength/2 around the slider's origin. Example:
    // length 200 and 25 percent give fraction 0.25, distance 50, thumb x = -100 + 50 = -50.
    const float fraction = static_cast<float>(percent) / kMaxPercent;
    const float distance = m_fBarLength * fraction;
    m_pSlidBallRenderer->setPosition(KLPoint(-m_fBarLength / 2.0f + distance, 0.0f));
    if (m_bScale9Enabled)
    {
        // Nine-slice stretches the progress bar to the distance at its natural height; otherwise
        // showShareOf shows that fraction of the stored image.
        renderer::setPreferredSize(m_pProgressBarRenderer, KLSize(distance, m_progressBarTextureSize.height));
        return;
    }
    renderer::showShareOf(m_pProgressBarRenderer, m_progressBarImage, fraction);
}

int Slider::getPercent() const
{
    return m_nPercent;
}

float Slider::getPercentWithBallPos(float x) const
{
    // A track without length has no position on it: the thumb stays at its start.
    if (m_fBarLength <= 0.0f)
    {
        return 0.0f;
    }
    // Inverse of setPercent's mapping, unclamped: x = -50 on a 200 track gives (-50 + 100) / 200 *
    // 100 = 25, and points past either end give values above 100 or below 0.
    return (x + m_fBarLength / 2.0f) / m_fBarLength * kMaxPercent;
}

int Slider::percentAt(const KLPoint& worldPoint)
{
    // The world point is converted to the slider's own space first, so the slider's position and
    // scale are taken into account.
    const float percent = getPercentWithBallPos(convertToNodeSpace(worldPoint).x);
    // Clamped before the truncation, which is the same as after it, so that a far-off value
    // never overflows the integer.
    if (!(percent > 0.0f))
    {
        // The negated test also sends NaN to 0. Example: 137.5 becomes 100 and 42.9 becomes 42.
        return 0;
    }
    return static_cast<int>(percent < kMaxPercent ? percent : kMaxPercent);
}

void Slider::addEventListenerSlider(KLObject* target, SEL_SlidPercentChangedEvent selector)
{
    // Replaces any earlier target and selector; one listener at a time.
    m_pSliderEventListener = target;
    m_pfnSliderEventSelector = selector;
}

void Slider::percentChangedEvent()
{
    // Fired after every touch update, even when the percent did not change.
    m_pSliderEventListener.call(m_pfnSliderEventSelector, this, SLIDER_PERCENTCHANGED);
}

// ---- Touches ---------------------------------------------------------------------------------

bool Slider::onTouchBegan(KLTouch* touch, KLEvent* unusedEvent)
{
    // The hold is taken before the base handling, whose listener may end the slider; the slider is
    // touched again only while the hold still has it.
    const EventHold hold(this);
    const bool pass = Widget::onTouchBegan(touch, unusedEvent);
    // The press's listener may have closed a dialog that keeps the slider by value.
    if (hold.get() != nullptr && m_bHitted)
    {
        // A press that hit jumps the thumb straight to the press point instead of waiting for a
        // move.
        setPercent(percentAt(m_touchStartPos));
        percentChangedEvent();
    }
    return pass;
}

void Slider::onTouchMoved(KLTouch* touch, KLEvent*)
{
    // Every move updates the percent, including moves that leave the slider; the clamping keeps
    // the value at 0 or 100 there.
    m_touchMovePos = touch->getLocation();
    setPercent(percentAt(m_touchMovePos));
    percentChangedEvent();
}

void Slider::onTouchEnded(KLTouch* touch, KLEvent* unusedEvent)
{
    // Release and cancel leave the percent where the last move put it.
    Widget::onTouchEnded(touch, unusedEvent);
}

void Slider::onTouchCancelled(KLTouch* touch, KLEvent* unusedEvent)
{
    Widget::onTouchCancelled(touch, unusedEvent);
}

// ---- Looks -----------------------------------------------------------------------------------

void Slider::onPressStateChangedToNormal()
{
    // Exactly one thumb sprite is visible in each press state.
    m_pSlidBallNormalRenderer->setVisible(true);
    m_pSlidBallPressedRenderer->setVisible(false);
    m_pSlidBallDisabledRenderer->setVisible(false);
}

void Slider::onPressStateChangedToPressed()
{
    m_pSlidBallNormalRenderer->setVisible(false);
    m_pSlidBallPressedRenderer->setVisible(true);
    m_pSlidBallDisabledRenderer->setVisible(false);
}

void Slider::onPressStateChangedToDisabled()
{
    m_pSlidBallNormalRenderer->setVisible(false);
    m_pSlidBallPressedRenderer->setVisible(false);
    m_pSlidBallDisabledRenderer->setVisible(true);
}

// ---- Size ------------------------------------------------------------------------------------

const KLSize& Slider::getContentSize() const
{
    // The track sprite stands for the whole widget: its size is the content size and it is the
    // virtual renderer.
    return m_pBarRenderer->getContentSize();
}

KLNode* Slider::getVirtualRenderer()
{
    return m_pBarRenderer;
}

void Slider::onSizeChanged()
{
    Widget::onSizeChanged();
    barRendererScaleChangedWithSize();
    progressBarRendererScaleChangedWithSize();
}

void Slider::barRendererScaleChangedWithSize()
{
    // Ignoring size, the track keeps its natural size, which becomes both the widget size and the
    // bar length.
    if (m_bIgnoreSize)
    {
        m_pBarRenderer->setScale(1.0f);
        m_size = m_pBarRenderer->getContentSize();
        m_fBarLength = m_size.width;
    }
    else
    {
        m_fBarLength = m_size.width;
        if (m_bScale9Enabled)
        {
            renderer::setPreferredSize(m_pBarRenderer, m_size);
        }
        else
        {
            const KLSize& textureSize = m_pBarRenderer->getContentSize();
            // With no texture loaded, the sprite stays unscaled and the thumb is not re-placed.
            if (textureSize.width <= 0.0f || textureSize.height <= 0.0f)
            {
                m_pBarRenderer->setScale(1.0f);
                return;
            }
            renderer::scaleToSize(m_pBarRenderer, textureSize, m_size);
        }
    }
    setPercent(m_nPercent);
}

void Slider::progressBarRendererScaleChangedWithSize()
{
    // Runs after the track handler, so m_size already holds the size the progress image must
    // match.
    if (m_bIgnoreSize)
    {
        // The progress image covers the bar image's natural size.
        if (!m_bScale9Enabled)
        {
            renderer::scaleToSize(m_pProgressBarRenderer, m_progressBarTextureSize, m_size);
        }
    }
    else if (m_bScale9Enabled)
    {
        renderer::setPreferredSize(m_pProgressBarRenderer, m_size);
        // Re-read so setPercent keeps the stretched height.
        m_progressBarTextureSize = m_pProgressBarRenderer->getContentSize();
    }
    else
    {
        if (m_progressBarTextureSize.width <= 0.0f || m_progressBarTextureSize.height <= 0.0f)
        {
            m_pProgressBarRenderer->setScale(1.0f);
            return;
        }
        renderer::scaleToSize(m_pProgressBarRenderer, m_progressBarTextureSize, m_size);
    }
    // Its left end is put at the track's left end, so with its left anchor it grows rightward from
    // there.
    m_pProgressBarRenderer->setPosition(KLPoint(-m_fBarLength * 0.5f, 0.0f));
    setPercent(m_nPercent);
}

// ---- Colour ----------------------------------------------------------------------------------

void Slider::updateTextureColor()
{
    // Forwarded to all five sprites, hidden thumb states included, so a state change shows the
    // current colour.
    updateColorToRenderer(m_pBarRenderer);
    updateColorToRenderer(m_pProgressBarRenderer);
    updateColorToRenderer(m_pSlidBallNormalRenderer);
    updateColorToRenderer(m_pSlidBallPressedRenderer);
    updateColorToRenderer(m_pSlidBallDisabledRenderer);
}

void Slider::updateTextureOpacity()
{
    updateOpacityToRenderer(m_pBarRenderer);
    updateOpacityToRenderer(m_pProgressBarRenderer);
    updateOpacityToRenderer(m_pSlidBallNormalRenderer);
    updateOpacityToRenderer(m_pSlidBallPressedRenderer);
    updateOpacityToRenderer(m_pSlidBallDisabledRenderer);
}

void Slider::updateTextureRGBA()
{
    updateRGBAToRenderer(m_pBarRenderer);
    updateRGBAToRenderer(m_pProgressBarRenderer);
    updateRGBAToRenderer(m_pSlidBallNormalRenderer);
    updateRGBAToRenderer(m_pSlidBallPressedRenderer);
    updateRGBAToRenderer(m_pSlidBallDisabledRenderer);
}

// ---- Cloning ---------------------------------------------------------------------------------

Widget* Slider::createCloneInstance()
{
    return Slider::create();
}

void Slider::copySpecialProperties(Widget* model)
{
    // A model that is not a Slider copies nothing. The ignore-size setting goes first because
    // setScale9Enabled reads it, the nine-slice mode before the textures so they load into the
    // right kind of sprite, and the percent last, once the bar length is known.
    Slider* slider = dynamic_cast<Slider*>(model);
    if (slider == nullptr)
    {
        return;
    }
    m_bPrevIgnoreSize = slider->m_bPrevIgnoreSize;
    setScale9Enabled(slider->m_bScale9Enabled);
    loadBarTexture(slider->m_strTextureFile.c_str(), slider->m_eBarTexType);
    loadProgressBarTexture(slider->m_strProgressBarTextureFile.c_str(), slider->m_eProgressBarTexType);
    loadSlidBallTextureNormal(slider->m_strSlidBallNormalTextureFile.c_str(), slider->m_eBallNTexType);
    loadSlidBallTexturePressed(slider->m_strSlidBallPressedTextureFile.c_str(), slider->m_eBallPTexType);
    loadSlidBallTextureDisabled(slider->m_strSlidBallDisabledTextureFile.c_str(), slider->m_eBallDTexType);
    setPercent(slider->m_nPercent);
}

} // namespace ui
} // namespace kiln
