/*
 * Wraps a bitmap-font label node as a widget, with the font file and the text arriving separately.
 * setText always records the text but forwards it only once m_bFntFileHasInit is set. setFntFile
 * sets that flag and swaps in a new renderer node. It initialises the node empty with the font,
 * restores colour, anchor and size, then replays the recorded text. Cloning copies the font before
 * the text.
 */
#include "extensions/widgets/LabelBMFont.h"

#include "extensions/widgets/ObjectFactory.h"
#include "extensions/widgets/WidgetRenderer.h"
#include "kiln/labels/KLLabelBMFont.h"

namespace kiln
{
namespace ui
{

namespace
{

constexpr int kLabelRendererZ = -1;
constexpr int kRendererTag = -1;

// The fresh renderer's layout: no wrapping width, lines aligned left.
constexpr float kNoWidth = -1.0f;
constexpr int kAlignLeft = 0;

} // namespace

static extension::ObjectFactory::TInfo s_labelBMFontType("LabelBMFont", &LabelBMFont::createInstance);

LabelBMFont::LabelBMFont() : m_pLabelBMFontRenderer(nullptr), m_bFntFileHasInit(false) {}

LabelBMFont::~LabelBMFont() = default;

LabelBMFont* LabelBMFont::create()
{
    LabelBMFont* widget = new LabelBMFont();
    if (!widget->init())
    {
        widget->release();
        return nullptr;
    }
    widget->autorelease();
    return widget;
}

KLObject* LabelBMFont::createInstance()
{
    return create();
}

void LabelBMFont::initRenderer()
{
    m_pLabelBMFontRenderer = KLLabelBMFont::create();
    KLNode::addChild(m_pLabelBMFontRenderer, kLabelRendererZ, kRendererTag);
}

std::string LabelBMFont::getDescription() const
{
    return "LabelBMFont";
}

void LabelBMFont::setFntFile(const char* fileName)
{
    // A null or empty name returns before anything changes, so the current font and renderer stay.
    if (fileName == nullptr || fileName[0] == '\0')
    {
        return;
    }
    m_strFntFileName = fileName;
    // An existing node is removed with cleanup and replaced. initRenderer adds the new node at the
    // same z order and tag.
    if (m_pLabelBMFontRenderer != nullptr)
    {
        KLNode::removeChild(m_pLabelBMFontRenderer, true);
        m_pLabelBMFontRenderer = nullptr;
        initRenderer();
    }
    // The node is built with the font and empty text; the recorded text is applied only after the
    // flag is set below.
    m_pLabelBMFontRenderer->initWithString("", m_strFntFileName.c_str(), kNoWidth, kAlignLeft, KLPointZero);
    // Initialising resets the renderer to white and opaque.
    updateRGBAToRenderer(m_pLabelBMFontRenderer);
    // Anchor and size rule are applied again because the fresh node carries neither.
    updateAnchorPoint();
    labelBMFontScaleChangedWithSize();
    m_bFntFileHasInit = true;
    // A copy is passed because setText assigns m_strStringValue from the pointer it receives.
    // Without the copy, that pointer would point into the same string.
    const std::string text = m_strStringValue;
    setText(text.c_str());
}

void LabelBMFont::setText(const char* value)
{
    if (value == nullptr)
    {
        return;
    }
    m_strStringValue = value;
    // Before any font is set, the text is stored and the node is left untouched.
    if (!m_bFntFileHasInit)
    {
        return;
    }
    m_pLabelBMFontRenderer->setString(value);
    labelBMFontScaleChangedWithSize();
}

void LabelBMFont::setAnchorPoint(const KLPoint& pt)
{
    Widget::setAnchorPoint(pt);
    m_pLabelBMFontRenderer->setAnchorPoint(pt);
}

const KLSize& LabelBMFont::getContentSize() const
{
    return m_pLabelBMFontRenderer->getContentSize();
}

KLNode* LabelBMFont::getVirtualRenderer()
{
    return m_pLabelBMFontRenderer;
}

void LabelBMFont::onSizeChanged()
{
    Widget::onSizeChanged();
    labelBMFontScaleChangedWithSize();
}

void LabelBMFont::labelBMFontScaleChangedWithSize()
{
    // While the size is ignored, the node is drawn at natural scale and the widget adopts the
    // text's measured size.
    if (m_bIgnoreSize)
    {
        m_pLabelBMFontRenderer->setScale(1.0f);
        m_size = m_pLabelBMFontRenderer->getContentSize();
    }
    else
    {
        renderer::scaleToSize(m_pLabelBMFontRenderer, m_pLabelBMFontRenderer->getContentSize(), m_size);
    }
}

void LabelBMFont::updateTextureColor()
{
    updateColorToRenderer(m_pLabelBMFontRenderer);
}

void LabelBMFont::updateTextureOpacity()
{
    updateOpacityToRenderer(m_pLabelBMFontRenderer);
}

void LabelBMFont::updateTextureRGBA()
{
    updateRGBAToRenderer(m_pLabelBMFontRenderer);
}

Widget* LabelBMFont::createCloneInstance()
{
    return LabelBMFont::create();
}

void LabelBMFont::copySpecialProperties(Widget* model)
{
    // A model of another type is ignored.
    LabelBMFont* label = dynamic_cast<LabelBMFont*>(model);
    if (label == nullptr)
    {
        return;
    }
    // The font goes first, because without a font setText would only record the text. A model that
    // never had a font passes an empty name, which setFntFile ignores.
    setFntFile(label->m_strFntFileName.c_str());
    setText(label->m_strStringValue.c_str());
}

} // namespace ui
} // namespace kiln
