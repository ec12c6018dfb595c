// sprite_bench: the sprite batch benchmark's scene in a window. N moving 32 × 32 sprites of one
// texture in batch nodes (at most 16,000 per node) on a 640 × 960 view, moved every frame by a
// scheduled update and drawn and presented by the director through the frame pump. The pump
// runs on its virtual clock, so frames follow each other without pacing. After 30 warm-up
// frames it times `--frames` frames and prints the mean frame time.
//
//   sprite_bench [--sprites N] [--frames N] [--headless]
//
// Without a display (or with --headless) the frames are drawn into the view's framebuffer only.

#include "kiln/core/KLDirector.h"
#include "kiln/nodes/KLScene.h"
#include "kiln/platform/KLApplication.h"
#include "kiln/platform/KLEGLView.h"
#include "kiln/platform/KLImage.h"
#include "kiln/platform/linux/EAGLView.h"
#include "kiln/platform/linux/KLDirectorCaller.h"
#include "kiln/sprites/KLSprite.h"
#include "kiln/sprites/KLSpriteBatchNode.h"
#include "kiln/textures/KLTexture2D.h"
#include "kiln/textures/KLTextureCache.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <algorithm>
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

constexpr int kWidth = 640;
constexpr int kHeight = 960;
constexpr int kSpriteSide = 32;
constexpr unsigned int kSpritesPerBatch = 16000;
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

// The benchmark's texture: a soft-edged disc, so that blending does real work.
kiln::KLTexture2D* makeSpriteTexture()
{
    std::vector<unsigned char> pixels(kSpriteSide * kSpriteSide * 4);
    for (int y = 0; y < kSpriteSide; ++y)
    {
        for (int x = 0; x < kSpriteSide; ++x)
        {
            const int dx = 2 * x - kSpriteSide + 1;
            const int dy = 2 * y - kSpriteSide + 1;
            const int d2 = dx * dx + dy * dy;
            unsigned char* p = &pixels[(y * kSpriteSide + x) * 4];
            p[0] = static_cast<unsigned char>(64 + 6 * x);
            p[1] = static_cast<unsigned char>(64 + 6 * y);
            p[2] = 200;
            p[3] = static_cast<unsigned char>(std::max(0, 255 - d2 / 4));
        }
    }
    kiln::KLImage* image = new kiln::KLImage();
    kiln::KLTexture2D* texture = nullptr;
    if (image->initWithRawData(pixels.data(), static_cast<int>(pixels.size()), kSpriteSide, kSpriteSide, 8))
    {
        texture = kiln::KLTextureCache::sharedTextureCache()->addUIImage(image, nullptr);
    }
    image->release();
    return texture;
}

// The moving sprites: batch nodes as its children, every sprite moved on each update and
// bounced off the frame's edges.
class SpriteField : public kiln::KLNode
{
public:
    bool initWithSprites(kiln::KLTexture2D* texture, unsigned int count)
    {
        if (!init())
        {
            return false;
        }
        m_movers.reserve(count);
        std::uint32_t seed = 12345;
        auto random = [&seed](float range)
        {
            seed = seed * 1664525u + 1013904223u;
            return range * static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
        };
        for (unsigned int placed = 0; placed < count;)
        {
            const unsigned int inBatch = std::min(kSpritesPerBatch, count - placed);
            kiln::KLSpriteBatchNode* batch = new kiln::KLSpriteBatchNode();
            if (!batch->initWithTexture(texture, inBatch))
            {
                batch->release();
                return false;
            }
            addChild(batch);
            batch->release();
            for (unsigned int i = 0; i < inBatch; ++i, ++placed)
            {
                kiln::KLSprite* sprite = new kiln::KLSprite();
                sprite->initWithTexture(texture);
                batch->addChild(sprite);
                sprite->release();
                m_movers.push_back({sprite, random(kWidth), random(kHeight), random(4.0f) - 2.0f, random(4.0f) - 2.0f});
            }
        }
        scheduleUpdate();
        return true;
    }

    void update(float /*dt*/) override
    {
        for (Mover& m : m_movers)
        {
            m.x += m.vx;
            m.y += m.vy;
            if (m.x < 0.0f || m.x > kWidth)
            {
                m.vx = -m.vx;
            }
            if (m.y < 0.0f || m.y > kHeight)
            {
                m.vy = -m.vy;
            }
            m.sprite->setPosition(kiln::KLPoint(m.x, m.y));
        }
    }

private:
    struct Mover
    {
        kiln::KLSprite* sprite;
        float x;
        float y;
        float vx;
        float vy;
    };
    std::vector<Mover> m_movers;
};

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
        kiln::KLTexture2D* texture = makeSpriteTexture();
        kiln::KLScene* scene = kiln::KLScene::create();
        if (texture == nullptr || scene == nullptr)
        {
            return false;
        }
        SpriteField* field = new SpriteField();
        const bool ready = field->initWithSprites(texture, m_sprites);
        if (ready)
        {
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
