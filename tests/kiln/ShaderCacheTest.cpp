/*
 * Checks the built-in programs the shader cache hands out, inside a GL test context. The first
 * table confirms that each key links and binds position, colour and texture coordinates to the
 * fixed attribute indices. It also checks that each program exposes the uniforms its shader needs.
 * The second table draws a full-screen quad with each program and compares the centre pixel with a
 * value worked out by hand. The last test covers the cache itself: repeated lookups, unknown keys,
 * and a purge that leaves a retained program usable.
 */
#include "kiln/gl/KLGLProgram.h"
#include "kiln/gl/KLShaderCache.h"
#include "kiln/gl/klGLStateCache.h"
#include "tests/common/GLTestContext.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using namespace kiln;
using kiln::test::GLTest;

namespace
{

struct BuiltinCase
{
    const char* key;
    // Whether the program has the colour attribute; without it, the location lookup returns -1.
    bool color;
    bool texCoords;
    // Uniforms of the program's own besides the built-in ones.
    std::vector<std::string> ownUniforms;
};

std::ostream& operator<<(std::ostream& out, const BuiltinCase& c)
{
    return out << c.key;
}

const BuiltinCase kBuiltins[] = {
    {"ShaderPositionTextureColor", true, true, {"KL_Texture0"}},
    {"ShaderPositionTextureColorAlphaTest", true, true, {"KL_Texture0", "KL_alpha_value"}},
    {"ShaderPositionColor", true, false, {}},
    {"ShaderPositionTexture", false, true, {"KL_Texture0"}},
    {"ShaderPositionTexture_uColor", false, true, {"KL_Texture0", "u_color"}},
    {"ShaderPositionTextureA8Color", true, true, {"KL_Texture0"}},
    {"ShaderPosition_uColor", false, false, {"u_color", "u_pointSize"}},
    {"ShaderPositionLengthTextureColor", true, true, {}},
    {"Shader_ControlSwitch", true, true, {"u_texture", "u_mask"}},
};

class BuiltinProgram : public GLTest, public ::testing::WithParamInterface<BuiltinCase>
{
};

TEST_P(BuiltinProgram, LinksWithTheFixedAttributeIndices)
{
    const BuiltinCase& c = GetParam();
    KLGLProgram* program = KLShaderCache::sharedShaderCache()->programForKey(c.key);
    ASSERT_NE(program, nullptr);
    const GLuint id = program->getProgram();

    GLint linked = GL_FALSE;
    glGetProgramiv(id, GL_LINK_STATUS, &linked);
    ASSERT_EQ(linked, GL_TRUE);

    EXPECT_EQ(glGetAttribLocation(id, kKLAttributeNamePosition), kKLVertexAttrib_Position);
    // GL reports -1 for an attribute name the linked program lacks.
    EXPECT_EQ(glGetAttribLocation(id, kKLAttributeNameColor), c.color ? kKLVertexAttrib_Color : -1);
    EXPECT_EQ(glGetAttribLocation(id, kKLAttributeNameTexCoord), c.texCoords ? kKLVertexAttrib_TexCoords : -1);

    // Every built-in program reads the model-view-projection matrix.
    EXPECT_GE(glGetUniformLocation(id, "KL_MVPMatrix"), 0);
    for (const std::string& name : c.ownUniforms)
    {
        EXPECT_GE(glGetUniformLocation(id, name.c_str()), 0) << name;
    }
    // No built-in program reads the random vector (which would consume rand()).
    EXPECT_EQ(glGetUniformLocation(id, "KL_Random01"), -1);
}

INSTANTIATE_TEST_SUITE_P(All, BuiltinProgram, ::testing::ValuesIn(kBuiltins),
                         [](const ::testing::TestParamInfo<BuiltinCase>& info) { return std::string(info.param.key); });

// --- What each program draws --------------------------------------------------------------------

// One full-screen quad drawn with a program, a constant vertex colour and texture coordinate,
// a 1 × 1 texture on unit 0 and a 1 × 1 mask texture on unit 1, blended (source alpha, one
// minus source alpha) over black: the pixel shows rgb × alpha of the fragment.
struct OutputCase
{
    const char* name;
    const char* key;
    klColor4B texel;
    klColor4B maskTexel;
    klColor4F vertexColor;
    klTex2F texCoord;
    // The uniforms the program has of its own (u_color, KL_alpha_value); NaN leaves one unset.
    klColor4F uColor;
    float alphaValue;
    klColor4B expected;
};

std::ostream& operator<<(std::ostream& out, const OutputCase& c)
{
    return out << c.name;
}

// An alpha of 128 is about 0.502, which is why half-alpha cases show roughly half of each channel.
constexpr klColor4B kTexel = {200, 100, 50, 255};
constexpr klColor4B kHalfTexel = {200, 100, 50, 128};
constexpr klColor4B kOpaqueMask = {0, 0, 0, 255};
constexpr klColor4B kHalfMask = {0, 0, 0, 128};
constexpr klColor4F kWhite = {1, 1, 1, 1};
constexpr klColor4F kBlueish = {0.2f, 0.4f, 0.8f, 1.0f};

// Each expected pixel is the shader colour times its alpha. ColourTimesTexture gives (200,100,50)
// × (1,0.5,1) = (200,50,50). AlphaTestKeepsAboveThreshold passes because 0.502 > 0.4, and blending
// halves the texel to (100,50,25). ColourWithTextureAlpha gives 0.2 × 0.502 × 255 ≈ 26.
// PremultipliedInsideTheUnitCircle has length(0.3,0.4) = 0.5 < 1; rgb × 0.5 = (0.5,0.25,0),
// blended × 0.5 again, which is (64,32,0). At (0.8,0.8) the length is about 1.13, so that case
// stays black.
const OutputCase kOutputs[] = {
    {"ColourTimesTexture",
     "ShaderPositionTextureColor",
     kTexel,
     kOpaqueMask,
     {1, 0.5f, 1, 1},
     {0.5f, 0.5f},
     kWhite,
     0,
     {200, 50, 50, 255}},
    {"AlphaTestKeepsAboveThreshold",
     "ShaderPositionTextureColorAlphaTest",
     kHalfTexel,
     kOpaqueMask,
     kWhite,
     {0.5f, 0.5f},
     kWhite,
     0.4f,
     {100, 50, 25, 255}},
    {"AlphaTestDiscardsAtOrBelowThreshold",
     "ShaderPositionTextureColorAlphaTest",
     kHalfTexel,
     kOpaqueMask,
     kWhite,
     {0.5f, 0.5f},
     kWhite,
     0.6f,
     {0, 0, 0, 255}},
    {"VertexColour",
     "ShaderPositionColor",
     kTexel,
     kOpaqueMask,
     kBlueish,
     {0.5f, 0.5f},
     kWhite,
     0,
     {51, 102, 204, 255}},
    {"TextureAlone",
     "ShaderPositionTexture",
     kTexel,
     kOpaqueMask,
     {0, 0, 0, 0},
     {0.5f, 0.5f},
     kWhite,
     0,
     {200, 100, 50, 255}},
    {"TextureTimesUniformColour",
     "ShaderPositionTexture_uColor",
     kTexel,
     kOpaqueMask,
     {0, 0, 0, 0},
     {0.5f, 0.5f},
     {0.5f, 1, 1, 1},
     0,
     {100, 100, 50, 255}},
    {"ColourWithTextureAlpha",
     "ShaderPositionTextureA8Color",
     kHalfTexel,
     kOpaqueMask,
     kBlueish,
     {0.5f, 0.5f},
     kWhite,
     0,
     {26, 51, 102, 255}},
    {"UniformColour",
     "ShaderPosition_uColor",
     kTexel,
     kOpaqueMask,
     {0, 0, 0, 0},
     {0.5f, 0.5f},
     kBlueish,
     0,
     {51, 102, 204, 255}},
    {"PremultipliedInsideTheUnitCircle",
     "ShaderPositionLengthTextureColor",
     kTexel,
     kOpaqueMask,
     {1, 0.5f, 0, 0.5f},
     {0.3f, 0.4f},
     kWhite,
     0,
     {64, 32, 0, 255}},
    {"TransparentOutsideTheUnitCircle",
     "ShaderPositionLengthTextureColor",
     kTexel,
     kOpaqueMask,
     {1, 0.5f, 0, 0.5f},
     {0.8f, 0.8f},
     kWhite,
     0,
     {0, 0, 0, 255}},
    {"TextureWithMaskAlpha",
     "Shader_ControlSwitch",
     kTexel,
     kHalfMask,
     kWhite,
     {0.5f, 0.5f},
     kWhite,
     0,
     {100, 50, 25, 255}},
};

class BuiltinProgramOutput : public GLTest, public ::testing::WithParamInterface<OutputCase>
{
protected:
    // Nearest filtering and edge clamping make every sample the single texel, whatever the
    // coordinate; the texture is left bound on the active unit.
    static GLuint makeTexture(const klColor4B& texel)
    {
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &texel);
        return texture;
    }
};

