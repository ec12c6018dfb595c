#pragma once
// The seam between the platform's GL surface, which keeps its frame in a texture of its own,
// and the GL state cache of the layer above it: the surface binds and deletes that texture
// through the cache, so that the cache's idea of the bound texture stays true. The GL layer
// installs the calls before main whenever its library is linked; without them the calls reach
// GL directly (texture unit 0). Main thread only.

namespace kiln
{

struct KLGLTextureCalls
{
    void (*bindTexture2D)(unsigned int textureId);
    void (*deleteTexture)(unsigned int textureId);
};

const KLGLTextureCalls& klGLTextureCalls();
// Every member must be set.
void klGLSetTextureCalls(const KLGLTextureCalls& calls);

} // namespace kiln
