// Presenting into an X11 window: the view's context becomes the window's and a frame reaches the
// window as drawn, without reading it back. The test runs its own virtual X
// server (Xvfb) so that nothing else covers the window; without Xvfb it is skipped.

#include "kiln/platform/linux/EAGLView.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>
// Xlib after the test framework: its macros (None, Bool) would rename the framework's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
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

// A virtual X server on a free display number, stopped again with the fixture; DISPLAY points
// at it meanwhile.
class WindowPresentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const std::string fd = std::to_string(ready[1]);
        const char* argv[] = {"Xvfb",       "-displayfd", fd.c_str(), "-screen", "0",
                              "320x240x24", "-nolisten",  "tcp",      nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", 0, 0);
        const int spawned = posix_spawnp(&m_server, "Xvfb", &actions, nullptr, const_cast<char* const*>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(ready[1]);
        std::string number;
        char c = 0;
        while (spawned == 0 && read(ready[0], &c, 1) == 1 && c != '\n')
        {
            number += c;
        }
        close(ready[0]);
        if (spawned != 0 || number.empty())
        {
            stopServer();
            GTEST_SKIP() << "no Xvfb to open a window on";
        }
        const char* previous = std::getenv("DISPLAY");
        m_bHadDisplay = previous != nullptr;
        m_previousDisplay = m_bHadDisplay ? previous : "";
        setenv("DISPLAY", (":" + number).c_str(), 1);
    }

    void TearDown() override
    {
        if (m_pView != nullptr)
        {
            m_pView->release();
        }
        stopServer();
        if (m_bHadDisplay)
        {
            setenv("DISPLAY", m_previousDisplay.c_str(), 1);
        }
        else
        {
            unsetenv("DISPLAY");
        }
    }

    void stopServer()
    {
        if (m_server > 0)
        {
            kill(m_server, SIGTERM);
            waitpid(m_server, nullptr, 0);
            m_server = 0;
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

    static void expectColour(std::uint32_t pixel, int r, int g, int b)
    {
        EXPECT_NEAR(static_cast<int>((pixel >> 16) & 0xFF), r, 8);
        EXPECT_NEAR(static_cast<int>((pixel >> 8) & 0xFF), g, 8);
        EXPECT_NEAR(static_cast<int>(pixel & 0xFF), b, 8);
    }

    // A frame of the view's own: light blue with a red top-left quarter.
    void drawFrame()
    {
        glClearColor(181 / 255.0f, 220 / 255.0f, 225 / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, kHeight / 2, kWidth / 2, kHeight / 2);
        glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
    }

    pid_t m_server = 0;
    bool m_bHadDisplay = false;
    std::string m_previousDisplay;
    EAGLView* m_pView = nullptr;
};

} // namespace

TEST_F(WindowPresentTest, AFrameReachesTheWindowAsDrawnAndTheFramebufferStaysTheEngines)
{
    m_pView = new EAGLView();
    ASSERT_TRUE(m_pView->initWithFrame(KLRect(0, 0, kWidth, kHeight), kEAGLColorFormat565, GL_DEPTH24_STENCIL8_OES,
                                       false, nullptr, false, 0));
    ASSERT_TRUE(m_pView->addToWindow("present test"));
    KLES2Renderer* renderer = m_pView->renderer();
    ASSERT_TRUE(renderer->hasWindowSurface());
    ASSERT_TRUE(renderer->isOnWindowDisplay());
    ASSERT_TRUE(m_pView->makeCurrent());

    // The framebuffer was made anew on the window's display, complete and bound.
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), renderer->defaultFrameBuffer());
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    glViewport(0, 0, kWidth, kHeight);

    drawFrame();
    glEnable(GL_SCISSOR_TEST);
    glScissor(1, 2, 3, 4);
    m_pView->swapBuffers();

    std::vector<std::uint32_t> pixels = windowPixels();
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(kWidth * kHeight));
    expectColour(pixels[2 * kWidth + 2], 255, 0, 0);
    expectColour(pixels[(kHeight - 3) * kWidth + kWidth - 3], 181, 220, 225);
    expectColour(pixels[2 * kWidth + kWidth - 3], 181, 220, 225);

    // The frame's state is back: its framebuffer, viewport and scissor; screenshots read it.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), renderer->defaultFrameBuffer());
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], kWidth);
    EXPECT_EQ(viewport[3], kHeight);
    EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST), GL_TRUE);
    glDisable(GL_SCISSOR_TEST);
    std::vector<std::uint8_t> rgba;
    ASSERT_TRUE(m_pView->readPixels(rgba, nullptr, nullptr));
    EXPECT_NEAR(rgba[(2 * kWidth + 2) * 4], 255, 8);
    EXPECT_NEAR(rgba[(2 * kWidth + 2) * 4 + 1], 0, 8);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // A view moved up by 10 pixels shows moved, black below.
    ASSERT_TRUE(renderer->presentToWindow(0, -10, kHeight));
    pixels = windowPixels();
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(kWidth * kHeight));
    expectColour(pixels[(kHeight / 2 - 12) * kWidth + 2], 255, 0, 0);
    expectColour(pixels[(kHeight / 2 - 8) * kWidth + 2], 181, 220, 225);
    expectColour(pixels[(kHeight - 3) * kWidth + 2], 0, 0, 0);

    // Without its window the view goes on drawing into its framebuffer.
    m_pView->removeFromSuperview();
    EXPECT_FALSE(renderer->hasWindowSurface());
    ASSERT_TRUE(m_pView->makeCurrent());
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    m_pView->swapBuffers();
    ASSERT_TRUE(m_pView->readPixels(rgba, nullptr, nullptr));
    EXPECT_NEAR(rgba[1], 255, 8);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
