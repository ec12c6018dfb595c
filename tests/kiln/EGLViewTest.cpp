// The GL view: design resolution policies, the scissor in design points, the platform view's
// framebuffer on a real (headless) OpenGL ES context, and the GPU facts the configuration
// reads from that context.

#include "kiln/core/KLDirector.h"
#include "kiln/platform/KLApplication.h"
#include "kiln/platform/KLConfiguration.h"
#include "kiln/platform/KLEGLView.h"
#include "kiln/platform/KLEGLViewProtocol.h"
#include "kiln/platform/linux/EAGLView.h"
#include "kiln/platform/linux/KLDirectorCaller.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

using namespace kiln;

namespace
{

// Stub for the view protocol whose hooks do nothing, so the protocol's own resolution, naming and
// scissor arithmetic can be tested without a platform window.
class BareView : public KLEGLViewProtocol
{
public:
    void end() override {}
    bool isOpenGLReady() override { return false; }
    void swapBuffers() override {}
};

// One policy case: the frame and design size going in, then the expected scales, the design size
// after the policy, the viewport in frame pixels, and the visible size and origin in design
// points.
struct ResolutionCase
{
    const char* name;
    KLSize frame;
    KLSize design;
    ResolutionPolicy policy;
    float scaleX;
    float scaleY;
    KLSize designAfter;
    KLRect viewport;
    KLSize visibleSize;
    KLPoint visibleOrigin;
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const ResolutionCase& c, std::ostream* os)
{
    *os << c.name;
}

class DesignResolutionTest : public ::testing::TestWithParam<ResolutionCase>
{
protected:
    // setDesignResolutionSize also sets the director's window size, so the shared director is
    // purged after each case to keep the cases apart.
    void TearDown() override { KLDirector::sharedDirector()->purgeDirector(); }
};

// Viewport and visible values are given to a few decimals, so they are compared within a
// hundredth.
constexpr float kTolerance = 0.01f;

} // namespace

TEST_P(DesignResolutionTest, PolicyGivesScalesViewportAndVisibleArea)
{
    const ResolutionCase& c = GetParam();
    BareView view;
    // The frame is set first because the policy derives its scales from it.
    view.setFrameSize(c.frame.width, c.frame.height);
    // FixedHeight on 750 × 1334 over 640 × 960: the scale is 1334 / 960 = 1.389583, the design
    // width 750 / 1.389583 = 539.73 rounds up to 540, and 540 × 1.389583 = 750.375 is centred at x
    // = −0.1875; FixedWidth mirrors this with 750 / 640 = 1.171875 and a height of 1138.35 rounded
    // up to 1139.
    view.setDesignResolutionSize(c.design.width, c.design.height, c.policy);

    EXPECT_NEAR(view.getScaleX(), c.scaleX, 1e-5f);
    EXPECT_NEAR(view.getScaleY(), c.scaleY, 1e-5f);
    EXPECT_EQ(view.getDesignResolutionSize().width, c.designAfter.width);
    EXPECT_EQ(view.getDesignResolutionSize().height, c.designAfter.height);
    const KLRect& viewport = view.getViewPortRect();
    EXPECT_NEAR(viewport.origin.x, c.viewport.origin.x, kTolerance);
    EXPECT_NEAR(viewport.origin.y, c.viewport.origin.y, kTolerance);
    EXPECT_NEAR(viewport.size.width, c.viewport.size.width, kTolerance);
    EXPECT_NEAR(viewport.size.height, c.viewport.size.height, kTolerance);
    EXPECT_NEAR(view.getVisibleSize().width, c.visibleSize.width, kTolerance);
    EXPECT_NEAR(view.getVisibleSize().height, c.visibleSize.height, kTolerance);
    EXPECT_NEAR(view.getVisibleOrigin().x, c.visibleOrigin.x, kTolerance);
    EXPECT_NEAR(view.getVisibleOrigin().y, c.visibleOrigin.y, kTolerance);
    EXPECT_EQ(view.getResolutionPolicy(), c.policy);
    // The director's window takes the design size.
    EXPECT_EQ(KLDirector::sharedDirector()->getWinSize().width, c.designAfter.width);
    EXPECT_EQ(KLDirector::sharedDirector()->getWinSize().height, c.designAfter.height);

    // A zero dimension changes nothing.
    view.setDesignResolutionSize(0, 100, kResolutionExactFit);
    view.setDesignResolutionSize(100, 0, kResolutionExactFit);
    EXPECT_EQ(view.getResolutionPolicy(), c.policy);
    EXPECT_EQ(view.getDesignResolutionSize().width, c.designAfter.width);
}

