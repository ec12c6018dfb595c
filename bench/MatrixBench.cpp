// bench-module: kiln_core
// The matrix work of one scene visit: every node pushes the model-view matrix, multiplies
// its own transform onto it and pops it again.

#include "kiln/kazmath/kmGLMatrix.h"
#include "kiln/kazmath/kmMat4.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{

constexpr int kNodes = 10000;

std::vector<kmMat4> nodeTransforms()
{
    std::vector<kmMat4> transforms(kNodes);
    for (int i = 0; i < kNodes; ++i)
    {
        kmMat4Translation(&transforms[i], static_cast<float>(i % 640), static_cast<float>(i % 960), 0);
        transforms[i].mat[0] = transforms[i].mat[5] = 1.0f + static_cast<float>(i % 7) * 0.01f;
    }
    return transforms;
}

void BM_VisitPushMultiplyPop(benchmark::State& state)
{
    const std::vector<kmMat4> transforms = nodeTransforms();
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLLoadIdentity();
    for (auto _ : state)
    {
        // Depth alternates 1..8 like a shallow scene tree.
        for (int i = 0; i < kNodes; ++i)
        {
            kmGLPushMatrix();
            kmGLMultMatrix(&transforms[i]);
            if (i % 8 == 7)
            {
                for (int d = 0; d < 8; ++d)
                {
                    kmGLPopMatrix();
                }
            }
        }
        kmMat4 top;
        kmGLGetMatrix(KM_GL_MODELVIEW, &top);
        benchmark::DoNotOptimize(top);
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
    kmGLFreeAll();
}
BENCHMARK(BM_VisitPushMultiplyPop);

void BM_Mat4Inverse(benchmark::State& state)
{
    kmMat4 projection;
    kmMat4PerspectiveProjection(&projection, 60, 640.0f / 960, 0.1f, 1660);
    kmMat4 inverse;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(kmMat4Inverse(&inverse, &projection));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Mat4Inverse);

} // namespace
