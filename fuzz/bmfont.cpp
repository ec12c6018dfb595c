// fuzz-module: kiln_core
// Parses arbitrary bytes as a bitmap-font text description.

#include "FuzzSupport.h"

#include "kiln/labels/KLBMFontConfiguration.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const kiln::fuzz::DrainPoolAfterInput drain;
    // An exact-size copy, so that any read past the end is caught.
    std::vector<char> copy(data, data + size);
    kiln::KLBMFontConfiguration* config = new kiln::KLBMFontConfiguration();
    config->parseConfigText(copy.data(), copy.size(), "fonts/fuzz.fnt");
    for (unsigned int id : *config->m_pCharacterSet)
    {
        (void)config->definitionFor(id);
    }
    config->release();
    return 0;
}