// ShowAll takes the smaller ratio, min(640/640, 1136/960) = 1, and centres the 960-high viewport
// at y = (1136 − 960) / 2 = 88. NoBorder takes the larger, 1136/960 = 1.183333, so the viewport is
// 757.33 wide at x = −58.67, and only 640 / 1.183333 = 540.85 design points show, starting at x =
// 49.58. ExactFit scales each axis on its own: 640/320 = 2 and 1136/480 = 2.366667.
INSTANTIATE_TEST_SUITE_P(Policies, DesignResolutionTest,
                         ::testing::Values(ResolutionCase{"ShowAll",
                                                          {640, 1136},
                                                          {640, 960},
                                                          kResolutionShowAll,
                                                          1.0f,
                                                          1.0f,
                                                          {640, 960},
                                                          {0, 88, 640, 960},
                                                          {640, 960},
                                                          {0, 0}},
                                           ResolutionCase{"NoBorder",
                                                          {640, 1136},
                                                          {640, 960},
                                                          kResolutionNoBorder,
                                                          1.183333f,
                                                          1.183333f,
                                                          {640, 960},
                                                          {-58.6667f, 0, 757.3333f, 1136},
                                                          {540.8451f, 960},
                                                          {49.5775f, 0}},
                                           ResolutionCase{"FixedHeight",
                                                          {750, 1334},
                                                          {640, 960},
                                                          kResolutionFixedHeight,
                                                          1.389583f,
                                                          1.389583f,
                                                          {540, 960},
                                                          {-0.1875f, 0, 750.375f, 1334},
                                                          {540, 960},
                                                          {0, 0}},
                                           ResolutionCase{"ExactFit",
                                                          {640, 1136},
                                                          {320, 480},
                                                          kResolutionExactFit,
                                                          2.0f,
                                                          2.366667f,
                                                          {320, 480},
                                                          {0, 0, 640, 1136},
                                                          {320, 480},
                                                          {0, 0}},
                                           ResolutionCase{"FixedWidth",
                                                          {750, 1334},
                                                          {640, 960},
                                                          kResolutionFixedWidth,
                                                          1.171875f,
                                                          1.171875f,
                                                          {640, 1139},
                                                          {0, -0.3828f, 750, 1334.7656f},
                                                          {640, 1139},
                                                          {0, 0}}),
                         [](const ::testing::TestParamInfo<ResolutionCase>& info)
                         { return std::string(info.param.name); });

TEST(EGLViewProtocol, ViewNameIgnoresEmptyNamesAndCutsLongOnes)
{
    BareView view;
    // The empty and null names that follow leave "main" in place, and an 80-character name keeps
    // only its first 49 characters.
    view.setViewName("main");
    view.setViewName("");
    view.setViewName(nullptr);
    EXPECT_STREQ(view.getViewName(), "main");
    view.setViewName(std::string(80, 'x').c_str());
    EXPECT_EQ(std::string(view.getViewName()), std::string(49, 'x'));
}

TEST(EGLViewDeathTest, ContentScaleFactorIsRefusedOnceADesignResolutionIsSet)
{
    // The threadsafe style makes gtest re-execute the test binary for the child instead of running
    // the statement in a plain fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    KLEGLView* view = KLEGLView::sharedOpenGLView();
    view->setFrameSize(640, 960);
    // The shared view outlives this test, so an earlier test may already have set a policy; the
    // scale factor is only checked while none is set.
    if (view->getResolutionPolicy() == kResolutionUnKnown)
    {
        EXPECT_TRUE(view->setContentScaleFactor(2.0f));
        EXPECT_EQ(view->getScaleX(), 2.0f);
        EXPECT_EQ(view->getScaleY(), 2.0f);
    }
    view->setDesignResolutionSize(320, 480, kResolutionShowAll);
    // Once a policy is set, the call fails an assertion, and its text is matched here.
    EXPECT_DEATH(view->setContentScaleFactor(1.0f), "m_eResolutionPolicy == kResolutionUnKnown");
    // Setting the design resolution changed the director's window size, so the director is purged
    // to keep later tests apart.
    KLDirector::sharedDirector()->purgeDirector();
}

