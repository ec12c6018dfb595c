/*
 * Tests the off-screen capture behind node grids on a live GL context from GLTest. The fixture
 * builds a second framebuffer backed by one RGBA texture, clears it to opaque white, and rebinds
 * the framebuffer that was current, so each test can tell whether a grabber bound and cleared the
 * capture target. FramebufferGrabber points a KLGrabber at that framebuffer, and CountingGrid
 * counts blit calls, so a node's visit can be checked without drawing a grid.
 */
#include "kiln/core/KLDirector.h"
#include "kiln/nodes/KLGrid.h"
#include "kiln/nodes/KLNode.h"
#include "tests/common/GLTestContext.h"

#include <gtest/gtest.h>

using namespace kiln;
using kiln::test::GLTest;

namespace
{

// A grabber drawing into a framebuffer of the test's own.
class FramebufferGrabber : public KLGrabber
{
public:
    // Sets the protected m_FBO directly to the framebuffer the fixture made.
    explicit FramebufferGrabber(GLuint framebuffer) { m_FBO = framebuffer; }
};

class CountingGrid : public KLGridBase
{
public:
    explicit CountingGrid(KLGrabber* grabber)
    {
        m_pGrabber = grabber;
        // Starts active so the first visit goes through the grabber.
        m_bActive = true;
    }
    void blit() override { ++blits; }

    int blits = 0;
};

GLint boundFramebuffer()
{
    GLint framebuffer = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    return framebuffer;
}

class GridTest : public GLTest
{
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        // A second target: one colour texture.
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        // Keeps the framebuffer GLTest had bound, which need not be 0, to restore it and to
        // compare against.
        screen = static_cast<GLuint>(boundFramebuffer());
        glGenFramebuffers(1, &capture);
        glBindFramebuffer(GL_FRAMEBUFFER, capture);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        // Opaque white, so a later clear to transparent black by the grabber shows in the pixel
        // read.
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glBindFramebuffer(GL_FRAMEBUFFER, screen);
    }
    void TearDown() override
    {
        glBindFramebuffer(GL_FRAMEBUFFER, screen);
        glDeleteFramebuffers(1, &capture);
        glDeleteTextures(1, &texture);
        GLTest::TearDown();
    }

    GLuint screen = 0;
    GLuint capture = 0;
    GLuint texture = 0;
};

TEST_F(GridTest, GrabberCapturesIntoItsFramebufferAndRestoresTheScreen)
{
    // A clear colour distinct from the grabber's, to check that afterRender restores it.
    glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    FramebufferGrabber* grabber = new FramebufferGrabber(capture);

    grabber->beforeRender(nullptr);
    EXPECT_EQ(boundFramebuffer(), static_cast<GLint>(capture));
    // Cleared to transparent black.
    EXPECT_TRUE(pixelNear(5, 5, klColor4BMake(0, 0, 0, 0), 0));
    EXPECT_EQ(kiln::test::GLTestContext::readPixel(5, 5).a, 0);

    grabber->afterRender(nullptr);
    EXPECT_EQ(boundFramebuffer(), static_cast<GLint>(screen));
    GLfloat clearColor[4] = {0, 0, 0, 0};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColor);
    EXPECT_FLOAT_EQ(clearColor[0], 0.25f);
    EXPECT_FLOAT_EQ(clearColor[1], 0.5f);
    EXPECT_FLOAT_EQ(clearColor[2], 0.75f);
    grabber->release();
}

TEST_F(GridTest, ActiveGridBracketsTheVisitAndRestoresTheProjection)
{
    KLDirector* director = KLDirector::sharedDirector();
    const klDirectorProjection projection = director->getProjection();

    FramebufferGrabber* grabber = new FramebufferGrabber(capture);
    CountingGrid* grid = new CountingGrid(grabber);
    KLNode* node = new KLNode();
    node->setGrid(grid);

    // An active grid must blit once, leave the screen framebuffer bound and restore the director's
    // projection.
    node->visit();
    EXPECT_EQ(grid->blits, 1);
    EXPECT_EQ(boundFramebuffer(), static_cast<GLint>(screen));
    EXPECT_EQ(director->getProjection(), projection);

    // Once inactive the visit must skip the grid: the count stays at 1.
    grid->setActive(false);
    node->visit();
    EXPECT_EQ(grid->blits, 1);

    node->release();
    grid->release();
}

} // namespace
