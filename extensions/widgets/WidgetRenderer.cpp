/*
 * Each helper works out what the renderer is by dynamic_cast and does nothing, returns false or
 * gives an empty value for a node it does not handle; where both kinds are handled, the nine-slice
 * sprite is tried before the plain sprite. wholeImageOf and showShareOf work as a pair. The first
 * records the frame rectangle, the untrimmed size and the left offset right after a load. The
 * second rebuilds the texture rectangle from that record on every call, so repeated cuts never
 * build on one another.
 */
#include "extensions/widgets/WidgetRenderer.h"

#include "extensions/widgets/KLScale9Sprite.h"
#include "extensions/widgets/Widget.h"
#include "kiln/sprites/KLSprite.h"

#include <algorithm>

namespace kiln
{
namespace ui
{
namespace renderer
{

using extension::KLScale9Sprite;

KLNode* create(bool scale9)
{
    if (scale9)
    {
        return KLScale9Sprite::create();
    }
    return KLSprite::create();
}

bool loadTexture(KLNode* renderer, const char* name, int texType, const KLRect& capInsets)
{
    // Any other texture type returns false before the renderer is touched.
    if (texType != TEXTURE_RES_LOCAL && texType != TEXTURE_RES_SPRITE_FRAME)
    {
        return false;
    }
    const bool local = texType == TEXTURE_RES_LOCAL;
    if (KLScale9Sprite* nine = dynamic_cast<KLScale9Sprite*>(renderer))
    {
        // The cap insets are set whether or not the load succeeded; only the load's result is
        // returned.
        const bool loaded = local ? nine->initWithFile(name) : nine->initWithSpriteFrameName(name);
        nine->setCapInsets(capInsets);
        return loaded;
    }
    if (KLSprite* sprite = dynamic_cast<KLSprite*>(renderer))
    {
        return local ? sprite->initWithFile(name) : sprite->initWithSpriteFrameName(name);
    }
    return false;
}

void setFlippedX(KLNode* renderer, bool flipped)
{
    if (KLScale9Sprite* nine = dynamic_cast<KLScale9Sprite*>(renderer))
    {
        // This replaces any other X scale on the node, so turning the flip off gives a scale of 1,
        // not the earlier scale.
        nine->setScaleX(flipped ? -1.0f : 1.0f);
    }
    else if (KLSprite* sprite = dynamic_cast<KLSprite*>(renderer))
    {
        sprite->setFlipX(flipped);
    }
}

void setFlippedY(KLNode* renderer, bool flipped)
{
    if (KLScale9Sprite* nine = dynamic_cast<KLScale9Sprite*>(renderer))
    {
        nine->setScaleY(flipped ? -1.0f : 1.0f);
    }
    else if (KLSprite* sprite = dynamic_cast<KLSprite*>(renderer))
    {
        sprite->setFlipY(flipped);
    }
}

void setCapInsets(KLNode* renderer, const KLRect& capInsets)
{
    if (KLScale9Sprite* nine = dynamic_cast<KLScale9Sprite*>(renderer))
    {
        nine->setCapInsets(capInsets);
    }
}

void setPreferredSize(KLNode* renderer, const KLSize& size)
{
    if (KLScale9Sprite* nine = dynamic_cast<KLScale9Sprite*>(renderer))
    {
        nine->setPreferredSize(size);
    }
}

void scaleToSize(KLNode* renderer, const KLSize& textureSize, const KLSize& size, float* scaleX, float* scaleY)
{
    // Guards the divisions below against zero; setScale resets both axes, and the outputs keep
    // their old values.
    if (textureSize.width <= 0.0f || textureSize.height <= 0.0f)
    {
        renderer->setScale(1.0f);
        return;
    }
    // For example, a 50x20 texture fitted to 100x10 gets sx 2 and sy 0.5.
    const float sx = size.width / textureSize.width;
    const float sy = size.height / textureSize.height;
    renderer->setScaleX(sx);
    renderer->setScaleY(sy);
    if (scaleX != nullptr)
    {
        *scaleX = sx;
    }
    if (scaleY != nullptr)
    {
        *scaleY = sy;
    }
}

WholeImage wholeImageOf(KLNode* renderer)
{
    WholeImage image;
    // Any other node gives the default record: an empty rect and size, and left 0.
    if (KLSprite* sprite = dynamic_cast<KLSprite*>(renderer))
    {
        image.rect = sprite->getTextureRect();
        image.untrimmedSize = sprite->getContentSize();
        // A fresh load is not flipped, so the quad starts where the frame lies in its image.
        image.left = sprite->getOffsetPosition().x;
    }
    return image;
}

void showShareOf(KLNode* renderer, const WholeImage& image, float share)
{
    KLSprite* sprite = dynamic_cast<KLSprite*>(renderer);
    if (sprite == nullptr)
    {
        return;
    }
    // Example: untrimmed width 100, frame 60 wide at left 20. Share 0.5 gives end 50, width 30 and
    // box 70. Share 0.1 gives width 0 (clamped up) and box 40. Share 1 gives 80, capped at 60, and
    // box 100.
    const float end = image.untrimmedSize.width * share;
    KLRect rect = image.rect;
    rect.size.width = std::min(std::max(end - image.left, 0.0f), image.rect.size.width);
    // The untrimmed box keeps the trimmed margins, which places the cut frame where it lies in the
    // whole image, also mirrored; an untrimmed image's box is the cut rectangle itself.
    const KLSize box(image.untrimmedSize.width - image.rect.size.width + rect.size.width, image.untrimmedSize.height);
    // The current rotated flag is passed back so that a rotated atlas frame is still read rotated.
    sprite->setTextureRect(rect, sprite->isTextureRectRotated(), box);
}

} // namespace renderer
} // namespace ui
} // namespace kiln
