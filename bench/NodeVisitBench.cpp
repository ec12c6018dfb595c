// bench-module: kiln_core
// One frame of a busy scene without GL: 10,000 nodes in a two-level tree move, turn and
// scale every frame, then the root is visited (sorting, transforms, matrix stack).

#include "kiln/kazmath/kmGLMatrix.h"
#include "kiln/nodes/KLNode.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{

constexpr int kGroups = 100;
constexpr int kPerGroup = 99; // groups plus their children: 10,000 nodes

struct Tree
{
    Tree()
    {
        root = new kiln::KLNode();
        for (int g = 0; g < kGroups; ++g)
        {
            kiln::KLNode* group = new kiln::KLNode();
            group->setContentSize(kiln::KLSize(64, 64));
            group->setAnchorPoint(kiln::KLPoint(0.5f, 0.5f));
            root->addChild(group, g % 3 - 1);
            group->release();
            nodes.push_back(group);
            for (int i = 0; i < kPerGroup; ++i)
            {
                kiln::KLNode* leaf = new kiln::KLNode();
                leaf->setContentSize(kiln::KLSize(16, 16));
                leaf->setAnchorPoint(kiln::KLPoint(0.5f, 0.5f));
                group->addChild(leaf, i % 5 - 2);
                leaf->release();
                nodes.push_back(leaf);
            }
        }
    }
    ~Tree() { root->release(); }
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;

    kiln::KLNode* root;
    std::vector<kiln::KLNode*> nodes;
};

void BM_MoveAndVisitTenThousandNodes(benchmark::State& state)
{
    Tree tree;
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLLoadIdentity();
    float t = 0.0f;
    for (auto _ : state)
    {
        t += 1.0f / 60.0f;
        int i = 0;
        for (kiln::KLNode* node : tree.nodes)
        {
            const float phase = t + static_cast<float>(i++) * 0.01f;
            node->setPosition(phase * 3.0f, phase * 2.0f);
            node->setRotation(phase * 10.0f);
            node->setScale(1.0f + 0.001f * phase);
        }
        tree.root->visit();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(tree.nodes.size() + 1));
}
BENCHMARK(BM_MoveAndVisitTenThousandNodes)->Unit(benchmark::kMicrosecond);

// Half the groups are reordered every frame, so the insertion sort runs on nearly sorted arrays.
void BM_VisitWithReorderedChildren(benchmark::State& state)
{
    Tree tree;
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLLoadIdentity();
    int frame = 0;
    for (auto _ : state)
    {
        ++frame;
        for (int g = 0; g < kGroups; g += 2)
        {
            kiln::KLNode* group = tree.nodes[static_cast<size_t>(g) * (kPerGroup + 1)];
            group->setZOrder((g + frame) % 3 - 1);
        }
        tree.root->visit();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_VisitWithReorderedChildren)->Unit(benchmark::kMicrosecond);

} // namespace
