// fuzz-module: kiln_core
// Property-list bytes (XML or binary) converted into dictionary and array trees.
#include "FuzzSupport.h"

#include "kiln/base/KLObject.h"
#include "kiln/platform/linux/KLPropertyListReader.h"

#include <cstddef>
#include <cstdint>

namespace
{

// A list of a few hundred bytes may expand into the reader's usual least, 256 MiB: millions of
// values, seconds each under the sanitizers. A least of 4 MiB (some 30,000 values) still builds
// every kind of tree and keeps each input well inside the run's time limit; the bound by the
// bytes a list takes is the reader's own.
const uint64_t kFuzzLeastExpansion = uint64_t(4) << 20;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const kiln::fuzz::DrainPoolAfterInput drain;
    if (kiln::KLObject* root = kiln::klPropertyListRead(data, size, kFuzzLeastExpansion))
    {
        root->release();
    }
    return 0;
}