namespace
{

// A headless platform view made for each test; the engine's view is made fresh from it.
class PlatformViewTest : public ::testing::Test
{
protected:
    // Creates a headless platform view with the given size, colour format and depth format, and
    // makes its context current. A failed ASSERT here only returns from this helper, so the
    // calling test carries on.
    void makeView(int width, int height, const char* format, unsigned int depth)
    {
        platformView = new EAGLView();
        ASSERT_TRUE(platformView->initWithFrame(KLRect(0, 0, static_cast<float>(width), static_cast<float>(height)),
                                                format, depth, false, nullptr, false, 0));
        ASSERT_TRUE(platformView->makeCurrent());
    }

    void TearDown() override
    {
        // The check covers tests whose makeView failed before a view was stored.
        if (platformView != nullptr)
        {
            platformView->release();
        }
        // Releasing the platform view must clear the shared view pointer; a view still held
        // elsewhere would show up here.
        EXPECT_EQ(EAGLView::sharedEGLView(), nullptr);
    }

    EAGLView* platformView = nullptr;
};

// Formats to request and what the framebuffer should then report: the GL internal format for the
// colour format, then the red, green, blue, depth and stencil bit counts.
struct FramebufferCase
{
    const char* name;
    const char* colorFormat;
    unsigned int depthFormat;
    GLint internalFormat;
    GLint red;
    GLint green;
    GLint blue;
    GLint depth;
    GLint stencil;
};

void PrintTo(const FramebufferCase& c, std::ostream* os)
{
    *os << c.name;
}

class FramebufferTest : public PlatformViewTest, public ::testing::WithParamInterface<FramebufferCase>
{
};

} // namespace

TEST_P(FramebufferTest, DrawableHasTheAskedFormatsAndSize)
{
    const FramebufferCase& c = GetParam();
    makeView(96, 64, c.colorFormat, c.depthFormat);
    KLES2Renderer* renderer = platformView->renderer();
    ASSERT_NE(renderer, nullptr);

    EXPECT_EQ(EAGLView::sharedEGLView(), platformView);
    EXPECT_EQ(static_cast<GLint>(EAGLView::convertPixelFormat(c.colorFormat)), c.internalFormat);
    EXPECT_EQ(platformView->getWidth(), 96);
    EXPECT_EQ(platformView->getHeight(), 64);
    EXPECT_EQ(platformView->surfaceSize().width, 96.0f);
    EXPECT_EQ(platformView->surfaceSize().height, 64.0f);
    EXPECT_EQ(renderer->backingSize().width, 96.0f);

    GLint bound = 0;
    // After makeCurrent the renderer's default framebuffer must be the bound one, and it must be
    // complete.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), renderer->defaultFrameBuffer());
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));

    // The colour goes into a texture (which a window's present draws from) of the asked format.
    GLint colorType = 0;
    GLint colorName = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE,
                                          &colorType);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME,
                                          &colorName);
    // The colour attachment is the renderer's texture, not a window surface.
    EXPECT_EQ(colorType, GL_TEXTURE);
    EXPECT_NE(renderer->colorTexture(), 0u);
    EXPECT_EQ(static_cast<GLuint>(colorName), renderer->colorTexture());
    EXPECT_FALSE(renderer->hasWindowSurface());

    GLint bits[5] = {};
    const GLenum names[5] = {GL_RED_BITS, GL_GREEN_BITS, GL_BLUE_BITS, GL_DEPTH_BITS, GL_STENCIL_BITS};
    for (int i = 0; i < 5; ++i)
    {
        // The bit counts are queried for the currently bound framebuffer, which is the renderer's.
        glGetIntegerv(names[i], &bits[i]);
    }
    EXPECT_EQ(bits[0], c.red);
    EXPECT_EQ(bits[1], c.green);
    EXPECT_EQ(bits[2], c.blue);
    EXPECT_EQ(bits[3], c.depth);
    EXPECT_EQ(bits[4], c.stencil);

    // Depth 24 + stencil 8 is one renderbuffer on both attachments; without a depth format
    // there is none.
    const auto attachment = [](GLenum point, GLenum pname)
    {
        GLint value = 0;
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, point, pname, &value);
        return value;
    };
    // A depth format of 0 means no depth-stencil renderbuffer; otherwise the same renderbuffer
    // name must sit on both the depth and the stencil attachment.
    if (c.depthFormat == 0)
    {
        EXPECT_EQ(renderer->depthBuffer(), 0u);
        EXPECT_EQ(attachment(GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE), GL_NONE);
        EXPECT_EQ(attachment(GL_STENCIL_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE), GL_NONE);
    }
    else
    {
        EXPECT_NE(renderer->depthBuffer(), 0u);
        EXPECT_EQ(static_cast<GLuint>(attachment(GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME)),
                  renderer->depthBuffer());
        EXPECT_EQ(static_cast<GLuint>(attachment(GL_STENCIL_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME)),
                  renderer->depthBuffer());
    }
    // None of the queries above may leave a GL error behind.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// 565 with depth 24 and stencil 8 reports 5, 6, 5, 24, 8 bits; RGBA8 without a depth format
