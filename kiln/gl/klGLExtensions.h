#pragma once
// The GL extension entry points the engine uses: vertex-array objects and buffer mapping.
// The GL library exports no extension functions, so they are looked up at run time on first
// use. Where the driver lacks one, its wrapper does nothing (the generators hand out 0, map
// returns null). Main thread only.

#include <GLES2/gl2.h>

namespace kiln
{

// Looks the entry points up once; later calls do nothing.
void klGLLoadExtensions();

// True when the driver offers vertex-array objects.
bool klGLHasVertexArrayObjects();

void klGLGenVertexArrays(GLsizei n, GLuint* arrays);
void klGLBindVertexArray(GLuint array);
void klGLDeleteVertexArrays(GLsizei n, const GLuint* arrays);

void* klGLMapBuffer(GLenum target, GLenum access);
GLboolean klGLUnmapBuffer(GLenum target);

} // namespace kiln
