#include "extensions/widgets/WidgetRenderer.h"

#include "extensions/widgets/KLScale9Sprite.h"
#include "extensions/widgets/Widget.h"
#include "kiln/sprites/KLSprite.h"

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

void loadTexture(KLNode* renderer, const char* name, int texType, const KLRect& capInsets)
{
    if (texType != TEXTURE_RES_LOCAL && texType != TEXTURE_RES_SPRITE_FRAME)
    {
        return;
    }
    const bool local = texType == TEXTURE_RES_LOCAL;
    if (KLScale9Sprite* nine = dynamic_cast<KLScale9Sprite*>(renderer))
    {
        if (local)
        {
            nine->initWithFile(name);
        }
        else
        {
            nine->initWithSpriteFrameName(name);
        }
        nine->setCapInsets(capInsets);
    }
    else if (KLSprite* sprite = dynamic_cast<KLSprite*>(renderer))
    {
        if (local)
        {
            sprite->initWithFile(name);
        }
        else
        {
            sprite->initWithSpriteFrameName(name);
        }
    }
}

void setFlippedX(KLNode* renderer, bool flipped)
{
    if (KLScale9Sprite* nine = dynamic_cast<KLScale9Sprite*>(renderer))
    {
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
    if (textureSize.width <= 0.0f || textureSize.height <= 0.0f)
    {
        renderer->setScale(1.0f);
        return;
    }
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

} // namespace renderer
} // namespace ui
} // namespace kiln
