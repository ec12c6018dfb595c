/*
 * Pairs a widget with a character-map label node whose creation and initialisation happen at
 * different times. The node is created empty in initRenderer and gets its text, image and cell
 * size only when the widget's setProperty forwards them. The widget keeps its own copy of those
 * five values, which cloning replays. After each change it re-anchors the node and applies the
 * size rule: either the widget adopts the text's measured size, or the node is scaled to the
 * widget's box. Colour and opacity changes from the base widget are pushed onto the node.
 */
#include "extensions/widgets/LabelAtlas.h"

#include "extensions/widgets/ObjectFactory.h"
#include "extensions/widgets/WidgetRenderer.h"

namespace kiln
{
namespace ui
{

namespace
{

constexpr int kLabelRendererZ = -1;
constexpr int kRendererTag = -1;

} // namespace

// Hands the name "LabelAtlas" and createInstance to the object factory during static
// initialisation.
static extension::ObjectFactory::TInfo s_labelAtlasType("LabelAtlas", &LabelAtlas::createInstance);

// ---- The character-map renderer --------------------------------------------------------------

UIKLLabelAtlas::UIKLLabelAtlas() = default;

UIKLLabelAtlas::~UIKLLabelAtlas() = default;

UIKLLabelAtlas* UIKLLabelAtlas::create()
{
    // The node is not initialised here, and draw checks for the texture atlas, so the node can sit
    // in the tree until setProperty runs.
    UIKLLabelAtlas* label = new UIKLLabelAtlas();
    label->autorelease();
    return label;
}

void UIKLLabelAtlas::setProperty(const std::string& string, const std::string& charMapFile, int itemWidth,
                                 int itemHeight, int startCharMap)
{
    // Each call initialises the node again from the new values. The three counts are converted to
    // unsigned for the base initialiser.
    initWithString(string.c_str(), charMapFile.c_str(), static_cast<unsigned int>(itemWidth),
                   static_cast<unsigned int>(itemHeight), static_cast<unsigned int>(startCharMap));
}

void UIKLLabelAtlas::draw()
{
    if (m_pTextureAtlas == nullptr)
    {
        return;
    }
    KLLabelAtlas::draw();
}

void UIKLLabelAtlas::updateDisplayedOpacity(GLubyte opacity)
{
    KLAtlasNode::setOpacity(opacity);
}

// ---- The widget ------------------------------------------------------------------------------

LabelAtlas::LabelAtlas() : m_pLabelAtlasRenderer(nullptr), m_nItemWidth(0), m_nItemHeight(0) {}

LabelAtlas::~LabelAtlas() = default;

LabelAtlas* LabelAtlas::create()
{
    LabelAtlas* widget = new LabelAtlas();
    if (!widget->init())
    {
        widget->release();
        return nullptr;
    }
    widget->autorelease();
    return widget;
}

KLObject* LabelAtlas::createInstance()
{
    return create();
}

void LabelAtlas::initRenderer()
{
    m_pLabelAtlasRenderer = UIKLLabelAtlas::create();
    KLNode::addChild(m_pLabelAtlasRenderer, kLabelRendererZ, kRendererTag);
}

std::string LabelAtlas::getDescription() const
{
    return "LabelAtlas";
}

std::vector<std::string> LabelAtlas::getTextureFiles() const
{
    // The character map is always an image file.
    std::vector<std::string> files;
    addTextureFile(files, m_strCharMapFileName, TEXTURE_RES_LOCAL);
    return files;
}

void LabelAtlas::setProperty(const std::string& stringValue, const std::string& charMapFile, int itemWidth,
                             int itemHeight, const std::string& startCharMap)
{
    m_strStringValue = stringValue;
    m_strCharMapFileName = charMapFile;
    m_nItemWidth = itemWidth;
    m_nItemHeight = itemHeight;
    m_strStartCharMap = startCharMap;
    // The cast goes through unsigned char, so a byte above 127 gives 128 to 255 rather than a
    // negative value. For example, "." gives 46 and "0" gives 48.
    const int startChar = startCharMap.empty() ? 0 : static_cast<unsigned char>(startCharMap[0]);
    m_pLabelAtlasRenderer->setProperty(stringValue, charMapFile, itemWidth, itemHeight, startChar);
    // Re-anchoring follows the rebuild so the new glyphs take the widget's anchor. The size rule
    // then runs against their new content size.
    updateAnchorPoint();
    labelAtlasScaleChangedWithSize();
}

void LabelAtlas::setAnchorPoint(const KLPoint& pt)
{
    Widget::setAnchorPoint(pt);
    m_pLabelAtlasRenderer->setAnchorPoint(pt);
}

const KLSize& LabelAtlas::getContentSize() const
{
    // Returns the node's measured size, not m_size.
    return m_pLabelAtlasRenderer->getContentSize();
}

KLNode* LabelAtlas::getVirtualRenderer()
{
    return m_pLabelAtlasRenderer;
}

void LabelAtlas::onSizeChanged()
{
    Widget::onSizeChanged();
    labelAtlasScaleChangedWithSize();
}

void LabelAtlas::labelAtlasScaleChangedWithSize()
{
    // While the size is ignored, the node is drawn at natural scale and the widget takes its size.
    // Unlike Label, no scales are recorded, because this widget has no press zoom.
    if (m_bIgnoreSize)
    {
        m_pLabelAtlasRenderer->setScale(1.0f);
        m_size = m_pLabelAtlasRenderer->getContentSize();
    }
    else
    {
        // With a fixed size, scaleToSize gets the node's content size and the widget's size, and
        // there are no scale fields to write back.
        renderer::scaleToSize(m_pLabelAtlasRenderer, m_pLabelAtlasRenderer->getContentSize(), m_size);
    }
}

void LabelAtlas::updateTextureColor()
{
    updateColorToRenderer(m_pLabelAtlasRenderer);
}

void LabelAtlas::updateTextureOpacity()
{
    updateOpacityToRenderer(m_pLabelAtlasRenderer);
}

void LabelAtlas::updateTextureRGBA()
{
    updateRGBAToRenderer(m_pLabelAtlasRenderer);
}

Widget* LabelAtlas::createCloneInstance()
{
    return LabelAtlas::create();
}

void LabelAtlas::copySpecialProperties(Widget* model)
{
    // A model of another type is ignored.
    LabelAtlas* label = dynamic_cast<LabelAtlas*>(model);
    if (label == nullptr)
    {
        return;
    }
    // All five recorded values are replayed through setProperty, so the clone rebuilds its own
    // node from the same image and text.
    setProperty(label->m_strStringValue, label->m_strCharMapFileName, label->m_nItemWidth, label->m_nItemHeight,
                label->m_strStartCharMap);
}

} // namespace ui
} // namespace kiln
