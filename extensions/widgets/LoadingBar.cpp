/*
 * Shows one bar image cut to a percentage, pinned at its left or right end. Loading a texture
 * records its size, sets the anchor and mirror for the direction, fits the bar to the widget and
 * shows the stored percent, in that order. The total length comes from the image width while the
 * size is ignored and from the widget width otherwise. The cut is either a texture share of the
 * plain sprite or a preferred width of the nine-slice sprite. Switching scale-9 replaces the
 * renderer and reloads it from the stored name, type, insets and percent.
 */
#include "extensions/widgets/LoadingBar.h"

#include "extensions/widgets/ObjectFactory.h"
#include "extensions/widgets/WidgetRenderer.h"
#include "kiln/sprites/KLSprite.h"

namespace kiln
{
namespace ui
{

namespace
{

// Below any child added at z 0 or above.
constexpr int kBarRendererZ = -1;
constexpr int kRendererTag = -1;

// The bar's fixed end sits on the anchor: its left end, or its right end.
const KLPoint kLeftAnchor(0.0f, 0.5f);
const KLPoint kRightAnchor(1.0f, 0.5f);

} // namespace

// Registers "LoadingBar" with the object factory during static initialisation.
static extension::ObjectFactory::TInfo s_loadingBarType("LoadingBar", &LoadingBar::createInstance);

LoadingBar::LoadingBar()
    : m_nBarType(LoadingBarTypeLeft), m_nPercent(100), m_fTotalLength(0.0f), m_pBarRenderer(nullptr),
      m_eRenderBarTexType(TEXTURE_RES_LOCAL), m_bScale9Enabled(false), m_bPrevIgnoreSize(true)
{
}

LoadingBar::~LoadingBar() = default;

LoadingBar* LoadingBar::create()
{
    LoadingBar* widget = new LoadingBar();
    if (!widget->init())
    {
        widget->release();
        return nullptr;
    }
    widget->autorelease();
    return widget;
}

KLObject* LoadingBar::createInstance()
{
    return create();
}

void LoadingBar::initRenderer()
{
    m_pBarRenderer = KLSprite::create();
    // Called through KLNode, so the sprite is attached at node level rather than through any
    // widget override of addChild.
    KLNode::addChild(m_pBarRenderer, kBarRendererZ, kRendererTag);
    m_pBarRenderer->setAnchorPoint(kLeftAnchor);
}

std::string LoadingBar::getDescription() const
{
    return "LoadingBar";
}

std::vector<std::string> LoadingBar::getTextureFiles() const
{
    std::vector<std::string> files;
    addTextureFile(files, m_strTextureFile, m_eRenderBarTexType);
    return files;
}

// ---- Direction and texture -------------------------------------------------------------------

bool LoadingBar::applyDirectionLook()
{
    // Other direction values leave the anchor and mirror as they were.
    if (m_nBarType != LoadingBarTypeLeft && m_nBarType != LoadingBarTypeRight)
    {
        return false;
    }
    const bool fromRight = m_nBarType == LoadingBarTypeRight;
    m_pBarRenderer->setAnchorPoint(fromRight ? kRightAnchor : kLeftAnchor);
    if (!m_bScale9Enabled)
    {
        // Only the plain sprite is mirrored; a nine-slice bar filling from the right is anchored
        // but not flipped.
        static_cast<KLSprite*>(m_pBarRenderer)->setFlipX(fromRight);
    }
    return true;
}

void LoadingBar::setDirection(int dir)
{
    if (m_nBarType == dir)
    {
        return;
    }
    m_nBarType = dir;
    if (applyDirectionLook())
    {
        // For example, with a length of 200 and right direction, the right-anchored bar sits at x
        // 100 and spans -100 to 100. The left direction puts the left end at -100 for the same
        // span.
        const float x = m_nBarType == LoadingBarTypeRight ? m_fTotalLength * 0.5f : -m_fTotalLength * 0.5f;
        m_pBarRenderer->setPosition(KLPoint(x, 0.0f));
    }
}

void LoadingBar::loadTexture(const char* texture, TextureResType texType)
{
    if (texture == nullptr || texture[0] == '\0')
    {
        return;
    }
    m_eRenderBarTexType = texType;
    m_strTextureFile = texture;
    // The whole image is replaced only when the load succeeds, so the percent cut still has an
    // image after a failure.
    if (renderer::loadTexture(m_pBarRenderer, texture, texType, m_capInsets))
    {
        m_barImage = renderer::wholeImageOf(m_pBarRenderer);
    }
    updateRGBAToRenderer(m_pBarRenderer);
    // Read before the fit below, which takes the length from this size while the size is ignored.
    m_barRendererTextureSize = m_pBarRenderer->getContentSize();
    applyDirectionLook();
    barRendererScaleChangedWithSize();
    // Last, because the cut needs the length the fit has just set.
    showPercent();
}

void LoadingBar::setScale9Enabled(bool enabled)
{
    if (m_bScale9Enabled == enabled)
    {
        return;
    }
    m_bScale9Enabled = enabled;
    // The old renderer is removed with cleanup, and its whole image goes with it because that
    // image belonged to the plain sprite.
    KLNode::removeChild(m_pBarRenderer, true);
    m_pBarRenderer = renderer::create(enabled);
    m_barImage = renderer::WholeImage();
    // Done before the node is attached. An empty stored name is ignored, which leaves the new
    // renderer without an image.
    loadTexture(m_strTextureFile.c_str(), m_eRenderBarTexType);
    KLNode::addChild(m_pBarRenderer, kBarRendererZ, kRendererTag);
    switchScale9IgnoreSize(m_bScale9Enabled, m_bPrevIgnoreSize);
    setCapInsets(m_capInsets);
    // Shows the stored percent on the new renderer.
    setPercent(m_nPercent);
}

bool LoadingBar::isScale9Enabled() const
{
    return m_bScale9Enabled;
}

void LoadingBar::setCapInsets(const KLRect& capInsets)
{
    m_capInsets = capInsets;
    if (m_bScale9Enabled)
    {
        renderer::setCapInsets(m_pBarRenderer, capInsets);
    }
}

void LoadingBar::setIgnoreSize(bool ignore)
{
    // The refusal keeps m_bPrevIgnoreSize unchanged, so it still holds the last request that was
    // accepted.
    if (m_bScale9Enabled && ignore)
    {
        return;
    }
    Widget::setIgnoreSize(ignore);
    m_bPrevIgnoreSize = ignore;
}

// ---- Percent and size ------------------------------------------------------------------------

void LoadingBar::setPercent(int percent)
{
    // Out-of-range values keep the old percent and change nothing on screen.
    if (percent < 0 || percent > 100)
    {
        return;
    }
    m_nPercent = percent;
    showPercent();
}

void LoadingBar::showPercent()
{
    // Without a length there is nothing to cut yet.
    if (m_fTotalLength <= 0.0f)
    {
        return;
    }
    if (m_bScale9Enabled)
    {
        setScale9Scale();
        return;
    }
    // For example, 40 percent shows a share of 0.4 of the plain image.
    renderer::showShareOf(m_pBarRenderer, m_barImage, static_cast<float>(m_nPercent) / 100.0f);
}

void LoadingBar::setScale9Scale()
{
    // For example, 40 percent of a 200-long bar gives a width of 80, at the widget's height.
    const float width = static_cast<float>(m_nPercent) / 100.0f * m_fTotalLength;
    renderer::setPreferredSize(m_pBarRenderer, KLSize(width, m_size.height));
}

const KLSize& LoadingBar::getContentSize() const
{
    return m_barRendererTextureSize;
}

KLNode* LoadingBar::getVirtualRenderer()
{
    return m_pBarRenderer;
}

void LoadingBar::onSizeChanged()
{
    Widget::onSizeChanged();
    barRendererScaleChangedWithSize();
}

void LoadingBar::barRendererScaleChangedWithSize()
{
    // While the size is ignored, the image decides both the length and the widget size.
    if (m_bIgnoreSize)
    {
        m_fTotalLength = m_barRendererTextureSize.width;
        m_pBarRenderer->setScale(1.0f);
        m_size = m_barRendererTextureSize;
    }
    else
    {
        // For example, a widget 300 wide gives a length of 300, whatever the image width is.
        m_fTotalLength = m_size.width;
        if (m_bScale9Enabled)
        {
            setScale9Scale();
        }
        else if (m_barRendererTextureSize.width <= 0.0f || m_barRendererTextureSize.height <= 0.0f)
        {
            // Nothing to stretch; the bar stays where it was.
            m_pBarRenderer->setScale(1.0f);
            return;
        }
        else
        {
            renderer::scaleToSize(m_pBarRenderer, m_barRendererTextureSize, m_size);
        }
    }
    // Other direction values leave the position alone.
    if (m_nBarType == LoadingBarTypeLeft)
    {
        m_pBarRenderer->setPosition(KLPoint(-m_fTotalLength * 0.5f, 0.0f));
    }
    else if (m_nBarType == LoadingBarTypeRight)
    {
        m_pBarRenderer->setPosition(KLPoint(m_fTotalLength * 0.5f, 0.0f));
    }
}

// ---- Colour ----------------------------------------------------------------------------------

void LoadingBar::updateTextureColor()
{
    updateColorToRenderer(m_pBarRenderer);
}

void LoadingBar::updateTextureOpacity()
{
    updateOpacityToRenderer(m_pBarRenderer);
}

void LoadingBar::updateTextureRGBA()
{
    updateRGBAToRenderer(m_pBarRenderer);
}

// ---- Cloning ---------------------------------------------------------------------------------

Widget* LoadingBar::createCloneInstance()
{
    return LoadingBar::create();
}

void LoadingBar::copySpecialProperties(Widget* model)
{
    LoadingBar* bar = dynamic_cast<LoadingBar*>(model);
    if (bar == nullptr)
    {
        return;
    }
    // Set first so the scale-9 switch below passes the model's value on.
    m_bPrevIgnoreSize = bar->m_bPrevIgnoreSize;
    setScale9Enabled(bar->m_bScale9Enabled);
    loadTexture(bar->m_strTextureFile.c_str(), bar->m_eRenderBarTexType);
    setCapInsets(bar->m_capInsets);
    setPercent(bar->m_nPercent);
    // Last, so the position uses the length the texture load has just set.
    setDirection(bar->m_nBarType);
}

} // namespace ui
} // namespace kiln
