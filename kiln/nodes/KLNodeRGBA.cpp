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

// Safe: the walk holds the array and the child it calls, and reaches each child still there at its turn once
// whatever the calls remove, add or move; the caller reads nothing of itself afterwards.
void pushOpacityToChildren(KLArray* children, GLubyte displayedOpacity)
{
    KLNode::forEachChildOnce(children, KLNode::ChildWalk::OpacityPush,
                             [displayedOpacity](KLObject* object)
                             {
                                 if (KLRGBAProtocol* rgba = dynamic_cast<KLRGBAProtocol*>(object))
                                 {
                                     rgba->updateDisplayedOpacity(displayedOpacity);
                                 }
                                 return true;
                             });
}

// Safe: as the opacity walk; the colour is a copy, since it may be the freed parent's own.
void pushColorToChildren(KLArray* children, const klColor3B& displayedColor)
{
    const klColor3B color = displayedColor;
    KLNode::forEachChildOnce(children, KLNode::ChildWalk::ColorPush,
                             [&color](KLObject* object)
                             {
                                 if (KLRGBAProtocol* rgba = dynamic_cast<KLRGBAProtocol*>(object))
                                 {
                                     rgba->updateDisplayedColor(color);
                                 }
                                 return true;
                             });
}

} // namespace rgba

KLNodeRGBA::KLNodeRGBA() : KLRGBACascade<KLNode>(false) {}

KLNodeRGBA::~KLNodeRGBA() {}

bool KLNodeRGBA::init()
{
    if (!KLNode::init())
    {
        return false;
    }
    resetColorAndOpacity(false);
    return true;
}

} // namespace kiln
