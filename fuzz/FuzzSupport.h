#pragma once
// What every fuzz harness shares.

#include "kiln/base/KLAutoreleasePool.h"

namespace kiln
{
namespace fuzz
{

// Empties the autorelease pool when one input's run ends, however it ends. Objects a parser
// autoreleases would otherwise pile up over millions of inputs: the process grows, slows down,
// and libFuzzer's per-input leak check gets switched off, hiding real leaks.
class DrainPoolAfterInput
{
public:
    DrainPoolAfterInput() = default;
    ~DrainPoolAfterInput() { KLPoolManager::sharedPoolManager()->pop(); }
    DrainPoolAfterInput(const DrainPoolAfterInput&) = delete;
    DrainPoolAfterInput& operator=(const DrainPoolAfterInput&) = delete;
};

} // namespace fuzz
} // namespace kiln
