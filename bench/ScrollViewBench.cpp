// bench-module: kiln_ui
// The frame of a screen of 100 scroll views sliding at once, each with a scroll listener: the
// per-frame update of a slide, which reports the scroll and holds the view across the report. A
// view that reaches the end of its content slides back the other way.

#include "extensions/widgets/ScrollView.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{

constexpr int kViews = 100;
constexpr float kFrame = 1.0f / 60.0f;

class ScrollListener : public kiln::KLObject
{
public:
    void onScroll(kiln::KLObject*, kiln::ui::ScrollviewEventType) { ++m_events; }

    long m_events = 0;
};

// A 100 × 100 view over 100 × 10,000 points of content, sliding at 600 points a second without
// slowing down.
class SlidingView : public kiln::ui::ScrollView
{
public:
    static SlidingView* make(ScrollListener* listener)
    {
        auto* view = new SlidingView();
        view->init();
        view->setSize(kiln::KLSize(100.0f, 100.0f));
        view->setInnerContainerSize(kiln::KLSize(100.0f, 10000.0f));
        view->m_pScrollViewEventListener = listener;
        view->m_pfnScrollViewEventSelector = static_cast<kiln::ui::SEL_ScrollViewEvent>(&ScrollListener::onScroll);
        return view;
    }

    void slide()
    {
        if (!m_bAutoScroll)
        {
            m_direction = -m_direction;
            startAutoScrollChildren(kiln::KLPoint(0.0f, m_direction), 600.0f, false, 0.0f);
        }
    }

private:
    float m_direction = -1.0f;
};

void BM_ScrollViewSlideFrame(benchmark::State& state)
{
    ScrollListener listener;
    std::vector<SlidingView*> views;
    for (int i = 0; i < kViews; ++i)
    {
        views.push_back(SlidingView::make(&listener));
    }
    for (auto _ : state)
    {
        for (SlidingView* view : views)
        {
            view->slide();
            view->update(kFrame);
        }
    }
    benchmark::DoNotOptimize(listener.m_events);
    for (SlidingView* view : views)
    {
        view->release();
    }
    state.SetItemsProcessed(state.iterations() * kViews);
}
BENCHMARK(BM_ScrollViewSlideFrame);

} // namespace
