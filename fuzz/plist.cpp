// fuzz-module: kiln_core
// Property-list bytes (XML or binary) converted into dictionary and array trees.
#include "FuzzSupport.h"

#include "kiln/base/KLArray.h"
#include "kiln/base/KLDictionary.h"
#include "kiln/platform/linux/KLFileUtilsIOS.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const kiln::fuzz::DrainPoolAfterInput drain;
    if (kiln::KLDictionary* dict = kiln::KLFileUtilsIOS::createDictionaryWithData(data, size))
    {
        dict->release();
    }
    if (kiln::KLArray* array = kiln::KLFileUtilsIOS::createArrayWithData(data, size))
    {
        array->release();
    }
    return 0;
}
