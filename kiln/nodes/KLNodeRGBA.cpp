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
