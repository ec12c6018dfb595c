// fuzz-module: kiln_core
// Property-list bytes (XML or binary) converted into dictionary and array trees.
#include "FuzzSupport.h"
#include "PropertyListFuzzSupport.h"

#include "kiln/base/KLObject.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const kiln::fuzz::DrainPoolAfterInput drain;
    if (kiln::KLObject* root = kiln::fuzz::readPropertyList(data, size))
    {
        root->release();
    }
    return 0;
}
