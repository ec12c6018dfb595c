// Drawing into an X11 window: the view's context becomes the window's, the engine draws straight
// into the window's framebuffer and presenting is the swap. The window is read back as the X
// server shows it. The test runs its own virtual X server (Xvfb) so that nothing else covers the
// window; without Xvfb it is skipped.

#include "kiln/platform/KLEGLView.h"
#include "kiln/platform/klGLFrame.h"
#include "kiln/platform/linux/EAGLView.h"
#include "tests/common/VirtualXServer.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>
#include <png.h>
// Xlib after the test framework: its macros (None, Bool) would rename the framework's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

// SDL's X11 video opens the desktop message bus, whose library keeps its global set-up until the
// process ends: not a leak of ours, so the leak checker leaves that library out.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}

using namespace kiln;

namespace
{

constexpr int kWidth = 64;
constexpr int kHeight = 48;
// How far the moved view goes up, in pixels.
constexpr int kMove = 10;

struct Colour
{
    int r;
    int g;
    int b;
};
constexpr Colour kRed{255, 0, 0};
constexpr Colour kLightBlue{181, 220, 225};
constexpr Colour kGreen{0, 255, 0};
constexpr Colour kBlue{0, 0, 255};
constexpr Colour kBlack{0, 0, 0};

// A pixel to look at, rows from the top, and the colour it should have.
struct Probe
{
    int row;
    int column;
    Colour colour;
};

// The test frame unmoved: light blue, a red top-left quarter, a green bottom-right quarter.
const std::vector<Probe> kFrame = {
    {2, 2, kRed},        {21, 29, kRed},   {2, 40, kLightBlue}, {26, 2, kLightBlue},
    {45, 2, kLightBlue}, {30, 40, kGreen}, {45, 61, kGreen},    {21, 40, kLightBlue},
};

// The same frame with the view moved up by kMove pixels: its top rows leave the window, black
// shows below it.
const std::vector<Probe> kMovedFrame = {
    {2, 2, kRed},     {11, 2, kRed},   {16, 2, kLightBlue}, {2, 40, kLightBlue}, {16, 40, kGreen},
    {35, 40, kGreen}, {40, 2, kBlack}, {40, 40, kBlack},    {47, 63, kBlack},
};

// A virtual X server on a free display number, stopped again with the fixture; DISPLAY points
// at it meanwhile.
class WindowPresentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!m_server.start("320x240x24"))
        {
            GTEST_SKIP() << "no Xvfb to open a window on";
        }
        const char* previous = std::getenv("DISPLAY");
        m_bHadDisplay = previous != nullptr;
        m_previousDisplay = m_bHadDisplay ? previous : "";
        setenv("DISPLAY", m_server.display().c_str(), 1);
    }

    void TearDown() override
    {
        if (m_program != 0 && m_pView != nullptr && m_pView->makeCurrent())
        {
            glDeleteProgram(m_program);
        }
        if (m_pGLView != nullptr)
        {
            delete m_pGLView;
        }
        if (m_pView != nullptr)
        {
            m_pView->release();
        }
        m_server.stop();
        if (m_bHadDisplay)
        {
            setenv("DISPLAY", m_previousDisplay.c_str(), 1);
        }
        else
        {
            unsetenv("DISPLAY");
        }
    }

    // The window's pixels as 0xRRGGBB, rows top first, through a connection of the test's own.
    static std::vector<std::uint32_t> windowPixels()
    {
        std::vector<std::uint32_t> pixels;
        Display* display = XOpenDisplay(nullptr);
        if (display == nullptr)
        {
            return pixels;
        }
        Window root = DefaultRootWindow(display);
        Window rootReturn = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        XQueryTree(display, root, &rootReturn, &parent, &children, &count);
        for (unsigned int i = 0; i < count && pixels.empty(); ++i)
        {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display, children[i], &attributes) == 0 || attributes.width != kWidth ||
                attributes.height != kHeight || attributes.map_state != IsViewable)
            {
                continue;
            }
            XImage* image = XGetImage(display, children[i], 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
            if (image == nullptr)
            {
                continue;
            }
            for (int y = 0; y < kHeight; ++y)
            {
                for (int x = 0; x < kWidth; ++x)
                {
                    pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF));
                }
            }
            XDestroyImage(image);
        }
        if (children != nullptr)
        {
            XFree(children);
        }
        XCloseDisplay(display);
        return pixels;
    }

    static void expectColour(std::uint32_t pixel, const Colour& colour)
    {
        EXPECT_NEAR(static_cast<int>((pixel >> 16) & 0xFF), colour.r, 8);
        EXPECT_NEAR(static_cast<int>((pixel >> 8) & 0xFF), colour.g, 8);
        EXPECT_NEAR(static_cast<int>(pixel & 0xFF), colour.b, 8);
    }

    // The window as its X server shows it matches the probes.
    static void expectWindow(const std::vector<Probe>& probes)
    {
        const std::vector<std::uint32_t> pixels = windowPixels();
        ASSERT_EQ(pixels.size(), static_cast<std::size_t>(kWidth * kHeight));
        for (const Probe& probe : probes)
        {
            SCOPED_TRACE(::testing::Message() << "window row " << probe.row << ", column " << probe.column);
            expectColour(pixels[static_cast<std::size_t>(probe.row * kWidth + probe.column)], probe.colour);
        }
    }

    // RGBA rows, top first (as the view reads them back or a screenshot holds them), match the
    // probes.
    static void expectRGBA(const std::vector<std::uint8_t>& rgba, const std::vector<Probe>& probes)
    {
        ASSERT_EQ(rgba.size(), static_cast<std::size_t>(kWidth * kHeight * 4));
        for (const Probe& probe : probes)
        {
            SCOPED_TRACE(::testing::Message() << "read row " << probe.row << ", column " << probe.column);
            const std::size_t at = static_cast<std::size_t>(probe.row * kWidth + probe.column) * 4;
            EXPECT_NEAR(rgba[at], probe.colour.r, 8);
            EXPECT_NEAR(rgba[at + 1], probe.colour.g, 8);
            EXPECT_NEAR(rgba[at + 2], probe.colour.b, 8);
        }
    }

    // The view in a window, with the game's drawable formats, and the engine's GL view made
    // anew for it.
    void openView()
    {
        m_pView = new EAGLView();
        ASSERT_TRUE(m_pView->initWithFrame(KLRect(0, 0, kWidth, kHeight), kEAGLColorFormat565, GL_DEPTH24_STENCIL8_OES,
                                           false, nullptr, false, 0));
        ASSERT_TRUE(m_pView->addToWindow("present test"));
        ASSERT_TRUE(m_pView->renderer()->hasWindowSurface());
        ASSERT_TRUE(m_pView->makeCurrent());
        delete KLEGLView::sharedOpenGLView();
        m_pGLView = KLEGLView::sharedOpenGLView();
        m_pGLView->setViewPortInPoints(0, 0, kWidth, kHeight);
    }

    // One quad over the whole viewport in one colour, blended when not opaque.
    void drawQuad(const Colour& colour, float alpha = 1.0f)
    {
        if (m_program == 0)
        {
            const char* vertex = "attribute vec2 a_position;\n"
                                 "void main() { gl_Position = vec4(a_position, 0.0, 1.0); }\n";
            const char* fragment = "precision mediump float;\n"
                                   "uniform vec4 u_colour;\n"
                                   "void main() { gl_FragColor = u_colour; }\n";
            m_program = glCreateProgram();
            for (GLenum type : {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER})
            {
                const GLuint shader = glCreateShader(type);
                const char* source = type == GL_VERTEX_SHADER ? vertex : fragment;
                glShaderSource(shader, 1, &source, nullptr);
                glCompileShader(shader);
                glAttachShader(m_program, shader);
                glDeleteShader(shader);
            }
            glBindAttribLocation(m_program, 0, "a_position");
            glLinkProgram(m_program);
        }
        static const GLfloat quad[] = {-1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f};
        glUseProgram(m_program);
        glUniform4f(glGetUniformLocation(m_program, "u_colour"), colour.r / 255.0f, colour.g / 255.0f,
                    colour.b / 255.0f, alpha);
        if (alpha < 1.0f)
        {
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        }
        else
        {
            glDisable(GL_BLEND);
        }
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, quad);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }

    // The test frame drawn the engine's way: the frame's clear, a scissored clear through the
    // view's scissor and a quad through the view's viewport.
    void drawFrame()
    {
        m_pGLView->setViewPortInPoints(0, 0, kWidth, kHeight);
        klGLClearColor(kLightBlue.r / 255.0f, kLightBlue.g / 255.0f, kLightBlue.b / 255.0f, 1.0f);
        klGLClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_SCISSOR_TEST);
        m_pGLView->setScissorInPoints(0, kHeight / 2, kWidth / 2, kHeight / 2);
        glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        m_pGLView->setViewPortInPoints(kWidth / 2, 0, kWidth / 2, kHeight / 2);
        drawQuad(kGreen);
        m_pGLView->setViewPortInPoints(0, 0, kWidth, kHeight);
    }

    // A PNG file as RGBA rows, top first; empty when it cannot be read.
    static std::vector<std::uint8_t> readPNG(const std::string& path)
    {
        png_image image;
        std::memset(&image, 0, sizeof(image));
        image.version = PNG_IMAGE_VERSION;
        std::vector<std::uint8_t> rgba;
        if (png_image_begin_read_from_file(&image, path.c_str()) == 0)
        {
            return rgba;
        }
        image.format = PNG_FORMAT_RGBA;
        rgba.resize(PNG_IMAGE_SIZE(image));
        if (png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) == 0)
        {
            rgba.clear();
        }
        png_image_free(&image);
        return rgba;
    }

    static GLint integer(GLenum name)
    {
        GLint value = -1;
        glGetIntegerv(name, &value);
        return value;
    }

    VirtualXServer m_server;
    bool m_bHadDisplay = false;
    std::string m_previousDisplay;
    EAGLView* m_pView = nullptr;
    KLEGLView* m_pGLView = nullptr;
    GLuint m_program = 0;
};

} // namespace

