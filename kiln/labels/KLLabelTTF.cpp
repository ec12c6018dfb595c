/*
 * Implements a label drawn with a system font, shown as one texture rendered from its text. Each
 * setter first compares with the stored value, and re-renders only when the value changed and
 * there is text. `updateTexture` asks `_prepareTextDefinition` for the settings, rendered in
 * pixels via the content scale factor, then shows the whole texture. Non-finite sizes are ignored
 * by `init` and the setters, so the last finite value stays. The font name lives on the heap,
 * owned by the label and replaced on each change.
 */
#include "kiln/labels/KLLabelTTF.h"

#include "kiln/base/KLNumbers.h"
#include "kiln/core/KLDirector.h"
#include "kiln/gl/KLShaderCache.h"
#include "kiln/textures/KLTexture2D.h"

#include <cmath>
#include <new>

namespace kiln
{

namespace
{

bool isFiniteSize(const KLSize& size)
{
    return std::isfinite(size.width) && std::isfinite(size.height);
}

} // namespace

// Starts with horizontal alignment 1, vertical 0, no font name until init, white fill, and stroke
// and shadow off.
KLLabelTTF::KLLabelTTF()
    : m_tDimensions(0.0f, 0.0f), m_hAlignment(1), m_vAlignment(0), m_pFontName(nullptr), m_fFontSize(0.0f),
      m_shadowEnabled(false), m_shadowOffset(0.0f, 0.0f), m_shadowOpacity(0.0f), m_shadowBlur(0.0f),
      m_strokeEnabled(false), m_strokeColor{0, 0, 0}, m_strokeSize(0.0f), m_textFillColor{255, 255, 255}
{
}

KLLabelTTF::~KLLabelTTF()
{
    // Deleting null does nothing, so a label that never ran init is destroyed safely.
    delete m_pFontName;
}

KLLabelTTF* KLLabelTTF::create()
{
    KLLabelTTF* label = new (std::nothrow) KLLabelTTF();
    // A failed init deletes the object directly, since it was never autoreleased.
    if (label != nullptr && label->init())
    {
        label->autorelease();
        return label;
    }
    delete label;
    return nullptr;
}

bool KLLabelTTF::init()
{
    return initWithString("", "Helvetica", 12.0f);
}

bool KLLabelTTF::initWithString(const char* text, const char* fontName, float fontSize)
{
    return initWithString(text, fontName, fontSize, KLSize(0.0f, 0.0f), 0, 0);
}

bool KLLabelTTF::initWithString(const char* text, const char* fontName, float fontSize, const KLSize& dimensions,
                                int hAlignment, int vAlignment)
{
    if (!KLSprite::init())
    {
        return false;
    }
    setShaderProgram(KLShaderCache::sharedShaderCache()->programForKey(kKLShader_PositionTextureColor));
    // A size that is no number (a layout's "inf" or "nan") is refused like in the setters.
    if (isFiniteSize(dimensions))
    {
        m_tDimensions = dimensions;
    }
    m_hAlignment = hAlignment;
    m_vAlignment = vAlignment;
    // Re-initialising replaces the previous name; a null fontName is stored as an empty name.
    delete m_pFontName;
    m_pFontName = new std::string(fontName != nullptr ? fontName : "");
    if (std::isfinite(fontSize))
    {
        m_fFontSize = fontSize;
    }
    // `setString` returns early on equal text, so initialising with "" on a new label renders no
    // texture at all.
    setString(text);
    return true;
}

void KLLabelTTF::setString(const char* text)
{
    const char* value = text != nullptr ? text : "";
    // Equal text skips the render; for example, `setString(nullptr)` on an empty label does
    // nothing.
    if (m_string == value)
    {
        return;
    }
    m_string = value;
    updateTexture();
}

const char* KLLabelTTF::getString() const
{
    return m_string.c_str();
}

void KLLabelTTF::setHorizontalAlignment(int alignment)
{
    if (alignment != m_hAlignment)
    {
        m_hAlignment = alignment;
        // Without text the alignment is only stored and shows at the next `setString` that changes
        // the text.
        if (!m_string.empty())
        {
            updateTexture();
        }
    }
}

void KLLabelTTF::setVerticalAlignment(int verticalAlignment)
{
    if (verticalAlignment != m_vAlignment)
    {
        m_vAlignment = verticalAlignment;
        if (!m_string.empty())
        {
            updateTexture();
        }
    }
}

void KLLabelTTF::setDimensions(const KLSize& dim)
{
    // An infinite or NaN box has no pixel size: the label keeps the box it has.
    if (!isFiniteSize(dim))
    {
        return;
    }
    // Exact comparison of both components: any change in either one re-renders.
    if (dim.width != m_tDimensions.width || dim.height != m_tDimensions.height)
    {
        m_tDimensions = dim;
        if (!m_string.empty())
        {
            updateTexture();
        }
    }
}

void KLLabelTTF::setFontSize(float fontSize)
{
    // An infinite or NaN size has no pixel size: the label keeps the size it has.
    if (std::isfinite(fontSize) && m_fFontSize != fontSize)
    {
        m_fFontSize = fontSize;
        if (!m_string.empty())
        {
            updateTexture();
        }
    }
}

void KLLabelTTF::setFontName(const char* fontName)
{
    const char* name = fontName != nullptr ? fontName : "";
    // The name is null only before init, so the first call always stores a name.
    if (m_pFontName == nullptr || *m_pFontName != name)
    {
        delete m_pFontName;
        m_pFontName = new std::string(name);
        if (!m_string.empty())
        {
            updateTexture();
        }
    }
}

bool KLLabelTTF::updateTexture()
{
    KLTexture2D* tex = new (std::nothrow) KLTexture2D();
    if (tex == nullptr)
    {
        return false;
    }
    // A text that cannot be rendered leaves an empty texture: the label then shows nothing.
    tex->initWithString(m_string.c_str(), _prepareTextDefinition(true));
    setTexture(tex);
    tex->release();

    KLRect rect(0.0f, 0.0f, 0.0f, 0.0f);
    // The rect starts at the origin and covers the whole texture; without a texture it has zero
    // size.
    rect.size = m_pobTexture != nullptr ? m_pobTexture->getContentSize() : KLSize(0.0f, 0.0f);
    setTextureRect(rect);
    return true;
}

_klFontDefinition KLLabelTTF::_prepareTextDefinition(bool adjustForResolution)
{
    _klFontDefinition def;
    // The scale turns points into pixels; with false, sizes stay in points.
    const float s = adjustForResolution ? KLDirector::sharedDirector()->getContentScaleFactor() : 1.0f;

    // Finite sizes beyond the int range saturate; the text renderer refuses them as too large.
    def.m_fontSize = klTruncateToInt(static_cast<double>(m_fFontSize) * s);
    def.m_fontName = m_pFontName != nullptr ? *m_pFontName : std::string();
    def.m_alignment = m_hAlignment;
    def.m_vertAlignment = m_vAlignment;
    // A box of (100, 40) at scale 2 becomes (200, 80); (0, 0) stays (0, 0).
    def.m_dimensions = KLSize(m_tDimensions.width * s, m_tDimensions.height * s);

    if (m_strokeEnabled)
    {
        def.m_stroke.m_strokeEnabled = true;
        def.m_stroke.m_strokeColor = m_strokeColor;
        // Stroke colour is copied as is; only the stroke size is scaled.
        def.m_stroke.m_strokeSize = m_strokeSize * s;
    }
    else
    {
        def.m_stroke.m_strokeEnabled = false;
    }

    if (m_shadowEnabled)
    {
        def.m_shadow.m_shadowEnabled = true;
        // Blur and opacity pass through unscaled; only the shadow offset is multiplied by the
        // scale.
        def.m_shadow.m_shadowBlur = m_shadowBlur;
        def.m_shadow.m_shadowOpacity = m_shadowOpacity;
        def.m_shadow.m_shadowOffset = KLSize(m_shadowOffset.width * s, m_shadowOffset.height * s);
    }
    else
    {
        def.m_shadow.m_shadowEnabled = false;
    }

    def.m_fontFillColor = m_textFillColor;
    return def;
}

} // namespace kiln
