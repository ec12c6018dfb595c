/*
 * Builds GL programs from shader source that is prefixed with a precision line and the built-in
 * uniform declarations. Each program also keeps a cache of uniform values so that the setters call
 * GL only when a value changes. The calls must come in this order: initWithVertexShaderByteArray,
 * addAttribute for each fixed index, link, then updateUniforms, which looks up the built-in
 * locations and so needs the linked program. Nodes then call use and setUniformsForBuiltins on
 * each draw. The cache is a uthash table keyed by location, and each entry holds a heap copy of
 * the last bytes sent.
 */
#include "kiln/gl/KLGLProgram.h"

#include "kiln/gl/klGLStateCache.h"
#include "kiln/kazmath/kmGLMatrix.h"
#include "kiln/platform/KLDirectorCalls.h"

#include <uthash.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace kiln
{

// One remembered uniform value: the bytes last sent to a location.
struct tHashUniformEntry
{
    // A heap copy owned by the entry and freed along with it.
    GLvoid* value;
    // The length of the copy, which is compared before any memcmp so that values of different
    // sizes are never compared byte by byte.
    unsigned int bytes;
    GLint location;
    // Makes the entry a member of the uthash table, keyed on location.
    UT_hash_handle hh;
};

namespace
{
const GLchar* const kVertexPrecision = "precision highp float;\n";
// GLSL ES gives fragment shaders no default float precision, so one is declared ahead of every
// fragment source.
const GLchar* const kFragmentPrecision = "precision mediump float;\n";

// Declared ahead of every shader's own source, so each shader can use the built-in uniforms.
const GLchar* const kUniformPrelude = "uniform mat4 KL_PMatrix;\n"
                                      "uniform mat4 KL_MVMatrix;\n"
                                      "uniform mat4 KL_MVPMatrix;\n"
                                      "uniform vec4 KL_Time;\n"
                                      "uniform vec4 KL_SinTime;\n"
                                      "uniform vec4 KL_CosTime;\n"
                                      "uniform vec4 KL_Random01;\n"
                                      "//KL INCLUDES END\n\n";

// Indexed by the built-in uniform enum. The order must match that enum, because updateUniforms
// stores each lookup at the same index.
const char* const kBuiltinUniformNames[kKLUniform_MAX] = {
    kKLUniformPMatrix_s, kKLUniformMVMatrix_s, kKLUniformMVPMatrix_s, kKLUniformTime_s,
    kKLUniformSinTime_s, kKLUniformCosTime_s,  kKLUniformRandom01_s,  kKLUniformSampler_s,
};

// The compiler's message and the source that failed, for the report before the process ends.
void reportCompileFailure(GLuint shader, GLenum type)
{
    GLint logLength = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &logLength);
    // One extra zeroed element keeps the text terminated, so an empty or missing log prints as an
    // empty string.
    std::vector<GLchar> log(static_cast<size_t>(logLength > 0 ? logLength : 0) + 1, '\0');
    if (logLength > 0)
    {
        glGetShaderInfoLog(shader, logLength, nullptr, log.data());
    }
    GLint sourceLength = 0;
    glGetShaderiv(shader, GL_SHADER_SOURCE_LENGTH, &sourceLength);
    std::vector<GLchar> source(static_cast<size_t>(sourceLength > 0 ? sourceLength : 0) + 1, '\0');
    if (sourceLength > 0)
    {
        glGetShaderSource(shader, sourceLength, nullptr, source.data());
    }
    std::fprintf(stderr, "Kiln: failed to compile the %s shader:\n%s\n%s\n",
                 type == GL_VERTEX_SHADER ? "vertex" : "fragment", log.data(), source.data());
    std::fflush(stderr);
}

void* copyOrDie(const GLvoid* data, unsigned int bytes)
{
    // The process ends when no memory is available, so callers never receive a null copy.
    void* copy = std::malloc(bytes);
    if (copy == nullptr)
    {
        std::exit(-1);
    }
    std::memcpy(copy, data, bytes);
    return copy;
}

// Forgets every remembered uniform value.
void freeUniformCache(tHashUniformEntry*& cache)
{
    tHashUniformEntry* entry = nullptr;
    tHashUniformEntry* tmp = nullptr;
    // HASH_ITER keeps the next entry in tmp, so the current entry can be deleted inside the loop;
    // deleting the last entry leaves the cache null.
    HASH_ITER(hh, cache, entry, tmp)
    {
        HASH_DEL(cache, entry);
        std::free(entry->value);
        std::free(entry);
    }
}
} // namespace

KLGLProgram::KLGLProgram()
    : m_uProgram(0), m_uVertShader(0), m_uFragShader(0), m_uUniforms(), m_pHashForUniforms(nullptr), m_bUsesTime(false)
{
}

