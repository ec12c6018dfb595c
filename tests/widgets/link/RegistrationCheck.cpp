// A program that names no widget class: every class name given on the command line must still
// create an object through the factory. This fails when the linker dropped an object file whose
// file-static registration nothing referenced, i.e. when the registering library was not linked
// whole.
#include "extensions/widgets/ObjectFactory.h"
#include "kiln/base/KLAutoreleasePool.h"

#include <cstdio>

int main(int argc, char** argv)
{
    int missing = 0;
    for (int i = 1; i < argc; ++i)
    {
        if (kiln::extension::ObjectFactory::getInstance()->createObject(argv[i]) == nullptr)
        {
            std::fprintf(stderr, "not registered: %s\n", argv[i]);
            ++missing;
        }
    }
    kiln::KLPoolManager::sharedPoolManager()->pop();
    return missing == 0 ? 0 : 1;
}
