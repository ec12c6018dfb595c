#include "kiln/nodes/KLNodeRGBA.h"

#include "kiln/base/KLArray.h"

namespace kiln
{

namespace rgba
{

GLubyte parentOpacity(const KLNode* parent)
{
    const KLRGBAProtocol* rgba = dynamic_cast<const KLRGBAProtocol*>(parent);
    if (rgba != nullptr && rgba->isCascadeOpacityEnabled())
    {
        return rgba->getDisplayedOpacity();
    }
    return 255;
}

klColor3B parentColor(const KLNode* parent)
{
    const KLRGBAProtocol* rgba = dynamic_cast<const KLRGBAProtocol*>(parent);
    if (rgba != nullptr && rgba->isCascadeColorEnabled())
    {
        return rgba->getDisplayedColor();
    }
    return klColor3BMake(255, 255, 255);
}

GLubyte modulate(GLubyte real, GLubyte parent)
{
    const int product = static_cast<int>(real) * static_cast<int>(parent);
    return static_cast<GLubyte>(product / 255.0);
}

void pushOpacityToChildren(KLArray* children, GLubyte displayedOpacity)
{
    KLObject* object = nullptr;
    KLARRAY_FOREACH(children, object)
    {
        if (KLRGBAProtocol* rgba = dynamic_cast<KLRGBAProtocol*>(object))
        {
            rgba->updateDisplayedOpacity(displayedOpacity);
        }
    }
}

void pushColorToChildren(KLArray* children, const klColor3B& displayedColor)
{
    KLObject* object = nullptr;
    KLARRAY_FOREACH(children, object)
    {
        if (KLRGBAProtocol* rgba = dynamic_cast<KLRGBAProtocol*>(object))
        {
            rgba->updateDisplayedColor(displayedColor);
        }
    }
}

} // namespace rgba

KLNodeRGBA::KLNodeRGBA()
    : m_uDisplayedOpacity(255), m_uRealOpacity(255), m_tDisplayedColor(klColor3BMake(255, 255, 255)),
      m_tRealColor(klColor3BMake(255, 255, 255)), m_bCascadeColorEnabled(false), m_bCascadeOpacityEnabled(false)
{
}

KLNodeRGBA::~KLNodeRGBA() {}

bool KLNodeRGBA::init()
{
    if (!KLNode::init())
    {
        return false;
    }
    m_uDisplayedOpacity = m_uRealOpacity = 255;
    m_tDisplayedColor = m_tRealColor = klColor3BMake(255, 255, 255);
    m_bCascadeOpacityEnabled = m_bCascadeColorEnabled = false;
    return true;
}

GLubyte KLNodeRGBA::getOpacity() const
{
    return m_uRealOpacity;
}

GLubyte KLNodeRGBA::getDisplayedOpacity() const
{
    return m_uDisplayedOpacity;
}

void KLNodeRGBA::setOpacity(GLubyte opacity)
{
    m_uDisplayedOpacity = m_uRealOpacity = opacity;
    if (m_bCascadeOpacityEnabled)
    {
        updateDisplayedOpacity(rgba::parentOpacity(m_pParent));
    }
}

void KLNodeRGBA::updateDisplayedOpacity(GLubyte parentOpacity)
{
    m_uDisplayedOpacity = rgba::modulate(m_uRealOpacity, parentOpacity);
    if (m_bCascadeOpacityEnabled)
    {
        rgba::pushOpacityToChildren(m_pChildren, m_uDisplayedOpacity);
    }
}

bool KLNodeRGBA::isCascadeOpacityEnabled() const
{
    return m_bCascadeOpacityEnabled;
}

void KLNodeRGBA::setCascadeOpacityEnabled(bool cascadeOpacityEnabled)
{
    m_bCascadeOpacityEnabled = cascadeOpacityEnabled;
}

const klColor3B& KLNodeRGBA::getColor() const
{
    return m_tRealColor;
}

const klColor3B& KLNodeRGBA::getDisplayedColor() const
{
    return m_tDisplayedColor;
}

void KLNodeRGBA::setColor(const klColor3B& color)
{
    m_tDisplayedColor = m_tRealColor = color;
    if (m_bCascadeColorEnabled)
    {
        updateDisplayedColor(rgba::parentColor(m_pParent));
    }
}

void KLNodeRGBA::updateDisplayedColor(const klColor3B& parentColor)
{
    m_tDisplayedColor.r = rgba::modulate(m_tRealColor.r, parentColor.r);
    m_tDisplayedColor.g = rgba::modulate(m_tRealColor.g, parentColor.g);
    m_tDisplayedColor.b = rgba::modulate(m_tRealColor.b, parentColor.b);
    if (m_bCascadeColorEnabled)
    {
        rgba::pushColorToChildren(m_pChildren, m_tDisplayedColor);
    }
}

bool KLNodeRGBA::isCascadeColorEnabled() const
{
    return m_bCascadeColorEnabled;
}

void KLNodeRGBA::setCascadeColorEnabled(bool cascadeColorEnabled)
{
    m_bCascadeColorEnabled = cascadeColorEnabled;
}

void KLNodeRGBA::setOpacityModifyRGB(bool /*bValue*/) {}

bool KLNodeRGBA::isOpacityModifyRGB() const
{
    return false;
}

} // namespace kiln