KLGLProgram::~KLGLProgram()
{
    if (m_uProgram != 0)
    {
        klGLDeleteProgram(m_uProgram);
    }
    freeUniformCache(m_pHashForUniforms);
}

bool KLGLProgram::initWithVertexShaderByteArray(const GLchar* vShaderByteArray, const GLchar* fShaderByteArray)
{
    m_uProgram = glCreateProgram();

    // Cleared so that link deletes only the shaders made by this call. A null source leaves its
    // stage at 0, and that stage is not attached.
    m_uVertShader = 0;
    m_uFragShader = 0;
    if (vShaderByteArray != nullptr && !compileShader(&m_uVertShader, GL_VERTEX_SHADER, vShaderByteArray))
    {
        return false;
    }
    if (fShaderByteArray != nullptr && !compileShader(&m_uFragShader, GL_FRAGMENT_SHADER, fShaderByteArray))
    {
        return false;
    }
    if (m_uVertShader != 0)
    {
        glAttachShader(m_uProgram, m_uVertShader);
    }
    if (m_uFragShader != 0)
    {
        glAttachShader(m_uProgram, m_uFragShader);
    }

    // Values remembered for an earlier program would suppress sends to this one, so the cache
    // starts empty.
    freeUniformCache(m_pHashForUniforms);
    return true;
}

bool KLGLProgram::compileShader(GLuint* shader, GLenum type, const GLchar* source)
{
    if (source == nullptr)
    {
        return false;
    }
    *shader = glCreateShader(type);
    if (*shader == 0)
    {
        // No shader object (no current GL context): nothing was compiled, nothing failed.
        return false;
    }
    // glShaderSource joins the three strings in this order: precision line, prelude, then the
    // shader's own source. The null length array means each string is read up to its terminator.
    const GLchar* sources[] = {
        type == GL_VERTEX_SHADER ? kVertexPrecision : kFragmentPrecision,
        kUniformPrelude,
        source,
    };
    glShaderSource(*shader, 3, sources, nullptr);
    glCompileShader(*shader);

    GLint status = GL_FALSE;
    glGetShaderiv(*shader, GL_COMPILE_STATUS, &status);
    // A compile error is fatal. The report is flushed before abort so that it is not lost.
    if (status == GL_FALSE)
    {
        reportCompileFailure(*shader, type);
        std::abort();
    }
    return status == GL_TRUE;
}

void KLGLProgram::addAttribute(const char* attributeName, GLuint index)
{
    // Bindings take effect only at the next link, so these calls belong between init and link.
    glBindAttribLocation(m_uProgram, index, attributeName);
}

bool KLGLProgram::link()
{
    glLinkProgram(m_uProgram);

    // The shader objects stay attached and go away with the program. Zeroing the handles
    // afterwards keeps a second link from deleting them again.
    if (m_uVertShader != 0)
    {
        glDeleteShader(m_uVertShader);
    }
    if (m_uFragShader != 0)
    {
        glDeleteShader(m_uFragShader);
    }
    m_uVertShader = 0;
    m_uFragShader = 0;

    GLint status = GL_FALSE;
    glGetProgramiv(m_uProgram, GL_LINK_STATUS, &status);
    return status == GL_TRUE;
}

void KLGLProgram::updateUniforms()
{
    // Program 0 is never a linked program (none could be created): it has no uniforms.
    for (int i = 0; i < kKLUniform_MAX; ++i)
    {
        m_uUniforms[i] = m_uProgram != 0 ? glGetUniformLocation(m_uProgram, kBuiltinUniformNames[i]) : -1;
    }
    // Uniforms a shader never uses are inactive and report -1. Time values are therefore computed
    // on each draw only for programs that read at least one of these three.
    m_bUsesTime = m_uUniforms[kKLUniformTime] != -1 || m_uUniforms[kKLUniformSinTime] != -1 ||
                  m_uUniforms[kKLUniformCosTime] != -1;

    // glUniform acts on the current program, so this program must be in use before the sampler is
    // set.
    use();
    // Every program samples texture unit 0.
    setUniformLocationWith1i(m_uUniforms[kKLUniformSampler], 0);
}

void KLGLProgram::use()
{
    klGLUseProgram(m_uProgram);
}

