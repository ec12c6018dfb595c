/*
 * Implements the container widget. Each new child gets the layout parameter its layout type needs.
 * The layout is marked dirty whenever children, type, size or stage change, and doLayout runs
 * after each child sort. It also manages a background: a solid or gradient colour layer at z order
 * -2 under an image, plain or nine-slice, at -1. Each background setter stores its value first and
 * pushes it to a node only if one exists, so values set early apply when the node is created
 * later. Cloning replays the stored values through those setters.
 */
#include "extensions/widgets/Layout.h"

#include "extensions/widgets/KLScale9Sprite.h"
#include "extensions/widgets/ObjectFactory.h"
#include "kiln/base/KLArray.h"
#include "kiln/draw_nodes/KLDrawNode.h"
#include "kiln/nodes/KLLayer.h"
#include "kiln/sprites/KLSprite.h"

namespace kiln
{
namespace ui
{

namespace
{
extension::ObjectFactory::TInfo s_layoutType("Layout", &Layout::createInstance);
} // namespace

// Defaults are an absolute layout, clipping off with stencil as the chosen type, no colour layer,
// white colours at full opacity, and a gradient vector of (0, -1). The dirty flag starts set.
Layout::Layout()
    : m_bClippingEnabled(false), m_bBackGroundScale9Enabled(false), m_pBackGroundImage(nullptr),
      m_strBackGroundImageFileName(), m_backGroundImageCapInsets(KLRectZero), m_colorType(LAYOUT_COLOR_NONE),
      m_eBGImageTexType(TEXTURE_RES_LOCAL), m_pColorRender(nullptr), m_pGradientRender(nullptr),
      m_cColor(klColor3BMake(255, 255, 255)), m_gStartColor(klColor3BMake(255, 255, 255)),
      m_gEndColor(klColor3BMake(255, 255, 255)), m_AlongVector(KLPoint(0.0f, -1.0f)), m_nCOpacity(255),
      m_backGroundImageTextureSize(KLSizeZero), m_eLayoutType(LAYOUT_ABSOLUTE),
      m_eClippingType(LAYOUT_CLIPPING_STENCIL), m_pClippingStencil(nullptr), m_bHandleScissor(false),
      m_clippingRect(KLRectZero), m_pClippingParent(nullptr), m_bDoLayoutDirty(true),
      m_backGroundImageColor(klColor3BMake(255, 255, 255)), m_backGroundImageOpacity(255)
{
    // Marks the widget as a container for code that checks the widget type.
    m_nWidgetType = WIDGET_TYPE_CONTAINER;
}

Layout::~Layout()
{
    // Gives back the reference the layout holds on its clipping stencil.
    if (m_pClippingStencil != nullptr)
    {
        m_pClippingStencil->release();
    }
}

Layout* Layout::create()
{
    Layout* layout = new Layout();
    if (!layout->init())
    {
        // A layout that fails to initialise is deleted directly rather than released.
        delete layout;
        return nullptr;
    }
    layout->autorelease();
    return layout;
}

KLObject* Layout::createInstance()
{
    return create();
}

bool Layout::init()
{
    if (!initWidgetBase())
    {
        return false;
    }
    // Unlike the labels, a layout keeps an explicit size, starting at zero, with its anchor at the
    // bottom-left corner.
    setIgnoreSize(false);
    setSize(KLSizeZero);
    setAnchorPoint(KLPointZero);
    return true;
}

std::string Layout::getDescription() const
{
    return "Layout";
}

std::vector<std::string> Layout::getTextureFiles() const
{
    std::vector<std::string> files;
    addTextureFile(files, m_strBackGroundImageFileName, m_eBGImageTexType);
    return files;
}

// --- Children ----------------------------------------------------------------------------------

void Layout::addChild(KLNode* child, int zOrder, int tag)
{
    // A null child is ignored, and the dirty flag is left unchanged.
    if (child == nullptr)
    {
        return;
    }
    // A child the node will refuse (it has a parent) belongs to another tree: leave it alone.
    if (child->getParent() == nullptr)
    {
        // dynamic_cast yields null for a plain node, and supplyMissingLayoutParameter returns on
        // null, so only widgets get a parameter.
        supplyMissingLayoutParameter(dynamic_cast<Widget*>(child));
    }
    Widget::addChild(child, zOrder, tag);
    // The flag is set after the base call whether or not the child was accepted.
    m_bDoLayoutDirty = true;
}

void Layout::removeChild(KLNode* child)
{
    Widget::removeChild(child);
    m_bDoLayoutDirty = true;
}

void Layout::removeChild(KLNode* child, bool cleanup)
{
    Widget::removeChild(child, cleanup);
    m_bDoLayoutDirty = true;
}

void Layout::removeAllChildren()
{
    Widget::removeAllChildren();
    m_bDoLayoutDirty = true;
}

void Layout::removeAllChildrenWithCleanup(bool cleanup)
{
    Widget::removeAllChildrenWithCleanup(cleanup);
    m_bDoLayoutDirty = true;
}

void Layout::sortAllChildren()
{
    Widget::sortAllChildren();
    // Every sort is followed by doLayout.
    doLayout();
}

void Layout::supplyMissingLayoutParameter(Widget* widget)
{
    if (widget == nullptr)
    {
        return;
    }
    // Both linear directions share one parameter kind. An existing parameter of the right class is
    // kept, and an empty or mismatched slot gets a fresh default. Absolute and other types add
    // nothing.
    switch (m_eLayoutType)
    {
    case LAYOUT_LINEAR_VERTICAL:
    case LAYOUT_LINEAR_HORIZONTAL:
        if (dynamic_cast<LinearLayoutParameter*>(widget->getLayoutParameter(LAYOUT_PARAMETER_LINEAR)) == nullptr)
        {
            widget->setLayoutParameter(LinearLayoutParameter::create());
        }
        break;
    case LAYOUT_RELATIVE:
        if (dynamic_cast<RelativeLayoutParameter*>(widget->getLayoutParameter(LAYOUT_PARAMETER_RELATIVE)) == nullptr)
        {
            widget->setLayoutParameter(RelativeLayoutParameter::create());
        }
        break;
    default:
        break;
    }
}

void Layout::setLayoutType(int type)
{
    m_eLayoutType = type;
    // The new type reaches every current child as well as later ones. This method removes no
    // parameters of the old type and does not skip an unchanged type.
    KLObject* object = nullptr;
    KLARRAY_FOREACH(m_pWidgetChildren, object)
    {
        // The static_cast assumes every entry of m_pWidgetChildren is a Widget.
        supplyMissingLayoutParameter(static_cast<Widget*>(object));
    }
    m_bDoLayoutDirty = true;
}

int Layout::getLayoutType() const
{
    return m_eLayoutType;
}

// --- Lifecycle ---------------------------------------------------------------------------------

void Layout::onEnter()
{
    Widget::onEnter();
    // The stencil is no child of the layout: it follows the stage by hand.
    if (m_pClippingStencil != nullptr)
    {
        m_pClippingStencil->onEnter();
    }
    // The flag is set on every entry, so the layout is recomputed after joining the stage.
    m_bDoLayoutDirty = true;
}

void Layout::onExit()
{
    Widget::onExit();
    if (m_pClippingStencil != nullptr)
    {
        m_pClippingStencil->onExit();
    }
}

bool Layout::hitTest(const KLPoint& pt)
{
    // Bounds are inclusive and tested in node space against m_size. For a 100×50 layout, (100, 50)
    // hits and (100.1, 0) misses; a zero-sized layout hits only at its origin.
    const KLPoint p = convertToNodeSpace(pt);
    return p.x >= 0.0f && p.x <= m_size.width && p.y >= 0.0f && p.y <= m_size.height;
}

void Layout::onSizeChanged()
{
    Widget::onSizeChanged();
    // Node content size, clipping stencil, image position and colour layers all follow m_size
    // here. A plain sprite image is only re-centred, not resized, while a nine-slice image takes
    // the new size as its preferred size.
    KLNodeRGBA::setContentSize(m_size);
    setStencilClippingSize();
    m_bDoLayoutDirty = true;
    if (m_pBackGroundImage != nullptr)
    {
        // For example, a 200×100 layout centres the image at (100, 50).
        m_pBackGroundImage->setPosition(KLPoint(m_size.width / 2.0f, m_size.height / 2.0f));
        if (m_bBackGroundScale9Enabled)
        {
            static_cast<extension::KLScale9Sprite*>(m_pBackGroundImage)->setPreferredSize(m_size);
        }
    }
    if (m_pColorRender != nullptr)
    {
        m_pColorRender->setContentSize(m_size);
    }
    if (m_pGradientRender != nullptr)
    {
        m_pGradientRender->setContentSize(m_size);
    }
}

// --- Cloning -----------------------------------------------------------------------------------

Widget* Layout::createCloneInstance()
{
    return Layout::create();
}

void Layout::copyClonedWidgetChildren(Widget* model)
{
    Widget::copyClonedWidgetChildren(model);
}

void Layout::copySpecialProperties(Widget* widget)
{
    auto* model = dynamic_cast<Layout*>(widget);
    if (model == nullptr)
    {
        return;
    }
    // Nine-slice mode is set first, so the image node of the right kind exists before the file is
    // loaded into it. The cap insets then take effect only in nine-slice mode.
    setBackGroundImageScale9Enabled(model->m_bBackGroundScale9Enabled);
    setBackGroundImage(model->m_strBackGroundImageFileName.c_str(), model->m_eBGImageTexType);
    setBackGroundImageCapInsets(model->m_backGroundImageCapInsets);
    // The colour type is set before the colour values, so the new layer receives each value as it
    // is set.
    setBackGroundColorType(model->m_colorType);
    setBackGroundColor(model->m_cColor);
    setBackGroundGradientColors(model->m_gStartColor, model->m_gEndColor);
    setBackGroundColorOpacity(model->m_nCOpacity);
    setBackGroundColorVector(model->m_AlongVector);
    // Through the getter: a scroll view keeps its layout type in its inner container.
    setLayoutType(model->getLayoutType());
    setClippingEnabled(model->m_bClippingEnabled);
    setClippingType(model->m_eClippingType);
}

// --- Background colour -------------------------------------------------------------------------

void Layout::setBackGroundColorType(int type)
{
    // An unchanged type returns early and keeps the current layer with its values.
    if (type == m_colorType)
    {
        return;
    }
    // Whatever the old type, its own layer is removed: solid drops the colour layer and gradient
    // the gradient layer. None drops either one if present.
    const bool dropsColor = m_colorType == LAYOUT_COLOR_NONE || m_colorType == LAYOUT_COLOR_SOLID;
    const bool dropsGradient = m_colorType == LAYOUT_COLOR_NONE || m_colorType == LAYOUT_COLOR_GRADIENT;
    if (dropsColor && m_pColorRender != nullptr)
    {
        KLNodeRGBA::removeChild(m_pColorRender, true);
        m_pColorRender = nullptr;
    }
    if (dropsGradient && m_pGradientRender != nullptr)
    {
        KLNodeRGBA::removeChild(m_pGradientRender, true);
        m_pGradientRender = nullptr;
    }
    m_colorType = type;
    switch (m_colorType)
    {
    case LAYOUT_COLOR_SOLID:
        // New layers are built from the stored values and placed at z order -2, below the image at
        // -1.
        m_pColorRender = KLLayerColor::create();
        m_pColorRender->setContentSize(m_size);
        m_pColorRender->setOpacity(m_nCOpacity);
        m_pColorRender->setColor(m_cColor);
        KLNodeRGBA::addChild(m_pColorRender, -2, -1);
        break;
    case LAYOUT_COLOR_GRADIENT:
        m_pGradientRender = KLLayerGradient::create();
        m_pGradientRender->setContentSize(m_size);
        m_pGradientRender->setOpacity(m_nCOpacity);
        m_pGradientRender->setStartColor(m_gStartColor);
        m_pGradientRender->setEndColor(m_gEndColor);
        m_pGradientRender->setVector(m_AlongVector);
        KLNodeRGBA::addChild(m_pGradientRender, -2, -1);
        break;
    default:
        break;
    }
}

void Layout::setBackGroundColor(const klColor3B& color)
{
    // The colour is stored even without a solid layer, so a later switch to solid uses it.
    m_cColor = color;
    if (m_pColorRender != nullptr)
    {
        m_pColorRender->setColor(color);
    }
}

void Layout::setBackGroundGradientColors(const klColor3B& startColor, const klColor3B& endColor)
{
    m_gStartColor = startColor;
    if (m_pGradientRender != nullptr)
    {
        m_pGradientRender->setStartColor(startColor);
    }
    m_gEndColor = endColor;
    if (m_pGradientRender != nullptr)
    {
        m_pGradientRender->setEndColor(endColor);
    }
}

void Layout::setBackGroundColorOpacity(GLubyte opacity)
{
    // One opacity serves both kinds of layer, and it reaches only the layer matching the current
    // type.
    m_nCOpacity = opacity;
    if (m_colorType == LAYOUT_COLOR_SOLID && m_pColorRender != nullptr)
    {
        m_pColorRender->setOpacity(opacity);
    }
    else if (m_colorType == LAYOUT_COLOR_GRADIENT && m_pGradientRender != nullptr)
    {
        m_pGradientRender->setOpacity(opacity);
    }
}

void Layout::setBackGroundColorVector(const KLPoint& vector)
{
    m_AlongVector = vector;
    if (m_pGradientRender != nullptr)
    {
        m_pGradientRender->setVector(vector);
    }
}

// --- Background image --------------------------------------------------------------------------

void Layout::addBackGroundImage()
{
    // In nine-slice mode the preferred size is set to the layout size at once; a plain sprite
    // keeps its image's own size.
    if (m_bBackGroundScale9Enabled)
    {
        auto* image = extension::KLScale9Sprite::create();
        m_pBackGroundImage = image;
        KLNodeRGBA::addChild(image, -1, -1);
        image->setPreferredSize(m_size);
    }
    else
    {
        m_pBackGroundImage = KLSprite::create();
        KLNodeRGBA::addChild(m_pBackGroundImage, -1, -1);
    }
    m_pBackGroundImage->setPosition(KLPoint(m_size.width / 2.0f, m_size.height / 2.0f));
}

void Layout::setBackGroundImage(const char* fileName, int texType)
{
    // A null or empty name changes nothing, so the stored name and texture type stay.
    if (fileName == nullptr || fileName[0] == '\0')
    {
        return;
    }
    // The image node is created on first use, in whichever kind nine-slice mode selects.
    if (m_pBackGroundImage == nullptr)
    {
        addBackGroundImage();
    }
    // The caller's text may be the stored name itself (a kind switch reloads it).
    m_strBackGroundImageFileName = std::string(fileName);
    m_eBGImageTexType = texType;
    const char* name = m_strBackGroundImageFileName.c_str();
    // Texture types other than local file and sprite frame load nothing into the node, but they
    // are still stored.
    if (m_bBackGroundScale9Enabled)
    {
        auto* image = static_cast<extension::KLScale9Sprite*>(m_pBackGroundImage);
        if (texType == TEXTURE_RES_LOCAL)
        {
            image->initWithFile(name);
        }
        else if (texType == TEXTURE_RES_SPRITE_FRAME)
        {
            image->initWithSpriteFrameName(name);
        }
        // After loading, the nine-slice image is stretched to the layout size again.
        image->setPreferredSize(m_size);
    }
    else
    {
        auto* image = static_cast<KLSprite*>(m_pBackGroundImage);
        if (texType == TEXTURE_RES_LOCAL)
        {
            image->initWithFile(name);
        }
        else if (texType == TEXTURE_RES_SPRITE_FRAME)
        {
            image->initWithSpriteFrameName(name);
        }
    }
    // The image's content size is read after loading; for a nine-slice image, this happens after
    // its preferred size was set.
    m_backGroundImageTextureSize = m_pBackGroundImage->getContentSize();
    m_pBackGroundImage->setPosition(KLPoint(m_size.width / 2.0f, m_size.height / 2.0f));
    // The stored image colour and opacity are applied to the loaded image whenever the node takes
    // colour, so earlier calls to their setters carry over.
    if (auto* rgba = dynamic_cast<KLRGBAProtocol*>(m_pBackGroundImage))
    {
        rgba->setColor(m_backGroundImageColor);
        rgba->setOpacity(m_backGroundImageOpacity);
    }
}

void Layout::setBackGroundImageScale9Enabled(bool enabled)
{
    if (enabled == m_bBackGroundScale9Enabled)
    {
        return;
    }
    // Switching kind discards the old node, and the new one reloads the stored file and cap
    // insets. With no stored file, setBackGroundImage returns early and the new node stays empty.
    if (m_pBackGroundImage != nullptr)
    {
        KLNodeRGBA::removeChild(m_pBackGroundImage, true);
        m_pBackGroundImage = nullptr;
    }
    m_bBackGroundScale9Enabled = enabled;
    // addBackGroundImage runs first, so setBackGroundImage finds a node and does not add a second
    // one.
    addBackGroundImage();
    setBackGroundImage(m_strBackGroundImageFileName.c_str(), m_eBGImageTexType);
    setBackGroundImageCapInsets(m_backGroundImageCapInsets);
}

bool Layout::isBackGroundImageScale9Enabled() const
{
    return m_bBackGroundScale9Enabled;
}

void Layout::setBackGroundImageCapInsets(const KLRect& capInsets)
{
    m_backGroundImageCapInsets = capInsets;
    // Insets are always stored but reach the image only in nine-slice mode. A later switch to
    // nine-slice applies them again.
    if (m_bBackGroundScale9Enabled && m_pBackGroundImage != nullptr)
    {
        static_cast<extension::KLScale9Sprite*>(m_pBackGroundImage)->setCapInsets(capInsets);
    }
}

void Layout::setBackGroundImageColor(const klColor3B& color)
{
    m_backGroundImageColor = color;
    // dynamic_cast on a null image gives null, so with no image the colour is only stored.
    if (auto* rgba = dynamic_cast<KLRGBAProtocol*>(m_pBackGroundImage))
    {
        rgba->setColor(color);
    }
}

void Layout::setBackGroundImageOpacity(GLubyte opacity)
{
    m_backGroundImageOpacity = opacity;
    if (auto* rgba = dynamic_cast<KLRGBAProtocol*>(m_pBackGroundImage))
    {
        rgba->setOpacity(opacity);
    }
}

} // namespace ui
} // namespace kiln
