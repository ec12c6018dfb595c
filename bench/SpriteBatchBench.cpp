// bench-module: kiln_core
// N moving 32 × 32 sprites of one texture in batch nodes (at most 16,000 per node), moved and
// redrawn every frame on the engine's 640 × 960 headless view. One iteration is one frame,
// finished on the GPU.

#include "kiln/core/KLDirector.h"
#include "kiln/platform/KLEGLView.h"
#include "kiln/platform/KLImage.h"
#include "kiln/platform/linux/EAGLView.h"
#include "kiln/sprites/KLSprite.h"
#include "kiln/sprites/KLSpriteBatchNode.h"
#include "kiln/textures/KLTexture2D.h"
#include "kiln/textures/KLTextureCache.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{

constexpr int kWidth = 640;
constexpr int kHeight = 960;
constexpr int kSpriteSide = 32;
constexpr unsigned int kSpritesPerBatch = 16000;

// The game's own headless view (RGB565 colour, depth 24 + stencil 8) attached to the director
// with a 2D projection over the whole 640 × 960 frame; made once and kept for the process.
bool makeHeadlessTarget()
{
    static bool tried = false;
    static bool ready = false;
    if (tried)
    {
        return ready;
    }
    tried = true;
    kiln::EAGLView* view = kiln::EAGLView::viewWithFrame(kiln::KLRect(0, 0, kWidth, kHeight),
                                                         kiln::kEAGLColorFormat565, GL_DEPTH24_STENCIL8_OES, false,
                                                         nullptr, false, 0);
    if (view == nullptr)
    {
        return false;
    }
    view->retain();
    kiln::KLEGLView* glView = kiln::KLEGLView::sharedOpenGLView();
    if (!glView->isOpenGLReady())
    {
        return false;
    }
    kiln::KLDirector* director = kiln::KLDirector::sharedDirector();
    director->setOpenGLView(glView);
    glView->setDesignResolutionSize(kWidth, kHeight, kiln::kResolutionExactFit);
    director->setProjection(kiln::kKLDirectorProjection2D);
    while (glGetError() != GL_NO_ERROR)
    {
    }
    ready = true;
    return true;
}

// A 32 × 32 texture with a soft-edged disc: translucent pixels make blending do real work.
kiln::KLTexture2D* makeSpriteTexture()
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
    kiln::KLImage* image = new kiln::KLImage();
    kiln::KLTexture2D* texture = nullptr;
    if (image->initWithRawData(pixels.data(), static_cast<int>(pixels.size()), kSpriteSide, kSpriteSide, 8))
    {
        texture = kiln::KLTextureCache::sharedTextureCache()->addUIImage(image, nullptr);
    }
    image->release();
    return texture;
}

struct Mover
{
    kiln::KLSprite* sprite;
    float x;
    float y;
    float vx;
    float vy;
};

void BM_MovingSpritesInBatches(benchmark::State& state)
{
    if (!makeHeadlessTarget())
    {
        state.SkipWithError("no headless GL context");
        return;
    }
    kiln::KLTexture2D* texture = makeSpriteTexture();
    if (texture == nullptr)
    {
        state.SkipWithError("no texture");
        return;
    }

    const unsigned int count = static_cast<unsigned int>(state.range(0));
    std::vector<kiln::KLSpriteBatchNode*> batches;
    std::vector<Mover> movers;
    movers.reserve(count);
    uint32_t seed = 12345;
    auto random = [&seed](float range)
    {
        seed = seed * 1664525u + 1013904223u;
        return range * static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    for (unsigned int placed = 0; placed < count;)
    {
        const unsigned int inBatch = std::min(kSpritesPerBatch, count - placed);
        kiln::KLSpriteBatchNode* batch = new kiln::KLSpriteBatchNode();
        if (!batch->initWithTexture(texture, inBatch))
        {
            state.SkipWithError("no batch node");
            return;
        }
        for (unsigned int i = 0; i < inBatch; ++i, ++placed)
        {
            kiln::KLSprite* sprite = new kiln::KLSprite();
            sprite->initWithTexture(texture);
            batch->addChild(sprite);
            sprite->release();
            movers.push_back({sprite, random(kWidth), random(kHeight), random(4.0f) - 2.0f, random(4.0f) - 2.0f});
        }
        batches.push_back(batch);
    }

    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    for (auto _ : state)
    {
        for (Mover& m : movers)
        {
            m.x += m.vx;
            m.y += m.vy;
            if (m.x < 0.0f || m.x > kWidth)
            {
                m.vx = -m.vx;
            }
            if (m.y < 0.0f || m.y > kHeight)
            {
                m.vy = -m.vy;
            }
            m.sprite->setPosition(kiln::KLPoint(m.x, m.y));
        }
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        for (kiln::KLSpriteBatchNode* batch : batches)
        {
            batch->visit();
        }
        glFinish();
    }
    state.counters["sprites"] = static_cast<double>(count);

    for (kiln::KLSpriteBatchNode* batch : batches)
    {
        batch->release();
    }
    texture->release();
}
BENCHMARK(BM_MovingSpritesInBatches)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace
