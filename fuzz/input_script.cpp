// fuzz-module: kiln_core
// The input script parser: any bytes either fail cleanly or give events whose frames never
// go backwards and whose touch ids and positions are in range.

#include "FuzzSupport.h"

#include "kiln/platform/linux/KLInputScript.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const kiln::fuzz::DrainPoolAfterInput drain;
    kiln::KLInputScript script;
    const bool parsed = script.parse(reinterpret_cast<const char*>(data), size);
    if (!parsed && (!script.events().empty() || script.errorLine() == 0))
    {
        __builtin_trap();
    }
    std::uint32_t frame = 0;
    for (const kiln::KLInputScript::Event& event : script.events())
    {
        if (event.frame < frame)
        {
            __builtin_trap();
        }
        frame = event.frame;
        if (event.kind != kiln::KLInputScript::Kind::Lifecycle &&
            (event.id < 0 || event.id > kiln::KLInputScript::kMaxScriptTouchId || !std::isfinite(event.x) ||
             !std::isfinite(event.y)))
        {
            __builtin_trap();
        }
    }
    return 0;
}
