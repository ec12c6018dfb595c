// bench-module: kiln_core
// A panel of 1,000 coloured children faded every frame: the opacity and the colour cascades walk
// every child once per frame. A counting operator new shows that a cascade allocates nothing.

#include "kiln/nodes/KLNodeRGBA.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace
{

std::atomic<std::uint64_t> g_allocations{0};

constexpr int kChildren = 1000;

struct Panel
{
    Panel()
    {
        panel = new kiln::KLNodeRGBA();
        panel->init();
        panel->setCascadeOpacityEnabled(true);
        panel->setCascadeColorEnabled(true);
        for (int i = 0; i < kChildren; ++i)
        {
            kiln::KLNodeRGBA* child = new kiln::KLNodeRGBA();
            child->init();
            child->setCascadeOpacityEnabled(true);
            child->setCascadeColorEnabled(true);
            panel->addChild(child);
            child->release();
        }
    }
    ~Panel() { panel->release(); }
    Panel(const Panel&) = delete;
    Panel& operator=(const Panel&) = delete;

    kiln::KLNodeRGBA* panel;
};

void BM_FadePanelOpacity(benchmark::State& state)
{
    Panel panel;
    unsigned int frame = 0;
    const std::uint64_t before = g_allocations.load();
    for (auto _ : state)
    {
        panel.panel->setOpacity(static_cast<GLubyte>(255 - frame++ % 256));
        benchmark::ClobberMemory();
    }
    state.counters["allocations"] = static_cast<double>(g_allocations.load() - before);
    state.SetItemsProcessed(state.iterations() * kChildren);
}
BENCHMARK(BM_FadePanelOpacity)->Unit(benchmark::kMicrosecond);

void BM_FadePanelColour(benchmark::State& state)
{
    Panel panel;
    unsigned int frame = 0;
    const std::uint64_t before = g_allocations.load();
    for (auto _ : state)
    {
        const GLubyte level = static_cast<GLubyte>(255 - frame++ % 256);
        panel.panel->setColor(kiln::klColor3BMake(level, level, level));
        benchmark::ClobberMemory();
    }
    state.counters["allocations"] = static_cast<double>(g_allocations.load() - before);
    state.SetItemsProcessed(state.iterations() * kChildren);
}
BENCHMARK(BM_FadePanelColour)->Unit(benchmark::kMicrosecond);

} // namespace

// Counts every allocation of the program; the benchmarks read the count around their loops.
void* operator new(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size))
    {
        return p;
    }
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