bool KLGLProgram::updateUniformLocation(GLint location, const GLvoid* data, unsigned int bytes)
{
    // A location of -1 stands for an inactive or unknown uniform; nothing is stored and nothing is
    // sent.
    if (location < 0)
    {
        return false;
    }
    tHashUniformEntry* element = nullptr;
    HASH_FIND_INT(m_pHashForUniforms, &location, element);
    // The first value sent to a location is stored and always reported as needing a send.
    if (element == nullptr)
    {
        element = static_cast<tHashUniformEntry*>(std::calloc(1, sizeof(tHashUniformEntry)));
        if (element == nullptr)
        {
            std::exit(-1);
        }
        element->location = location;
        element->value = copyOrDie(data, bytes);
        element->bytes = bytes;
        HASH_ADD_INT(m_pHashForUniforms, location, element);
        return true;
    }
    // The same length and the same bytes mean GL already holds this value.
    if (element->bytes == bytes && std::memcmp(element->value, data, bytes) == 0)
    {
        return false;
    }
    // A value of another length (a longer array at the same location) replaces the copy
    // rather than being compared or copied beyond it.
    if (element->bytes != bytes)
    {
        void* copy = copyOrDie(data, bytes);
        std::free(element->value);
        element->value = copy;
        element->bytes = bytes;
    }
    else
    {
        std::memcpy(element->value, data, bytes);
    }
    return true;
}

void KLGLProgram::setUniformLocationWith1i(GLint location, GLint i1)
{
    if (updateUniformLocation(location, &i1, sizeof(i1)))
    {
        glUniform1i(location, i1);
    }
}

void KLGLProgram::setUniformLocationWith1f(GLint location, GLfloat f1)
{
    if (updateUniformLocation(location, &f1, sizeof(f1)))
    {
        glUniform1f(location, f1);
    }
}

void KLGLProgram::setUniformLocationWith4f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3, GLfloat f4)
{
    const GLfloat floats[4] = {f1, f2, f3, f4};
    if (updateUniformLocation(location, floats, sizeof(floats)))
    {
        glUniform4f(location, f1, f2, f3, f4);
    }
}

void KLGLProgram::setUniformLocationWith4fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays)
{
    // Compares 16 bytes for each vec4, so two arrays compare 32 bytes.
    if (updateUniformLocation(location, floats, sizeof(GLfloat) * 4 * numberOfArrays))
    {
        glUniform4fv(location, static_cast<GLsizei>(numberOfArrays), floats);
    }
}

void KLGLProgram::setUniformLocationWithMatrix4fv(GLint location, const GLfloat* matrixArray,
                                                  unsigned int numberOfMatrices)
{
    // Each 4x4 float matrix accounts for 64 bytes of the comparison.
    if (updateUniformLocation(location, matrixArray, sizeof(GLfloat) * 16 * numberOfMatrices))
    {
        glUniformMatrix4fv(location, static_cast<GLsizei>(numberOfMatrices), GL_FALSE, matrixArray);
    }
}

void KLGLProgram::setUniformsForBuiltins()
{
    kmMat4 matrixP;
    kmMat4 matrixMV;
    kmMat4 matrixMVP;
    kmGLGetMatrix(KM_GL_PROJECTION, &matrixP);
    kmGLGetMatrix(KM_GL_MODELVIEW, &matrixMV);
    // MVP = P × MV, so a vertex is transformed by the modelview matrix first and then by the
    // projection.
    kmMat4Multiply(&matrixMVP, &matrixP, &matrixMV);

    setUniformLocationWithMatrix4fv(m_uUniforms[kKLUniformPMatrix], matrixP.mat, 1);
    setUniformLocationWithMatrix4fv(m_uUniforms[kKLUniformMVMatrix], matrixMV.mat, 1);
    setUniformLocationWithMatrix4fv(m_uUniforms[kKLUniformMVPMatrix], matrixMVP.mat, 1);

    if (m_bUsesTime)
    {
        // At 20 s of running time, KL_Time is (2, 20, 40, 80) and KL_SinTime is (2.5, 5, 10, sin
        // 20).
        const float time = static_cast<float>(klDirectorCalls().runningTime());
        setUniformLocationWith4f(m_uUniforms[kKLUniformTime], time / 10.0f, time, time * 2, time * 4);
        setUniformLocationWith4f(m_uUniforms[kKLUniformSinTime], time / 8.0f, time / 4.0f, time / 2.0f, std::sin(time));
        setUniformLocationWith4f(m_uUniforms[kKLUniformCosTime], time / 8.0f, time / 4.0f, time / 2.0f, std::cos(time));
    }

    if (m_uUniforms[kKLUniformRandom01] != -1)
    {
        // Each component is rand() scaled into the range 0 to 1 inclusive and drawn anew on every
        // call, so this value is almost never skipped by the cache.
        const float scale = 1.0f / static_cast<float>(RAND_MAX);
        const float r1 = static_cast<float>(std::rand()) * scale;
        const float r2 = static_cast<float>(std::rand()) * scale;
        const float r3 = static_cast<float>(std::rand()) * scale;
        const float r4 = static_cast<float>(std::rand()) * scale;
        setUniformLocationWith4f(m_uUniforms[kKLUniformRandom01], r1, r2, r3, r4);
    }
}

} // namespace kiln
