#pragma once
// The GL state cache: every draw sets program, blending, textures, the vertex-array object and
// the vertex attributes through these functions, which reach GL only when a value changes.
// Main thread only (the GL context's).

#include <GLES2/gl2.h>

namespace kiln
{

// The vertex attributes that klGLEnableVertexAttribs switches on, as bits.
enum
{
    kKLVertexAttribFlag_None = 0,
    kKLVertexAttribFlag_Position = 1 << 0,
    kKLVertexAttribFlag_Color = 1 << 1,
    kKLVertexAttribFlag_TexCoords = 1 << 2,
    kKLVertexAttribFlag_PosColorTex =
        kKLVertexAttribFlag_Position | kKLVertexAttribFlag_Color | kKLVertexAttribFlag_TexCoords,
};

// The texture units whose bindings are remembered.
constexpr unsigned int kKLMaxActiveTexture = 16;

// Draw calls issued since the statistics display last read it; every draw adds one.
extern unsigned int drawCallCounter;

// Frees the matrix stacks and forgets every remembered value, so that the next use of each
// state reaches GL again.
void klGLInvalidateStateCache();

void klGLUseProgram(GLuint program);
// Forgets the program when it is the current one, then deletes it.
void klGLDeleteProgram(GLuint program);

// (GL_ONE, GL_ZERO) switches blending off; any other pair switches it on.
void klGLBlendFunc(GLenum sfactor, GLenum dfactor);

// Binds a 2D texture on unit 0.
void klGLBindTexture2D(GLuint textureId);
// Binds a 2D texture on a unit (activating that unit).
void klGLBindTexture2DN(GLuint textureUnit, GLuint textureId);
// Forgets the texture wherever it is remembered as bound, then deletes it.
void klGLDeleteTexture(GLuint textureId);

// Binds a vertex-array object (0 unbinds).
void klGLBindVAO(GLuint vaoId);

// Takes a node's GL server state; no server state needs switching on this renderer.
void klGLEnable(int serverState);

// Enables exactly the attributes whose bits are set and disables the others; a bound
// vertex-array object is unbound first, so the attributes apply to client-side arrays.
void klGLEnableVertexAttribs(unsigned int flags);

} // namespace kiln
