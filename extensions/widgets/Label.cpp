/*
 * Wraps a TrueType text node as a widget. The node is created in initRenderer, and every change to
 * text, font, alignment or size then runs labelScaleChangedWithSize. That method either lets the
 * widget take the text's measured size or lays the text out inside the widget's box. In the second
 * case it keeps normal scales that the press handlers start from. While touch scaling is on, a
 * press adds a fixed offset to those scales and a release restores them. Cloning copies font,
 * text, alignment and box settings through the public setters.
 */
#include "extensions/widgets/Label.h"

#include "extensions/widgets/ObjectFactory.h"
#include "extensions/widgets/WidgetRenderer.h"
#include "kiln/labels/KLLabelTTF.h"

namespace kiln
{
namespace ui
{

namespace
{

// A negative z order keeps the text renderer behind children added at higher z orders.
constexpr int kLabelRendererZ = -1;
constexpr int kRendererTag = -1;

} // namespace

// Built during static initialisation, this object hands the name "Label" and createInstance to the
// object factory.
static extension::ObjectFactory::TInfo s_labelType("Label", &Label::createInstance);

// The normal scales start at 1 and the press offset at 0.5, so before any size pass a pressed
// label with touch scaling on is drawn at 1.5 on both axes.
Label::Label()
    : m_bTouchScaleChangeEnabled(false), m_fNormalScaleValueX(1.0f), m_fNormalScaleValueY(1.0f),
      m_strFontName("Thonburi"), m_fOnSelectedScaleOffset(0.5f), m_pLabelRenderer(nullptr)
{
}

Label::~Label() = default;

Label* Label::create()
{
    // On failure the half-built widget is released instead of returned. On success it is
    // autoreleased, so a caller that keeps it must retain it.
    Label* widget = new Label();
    if (!widget->init())
    {
        widget->release();
        return nullptr;
    }
    widget->autorelease();
    return widget;
}

KLObject* Label::createInstance()
{
    return create();
}

bool Label::init()
{
    return Widget::init();
}

void Label::initRenderer()
{
    // Every text method below dereferences this pointer, so none of them may run before
    // initRenderer.
    m_pLabelRenderer = KLLabelTTF::create();
    KLNode::addChild(m_pLabelRenderer, kLabelRendererZ, kRendererTag);
}

std::string Label::getDescription() const
{
    return "Label";
}

// ---- Text ------------------------------------------------------------------------------------

void Label::setText(const std::string& text)
{
    // Running the size rule again lets a widget that ignores its size resize to the new text, or
    // refits the text into a fixed box.
    m_pLabelRenderer->setString(text.c_str());
    labelScaleChangedWithSize();
}

const char* Label::getStringValue() const
{
    return m_pLabelRenderer->getString();
}

void Label::setFontSize(int size)
{
    // The int is widened to the renderer's float size, and the size rule runs again because a new
    // font size changes the measured text.
    m_pLabelRenderer->setFontSize(static_cast<float>(size));
    labelScaleChangedWithSize();
}

void Label::setFontName(const std::string& name)
{
    // The name is kept in this field because clones read it from here rather than from the
    // renderer.
    m_strFontName = name;
    m_pLabelRenderer->setFontName(name.c_str());
    labelScaleChangedWithSize();
}

void Label::setTextAreaSize(const KLSize& size)
{
    // Sizes that fail isPixelSize are dropped without touching the renderer.
    if (!isPixelSize(size))
    {
        return;
    }
    // These dimensions last only until labelScaleChangedWithSize, which replaces them with zero or
    // with the widget size.
    m_pLabelRenderer->setDimensions(size);
    labelScaleChangedWithSize();
}

const KLSize& Label::getTextAreaSize() const
{
    return m_pLabelRenderer->getDimensions();
}

void Label::setTextHorizontalAlignment(int alignment)
{
    m_pLabelRenderer->setHorizontalAlignment(alignment);
    labelScaleChangedWithSize();
}

void Label::setTextVerticalAlignment(int alignment)
{
    m_pLabelRenderer->setVerticalAlignment(alignment);
    labelScaleChangedWithSize();
}

void Label::setTouchScaleChangeEnabled(bool enabled)
{
    m_bTouchScaleChangeEnabled = enabled;
}

bool Label::isTouchScaleChangeEnabled() const
{
    return m_bTouchScaleChangeEnabled;
}

// ---- Size ------------------------------------------------------------------------------------

const KLSize& Label::getContentSize() const
{
    // Returns the renderer's measured size, not m_size, so a fixed-size widget still reports the
    // text's own extent.
    return m_pLabelRenderer->getContentSize();
}

void Label::onSizeChanged()
{
    // The base class updates m_size first, and the text is then refitted to it.
    Widget::onSizeChanged();
    labelScaleChangedWithSize();
}

void Label::labelScaleChangedWithSize()
{
    // While the size is ignored, zero dimensions let the text lay out unbounded and scale 1 shows
    // it at natural size. The widget then adopts that size. With the normal scales reset to 1, a
    // press draws the text at 1 + 0.5 = 1.5.
    if (m_bIgnoreSize)
    {
        m_pLabelRenderer->setDimensions(KLSizeZero);
        m_pLabelRenderer->setScale(1.0f);
        m_size = m_pLabelRenderer->getContentSize();
        m_fNormalScaleValueX = m_fNormalScaleValueY = 1.0f;
    }
    else
    {
        // With a fixed size, the text box becomes the widget box before measuring, and scaleToSize
        // receives the normal scale fields by address. The press handlers start from whatever
        // those fields hold.
        m_pLabelRenderer->setDimensions(m_size);
        renderer::scaleToSize(m_pLabelRenderer, m_pLabelRenderer->getContentSize(), m_size, &m_fNormalScaleValueX,
                              &m_fNormalScaleValueY);
    }
}

void Label::setAnchorPoint(const KLPoint& pt)
{
    Widget::setAnchorPoint(pt);
    // The renderer's anchor is kept equal to the widget's, so both pivot on the same relative
    // point.
    m_pLabelRenderer->setAnchorPoint(pt);
}

KLNode* Label::getVirtualRenderer()
{
    return m_pLabelRenderer;
}

// ---- Press zoom ------------------------------------------------------------------------------

void Label::onPressStateChangedToNormal()
{
    if (!m_bTouchScaleChangeEnabled)
    {
        return;
    }
    // Restores the scales from the last size pass, which undoes the offset added on press.
    m_pLabelRenderer->setScaleX(m_fNormalScaleValueX);
    m_pLabelRenderer->setScaleY(m_fNormalScaleValueY);
}

void Label::onPressStateChangedToPressed()
{
    if (!m_bTouchScaleChangeEnabled)
    {
        return;
    }
    // The offset is added, not multiplied: normal scales of 0.8 and 1.2 become 1.3 and 1.7 while
    // pressed.
    m_pLabelRenderer->setScaleX(m_fNormalScaleValueX + m_fOnSelectedScaleOffset);
    m_pLabelRenderer->setScaleY(m_fNormalScaleValueY + m_fOnSelectedScaleOffset);
}

// Leaves the renderer's scale as it is.
void Label::onPressStateChangedToDisabled() {}

// ---- Colour and flips ------------------------------------------------------------------------

void Label::updateTextureColor()
{
    updateColorToRenderer(m_pLabelRenderer);
}

void Label::updateTextureOpacity()
{
    updateOpacityToRenderer(m_pLabelRenderer);
}

void Label::updateTextureRGBA()
{
    updateRGBAToRenderer(m_pLabelRenderer);
}

void Label::updateFlippedX()
{
    m_pLabelRenderer->setFlipX(m_bFlippedX);
}

void Label::updateFlippedY()
{
    m_pLabelRenderer->setFlipY(m_bFlippedY);
}

// ---- Cloning ---------------------------------------------------------------------------------

Widget* Label::createCloneInstance()
{
    return Label::create();
}

void Label::copySpecialProperties(Widget* model)
{
    // A model of another type is ignored, and nothing on this label changes.
    Label* label = dynamic_cast<Label*>(model);
    if (label == nullptr)
    {
        return;
    }
    // Font name and size go first, so the text is measured in the copied font. Alignment and the
    // text box follow, and every setter runs the size rule again.
    setFontName(label->m_strFontName);
    // The renderer's float size is truncated for the int setter, so a size of 12.5 would arrive as
    // 12.
    setFontSize(static_cast<int>(label->m_pLabelRenderer->getFontSize()));
    setText(label->getStringValue());
    setTouchScaleChangeEnabled(label->m_bTouchScaleChangeEnabled);
    setTextHorizontalAlignment(label->m_pLabelRenderer->getHorizontalAlignment());
    setTextVerticalAlignment(label->m_pLabelRenderer->getVerticalAlignment());
    // This comes last, and the copied box passes through the same isPixelSize check as any
    // caller's.
    setTextAreaSize(label->m_pLabelRenderer->getDimensions());
}

} // namespace ui
} // namespace kiln
