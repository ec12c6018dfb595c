// bench-module: kiln_core
// One frame tick of a busy scene: 1,000 targets with per-frame updates over the three
// priority lists and 1,000 targets with a timer each, half of them due every frame.

#include "kiln/core/KLScheduler.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{

constexpr int kTargets = 1000;

class Counter : public kiln::KLObject
{
public:
    void update(float dt) override { m_fTotal += dt; }
    void tick(float elapsed) { m_fTotal += elapsed; }

    float m_fTotal = 0.0f;
};

void BM_SchedulerFrame(benchmark::State& state)
{
    kiln::KLScheduler* scheduler = new kiln::KLScheduler();
    std::vector<Counter*> targets;
    for (int i = 0; i < kTargets; ++i)
    {
        Counter* updated = new Counter();
        scheduler->scheduleUpdateForTarget(updated, i % 3 - 1, false);
        Counter* timed = new Counter();
        scheduler->scheduleSelector(schedule_selector(Counter::tick), timed, (i % 2) ? 0.0f : 0.05f,
                                    kiln::kKLRepeatForever, 0.0f, false);
        targets.push_back(updated);
        targets.push_back(timed);
    }

    for (auto _ : state)
    {
        scheduler->update(1.0f / 60.0f);
    }
    benchmark::DoNotOptimize(targets.front()->m_fTotal);

    scheduler->release();
    for (Counter* target : targets)
    {
        target->release();
    }
}
BENCHMARK(BM_SchedulerFrame);

} // namespace
