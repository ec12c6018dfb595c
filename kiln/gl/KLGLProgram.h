#pragma once
// A GL program that nodes draw with. Every program binds its vertex attributes to the same
// fixed indices, so vertex data can be pointed at without asking the program. The program
// remembers the last value sent to each uniform location and sends a value again only when it
// changed. Main thread only.

#include "kiln/base/KLObject.h"

#include <GLES2/gl2.h>

namespace kiln
{

// Fixed attribute indices of every program.
enum
{
    kKLVertexAttrib_Position = 0,
    kKLVertexAttrib_Color = 1,
    kKLVertexAttrib_TexCoords = 2,
    kKLVertexAttrib_MAX,
};

// The built-in uniforms, in the order of the program's location table.
enum
{
    kKLUniformPMatrix,
    kKLUniformMVMatrix,
    kKLUniformMVPMatrix,
    kKLUniformTime,
    kKLUniformSinTime,
    kKLUniformCosTime,
    kKLUniformRandom01,
    kKLUniformSampler,
    kKLUniform_MAX,
};

// Names of the built-in uniforms.
#define kKLUniformPMatrix_s "KL_PMatrix"
#define kKLUniformMVMatrix_s "KL_MVMatrix"
#define kKLUniformMVPMatrix_s "KL_MVPMatrix"
#define kKLUniformTime_s "KL_Time"
#define kKLUniformSinTime_s "KL_SinTime"
#define kKLUniformCosTime_s "KL_CosTime"
#define kKLUniformRandom01_s "KL_Random01"
#define kKLUniformSampler_s "KL_Texture0"
// The alpha threshold of the alpha-test program.
#define kKLUniformAlphaTestValue "KL_alpha_value"

// Names of the vertex attributes in the built-in shaders.
#define kKLAttributeNameColor "a_color"
#define kKLAttributeNamePosition "a_position"
#define kKLAttributeNameTexCoord "a_texCoord"

struct tHashUniformEntry;

class KLGLProgram : public KLObject
{
public:
    KLGLProgram();
    // Deletes the program and frees the uniform cache.
    ~KLGLProgram() override;

    // Creates the program and compiles and attaches the shaders whose source is given. False
    // when a given shader cannot be created. A shader that does not compile ends the process
    // after its compiler message and source are written to standard error.
    bool initWithVertexShaderByteArray(const GLchar* vShaderByteArray, const GLchar* fShaderByteArray);
    // Binds an attribute name to an index; takes effect at the next link.
    void addAttribute(const char* attributeName, GLuint index);
    // Links and deletes the shader objects. False when GL reports the link as failed.
    bool link();
    // Looks up the built-in uniforms and points the sampler at texture unit 0.
    void updateUniforms();
    // Makes this the current program.
    void use();
    // Sends the matrices of the matrix stack, and the time and random values the program uses.
    void setUniformsForBuiltins();

    // The setters send only a value that differs from the last one sent to the location; a
    // negative location is ignored.
    void setUniformLocationWith1i(GLint location, GLint i1);
    void setUniformLocationWith1f(GLint location, GLfloat f1);
    void setUniformLocationWith4f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3, GLfloat f4);
    void setUniformLocationWith4fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays);
    void setUniformLocationWithMatrix4fv(GLint location, const GLfloat* matrixArray, unsigned int numberOfMatrices);

    GLuint getProgram() const { return m_uProgram; }

    // Creates and compiles one shader from the precision line, the built-in uniform
    // declarations and the source. False for a null source or when no shader can be created;
    // a compile error ends the process.
    bool compileShader(GLuint* shader, GLenum type, const GLchar* source);
    // True when the value must be sent: the location is valid and the value differs from the
    // one remembered for it (which it then replaces).
    bool updateUniformLocation(GLint location, const GLvoid* data, unsigned int bytes);

protected:
    GLuint m_uProgram;
    GLuint m_uVertShader;
    GLuint m_uFragShader;
    GLint m_uUniforms[kKLUniform_MAX];
    tHashUniformEntry* m_pHashForUniforms;
    bool m_bUsesTime;

private:
    KLGLProgram(const KLGLProgram&) = delete;
    KLGLProgram& operator=(const KLGLProgram&) = delete;
};

} // namespace kiln
