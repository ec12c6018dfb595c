/*
 * Checks the GL program wrapper and the engine's GL state cache against a live test context by
 * reading state back from GL after each call. The probe shaders use every built-in matrix and time
 * uniform plus a uniform array, so none of them is dropped as inactive at link time. Several tests
 * change GL behind the cache's back with raw gl* calls, then repeat the remembered value through
 * the wrapper; if GL still holds the raw value, the wrapper skipped the call. GLProgramTest builds
 * and uses a fresh probe program for each test, while GLStateCacheTest gets only the base context.
 */
#include "kiln/core/KLDirector.h"
#include "kiln/gl/KLGLProgram.h"
#include "kiln/gl/KLShaderCache.h"
#include "kiln/gl/klGLExtensions.h"
#include "kiln/gl/klGLStateCache.h"
#include "kiln/kazmath/kmGLMatrix.h"
#include "tests/common/GLTestContext.h"

#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

using namespace kiln;
using kiln::test::GLTest;

namespace
{

// Uses every matrix and time uniform, the random vector and a vec4 array, so that all of them
// stay active after linking.
const GLchar* const kProbeVertex = R"(
attribute vec4 a_position;
uniform vec4 u_values[2];
varying vec4 v_sum;
void main()
{
    gl_Position = KL_MVPMatrix * a_position;
    v_sum = KL_PMatrix[0] + KL_MVMatrix[0] + KL_Time + KL_SinTime + KL_CosTime + KL_Random01
          + u_values[0] + u_values[1];
}
)";

// Writing the varying out keeps v_sum, and so every uniform summed into it, in use.
const GLchar* const kProbeFragment = R"(
varying vec4 v_sum;
void main()
{
    gl_FragColor = v_sum;
}
)";

KLGLProgram* makeProbeProgram()
{
    // Initialisation compiles the shaders, the position attribute is bound before linking so that
    // link fixes its index, and uniforms are set up only after linking. The caller owns the result
    // and frees it with release().
    KLGLProgram* program = new KLGLProgram();
    EXPECT_TRUE(program->initWithVertexShaderByteArray(kProbeVertex, kProbeFragment));
    program->addAttribute(kKLAttributeNamePosition, kKLVertexAttrib_Position);
    EXPECT_TRUE(program->link());
    program->updateUniforms();
    return program;
}

std::vector<GLfloat> uniformValues(GLuint program, const char* name, size_t count)
{
    // Prefilled with -1 so slots GL did not write stand out; count must match the uniform's
    // component count, because glGetUniformfv writes all of them.
    std::vector<GLfloat> values(count, -1.0f);
    glGetUniformfv(program, glGetUniformLocation(program, name), values.data());
    return values;
}

class GLProgramTest : public GLTest
{
protected:
    void SetUp() override
    {
        // The base class sets up the context first, since the program's GL objects need one.
        GLTest::SetUp();
        program = makeProbeProgram();
        program->use();
    }
    void TearDown() override
    {
        // Released before the base TearDown removes the context it lives in.
        program->release();
        GLTest::TearDown();
    }

    GLint location(const char* name) const { return glGetUniformLocation(program->getProgram(), name); }

    KLGLProgram* program = nullptr;
};

