// test_scene: shows the engine's test scene (a gradient, colour layers and draw-node shapes)
// in a window, or renders it without one, and can save the last frame as a PNG.
//
//   test_scene [--headless] [--window WxH] [--frames N] [--screenshot FILE.png]
//
// Without a display, or with --headless, no window opens and the frames are drawn on a
// virtual clock (60 frames unless --frames says otherwise). In a window the scene runs until
// the window is closed or N frames have been drawn.

#include "tools/test_scene/TestScene.h"

#include "kiln/core/KLDirector.h"
#include "kiln/nodes/KLScene.h"
#include "kiln/platform/KLApplication.h"
#include "kiln/platform/KLEGLView.h"
#include "kiln/platform/linux/EAGLView.h"
#include "kiln/platform/linux/KLDirectorCaller.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>

namespace
{

struct Options
{
    bool headless = false;
    int width = 640;
    int height = 960;
    std::uint64_t frames = 0;
    bool framesGiven = false;
    std::string screenshot;
};

constexpr std::uint64_t kDefaultHeadlessFrames = 60;
constexpr int kMaxWindowSide = 16384;

void printUsage()
{
    std::fprintf(stderr, "usage: test_scene [--headless] [--window WxH] [--frames N] [--screenshot FILE.png]\n");
}

template <typename T> bool parseWhole(const char* first, const char* last, T* value)
{
    const std::from_chars_result result = std::from_chars(first, last, *value);
    return result.ec == std::errc() && result.ptr == last;
}

bool parseWindowSize(const char* text, int* width, int* height)
{
    const char* end = text + std::strlen(text);
    const char* x = std::strchr(text, 'x');
    if (x == nullptr || !parseWhole(text, x, width) || !parseWhole(x + 1, end, height))
    {
        return false;
    }
    return *width > 0 && *height > 0 && *width <= kMaxWindowSide && *height <= kMaxWindowSide;
}

bool parseOptions(int argc, char** argv, Options* options)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--headless")
        {
            options->headless = true;
        }
        else if (arg == "--window" && hasValue)
        {
            if (!parseWindowSize(argv[++i], &options->width, &options->height))
            {
                return false;
            }
        }
        else if (arg == "--frames" && hasValue)
        {
            const char* value = argv[++i];
            if (!parseWhole(value, value + std::strlen(value), &options->frames))
            {
                return false;
            }
            options->framesGiven = true;
        }
        else if (arg == "--screenshot" && hasValue)
        {
            options->screenshot = argv[++i];
        }
        else
        {
            return false;
        }
    }
    return true;
}

void onLifecycleEvent(kiln::KLLifecycleEvent event)
{
    kiln::KLDirector* director = kiln::KLDirector::sharedDirector();
    switch (event)
    {
    case kiln::KLLifecycleEvent::Resign:
        director->pause();
        break;
    case kiln::KLLifecycleEvent::Active:
        director->resume();
        break;
    case kiln::KLLifecycleEvent::Background:
        director->stopAnimation();
        break;
    case kiln::KLLifecycleEvent::Foreground:
        director->startAnimation();
        break;
    }
}

class TestSceneApp : public kiln::KLApplication
{
public:
    bool applicationDidFinishLaunching() override
    {
        kiln::KLDirector* director = kiln::KLDirector::sharedDirector();
        kiln::KLEGLView* glView = kiln::KLEGLView::sharedOpenGLView();
        director->setOpenGLView(glView);
        glView->setDesignResolutionSize(orlune_tools::kDesignWidth, orlune_tools::kDesignHeight,
                                        kiln::kResolutionShowAll);
        director->setProjection(kiln::kKLDirectorProjection2D);
        director->setAnimationInterval(1.0 / 60);
        kiln::KLScene* scene = orlune_tools::createTestScene();
        if (scene == nullptr)
        {
            return false;
        }
        director->runWithScene(scene);
        return true;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parseOptions(argc, argv, &options))
    {
        printUsage();
        return 2;
    }

    // The game's drawable: RGB565 colour with a 24-bit depth and 8-bit stencil buffer.
    kiln::EAGLView* view = kiln::EAGLView::viewWithFrame(
        kiln::KLRect(0, 0, static_cast<float>(options.width), static_cast<float>(options.height)),
        kiln::kEAGLColorFormat565, GL_DEPTH24_STENCIL8_OES, false, nullptr, false, 0);
    view->retain();
    const bool windowed = !options.headless && view->addToWindow("Orlune test scene");
    view->setLifecycleHandler(onLifecycleEvent);

    kiln::KLDirectorCaller* caller = kiln::KLDirectorCaller::sharedDirectorCaller();
    caller->setContextMaker(&kiln::EAGLView::makeSharedContextCurrent);
    caller->setRunLoopSource(&kiln::EAGLView::runLoopSource);
    // Without a window nobody watches the clock: every frame advances it by one interval.
    caller->setVirtualClock(!windowed);

    TestSceneApp app;
    app.run();
    const std::uint64_t frames = options.framesGiven ? options.frames : (windowed ? 0 : kDefaultHeadlessFrames);
    if (!windowed && frames == 0)
    {
        // Headless there is no window to close: an endless run would never end.
        printUsage();
        return 2;
    }
    if (options.screenshot.empty())
    {
        caller->runMainLoop(frames);
    }
    else
    {
        // In a window the last frame's back buffer is gone once swapped: that frame is kept for
        // the screenshot (every frame of a run that lasts until the window closes).
        if (frames > 1)
        {
            caller->runMainLoop(frames - 1);
        }
        view->setKeepsFrames(true);
        if (!view->isQuitRequested())
        {
            kiln::KLDirectorCaller::sharedDirectorCaller()->runMainLoop(frames == 0 ? 0 : 1);
        }
        view->setKeepsFrames(false);
    }

    int status = 0;
    if (!options.screenshot.empty() && !view->saveScreenshot(options.screenshot.c_str()))
    {
        std::fprintf(stderr, "test_scene: cannot write %s\n", options.screenshot.c_str());
        status = 1;
    }

    kiln::KLDirector::sharedDirector()->purgeDirector();
    view->release();
    return status;
}