// reports 8, 8, 8 and no depth or stencil.
INSTANTIATE_TEST_SUITE_P(Formats, FramebufferTest,
                         ::testing::Values(FramebufferCase{"Rgb565Depth24Stencil8", kEAGLColorFormat565,
                                                           GL_DEPTH24_STENCIL8_OES, GL_RGB565, 5, 6, 5, 24, 8},
                                           FramebufferCase{"Rgba8NoDepth", kEAGLColorFormatRGBA8, 0, GL_RGBA8_OES, 8, 8,
                                                           8, 0, 0}),
                         [](const ::testing::TestParamInfo<FramebufferCase>& info)
                         { return std::string(info.param.name); });

TEST_F(PlatformViewTest, AClearedColourReadsBackThroughRgb565)
{
    makeView(40, 30, kEAGLColorFormat565, GL_DEPTH24_STENCIL8_OES);
    // A 5-bit channel has steps of 255 / 31 ≈ 8.2, so the reads below allow ±8.
    glClearColor(181 / 255.0f, 220 / 255.0f, 225 / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // A different colour in the top left quarter shows that rows come back top first.
    glEnable(GL_SCISSOR_TEST);
    // GL puts the scissor origin at the bottom left, so y 15 to 30 on 30 rows is the top half and
    // x 0 to 20 the left half.
    glScissor(0, 15, 20, 15);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    platformView->swapBuffers();

    std::vector<std::uint8_t> pixels;
    int width = 0;
    int height = 0;
    ASSERT_TRUE(platformView->readPixels(pixels, &width, &height));
    ASSERT_EQ(width, 40);
    ASSERT_EQ(height, 30);
    // Four bytes per pixel with row 0 at the top, so at(2, 2) falls in the red top-left quarter
    // and at(30, 25) in the bottom right.
    const auto at = [&pixels, width](int x, int y) { return &pixels[(static_cast<std::size_t>(y) * width + x) * 4]; };
    const std::uint8_t* cleared = at(30, 25);
    EXPECT_NEAR(cleared[0], 181, 8);
    EXPECT_NEAR(cleared[1], 220, 8);
    EXPECT_NEAR(cleared[2], 225, 8);
    const std::uint8_t* corner = at(2, 2);
    EXPECT_NEAR(corner[0], 255, 8);
    EXPECT_NEAR(corner[1], 0, 8);
    EXPECT_NEAR(corner[2], 0, 8);
}

TEST_F(PlatformViewTest, ScissorGoesThroughTheDesignResolution)
{
    // A real current context is needed because the protocol's scissor and viewport calls go to GL.
    makeView(640, 1136, kEAGLColorFormat565, GL_DEPTH24_STENCIL8_OES);
    BareView view;
    view.setFrameSize(640, 1136);
    // ShowAll takes min(640/320, 1136/480) = 2 and centres a 640 × 960 viewport at y = (1136 −
    // 960) / 2 = 88.
    view.setDesignResolutionSize(320, 480, kResolutionShowAll);

    // isScissorEnabled follows the GL scissor state, as the enable and disable show.
    EXPECT_FALSE(view.isScissorEnabled());
    glEnable(GL_SCISSOR_TEST);
    EXPECT_TRUE(view.isScissorEnabled());
    glDisable(GL_SCISSOR_TEST);

    // Points map as x × 2 and y × 2 + 88, so (10, 20, 100, 50) becomes (20, 128, 200, 100) in GL,
    // while getScissorRect still returns the points.
    view.setScissorInPoints(10, 20, 100, 50);
    GLint box[4] = {};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(box[0], 20);
    EXPECT_EQ(box[1], 128);
    EXPECT_EQ(box[2], 200);
    EXPECT_EQ(box[3], 100);
    const KLRect rect = view.getScissorRect();
    EXPECT_FLOAT_EQ(rect.origin.x, 10.0f);
    EXPECT_FLOAT_EQ(rect.origin.y, 20.0f);
    EXPECT_FLOAT_EQ(rect.size.width, 100.0f);
    EXPECT_FLOAT_EQ(rect.size.height, 50.0f);

    // The same mapping turns the full 320 × 480 design area into (0, 88, 640, 960).
    view.setViewPortInPoints(0, 0, 320, 480);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 0);
    EXPECT_EQ(viewport[1], 88);
    EXPECT_EQ(viewport[2], 640);
    EXPECT_EQ(viewport[3], 960);
    // The design resolution also reached the director, so it is purged here.
    KLDirector::sharedDirector()->purgeDirector();
}

