// bench-module: kiln_core
// The per-frame costs of the object model: a frame's autoreleases and the drain after it,
// and the keyed lookups that caches do while building frames.

#include "kiln/base/KLArray.h"
#include "kiln/base/KLAutoreleasePool.h"
#include "kiln/base/KLDictionary.h"
#include "kiln/base/KLInteger.h"
#include "kiln/base/KLString.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace kiln;

static void BM_AutoreleaseAndDrain(benchmark::State& state)
{
    // One pool is pushed before timing. Each iteration autoreleases n fresh objects and then pops,
    // so the measured time covers allocation, the autorelease and the drain.
    KLPoolManager* mgr = KLPoolManager::sharedPoolManager();
    mgr->push();
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state)
    {
        for (int i = 0; i < n; ++i)
        {
            (new KLObject())->autorelease();
        }
        mgr->pop();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_AutoreleaseAndDrain)->Arg(10000);

static void BM_ArrayAppendAndClear(benchmark::State& state)
{
    // The same object is appended n times, so the array holds n entries of one object.
    // removeAllObjects empties the array but keeps it for the next round.
    KLArray* arr = new KLArray();
    KLObject* obj = new KLObject();
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state)
    {
        for (int i = 0; i < n; ++i)
        {
            arr->addObject(obj);
        }
        arr->removeAllObjects();
    }
    state.SetItemsProcessed(state.iterations() * n);
    arr->release();
    obj->release();
}
BENCHMARK(BM_ArrayAppendAndClear)->Arg(10000);

static void BM_DictionaryStringLookup(benchmark::State& state)
{
    KLDictionary* dict = new KLDictionary();
    std::vector<std::string> keys;
    for (int i = 0; i < state.range(0); ++i)
    {
        // Keys run from "frame_0.png" to "frame_999.png" for the default argument, in the style of
        // sprite-frame names.
        keys.push_back("frame_" + std::to_string(i) + ".png");
        KLString* value = new KLString(keys.back());
        dict->setObject(value, keys.back());
        // The dictionary keeps the value after this function releases its own reference.
        value->release();
    }
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(dict->objectForKey(keys[i]));
        // Lookups cycle through the keys in insertion order and wrap at the end, so every key is
        // hit equally often.
        i = (i + 1) % keys.size();
    }
    dict->release();
}
BENCHMARK(BM_DictionaryStringLookup)->Arg(1000);

static void BM_DictionaryIntegerLookup(benchmark::State& state)
{
    KLDictionary* dict = new KLDictionary();
    // Integer keys are 0 through n - 1, looked up in the same wrapping order below.
    for (intptr_t i = 0; i < state.range(0); ++i)
    {
        KLInteger* value = new KLInteger(static_cast<int>(i));
        dict->setObject(value, i);
        value->release();
    }
    intptr_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(dict->objectForKey(i));
        i = (i + 1) % state.range(0);
    }
    dict->release();
}
BENCHMARK(BM_DictionaryIntegerLookup)->Arg(1000);
