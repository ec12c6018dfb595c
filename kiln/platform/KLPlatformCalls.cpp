// Installs what the layers below the platform layer reach through their seams: the file
// reading of the base objects. The installation runs before main in every program that links
// the platform library: its link interface names this file's anchor, so the linker never drops
// the file from the archive.

#include "kiln/base/KLFileCalls.h"
#include "kiln/platform/KLFileUtils.h"

namespace kiln
{

namespace
{
unsigned char* getFileData(const char* fileName, const char* mode, unsigned long* size)
{
    return KLFileUtils::sharedFileUtils()->getFileData(fileName, mode, size);
}

KLDictionary* createDictionaryWithContentsOfFile(const char* fileName)
{
    return KLFileUtils::sharedFileUtils()->createKLDictionaryWithContentsOfFile(fileName);
}

[[maybe_unused]] const bool s_installed = (klSetFileCalls({getFileData, createDictionaryWithContentsOfFile}), true);
} // namespace

} // namespace kiln

extern "C" void kilnPlatformCallsAnchor() {}