TEST_F(GLProgramTest, MatrixIsSentOnlyWhenItChanges)
{
    const GLint where = location("KL_MVMatrix");
    ASSERT_GE(where, 0);
    kmMat4 first;
    kmMat4Translation(&first, 1, 2, 3);
    // The first value at a location is always sent and remembered.
    program->setUniformLocationWithMatrix4fv(where, first.mat, 1);
    EXPECT_EQ(uniformValues(program->getProgram(), "KL_MVMatrix", 16), std::vector<GLfloat>(first.mat, first.mat + 16));

    // Overwritten behind the cache's back: an unchanged value is not sent again.
    kmMat4 other;
    kmMat4Identity(&other);
    glUniformMatrix4fv(where, 1, GL_FALSE, other.mat);
    // The value equals the cached one, so nothing reaches GL and the identity written behind the
    // cache stays.
    program->setUniformLocationWithMatrix4fv(where, first.mat, 1);
    EXPECT_EQ(uniformValues(program->getProgram(), "KL_MVMatrix", 16), std::vector<GLfloat>(other.mat, other.mat + 16));

    // One element changed: sent.
    first.mat[13] = 9.0f;
    // Changing a single float makes the whole matrix differ, so it is sent.
    program->setUniformLocationWithMatrix4fv(where, first.mat, 1);
    EXPECT_EQ(uniformValues(program->getProgram(), "KL_MVMatrix", 16), std::vector<GLfloat>(first.mat, first.mat + 16));

    // A negative location is ignored by every setter.
    program->setUniformLocationWith1i(-1, 5);
    program->setUniformLocationWith1f(-1, 5.0f);
    program->setUniformLocationWith4f(-1, 1, 2, 3, 4);
    program->setUniformLocationWithMatrix4fv(-1, first.mat, 1);
    // None of the calls with location -1 raises a GL error.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Each step: the bytes set at a location and whether they have to be sent.
struct CacheStep
{
    // Arbitrary locations; the cache is keyed per location, so 4 is new even with the same bytes
    // as 3.
    GLint location;
    std::vector<GLfloat> value;
    bool sent;
};

TEST_F(GLProgramTest, UniformCacheComparesWholeValuesOfAnyLength)
{
    const std::vector<CacheStep> steps = {
        {3, {1, 2, 3, 4}, true},
        {3, {1, 2, 3, 4}, false},
        // A longer value at the same location: its tail is new, so it is sent and kept whole.
        {3, {1, 2, 3, 4, 5, 6, 7, 8}, true},
        {3, {1, 2, 3, 4, 5, 6, 7, 8}, false},
        {3, {1, 2, 3, 4, 5, 6, 7, 9}, true},
        // Shorter again: another value, sent.
        {3, {1, 2, 3, 4}, true},
        {3, {1, 2, 3, 4}, false},
        {4, {1, 2, 3, 4}, true},
        {-1, {1, 2, 3, 4}, false},
    };
    for (size_t i = 0; i < steps.size(); ++i)
    {
        const CacheStep& step = steps[i];
        // The length is in bytes (four floats are 16), and the return value says whether the value
        // differed from the cached one.
        EXPECT_EQ(program->updateUniformLocation(step.location, step.value.data(),
                                                 static_cast<unsigned int>(step.value.size() * sizeof(GLfloat))),
                  step.sent)
            << "step " << i;
    }
}

TEST_F(GLProgramTest, LongerArrayAtTheSameLocationReachesGL)
{
    const GLint where = location("u_values");
    ASSERT_GE(where, 0);
    const GLfloat one[4] = {1, 2, 3, 4};
    const GLfloat two[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    program->setUniformLocationWith4fv(where, one, 1);
    // The first vec4 matches what was cached, but the longer length makes this a new value, so
    // u_values[1] reaches GL as 5, 6, 7, 8.
    program->setUniformLocationWith4fv(where, two, 2);
    EXPECT_EQ(uniformValues(program->getProgram(), "u_values[1]", 4), (std::vector<GLfloat>{5, 6, 7, 8}));
}

TEST_F(GLProgramTest, BuiltinsCarryTheMatrixStackAndTheDirectorsClock)
{
    // A fresh director at 60 frames a second, 300 frames on: t = 5 seconds.
    KLDirector::sharedDirector()->purgeDirector();
    KLDirector* director = KLDirector::sharedDirector();
    ASSERT_DOUBLE_EQ(director->getAnimationInterval(), 1.0 / 60);
    // Each main loop call advances one frame: 300 frames at 1/60 seconds each give t = 5.
    while (director->getTotalFrames() < 300)
    {
        director->mainLoop();
    }
    ASSERT_EQ(director->getTotalFrames(), 300u);

    // The director's purge also drops the engine's programs and GL state; this test's program
    // stays valid.
    GLTest::SetUp();
    // Moves the modelview off identity so that MV, P and MVP are distinguishable.
    kmGLTranslatef(3, 4, 0);

    program->use();
    program->setUniformsForBuiltins();

    kmMat4 p;
    kmMat4 mv;
    kmMat4 mvp;
    kmGLGetMatrix(KM_GL_PROJECTION, &p);
    kmGLGetMatrix(KM_GL_MODELVIEW, &mv);
    // MVP is the projection times the modelview, in that order.
    kmMat4Multiply(&mvp, &p, &mv);
    EXPECT_EQ(uniformValues(program->getProgram(), "KL_PMatrix", 16), std::vector<GLfloat>(p.mat, p.mat + 16));
    EXPECT_EQ(uniformValues(program->getProgram(), "KL_MVMatrix", 16), std::vector<GLfloat>(mv.mat, mv.mat + 16));
    EXPECT_EQ(uniformValues(program->getProgram(), "KL_MVPMatrix", 16), std::vector<GLfloat>(mvp.mat, mvp.mat + 16));

    const float sin5 = std::sin(5.0f);
    const float cos5 = std::cos(5.0f);
    // The expected values are t/10, t, 2t, 4t. The sine and cosine vectors hold t/8, t/4, t/2 as
    // is, and only their last component is sin(t) or cos(t).
    EXPECT_EQ(uniformValues(program->getProgram(), "KL_Time", 4), (std::vector<GLfloat>{0.5f, 5, 10, 20}));
    EXPECT_EQ(uniformValues(program->getProgram(), "KL_SinTime", 4), (std::vector<GLfloat>{0.625f, 1.25f, 2.5f, sin5}));
    EXPECT_EQ(uniformValues(program->getProgram(), "KL_CosTime", 4), (std::vector<GLfloat>{0.625f, 1.25f, 2.5f, cos5}));
}

TEST_F(GLProgramTest, OnlyAProgramWithTheRandomVectorDrawsFromRand)
{
    std::srand(7);
    std::array<float, 4> expected;
    for (float& value : expected)
    {
        // Each component is one rand() scaled into [0, 1] by RAND_MAX.
        value = static_cast<float>(std::rand()) / static_cast<float>(RAND_MAX);
    }
    // The fifth value after seeding shows that setting the built-ins consumed exactly four draws.
    const int afterFour = std::rand();

    std::srand(7);
    program->setUniformsForBuiltins();
    const std::vector<GLfloat> random = uniformValues(program->getProgram(), "KL_Random01", 4);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(random[i], expected[i]) << i;
    }
    EXPECT_EQ(std::rand(), afterFour);

    // The built-in programs have no random vector: drawing with them leaves rand() alone, so a
    // seeded game sees the same sequence whatever is drawn.
    std::srand(7);
    const int first = std::rand();
    std::srand(7);
    // Three built-in programs, none of which declares the random vector.
    for (const char* key : {kKLShader_PositionColor, kKLShader_PositionTextureColor, kKLShader_Position_uColor})
    {
        KLShaderCache::sharedShaderCache()->programForKey(key)->setUniformsForBuiltins();
    }
    EXPECT_EQ(std::rand(), first);
}

TEST_F(GLProgramTest, ShaderThatFailsToCompileEndsTheProcessWithTheCompilerMessage)
{
    // The child re-runs this test alone, with a GL context of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The regex requires the engine's message followed by the compiler log that names the
    // undeclared identifier.
    EXPECT_DEATH(
        {
            KLGLProgram* broken = new KLGLProgram();
            broken->initWithVertexShaderByteArray(kProbeVertex, "void main() { gl_FragColor = undeclared; }");
        },
        "failed to compile the fragment shader:.*undeclared");
}

// --- The GL state cache -------------------------------------------------------------------------

using GLStateCacheTest = GLTest;

GLint glInteger(GLenum name)
{
    // -1 stays if GL does not write the value.
    GLint value = -1;
    glGetIntegerv(name, &value);
    return value;
}

TEST_F(GLStateCacheTest, ProgramReachesGLOnlyWhenItChanges)
{
    KLGLProgram* a = makeProbeProgram();
    KLGLProgram* b = makeProbeProgram();

    klGLUseProgram(a->getProgram());
    EXPECT_EQ(glInteger(GL_CURRENT_PROGRAM), static_cast<GLint>(a->getProgram()));

    glUseProgram(0);
    // The cache still remembers a, so GL keeps the 0 written behind it.
    klGLUseProgram(a->getProgram());
    EXPECT_EQ(glInteger(GL_CURRENT_PROGRAM), 0) << "a repeated program must not reach GL";

    klGLUseProgram(b->getProgram());
    EXPECT_EQ(glInteger(GL_CURRENT_PROGRAM), static_cast<GLint>(b->getProgram()));

    // After invalidation the next use reaches GL even when it names the remembered program.
    glUseProgram(0);
    // Forgets every remembered binding, so the next call reaches GL even if it repeats the
    // remembered program.
    klGLInvalidateStateCache();
    klGLUseProgram(b->getProgram());
    EXPECT_EQ(glInteger(GL_CURRENT_PROGRAM), static_cast<GLint>(b->getProgram()));
    klGLUseProgram(a->getProgram());
    b->release();
    a->release();
}

TEST_F(GLStateCacheTest, BlendOneZeroSwitchesBlendingOff)
{
    // GL_ONE, GL_ZERO is plain replacement, which the wrapper applies by disabling blending.
    klGLBlendFunc(GL_ONE, GL_ZERO);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));

    klGLBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(glInteger(GL_BLEND_SRC_RGB), GL_SRC_ALPHA);
    EXPECT_EQ(glInteger(GL_BLEND_DST_RGB), GL_ONE_MINUS_SRC_ALPHA);

    glBlendFunc(GL_ONE, GL_ONE);
    // This pair was remembered from the earlier call, so GL keeps GL_ONE.
    klGLBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(glInteger(GL_BLEND_SRC_RGB), GL_ONE) << "a repeated pair must not reach GL";

    klGLBlendFunc(GL_ONE, GL_ZERO);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

