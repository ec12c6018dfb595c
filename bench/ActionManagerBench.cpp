// bench-module: kiln_core
// The action manager's frame step with many targets, each running one action that never
// finishes: the cost of walking the table and stepping, with nothing added or removed.

#include "kiln/actions/KLAction.h"
#include "kiln/actions/KLActionManager.h"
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

} // namespace
