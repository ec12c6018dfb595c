// bench-module: kiln_core
// The action manager's frame step with many targets, each running one action that never
// finishes: the cost of walking the table and stepping, with nothing added or removed. And one
// call on a fresh object, run and let go: what holding a target and a call target costs.

#include "kiln/actions/KLAction.h"
#include "kiln/actions/KLActionInstant.h"
#include "kiln/actions/KLActionManager.h"
#include "kiln/base/KLAutoreleasePool.h"
#include "kiln/nodes/KLNode.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{

constexpr int kTargets = 10000;

// Counts its steps and never finishes, like a repeat-forever action.
class Endless : public kiln::KLAction
{
public:
    void step(float dt) override { m_fElapsed += dt; }
    bool isDone() override { return false; }

private:
    float m_fElapsed = 0.0f;
};

void BM_UpdateTenThousandTargets(benchmark::State& state)
{
    auto* manager = new kiln::KLActionManager();
    std::vector<kiln::KLNode*> targets;
    targets.reserve(kTargets);
    for (int i = 0; i < kTargets; ++i)
    {
        auto* target = new kiln::KLNode();
        targets.push_back(target);
        auto* action = new Endless();
        manager->addAction(action, target, false);
        action->release();
    }

    for (auto _ : state)
    {
        manager->update(1.0f / 60.0f);
    }
    state.SetItemsProcessed(state.iterations() * kTargets);

    manager->release();
    for (kiln::KLNode* target : targets)
    {
        target->release();
    }
}
BENCHMARK(BM_UpdateTenThousandTargets);

class Receiver : public kiln::KLObject
{
public:
    void hit() { ++m_nCalls; }

    int m_nCalls = 0;
};

// Each round: a new object, a call on it run on a node at the next step, and both let go at the
// frame's end, as a game's "done" callback is.
void BM_CallOnAFreshObject(benchmark::State& state)
{
    auto* manager = new kiln::KLActionManager();
    auto* node = new kiln::KLNode();
    for (auto _ : state)
    {
        auto* receiver = new Receiver();
        manager->addAction(kiln::KLCallFunc::create(receiver, callfunc_selector(Receiver::hit)), node, false);
        manager->update(1.0f / 60.0f);
        benchmark::DoNotOptimize(receiver->m_nCalls);
        receiver->release();
        kiln::KLPoolManager::sharedPoolManager()->pop();
    }
    node->release();
    manager->release();
}
BENCHMARK(BM_CallOnAFreshObject);

} // namespace