TEST_P(BuiltinProgramOutput, DrawsWhatItsKeyPromises)
{
    const OutputCase& c = GetParam();
    KLGLProgram* program = KLShaderCache::sharedShaderCache()->programForKey(c.key);
    ASSERT_NE(program, nullptr);
    const GLuint id = program->getProgram();

    const GLuint texture = makeTexture(c.texel);
    const GLuint mask = makeTexture(c.maskTexel);
    // Binding through the state-cache helpers keeps the cache's record of each unit in step with
    // GL.
    klGLBindTexture2DN(0, texture);
    klGLBindTexture2DN(1, mask);

    program->use();
    program->setUniformsForBuiltins();
    // Every program receives the same uniform calls; glGetUniformLocation gives -1 for any uniform
    // a program does not declare.
    program->setUniformLocationWith4f(glGetUniformLocation(id, "u_color"), c.uColor.r, c.uColor.g, c.uColor.b,
                                      c.uColor.a);
    program->setUniformLocationWith1f(glGetUniformLocation(id, "KL_alpha_value"), c.alphaValue);
    program->setUniformLocationWith1f(glGetUniformLocation(id, "u_pointSize"), 1.0f);
    program->setUniformLocationWith1i(glGetUniformLocation(id, "u_texture"), 0);
    program->setUniformLocationWith1i(glGetUniformLocation(id, "u_mask"), 1);

    // Four corners covering kWidth by kHeight, drawn as a strip of two triangles. Every vertex
    // carries the same colour and coordinate, so all fragments match.
    const GLfloat positions[] = {0, 0, kWidth, 0, 0, kHeight, kWidth, kHeight};
    const klColor4F colors[] = {c.vertexColor, c.vertexColor, c.vertexColor, c.vertexColor};
    const klTex2F texCoords[] = {c.texCoord, c.texCoord, c.texCoord, c.texCoord};
    klGLEnableVertexAttribs(kKLVertexAttribFlag_PosColorTex);
    // Attributes are read straight from these stack arrays, which stay alive until glDrawArrays
    // returns.
    glVertexAttribPointer(kKLVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, positions);
    glVertexAttribPointer(kKLVertexAttrib_Color, 4, GL_FLOAT, GL_FALSE, 0, colors);
    glVertexAttribPointer(kKLVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, 0, texCoords);
    klGLBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

    // Sampled at the centre, well inside both triangles.
    EXPECT_TRUE(pixelNear(kWidth / 2, kHeight / 2, c.expected));

    // Restores state shared with later tests: no attributes enabled, both textures deleted, and
    // unit 0 active.
    klGLEnableVertexAttribs(kKLVertexAttribFlag_None);
    klGLDeleteTexture(texture);
    klGLDeleteTexture(mask);
    glActiveTexture(GL_TEXTURE0);
}

