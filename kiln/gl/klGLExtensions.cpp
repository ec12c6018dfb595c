/*
 * Resolves the OES vertex-array and buffer-mapping entry points through EGL once, then forwards
 * each wrapper to the resolved pointer. Every wrapper triggers the lookup itself, so any of them
 * may be the first call, and EGL must be able to answer by that time. A missing entry point makes
 * its wrapper return a fixed default rather than call through null.
 */
#include "kiln/gl/klGLExtensions.h"

#include <EGL/egl.h>
#include <GLES2/gl2ext.h>

#include <cstring>

namespace kiln
{

namespace
{
bool s_loaded = false;
PFNGLGENVERTEXARRAYSOESPROC s_genVertexArrays = nullptr;
PFNGLBINDVERTEXARRAYOESPROC s_bindVertexArray = nullptr;
PFNGLDELETEVERTEXARRAYSOESPROC s_deleteVertexArrays = nullptr;
PFNGLMAPBUFFEROESPROC s_mapBuffer = nullptr;
PFNGLUNMAPBUFFEROESPROC s_unmapBuffer = nullptr;

template <typename Proc> Proc lookUp(const char* name)
{
    return reinterpret_cast<Proc>(eglGetProcAddress(name));
}
} // namespace

void klGLLoadExtensions()
{
    if (s_loaded)
    {
        return;
    }
    // Set before the lookups, so an entry point that resolves to null is never looked up again.
    s_loaded = true;
    s_genVertexArrays = lookUp<PFNGLGENVERTEXARRAYSOESPROC>("glGenVertexArraysOES");
    s_bindVertexArray = lookUp<PFNGLBINDVERTEXARRAYOESPROC>("glBindVertexArrayOES");
    s_deleteVertexArrays = lookUp<PFNGLDELETEVERTEXARRAYSOESPROC>("glDeleteVertexArraysOES");
    s_mapBuffer = lookUp<PFNGLMAPBUFFEROESPROC>("glMapBufferOES");
    s_unmapBuffer = lookUp<PFNGLUNMAPBUFFEROESPROC>("glUnmapBufferOES");
}

bool klGLHasVertexArrayObjects()
{
    klGLLoadExtensions();
    // The three are needed together; if any one is missing, vertex-array objects count as
    // unsupported.
    return s_genVertexArrays != nullptr && s_bindVertexArray != nullptr && s_deleteVertexArrays != nullptr;
}

void klGLGenVertexArrays(GLsizei n, GLuint* arrays)
{
    klGLLoadExtensions();
    if (n <= 0 || arrays == nullptr)
    {
        return;
    }
    if (s_genVertexArrays == nullptr)
    {
        // Without the extension every requested name comes back as 0, so callers can test the
        // result for 0.
        std::memset(arrays, 0, sizeof(GLuint) * static_cast<size_t>(n));
        return;
    }
    s_genVertexArrays(n, arrays);
}

void klGLBindVertexArray(GLuint array)
{
    klGLLoadExtensions();
    if (s_bindVertexArray != nullptr)
    {
        s_bindVertexArray(array);
    }
}

void klGLDeleteVertexArrays(GLsizei n, const GLuint* arrays)
{
    klGLLoadExtensions();
    if (s_deleteVertexArrays != nullptr && n > 0 && arrays != nullptr)
    {
        s_deleteVertexArrays(n, arrays);
    }
}

void* klGLMapBuffer(GLenum target, GLenum access)
{
    klGLLoadExtensions();
    // Returns null when mapping is unavailable, just as a failed map would.
    return s_mapBuffer != nullptr ? s_mapBuffer(target, access) : nullptr;
}

GLboolean klGLUnmapBuffer(GLenum target)
{
    klGLLoadExtensions();
    return s_unmapBuffer != nullptr ? s_unmapBuffer(target) : GL_FALSE;
}

} // namespace kiln
