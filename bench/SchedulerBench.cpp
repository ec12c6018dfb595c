// bench-module: kiln_core
// One frame tick of a busy scene: 1,000 targets with per-frame updates over the three
// priority lists and 1,000 targets with a timer each, half of them due every frame. And a fresh
// target scheduled, ticked and unscheduled: what holding a scheduled target costs.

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

// Each round: a new target with a per-frame update and a timer, one frame, then let go.
void BM_ScheduleAFreshTarget(benchmark::State& state)
{
    kiln::KLScheduler* scheduler = new kiln::KLScheduler();
    for (auto _ : state)
    {
        Counter* target = new Counter();
        scheduler->scheduleUpdateForTarget(target, 0, false);
        scheduler->scheduleSelector(schedule_selector(Counter::tick), target, 0.0f, kiln::kKLRepeatForever, 0.0f,
                                    false);
        scheduler->update(1.0f / 60.0f);
        benchmark::DoNotOptimize(target->m_fTotal);
        scheduler->unscheduleAllForTarget(target);
        target->release();
    }
    scheduler->release();
}
BENCHMARK(BM_ScheduleAFreshTarget);

} // namespace
