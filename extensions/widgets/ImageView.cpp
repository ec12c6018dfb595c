/*
 * Wraps one renderer node, a plain sprite or a nine-slice one, made in initRenderer and replaced
 * by setScale9Enabled. loadTexture records the image's name and type, reads its size into
 * m_imageTextureSize and refits the renderer, and every size change refits it again. Since
 * setScale9Enabled swaps the renderer, it reloads the stored image and reapplies the insets, so
 * the new renderer looks like the old.
 */
#include "extensions/widgets/ImageView.h"

#include "extensions/widgets/ObjectFactory.h"
#include "extensions/widgets/WidgetRenderer.h"

namespace kiln
{
namespace ui
{

namespace
{

constexpr int kImageRendererZ = -1;
constexpr int kRendererTag = -1;

} // namespace

// A static object pairing the name "ImageView" with createInstance for the object factory, built
// during static initialisation.
static extension::ObjectFactory::TInfo s_imageViewType("ImageView", &ImageView::createInstance);

ImageView::ImageView()
    : m_bScale9Enabled(false), m_bPrevIgnoreSize(true), m_pImageRenderer(nullptr), m_eImageTexType(TEXTURE_RES_LOCAL),
      m_imageTextureSize(m_size)
{
}

ImageView::~ImageView() = default;

ImageView* ImageView::create()
{
    ImageView* widget = new ImageView();
    // A failed init drops the only reference; on success the widget goes to the autorelease pool.
    if (!widget->init())
    {
        widget->release();
        return nullptr;
    }
    widget->autorelease();
    return widget;
}

KLObject* ImageView::createInstance()
{
    return create();
}

void ImageView::initRenderer()
{
    // Starts as a plain sprite; setScale9Enabled replaces it.
    m_pImageRenderer = renderer::create(false);
    KLNode::addChild(m_pImageRenderer, kImageRendererZ, kRendererTag);
}

std::string ImageView::getDescription() const
{
    return "ImageView";
}

std::vector<std::string> ImageView::getTextureFiles() const
{
    std::vector<std::string> files;
    addTextureFile(files, m_strTextureFile, m_eImageTexType);
    return files;
}

void ImageView::loadTexture(const char* fileName, TextureResType texType)
{
    if (fileName == nullptr || fileName[0] == '\0')
    {
        return;
    }
    // Name and type are stored before the load, so a load that fails still appears in
    // getTextureFiles and in a later reload.
    m_strTextureFile = fileName;
    m_eImageTexType = texType;
    renderer::loadTexture(m_pImageRenderer, fileName, texType, m_capInsets);
    // Read back from the renderer, so after a failed load the previous image's size stays.
    m_imageTextureSize = m_pImageRenderer->getContentSize();
    imageTextureScaleChangedWithSize();
    // Anchor, flips and colour are reapplied because setScale9Enabled calls this on a freshly made
    // renderer.
    updateAnchorPoint();
    updateFlippedX();
    updateFlippedY();
    updateRGBAToRenderer(m_pImageRenderer);
}

void ImageView::setScale9Enabled(bool able)
{
    if (m_bScale9Enabled == able)
    {
        return;
    }
    m_bScale9Enabled = able;
    // The old renderer is removed with cleanup, and the new one is loaded before it is added; an
    // empty stored name loads nothing.
    KLNode::removeChild(m_pImageRenderer, true);
    m_pImageRenderer = renderer::create(able);
    loadTexture(m_strTextureFile.c_str(), m_eImageTexType);
    KLNode::addChild(m_pImageRenderer, kImageRendererZ, kRendererTag);
    // Given the last ignore-size choice that setIgnoreSize accepted.
    switchScale9IgnoreSize(m_bScale9Enabled, m_bPrevIgnoreSize);
    // Pushes the stored insets to the new renderer when it is nine-slice.
    setCapInsets(m_capInsets);
}

bool ImageView::isScale9Enabled() const
{
    return m_bScale9Enabled;
}

void ImageView::setCapInsets(const KLRect& capInsets)
{
    m_capInsets = capInsets;
    if (m_bScale9Enabled)
    {
        renderer::setCapInsets(m_pImageRenderer, capInsets);
    }
}

void ImageView::setIgnoreSize(bool ignore)
{
    // A refused request leaves m_bPrevIgnoreSize alone, so it keeps the last accepted choice.
    if (m_bScale9Enabled && ignore)
    {
        return;
    }
    Widget::setIgnoreSize(ignore);
    m_bPrevIgnoreSize = ignore;
}

// ---- Size ------------------------------------------------------------------------------------

const KLSize& ImageView::getContentSize() const
{
    return m_imageTextureSize;
}

void ImageView::onSizeChanged()
{
    Widget::onSizeChanged();
    imageTextureScaleChangedWithSize();
}

void ImageView::imageTextureScaleChangedWithSize()
{
    // Ignoring the size, a plain sprite is drawn at scale 1 and the widget takes the image's size,
    // while a nine-slice renderer is left as it is; otherwise the renderer is stretched to m_size,
    // through its preferred size when nine-slice or by scaling from its content size when plain.
    if (m_bIgnoreSize)
    {
        if (!m_bScale9Enabled)
        {
            m_pImageRenderer->setScale(1.0f);
            m_size = m_imageTextureSize;
        }
    }
    else if (m_bScale9Enabled)
    {
        renderer::setPreferredSize(m_pImageRenderer, m_size);
    }
    else
    {
        renderer::scaleToSize(m_pImageRenderer, m_pImageRenderer->getContentSize(), m_size);
    }
}

void ImageView::setAnchorPoint(const KLPoint& pt)
{
    Widget::setAnchorPoint(pt);
    m_pImageRenderer->setAnchorPoint(pt);
}

KLNode* ImageView::getVirtualRenderer()
{
    return m_pImageRenderer;
}

// ---- Colour and flips ------------------------------------------------------------------------

void ImageView::updateTextureColor()
{
    updateColorToRenderer(m_pImageRenderer);
}

void ImageView::updateTextureOpacity()
{
    updateOpacityToRenderer(m_pImageRenderer);
}

void ImageView::updateTextureRGBA()
{
    updateRGBAToRenderer(m_pImageRenderer);
}

void ImageView::updateFlippedX()
{
    renderer::setFlippedX(m_pImageRenderer, m_bFlippedX);
}

void ImageView::updateFlippedY()
{
    renderer::setFlippedY(m_pImageRenderer, m_bFlippedY);
}

// ---- Cloning ---------------------------------------------------------------------------------

Widget* ImageView::createCloneInstance()
{
    return ImageView::create();
}

void ImageView::copySpecialProperties(Widget* model)
{
    ImageView* imageView = dynamic_cast<ImageView*>(model);
    if (imageView == nullptr)
    {
        return;
    }
    // Copied first because setScale9Enabled passes it on; the mode is set before the load so the
    // image goes into the matching kind of renderer.
    m_bPrevIgnoreSize = imageView->m_bPrevIgnoreSize;
    setScale9Enabled(imageView->m_bScale9Enabled);
    loadTexture(imageView->m_strTextureFile.c_str(), imageView->m_eImageTexType);
    setCapInsets(imageView->m_capInsets);
}

} // namespace ui
} // namespace kiln
