#include "kiln/gl/klGLStateCache.h"

#include "kiln/gl/KLGLProgram.h"
#include "kiln/gl/klGLExtensions.h"
#include "kiln/kazmath/kmGLMatrix.h"

namespace kiln
{

unsigned int drawCallCounter = 0;

namespace
{
// -1 (as an unsigned GL name or enum) stands for "not known": no real value equals it, so the
// first use after start-up or invalidation always reaches GL.
constexpr GLuint kUnknown = static_cast<GLuint>(-1);

GLuint s_currentProgram = kUnknown;
GLenum s_blendSource = kUnknown;
GLenum s_blendDest = kUnknown;
GLuint s_boundTextures[kKLMaxActiveTexture] = {kUnknown, kUnknown, kUnknown, kUnknown, kUnknown, kUnknown,
                                               kUnknown, kUnknown, kUnknown, kUnknown, kUnknown, kUnknown,
                                               kUnknown, kUnknown, kUnknown, kUnknown};
GLuint s_boundVAO = 0;
bool s_positionEnabled = false;
bool s_colorEnabled = false;
bool s_texCoordsEnabled = false;

void switchAttrib(bool wanted, bool& enabled, GLuint index)
{
    if (wanted == enabled)
    {
        return;
    }
    if (wanted)
    {
        glEnableVertexAttribArray(index);
    }
    else
    {
        glDisableVertexAttribArray(index);
    }
    enabled = wanted;
}
} // namespace

void klGLInvalidateStateCache()
{
    kmGLFreeAll();
    s_currentProgram = kUnknown;
    s_blendSource = kUnknown;
    s_blendDest = kUnknown;
    for (GLuint& texture : s_boundTextures)
    {
        texture = kUnknown;
    }
    s_boundVAO = 0;
    s_positionEnabled = false;
    s_colorEnabled = false;
    s_texCoordsEnabled = false;
}

void klGLUseProgram(GLuint program)
{
    if (program != s_currentProgram)
    {
        s_currentProgram = program;
        glUseProgram(program);
    }
}

void klGLDeleteProgram(GLuint program)
{
    if (program == s_currentProgram)
    {
        s_currentProgram = kUnknown;
    }
    glDeleteProgram(program);
}

void klGLBlendFunc(GLenum sfactor, GLenum dfactor)
{
    if (sfactor == s_blendSource && dfactor == s_blendDest)
    {
        return;
    }
    s_blendSource = sfactor;
    s_blendDest = dfactor;
    if (sfactor == GL_ONE && dfactor == GL_ZERO)
    {
        glDisable(GL_BLEND);
    }
    else
    {
        glEnable(GL_BLEND);
        glBlendFunc(sfactor, dfactor);
    }
}

void klGLBindTexture2D(GLuint textureId)
{
    klGLBindTexture2DN(0, textureId);
}

void klGLBindTexture2DN(GLuint textureUnit, GLuint textureId)
{
    if (textureUnit >= kKLMaxActiveTexture)
    {
        // Beyond the remembered units: bind without remembering.
        glActiveTexture(GL_TEXTURE0 + textureUnit);
        glBindTexture(GL_TEXTURE_2D, textureId);
        return;
    }
    if (s_boundTextures[textureUnit] != textureId)
    {
        s_boundTextures[textureUnit] = textureId;
        glActiveTexture(GL_TEXTURE0 + textureUnit);
        glBindTexture(GL_TEXTURE_2D, textureId);
    }
}

void klGLDeleteTexture(GLuint textureId)
{
    // GL unbinds a deleted texture from every unit and may hand its name out again, so a
    // remembered binding on any unit would skip the bind of the new texture of that name.
    for (GLuint& bound : s_boundTextures)
    {
        if (bound == textureId)
        {
            bound = kUnknown;
        }
    }
    glDeleteTextures(1, &textureId);
}

void klGLBindVAO(GLuint vaoId)
{
    if (s_boundVAO != vaoId)
    {
        s_boundVAO = vaoId;
        klGLBindVertexArray(vaoId);
    }
}

void klGLEnable(int /*serverState*/) {}

void klGLEnableVertexAttribs(unsigned int flags)
{
    klGLBindVAO(0);
    switchAttrib((flags & kKLVertexAttribFlag_Position) != 0, s_positionEnabled, kKLVertexAttrib_Position);
    switchAttrib((flags & kKLVertexAttribFlag_Color) != 0, s_colorEnabled, kKLVertexAttrib_Color);
    switchAttrib((flags & kKLVertexAttribFlag_TexCoords) != 0, s_texCoordsEnabled, kKLVertexAttrib_TexCoords);
}

} // namespace kiln
