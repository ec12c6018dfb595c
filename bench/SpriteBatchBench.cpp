// bench-module: kiln_core
// N moving 32 × 32 sprites of one texture in batch nodes (at most 16,000 per node), moved and
// redrawn every frame on the engine's 640 × 960 headless view. One iteration is one frame,
// finished on the GPU.

#include "bench/SpriteField.h"
#include "kiln/core/KLDirector.h"
#include "kiln/platform/KLEGLView.h"
#include "kiln/platform/linux/EAGLView.h"
#include "kiln/textures/KLTexture2D.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <benchmark/benchmark.h>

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

void BM_MovingSpritesInBatches(benchmark::State& state)
{
    if (!makeHeadlessTarget())
    {
        state.SkipWithError("no headless GL context");
        return;
    }
    kiln::KLTexture2D* texture = kiln::bench::makeSpriteTexture();
    if (texture == nullptr)
    {
        state.SkipWithError("no texture");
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

} // namespace
