/*
 * Keeps the two texture calls in a file-scope table that starts with direct GL versions and is
 * replaced whole by klGLSetTextureCalls.
 */
#include "kiln/platform/klGLTextureCalls.h"

#include <GLES2/gl2.h>

namespace kiln
{

namespace
{
void bindDirectly(unsigned int textureId)
{
    // Selecting unit 0 first makes the bind land there whatever unit was active.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, textureId);
}

void deleteDirectly(unsigned int textureId)
{
    const GLuint name = textureId;
    glDeleteTextures(1, &name);
}

KLGLTextureCalls s_calls = {bindDirectly, deleteDirectly};
} // namespace

const KLGLTextureCalls& klGLTextureCalls()
{
    return s_calls;
}

void klGLSetTextureCalls(const KLGLTextureCalls& calls)
{
    s_calls = calls;
}

} // namespace kiln
