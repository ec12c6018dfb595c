// Installs what the platform layer below the GL layer reaches through its seams: the GL
// surface binds and deletes its frame texture through the GL state cache. The installation runs
// before main in every program that links the GL layer's library: its link interface names this
// file's anchor, so the linker never drops the file from the archive.

#include "kiln/gl/klGLStateCache.h"
#include "kiln/platform/klGLTextureCalls.h"

namespace kiln
{

namespace
{
void bindTexture2D(unsigned int textureId)
{
    klGLBindTexture2D(textureId);
}

void deleteTexture(unsigned int textureId)
{
    klGLDeleteTexture(textureId);
}

[[maybe_unused]] const bool s_installed = (klGLSetTextureCalls({bindTexture2D, deleteTexture}), true);
} // namespace

} // namespace kiln

extern "C" void kilnGLCallsAnchor() {}
