#pragma once
// The moving-sprite scene shared by the sprite batch benchmark and the windowed sprite_bench
// tool, so both time the same work: N 32 × 32 sprites of one soft-edged texture in batch nodes
// (at most 16,000 per node) on a 640 × 960 frame, each moved every step and bounced off the edges.

#include "kiln/nodes/KLNode.h"
#include "kiln/platform/KLImage.h"
#include "kiln/sprites/KLSprite.h"
#include "kiln/sprites/KLSpriteBatchNode.h"
#include "kiln/textures/KLTexture2D.h"
#include "kiln/textures/KLTextureCache.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace kiln
{
namespace bench
{

constexpr int kFieldWidth = 640;
constexpr int kFieldHeight = 960;
constexpr int kSpriteSide = 32;
constexpr unsigned int kSpritesPerBatch = 16000;

// A 32 × 32 disc with soft edges: translucent pixels make blending do real work. Null when the
// texture cannot be made.
inline KLTexture2D* makeSpriteTexture()
{
    std::vector<unsigned char> pixels(kSpriteSide * kSpriteSide * 4);
    for (int y = 0; y < kSpriteSide; ++y)
    {
        for (int x = 0; x < kSpriteSide; ++x)
        {
            const int dx = 2 * x - kSpriteSide + 1;
            const int dy = 2 * y - kSpriteSide + 1;
            const int d2 = dx * dx + dy * dy;
            unsigned char* p = &pixels[(y * kSpriteSide + x) * 4];
            p[0] = static_cast<unsigned char>(64 + 6 * x);
            p[1] = static_cast<unsigned char>(64 + 6 * y);
            p[2] = 200;
            p[3] = static_cast<unsigned char>(std::max(0, 255 - d2 / 4));
        }
    }
    KLImage* image = new KLImage();
    KLTexture2D* texture = nullptr;
    if (image->initWithRawData(pixels.data(), static_cast<int>(pixels.size()), kSpriteSide, kSpriteSide, 8))
    {
        texture = KLTextureCache::sharedTextureCache()->addUIImage(image, nullptr);
    }
    image->release();
    return texture;
}

// The sprites' batch nodes as children; `moveSprites` is one step. Scheduled, the node steps on
// every update.
class SpriteField : public KLNode
{
public:
    bool initWithSprites(KLTexture2D* texture, unsigned int count)
    {
        if (!init())
        {
            return false;
        }
        m_movers.reserve(count);
        std::uint32_t seed = 12345;
        auto random = [&seed](float range)
        {
            seed = seed * 1664525u + 1013904223u;
            return range * static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
        };
        for (unsigned int placed = 0; placed < count;)
        {
            const unsigned int inBatch = std::min(kSpritesPerBatch, count - placed);
            KLSpriteBatchNode* batch = new KLSpriteBatchNode();
            if (!batch->initWithTexture(texture, inBatch))
            {
                batch->release();
                return false;
            }
            addChild(batch);
            batch->release();
            for (unsigned int i = 0; i < inBatch; ++i, ++placed)
            {
                KLSprite* sprite = new KLSprite();
                sprite->initWithTexture(texture);
                batch->addChild(sprite);
                sprite->release();
                m_movers.push_back(
                    {sprite, random(kFieldWidth), random(kFieldHeight), random(4.0f) - 2.0f, random(4.0f) - 2.0f});
            }
        }
        return true;
    }

    void moveSprites()
    {
        for (Mover& m : m_movers)
        {
            m.x += m.vx;
            m.y += m.vy;
            if (m.x < 0.0f || m.x > kFieldWidth)
            {
                m.vx = -m.vx;
            }
            if (m.y < 0.0f || m.y > kFieldHeight)
            {
                m.vy = -m.vy;
            }
            m.sprite->setPosition(KLPoint(m.x, m.y));
        }
    }

    void update(float /*dt*/) override { moveSprites(); }

private:
    struct Mover
    {
        KLSprite* sprite;
        float x;
        float y;
        float vx;
        float vy;
    };
    std::vector<Mover> m_movers;
};

} // namespace bench
} // namespace kiln
