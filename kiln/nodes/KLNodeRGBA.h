#pragma once
// Colour and opacity that cascade down the tree. A coloured node keeps the real value that was
// set on it and the displayed value that is drawn: the real value modulated by the parent's
// displayed value when cascading is on. Changes are pushed downwards only, and only through
// children that are coloured themselves.

#include "kiln/base/KLTypes.h"
#include "kiln/nodes/KLNode.h"

namespace kiln
{

// Reads and sets another node's colour and opacity without knowing its class.
class KLRGBAProtocol
{
public:
    virtual void setColor(const klColor3B& color) = 0;
    // The real colour.
    virtual const klColor3B& getColor() const = 0;
    virtual const klColor3B& getDisplayedColor() const = 0;
    virtual GLubyte getDisplayedOpacity() const = 0;
    // The real opacity.
    virtual GLubyte getOpacity() const = 0;
    virtual void setOpacity(GLubyte opacity) = 0;
    virtual void setOpacityModifyRGB(bool bValue) = 0;
    virtual bool isOpacityModifyRGB() const = 0;
    virtual bool isCascadeColorEnabled() const = 0;
    virtual void setCascadeColorEnabled(bool cascadeColorEnabled) = 0;
    // Recomputes the displayed colour under the parent's and passes it on when cascading.
    virtual void updateDisplayedColor(const klColor3B& parentColor) = 0;
    virtual bool isCascadeOpacityEnabled() const = 0;
    virtual void setCascadeOpacityEnabled(bool cascadeOpacityEnabled) = 0;
    // Recomputes the displayed opacity under the parent's and passes it on when cascading.
    virtual void updateDisplayedOpacity(GLubyte parentOpacity) = 0;

protected:
    // Nodes are destroyed through their own classes, never through this interface.
    ~KLRGBAProtocol() = default;
};

// The cascade rules, shared by every coloured node class.
namespace rgba
{
// The parent's displayed opacity when the parent is coloured and cascades opacity, else 255.
GLubyte parentOpacity(const KLNode* parent);
// The parent's displayed colour when the parent is coloured and cascades colour, else white.
klColor3B parentColor(const KLNode* parent);
// trunc(real × parent / 255).
GLubyte modulate(GLubyte real, GLubyte parent);
// Passes a displayed value to every coloured child still in the list when its turn comes, once,
// whatever the children's updates remove, add or move. A child's update may let the parent go:
// the caller reads nothing of itself afterwards, and a class that has more to do after the push
// holds itself meanwhile.
void pushOpacityToChildren(KLArray* children, GLubyte displayedOpacity);
void pushColorToChildren(KLArray* children, const klColor3B& displayedColor);
} // namespace rgba

// The colour and opacity fields and the fourteen operations above, on top of a node class: the
// plain coloured node, the coloured layer and the bitmap-font label all take their colour from
// this one implementation. A class that differs overrides the operation and says why.
template <class NodeBase> class KLRGBACascade : public NodeBase, public KLRGBAProtocol
{
public:
    GLubyte getOpacity() const override { return m_uRealOpacity; }
    GLubyte getDisplayedOpacity() const override { return m_uDisplayedOpacity; }
    void setOpacity(GLubyte opacity) override
    {
        m_uDisplayedOpacity = m_uRealOpacity = opacity;
        if (m_bCascadeOpacityEnabled)
        {
            updateDisplayedOpacity(rgba::parentOpacity(this->m_pParent));
        }
    }
    // The push comes last, here and in updateDisplayedColor: a child may let this node go.
    void updateDisplayedOpacity(GLubyte parentOpacity) override
    {
        modulateOpacity(parentOpacity);
        if (m_bCascadeOpacityEnabled)
        {
            rgba::pushOpacityToChildren(this->m_pChildren, m_uDisplayedOpacity);
        }
    }
    bool isCascadeOpacityEnabled() const override { return m_bCascadeOpacityEnabled; }
    // Stores the flag only; nothing is recomputed.
    void setCascadeOpacityEnabled(bool cascadeOpacityEnabled) override
    {
        m_bCascadeOpacityEnabled = cascadeOpacityEnabled;
    }
    const klColor3B& getColor() const override { return m_tRealColor; }
    const klColor3B& getDisplayedColor() const override { return m_tDisplayedColor; }
    void setColor(const klColor3B& color) override
    {
        m_tDisplayedColor = m_tRealColor = color;
        if (m_bCascadeColorEnabled)
        {
            updateDisplayedColor(rgba::parentColor(this->m_pParent));
        }
    }
    void updateDisplayedColor(const klColor3B& parentColor) override
    {
        modulateColor(parentColor);
        if (m_bCascadeColorEnabled)
        {
            rgba::pushColorToChildren(this->m_pChildren, m_tDisplayedColor);
        }
    }
    bool isCascadeColorEnabled() const override { return m_bCascadeColorEnabled; }
    // Stores the flag only; nothing is recomputed.
    void setCascadeColorEnabled(bool cascadeColorEnabled) override { m_bCascadeColorEnabled = cascadeColorEnabled; }
    // Nothing at this level; nodes with vertex colours override both.
    void setOpacityModifyRGB(bool /*bValue*/) override {}
    bool isOpacityModifyRGB() const override { return false; }

    KLRGBACascade(const KLRGBACascade&) = delete;
    KLRGBACascade& operator=(const KLRGBACascade&) = delete;

protected:
    // White, fully opaque, both cascade flags as given.
    explicit KLRGBACascade(bool cascade)
        : m_uDisplayedOpacity(255), m_uRealOpacity(255), m_tDisplayedColor(klColor3BMake(255, 255, 255)),
          m_tRealColor(klColor3BMake(255, 255, 255)), m_bCascadeColorEnabled(cascade), m_bCascadeOpacityEnabled(cascade)
    {
    }
    ~KLRGBACascade() override = default;

    // Back to white and fully opaque, both cascade flags as given.
    void resetColorAndOpacity(bool cascade)
    {
        m_uDisplayedOpacity = m_uRealOpacity = 255;
        m_tDisplayedColor = m_tRealColor = klColor3BMake(255, 255, 255);
        m_bCascadeOpacityEnabled = m_bCascadeColorEnabled = cascade;
    }
    // The displayed value: the real one under the parent's.
    void modulateOpacity(GLubyte parentOpacity) { m_uDisplayedOpacity = rgba::modulate(m_uRealOpacity, parentOpacity); }
    void modulateColor(const klColor3B& parentColor)
    {
        m_tDisplayedColor.r = rgba::modulate(m_tRealColor.r, parentColor.r);
        m_tDisplayedColor.g = rgba::modulate(m_tRealColor.g, parentColor.g);
        m_tDisplayedColor.b = rgba::modulate(m_tRealColor.b, parentColor.b);
    }

    GLubyte m_uDisplayedOpacity;
    GLubyte m_uRealOpacity;
    klColor3B m_tDisplayedColor;
    klColor3B m_tRealColor;
    bool m_bCascadeColorEnabled;
    bool m_bCascadeOpacityEnabled;
};

class KLNodeRGBA : public KLRGBACascade<KLNode>
{
public:
    KLNodeRGBA();
    ~KLNodeRGBA() override;

    // Back to white, fully opaque, no cascading.
    bool init() override;

private:
    KLNodeRGBA(const KLNodeRGBA&) = delete;
    KLNodeRGBA& operator=(const KLNodeRGBA&) = delete;
};

} // namespace kiln