TEST_F(GLStateCacheTest, TextureBindingsAreRememberedPerUnitUntilDeleted)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);

    // The unit-less form binds on unit 0 and makes it active.
    klGLBindTexture2D(texture);
    EXPECT_EQ(glInteger(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
    EXPECT_EQ(glInteger(GL_TEXTURE_BINDING_2D), static_cast<GLint>(texture));

    glBindTexture(GL_TEXTURE_2D, 0);
    klGLBindTexture2D(texture);
    EXPECT_EQ(glInteger(GL_TEXTURE_BINDING_2D), 0) << "a repeated binding must not reach GL";

    // The same texture on unit 3, then deleted: GL unbinds it everywhere and may give its name
    // to the next texture, whose binding must reach GL on every unit.
    klGLBindTexture2DN(3, texture);
    EXPECT_EQ(glInteger(GL_ACTIVE_TEXTURE), GL_TEXTURE3);
    EXPECT_EQ(glInteger(GL_TEXTURE_BINDING_2D), static_cast<GLint>(texture));
    // Deleting forgets the name on every unit, so a reused name is bound again rather than
    // skipped.
    klGLDeleteTexture(texture);
    GLuint reused = 0;
    glGenTextures(1, &reused);
    klGLBindTexture2DN(3, reused);
    EXPECT_EQ(glInteger(GL_TEXTURE_BINDING_2D), static_cast<GLint>(reused));
    klGLBindTexture2D(reused);
    EXPECT_EQ(glInteger(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
    EXPECT_EQ(glInteger(GL_TEXTURE_BINDING_2D), static_cast<GLint>(reused));

    // A unit beyond the remembered ones is bound without being remembered.
    klGLBindTexture2DN(kKLMaxActiveTexture, reused);
    EXPECT_EQ(glInteger(GL_TEXTURE_BINDING_2D), static_cast<GLint>(reused));
    glActiveTexture(GL_TEXTURE0);
    klGLDeleteTexture(reused);
}

TEST_F(GLStateCacheTest, VertexAttribsUnbindTheVertexArrayAndFollowTheFlags)
{
    ASSERT_TRUE(klGLHasVertexArrayObjects());
    GLuint vao = 0;
    klGLGenVertexArrays(1, &vao);
    klGLBindVAO(vao);
    EXPECT_EQ(glInteger(GL_VERTEX_ARRAY_BINDING_OES), static_cast<GLint>(vao));

    auto enabled = [](GLuint index)
    {
        GLint value = -1;
        glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &value);
        return value != 0;
    };

    // Enabling attributes first unbinds the array object, so the enables do not end up in its
    // state.
    klGLEnableVertexAttribs(kKLVertexAttribFlag_Position | kKLVertexAttribFlag_Color);
    EXPECT_EQ(glInteger(GL_VERTEX_ARRAY_BINDING_OES), 0);
    EXPECT_TRUE(enabled(kKLVertexAttrib_Position));
    EXPECT_TRUE(enabled(kKLVertexAttrib_Color));
    EXPECT_FALSE(enabled(kKLVertexAttrib_TexCoords));

    // The flags are a full set: attributes left out are disabled.
    klGLEnableVertexAttribs(kKLVertexAttribFlag_TexCoords);
    EXPECT_FALSE(enabled(kKLVertexAttrib_Position));
    EXPECT_FALSE(enabled(kKLVertexAttrib_Color));
    EXPECT_TRUE(enabled(kKLVertexAttrib_TexCoords));

    // A repeated array object does not reach GL.
    klGLBindVAO(vao);
    // This unbinds without touching the cached array object, so the repeated klGLBindVAO(vao) is
    // skipped and GL stays at 0.
    klGLBindVertexArray(0);
    klGLBindVAO(vao);
    EXPECT_EQ(glInteger(GL_VERTEX_ARRAY_BINDING_OES), 0);

    klGLBindVAO(0);
    klGLDeleteVertexArrays(1, &vao);
    // Leaves every attribute disabled in both GL and the cache for the tests that follow.
    klGLEnableVertexAttribs(kKLVertexAttribFlag_None);
}

} // namespace
