/*
 * Keeps the one installed table of file calls. It starts with stubs that return null for every
 * file, until klSetFileCalls copies a table over it.
 */
#include "kiln/base/KLFileCalls.h"

namespace kiln
{

namespace
{
unsigned char* noFileData(const char* /*fileName*/, const char* /*mode*/, unsigned long* /*size*/)
{
    return nullptr;
}

KLDictionary* noDictionary(const char* /*fileName*/)
{
    return nullptr;
}

KLFileCalls s_calls = {noFileData, noDictionary};
} // namespace

const KLFileCalls& klFileCalls()
{
    return s_calls;
}

void klSetFileCalls(const KLFileCalls& calls)
{
    s_calls = calls;
}

} // namespace kiln