INSTANTIATE_TEST_SUITE_P(All, BuiltinProgramOutput, ::testing::ValuesIn(kOutputs),
                         [](const ::testing::TestParamInfo<OutputCase>& info) { return std::string(info.param.name); });

// --- The cache ---------------------------------------------------------------------------------

using ShaderCacheTest = GLTest;

TEST_F(ShaderCacheTest, HandsOutTheSameProgramUntilPurged)
{
    KLShaderCache* cache = KLShaderCache::sharedShaderCache();
    EXPECT_EQ(KLShaderCache::sharedShaderCache(), cache);
    KLGLProgram* program = cache->programForKey("ShaderPositionColor");
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(cache->programForKey("ShaderPositionColor"), program);
    EXPECT_EQ(cache->programForKey("NoSuchShader"), nullptr);
    // A null key is answered with null rather than a lookup.
    EXPECT_EQ(cache->programForKey(nullptr), nullptr);

    // A holder keeps its program (and the GL program) through a purge.
    program->retain();
    KLShaderCache::purgeSharedShaderCache();
    EXPECT_EQ(program->retainCount(), 1u);
    EXPECT_TRUE(glIsProgram(program->getProgram()));
    KLGLProgram* rebuilt = KLShaderCache::sharedShaderCache()->programForKey("ShaderPositionColor");
    ASSERT_NE(rebuilt, nullptr);
    // The lookup after the purge builds a separate GL program.
    EXPECT_NE(rebuilt->getProgram(), program->getProgram());

    // Releasing the last holder deletes the GL program.
    const GLuint id = program->getProgram();
    // A program that is still current is only flagged when deleted and keeps answering
    // glIsProgram, so it is unbound first.
    klGLUseProgram(0);
    program->release();
    EXPECT_FALSE(glIsProgram(id));
}

} // namespace
