// bench-module: kiln_core
// N moving 32 × 32 sprites of one texture in batch nodes (at most 16,000 per node), moved and
// redrawn every frame on the engine's 640 × 960 headless view. One iteration is one frame,
// finished on the GPU.
// A sprite with one child in a running batch of 16,001 sprites: emptying the sprite against
// removing its child. One iteration adds the child back and takes it out, so both rows time the
// same addition.
// A batch of 10,000 sprites re-sorted, as a game that orders its sprites by height does every
// frame: some of its sprites given a new z, then the batch sorted.

#include "bench/SpriteField.h"
#include "kiln/core/KLDirector.h"
#include "kiln/platform/KLEGLView.h"
#include "kiln/platform/linux/EAGLView.h"
#include "kiln/sprites/KLSprite.h"
#include "kiln/sprites/KLSpriteBatchNode.h"
#include "kiln/textures/KLTexture2D.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

namespace
{

constexpr int kWidth = kiln::bench::kFieldWidth;
constexpr int kHeight = kiln::bench::kFieldHeight;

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
    kiln::EAGLView* view = kiln::EAGLView::viewWithFrame(kiln::KLRect(0, 0, kWidth, kHeight), kiln::kEAGLColorFormat565,
                                                         GL_DEPTH24_STENCIL8_OES, false, nullptr, false, 0);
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

// The sprites' texture on a headless GL context; null, with the run skipped, when either is missing.
kiln::KLTexture2D* spriteTextureOrSkip(benchmark::State& state)
{
    if (!makeHeadlessTarget())
    {
        state.SkipWithError("no headless GL context");
        return nullptr;
    }
    kiln::KLTexture2D* texture = kiln::bench::makeSpriteTexture();
    if (texture == nullptr)
    {
        state.SkipWithError("no texture");
    }
    return texture;
}

void BM_MovingSpritesInBatches(benchmark::State& state)
{
    kiln::KLTexture2D* texture = spriteTextureOrSkip(state);
    if (texture == nullptr)
    {
        return;
    }

    const unsigned int count = static_cast<unsigned int>(state.range(0));
    kiln::bench::SpriteField* field = new kiln::bench::SpriteField();
    if (!field->initWithSprites(texture, count))
    {
        field->release();
        state.SkipWithError("no batch node");
        return;
    }

    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    for (auto _ : state)
    {
        field->moveSprites();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        field->visit();
        glFinish();
    }
    state.counters["sprites"] = static_cast<double>(count);

    field->release();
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

constexpr unsigned int kBigBatch = 16001;

enum class TakeOut
{
    EmptyTheSprite,
    RemoveTheChild,
};

void takeTheChildOutOfASpriteInABigBatch(benchmark::State& state, TakeOut takeOut)
{
    kiln::KLTexture2D* texture = spriteTextureOrSkip(state);
    if (texture == nullptr)
    {
        return;
    }
    kiln::KLNode* stage = new kiln::KLNode();
    stage->init();
    stage->onEnter();
    kiln::KLSpriteBatchNode* batch = new kiln::KLSpriteBatchNode();
    if (!batch->initWithTexture(texture, kBigBatch))
    {
        batch->release();
        stage->release();
        state.SkipWithError("no batch node");
        return;
    }
    stage->addChild(batch);
    batch->release();
    auto sprite = [texture]
    {
        kiln::KLSprite* made = new kiln::KLSprite();
        made->initWithTexture(texture);
        return made;
    };
    for (unsigned int i = 0; i + 2 < kBigBatch; ++i)
    {
        kiln::KLSprite* other = sprite();
        batch->addChild(other);
        other->release();
    }
    kiln::KLSprite* parent = sprite();
    batch->addChild(parent);
    parent->release();
    kiln::KLSprite* child = sprite();

    for (auto _ : state)
    {
        parent->addChild(child);
        if (takeOut == TakeOut::EmptyTheSprite)
        {
            parent->removeAllChildren();
        }
        else
        {
            parent->removeChild(child, true);
        }
    }
    state.counters["sprites"] = static_cast<double>(kBigBatch);

    child->release();
    stage->onExit();
    stage->release();
    texture->release();
}

void BM_EmptyingASpriteInABigBatch(benchmark::State& state)
{
    takeTheChildOutOfASpriteInABigBatch(state, TakeOut::EmptyTheSprite);
}
BENCHMARK(BM_EmptyingASpriteInABigBatch)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_RemovingTheChildOfASpriteInABigBatch(benchmark::State& state)
{
    takeTheChildOutOfASpriteInABigBatch(state, TakeOut::RemoveTheChild);
}
BENCHMARK(BM_RemovingTheChildOfASpriteInABigBatch)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

constexpr unsigned int kResortedBatch = 10000;

// One frame's re-sort: `changed` of the batch's sprites, picked at random (all of them when that is the batch's
// size), each given a new z between 0 and the frame's height, then the batch sorted. With a drift, the new z lies
// within that distance of the old one, as when sprites ordered by their height move a little each frame. Out of
// line, so that an instruction count can take one re-sort alone.
__attribute__((noinline)) void resort(kiln::KLSpriteBatchNode* batch, const std::vector<kiln::KLSprite*>& sprites,
                                      unsigned int changed, int drift, std::mt19937& random)
{
    for (unsigned int i = 0; i < changed; ++i)
    {
        kiln::KLSprite* moved = changed == sprites.size() ? sprites[i] : sprites[random() % sprites.size()];
        int z = static_cast<int>(random() % kHeight);
        if (drift > 0)
        {
            z = std::clamp(moved->getZOrder() + z % (2 * drift + 1) - drift, 0, kHeight - 1);
        }
        moved->getParent()->reorderChild(moved, z);
    }
    batch->sortAllChildren();
}

// state.range(0) sprites re-sorted each frame, with a drift of state.range(2). With state.range(1) parts, the batch
// holds characters, each a sprite with that many parts below it, 10,000 sprites in all; a part's new z orders it
// among its character's parts.
void BM_ResortingABigBatch(benchmark::State& state)
{
    kiln::KLTexture2D* texture = spriteTextureOrSkip(state);
    if (texture == nullptr)
    {
        return;
    }
    const unsigned int changed = static_cast<unsigned int>(state.range(0));
    const unsigned int parts = static_cast<unsigned int>(state.range(1));
    const int drift = static_cast<int>(state.range(2));
    kiln::KLSpriteBatchNode* batch = new kiln::KLSpriteBatchNode();
    if (!batch->initWithTexture(texture, kResortedBatch))
    {
        batch->release();
        state.SkipWithError("no batch node");
        return;
    }
    std::mt19937 random(7);
    auto newZ = [&random] { return static_cast<int>(random() % kHeight); };
    std::vector<kiln::KLSprite*> sprites;
    sprites.reserve(kResortedBatch);
    auto sprite = [texture, &sprites]
    {
        kiln::KLSprite* made = new kiln::KLSprite();
        made->initWithTexture(texture);
        sprites.push_back(made);
        return made;
    };
    while (sprites.size() < kResortedBatch)
    {
        kiln::KLSprite* character = sprite();
        for (unsigned int i = 0; i < parts; ++i)
        {
            kiln::KLSprite* part = sprite();
            character->addChild(part, newZ());
            part->release();
        }
        batch->addChild(character, newZ());
        character->release();
    }
    batch->sortAllChildren();

    for (auto _ : state)
    {
        resort(batch, sprites, changed, drift, random);
    }
    state.counters["sprites"] = static_cast<double>(sprites.size());
    state.counters["changed"] = static_cast<double>(changed);

    batch->release();
    texture->release();
}
BENCHMARK(BM_ResortingABigBatch)
    ->ArgNames({"changed", "parts", "drift"})
    ->Args({kResortedBatch / 100, 0, 0})
    ->Args({kResortedBatch, 0, 0})
    ->Args({kResortedBatch, 0, 4})
    ->Args({kResortedBatch / 100, 9, 0})
    ->Args({kResortedBatch, 9, 0})
    ->Args({kResortedBatch, 9, 4})
    ->Unit(benchmark::kMicrosecond);

} // namespace