TEST_F(WindowPresentTest, TheEngineDrawsIntoTheWindowsOwnFramebufferAndTheSwapShowsIt)
{
    openView();
    KLES2Renderer* renderer = m_pView->renderer();
    ASSERT_TRUE(renderer->isOnWindowDisplay());

    // The window's framebuffer is the view's: its size, its visual's colour (not the RGB565
    // asked for) and the depth and stencil of the view's depth format.
    EXPECT_EQ(renderer->defaultFrameBuffer(), 0u);
    EXPECT_EQ(renderer->colorTexture(), 0u);
    EXPECT_EQ(integer(GL_FRAMEBUFFER_BINDING), 0);
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    EXPECT_EQ(m_pView->surfaceSize().width, kWidth);
    EXPECT_EQ(m_pView->surfaceSize().height, kHeight);
    EXPECT_EQ(integer(GL_RED_BITS), 8);
    EXPECT_EQ(integer(GL_GREEN_BITS), 8);
    EXPECT_GE(integer(GL_DEPTH_BITS), 24);
    EXPECT_GE(integer(GL_STENCIL_BITS), 8);

    drawFrame();
    // Read before the swap, the back buffer holds the frame the right way up.
    std::vector<std::uint8_t> rgba;
    int width = 0;
    int height = 0;
    ASSERT_TRUE(m_pView->readPixels(rgba, &width, &height));
    EXPECT_EQ(width, kWidth);
    EXPECT_EQ(height, kHeight);
    expectRGBA(rgba, kFrame);
    m_pView->swapBuffers();
    expectWindow(kFrame);

    // The window's stencil buffer holds what the frame writes: only the left half passes.
    klGLClear(GL_STENCIL_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, kWidth / 2, kHeight);
    glClearStencil(1);
    glClear(GL_STENCIL_BUFFER_BIT);
    glClearStencil(0);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_EQUAL, 1, 0xFF);
    drawQuad(kBlue);
    glDisable(GL_STENCIL_TEST);
    m_pView->swapBuffers();
    expectWindow({{2, 2, kBlue}, {45, 29, kBlue}, {2, 40, kLightBlue}, {30, 40, kGreen}});

    // The window shows its pixels opaque, and so do the pixels read from it, whatever alpha a
    // blended draw leaves in the window's framebuffer.
    drawQuad(kBlue, 0.5f);
    glDisable(GL_BLEND);
    ASSERT_TRUE(m_pView->readPixels(rgba, nullptr, nullptr));
    for (std::size_t alpha = 3; alpha < rgba.size(); alpha += 4)
    {
        ASSERT_EQ(rgba[alpha], 0xFF) << "pixel " << alpha / 4;
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(WindowPresentTest, AMovedViewDrawsMovedWithBlackBelowAndScreenshotsShowIt)
{
    openView();
    // Moving the view moves the viewport and scissor box the engine set with the picture.
    glScissor(1, 2, 3, 4);
    m_pView->doAnimationWhenKeyboardMoveWithDuration(0.25f, static_cast<float>(kMove));
    GLint box[4] = {};
    glGetIntegerv(GL_VIEWPORT, box);
    EXPECT_EQ(box[0], 0);
    EXPECT_EQ(box[1], kMove);
    EXPECT_EQ(box[2], kWidth);
    EXPECT_EQ(box[3], kHeight);
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(box[0], 1);
    EXPECT_EQ(box[1], 2 + kMove);

    // Every frame drawn meanwhile lands moved; the scissor rectangle reads as the engine set it.
    drawFrame();
    m_pGLView->setScissorInPoints(3, 5, 7, 9);
    const KLRect scissor = m_pGLView->getScissorRect();
    EXPECT_FLOAT_EQ(scissor.origin.x, 3.0f);
    EXPECT_FLOAT_EQ(scissor.origin.y, 5.0f);
    EXPECT_FLOAT_EQ(scissor.size.width, 7.0f);
    EXPECT_FLOAT_EQ(scissor.size.height, 9.0f);
    m_pView->setKeepsFrames(true);
    m_pView->swapBuffers();
    expectWindow(kMovedFrame);

    // The screenshot is the frame the swap showed, the right way up, even once the next frame
    // has started.
    klGLClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    klGLClear(GL_COLOR_BUFFER_BIT);
    const std::string path = "/tmp/window-present-test-" + std::to_string(getpid()) + ".png";
    ASSERT_TRUE(m_pView->saveScreenshot(path.c_str()));
    const std::vector<std::uint8_t> screenshot = readPNG(path);
    std::remove(path.c_str());
    expectRGBA(screenshot, kMovedFrame);

    // Back in place, the picture fills the window again.
    m_pView->setKeepsFrames(false);
    m_pView->doAnimationWhenKeyboardMoveWithDuration(0.25f, 0.0f);
    drawFrame();
    m_pView->swapBuffers();
    expectWindow(kFrame);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// What a program it starts now is given for SIGPIPE: "blocked ignored", each "yes" or "no", as
// the child reports them.
std::string sigpipeOfAChild()
{
    int out[2];
    if (pipe(out) != 0)
    {
        return "no child";
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const char* argv[] = {"cat", "/proc/self/status", nullptr};
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, "cat", &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string status;
    char buffer[4096];
    ssize_t got = 0;
    while (spawned == 0 && (got = read(out[0], buffer, sizeof(buffer))) > 0)
    {
        status.append(buffer, static_cast<std::size_t>(got));
    }
    close(out[0]);
    if (spawned != 0)
    {
        return "no child";
    }
    waitpid(child, nullptr, 0);
    std::istringstream lines(status);
    std::string line;
    std::string blocked = "?";
    std::string ignored = "?";
    const unsigned long long pipeBit = 1ull << (SIGPIPE - 1);
    while (std::getline(lines, line))
    {
        if (line.compare(0, 7, "SigBlk:") == 0 || line.compare(0, 7, "SigIgn:") == 0)
        {
            const bool set = (std::stoull(line.substr(7), nullptr, 16) & pipeBit) != 0;
            (line[3] == 'B' ? blocked : ignored) = set ? "yes" : "no";
        }
    }
    return blocked + " " + ignored;
}

// A program that left SIGPIPE at its default keeps it while the engine watches its window and
// draws into it, and so do the programs it starts: a write to a closed pipe still ends them.
// The engine once set it to be ignored for the whole process, which every program it started
// inherited.
TEST_F(WindowPresentTest, AWatchedWindowLeavesSigpipeAsTheProgramSetIt)
{
    struct sigaction defaultAction = {};
    defaultAction.sa_handler = SIG_DFL;
    struct sigaction previousAction = {};
    sigaction(SIGPIPE, &defaultAction, &previousAction);
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigset_t previousMask;
    pthread_sigmask(SIG_UNBLOCK, &pipeSignal, &previousMask);

    openView();
    drawFrame();
    m_pView->swapBuffers();
    m_pView->pollEvents();
    expectWindow(kFrame);
    struct sigaction action = {};
    sigaction(SIGPIPE, nullptr, &action);
    EXPECT_EQ(action.sa_handler, SIG_DFL);
    sigset_t mask;
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    EXPECT_EQ(sigismember(&mask, SIGPIPE), 0);
    EXPECT_EQ(sigpipeOfAChild(), "no no");

    sigaction(SIGPIPE, &previousAction, nullptr);
    pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
}

TEST_F(WindowPresentTest, AWindowThatLeavesGivesTheViewItsOwnFramebufferBack)
{
    openView();
    m_pView->doAnimationWhenKeyboardMoveWithDuration(0.25f, static_cast<float>(kMove));
    KLES2Renderer* renderer = m_pView->renderer();
    m_pView->removeFromSuperview();
    EXPECT_FALSE(renderer->hasWindowSurface());
    ASSERT_TRUE(m_pView->makeCurrent());

    // The view's own framebuffer, in the colour format asked for, is bound and complete, and
    // the viewport is the engine's again.
    EXPECT_NE(renderer->defaultFrameBuffer(), 0u);
    EXPECT_NE(renderer->colorTexture(), 0u);
    EXPECT_EQ(static_cast<GLuint>(integer(GL_FRAMEBUFFER_BINDING)), renderer->defaultFrameBuffer());
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    EXPECT_EQ(integer(GL_RED_BITS), 5);
    EXPECT_GE(integer(GL_DEPTH_BITS), 24);
    EXPECT_GE(integer(GL_STENCIL_BITS), 8);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 0);
    EXPECT_EQ(viewport[1], 0);

    // Drawing goes on, unmoved, and reads back.
    drawFrame();
    m_pView->swapBuffers();
    std::vector<std::uint8_t> rgba;
    ASSERT_TRUE(m_pView->readPixels(rgba, nullptr, nullptr));
    expectRGBA(rgba, kFrame);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
