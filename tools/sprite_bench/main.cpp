// sprite_bench: the sprite batch benchmark's scene in a window. N moving 32 × 32 sprites of one
// texture in batch nodes (at most 16,000 per node) on a 640 × 960 view, moved every frame by a
// scheduled update and drawn and presented by the director through the frame pump. The pump
// runs on its virtual clock, so frames follow each other without pacing. After 30 warm-up
// frames it times `--frames` frames and prints the mean frame time.
//
//   sprite_bench [--sprites N] [--frames N] [--headless]
//
// Without a display (or with --headless) the frames are drawn into the view's framebuffer only.

#include "bench/SpriteField.h"
#include "kiln/core/KLDirector.h"
#include "kiln/nodes/KLScene.h"
#include "kiln/platform/KLApplication.h"
#include "kiln/platform/KLEGLView.h"
#include "kiln/platform/linux/EAGLView.h"
#include "kiln/platform/linux/KLDirectorCaller.h"
#include "kiln/textures/KLTexture2D.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

namespace
{

constexpr int kWidth = kiln::bench::kFieldWidth;
constexpr int kHeight = kiln::bench::kFieldHeight;
constexpr std::uint64_t kWarmUpFrames = 30;
constexpr unsigned int kMaxSprites = 1000000;

struct Options
{
    unsigned int sprites = 10000;
    std::uint64_t frames = 300;
    bool headless = false;
};

void printUsage()
{
    std::fprintf(stderr, "usage: sprite_bench [--sprites N] [--frames N] [--headless]\n");
}

template <typename T> bool parseWhole(const char* text, T* value)
{
    const char* last = text + std::strlen(text);
    const std::from_chars_result result = std::from_chars(text, last, *value);
    return result.ec == std::errc() && result.ptr == last;
}

bool parseOptions(int argc, char** argv, Options* options)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--sprites" && hasValue)
        {
            if (!parseWhole(argv[++i], &options->sprites) || options->sprites > kMaxSprites)
            {
                return false;
            }
        }
        else if (arg == "--frames" && hasValue)
        {
            if (!parseWhole(argv[++i], &options->frames) || options->frames == 0)
            {
                return false;
            }
        }
        else if (arg == "--headless")
        {
            options->headless = true;
        }
        else
        {
            return false;
        }
    }
    return true;
}

class SpriteBenchApp : public kiln::KLApplication
{
public:
    explicit SpriteBenchApp(unsigned int sprites) : m_sprites(sprites) {}

    bool applicationDidFinishLaunching() override
    {
        kiln::KLDirector* director = kiln::KLDirector::sharedDirector();
        kiln::KLEGLView* glView = kiln::KLEGLView::sharedOpenGLView();
        director->setOpenGLView(glView);
        glView->setDesignResolutionSize(kWidth, kHeight, kiln::kResolutionExactFit);
        director->setProjection(kiln::kKLDirectorProjection2D);
        director->setAnimationInterval(1.0 / 60);
        kiln::KLTexture2D* texture = kiln::bench::makeSpriteTexture();
        kiln::KLScene* scene = kiln::KLScene::create();
        if (texture == nullptr || scene == nullptr)
        {
            return false;
        }
        kiln::bench::SpriteField* field = new kiln::bench::SpriteField();
        const bool ready = field->initWithSprites(texture, m_sprites);
        if (ready)
        {
            field->scheduleUpdate();
            scene->addChild(field);
            director->runWithScene(scene);
        }
        field->release();
        return ready;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}

private:
    unsigned int m_sprites;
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
    kiln::EAGLView* view = kiln::EAGLView::viewWithFrame(kiln::KLRect(0, 0, kWidth, kHeight), kiln::kEAGLColorFormat565,
                                                         GL_DEPTH24_STENCIL8_OES, false, nullptr, false, 0);
    if (view == nullptr)
    {
        std::fprintf(stderr, "sprite_bench: no GL context\n");
        return 1;
    }
    view->retain();
    const bool windowed = !options.headless && view->addToWindow("Orlune sprite benchmark");

    kiln::KLDirectorCaller* caller = kiln::KLDirectorCaller::sharedDirectorCaller();
    caller->setContextMaker(&kiln::EAGLView::makeSharedContextCurrent);
    caller->setRunLoopSource(&kiln::EAGLView::runLoopSource);
    // Frames follow each other at once; each moves the clock on by one interval.
    caller->setVirtualClock(true);

    SpriteBenchApp app(options.sprites);
    if (!app.applicationDidFinishLaunching())
    {
        std::fprintf(stderr, "sprite_bench: cannot set up the scene\n");
        view->release();
        return 1;
    }
    caller->startMainLoop();
    caller->runMainLoop(kWarmUpFrames);
    glFinish();
    const auto start = std::chrono::steady_clock::now();
    const std::uint64_t frames = caller->runMainLoop(options.frames);
    glFinish();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    int status = 0;
    if (frames != options.frames)
    {
        std::fprintf(stderr, "sprite_bench: stopped after %llu frames\n", static_cast<unsigned long long>(frames));
        status = 1;
    }
    else
    {
        std::printf("ours sprites=%u frames=%llu windowed=%d fps=%.1f ms_per_frame=%.3f\n", options.sprites,
                    static_cast<unsigned long long>(frames), windowed ? 1 : 0, static_cast<double>(frames) / seconds,
                    seconds * 1000.0 / static_cast<double>(frames));
    }

    kiln::KLDirector::sharedDirector()->purgeDirector();
    view->release();
    return status;
}