namespace
{
// An application whose launch hook succeeds and whose lifecycle hooks do nothing, so app.run can
// proceed.
class LaunchingApplication : public KLApplication
{
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};
} // namespace

TEST_F(PlatformViewTest, AttachingTheViewGathersTheRealGPUFactsAndPresentsFrames)
{
    makeView(64, 48, kEAGLColorFormat565, GL_DEPTH24_STENCIL8_OES);
    LaunchingApplication app;
    // The configuration is purged so its GPU facts must be gathered again from this test's
    // context.
    KLConfiguration::purgeConfiguration();
    KLDirector* director = KLDirector::sharedDirector();
    // Deleting the shared engine view makes the next call build a fresh one from the current
    // platform view, which therefore takes its 64 × 48 frame.
    delete KLEGLView::sharedOpenGLView();
    KLEGLView* glView = KLEGLView::sharedOpenGLView();
    EXPECT_TRUE(glView->isOpenGLReady());
    EXPECT_EQ(glView->getFrameSize().width, 64.0f);
    EXPECT_EQ(glView->getFrameSize().height, 48.0f);
    // The framebuffer starts white so that the frame's own clear shows in the read below.
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    director->setOpenGLView(glView);

    KLConfiguration* configuration = KLConfiguration::sharedConfiguration();
    // The headless context is expected to run on the llvmpipe software renderer; rfind at position
    // 0 checks that the version string starts with "OpenGL ES".
    EXPECT_NE(std::string(configuration->getCString("gl.renderer", "")).find("llvmpipe"), std::string::npos);
    EXPECT_FALSE(std::string(configuration->getCString("gl.vendor", "")).empty());
    EXPECT_EQ(std::string(configuration->getCString("gl.version", "")).rfind("OpenGL ES", 0), 0u);
    EXPECT_GT(configuration->getMaxTextureSize(), 0);
    EXPECT_EQ(configuration->getNumber("gl.max_texture_size"), configuration->getMaxTextureSize());
    EXPECT_TRUE(configuration->getBool("gl.supports_vertex_array_object"));
    EXPECT_TRUE(configuration->getBool("gl.supports_discard_framebuffer"));
    EXPECT_FALSE(configuration->getBool("gl.supports_PVRTC"));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // A frame through the pump clears the white framebuffer to the director's clear colour.
    KLDirectorCaller* caller = KLDirectorCaller::sharedDirectorCaller();
    // The pump gets the platform view's context maker and run loop source; the virtual clock is on
    // for this frame and turned off again before the purge.
    caller->setContextMaker(&EAGLView::makeSharedContextCurrent);
    caller->setRunLoopSource(&EAGLView::runLoopSource);
    caller->setVirtualClock(true);
    app.run();
    // Exactly one frame must run through the pump.
    EXPECT_EQ(caller->runMainLoop(1), 1u);
    std::vector<std::uint8_t> pixels;
    ASSERT_TRUE(platformView->readPixels(pixels, nullptr, nullptr));
    // The first pixel's channels sum to at most 3, so the white was cleared to black or nearly so.
    EXPECT_LE(pixels[0] + pixels[1] + pixels[2], 3);

    caller->setVirtualClock(false);
    // The purge ends the view: the pump goes and the platform view leaves the screen.
    director->purgeDirector();
    EXPECT_FALSE(platformView->isInWindow());
}
