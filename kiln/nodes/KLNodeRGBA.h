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

class KLNodeRGBA : public KLNode, public KLRGBAProtocol
{
public:
    KLNodeRGBA();
    ~KLNodeRGBA() override;

    // Back to white, fully opaque, no cascading.
    bool init() override;

    GLubyte getOpacity() const override;
    GLubyte getDisplayedOpacity() const override;
    void setOpacity(GLubyte opacity) override;
    void updateDisplayedOpacity(GLubyte parentOpacity) override;
    bool isCascadeOpacityEnabled() const override;
    // Stores the flag only; nothing is recomputed.
    void setCascadeOpacityEnabled(bool cascadeOpacityEnabled) override;
    const klColor3B& getColor() const override;
    const klColor3B& getDisplayedColor() const override;
    void setColor(const klColor3B& color) override;
    void updateDisplayedColor(const klColor3B& parentColor) override;
    bool isCascadeColorEnabled() const override;
    // Stores the flag only; nothing is recomputed.
    void setCascadeColorEnabled(bool cascadeColorEnabled) override;
    // Nothing at this level; nodes with vertex colours override both.
    void setOpacityModifyRGB(bool bValue) override;
    bool isOpacityModifyRGB() const override;

protected:
    GLubyte m_uDisplayedOpacity;
    GLubyte m_uRealOpacity;
    klColor3B m_tDisplayedColor;
    klColor3B m_tRealColor;
    bool m_bCascadeColorEnabled;
    bool m_bCascadeOpacityEnabled;

private:
    KLNodeRGBA(const KLNodeRGBA&) = delete;
    KLNodeRGBA& operator=(const KLNodeRGBA&) = delete;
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
// Passes a displayed value to every coloured child, stopping at the first null entry.
void pushOpacityToChildren(KLArray* children, GLubyte displayedOpacity);
void pushColorToChildren(KLArray* children, const klColor3B& displayedColor);
} // namespace rgba

} // namespace kiln
