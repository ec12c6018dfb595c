// fuzz-module: kiln_core
// Particle property lists (XML or binary, read with the fuzz targets' least expansion) made into
// drawing particle systems that then run a few frames. A GPU limit of 1024 pixels per side is
// installed first, as the running program has one once its GL view exists, so an embedded image
// cannot ask for gigabytes.
#include "FuzzSupport.h"
#include "PropertyListFuzzSupport.h"

#include "kiln/base/KLDictionary.h"
#include "kiln/particle_nodes/KLParticleSystemQuad.h"
#include "kiln/platform/KLConfiguration.h"
#include "kiln/platform/KLFileUtils.h"
#include "kiln/textures/KLTextureCache.h"

#include <cstdint>
#include <cstdlib>

namespace
{

const char* fakeGetString(unsigned int /*name*/)
{
    return "";
}

void fakeGetInteger(unsigned int name, int* value)
{
    *value = name == 0x0D33 ? 1024 : 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const kiln::fuzz::DrainPoolAfterInput drain;
    static const bool limited = []
    {
        kiln::KLConfiguration::setGLQueries({fakeGetString, fakeGetInteger});
        kiln::KLConfiguration::sharedConfiguration()->gatherGPUInfo();
        return true;
    }();
    (void)limited;
    kiln::KLDictionary* dict = kiln::fuzz::readPropertyListDictionary(data, size);
    if (dict == nullptr)
    {
        return 0;
    }
    kiln::KLParticleSystemQuad* system = new kiln::KLParticleSystemQuad();
    if (system->initWithDictionary(dict, ""))
    {
        srand(1);
        for (int frame = 0; frame < 4; ++frame)
        {
            system->update(0.25f);
        }
        system->resetSystem();
        system->update(0.0f);
    }
    system->release();
    dict->release();
    // Textures and resolved texture paths stay cached; left there, they would read as a leak to
    // the fuzzer.
    kiln::KLTextureCache::purgeSharedTextureCache();
    kiln::KLFileUtils::sharedFileUtils()->purgeCachedEntries();
    return 0;
}
