// bench-module: kiln_core
// N moving 32 × 32 sprites of one texture in batch nodes (at most 16,000 per node), moved and
// redrawn every frame into a 640 × 960 headless framebuffer (surfaceless EGL, RGB565 colour
// like the game's view). One iteration is one frame, finished on the GPU.

#include "kiln/core/KLConfiguration.h"
#include "kiln/gl/KLShaderCache.h"
#include "kiln/gl/klGLStateCache.h"
#include "kiln/kazmath/kmGLMatrix.h"
#include "kiln/kazmath/kmMat4.h"
#include "kiln/platform/KLImage.h"
#include "kiln/sprites/KLSprite.h"
#include "kiln/sprites/KLSpriteBatchNode.h"
#include "kiln/textures/KLTexture2D.h"
#include "kiln/textures/KLTextureCache.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{

constexpr int kWidth = 640;
constexpr int kHeight = 960;
constexpr int kSpriteSide = 32;
constexpr unsigned int kSpritesPerBatch = 16000;

const char* glString(unsigned int name)
{
    return reinterpret_cast<const char*>(glGetString(name));
}

void glInteger(unsigned int name, int* value)
{
    *value = 0;
    glGetIntegerv(name, value);
}

// The context and its framebuffer are made once and kept for the process.
bool makeHeadlessTarget()
{
    static bool tried = false;
    static bool ready = false;
    if (tried)
    {
        return ready;
    }
    tried = true;
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay == nullptr)
    {
        return false;
    }
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0;
    EGLint minor = 0;
    if (display == EGL_NO_DISPLAY || eglInitialize(display, &major, &minor) != EGL_TRUE ||
        eglBindAPI(EGL_OPENGL_ES_API) != EGL_TRUE)
    {
        return false;
    }
    const EGLint attributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT || eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context) != EGL_TRUE)
    {
        return false;
    }

    GLuint framebuffer = 0;
    GLuint color = 0;
    GLuint depthStencil = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glGenRenderbuffers(1, &color);
    glBindRenderbuffer(GL_RENDERBUFFER, color);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGB565, kWidth, kHeight);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    glGenRenderbuffers(1, &depthStencil);
    glBindRenderbuffer(GL_RENDERBUFFER, depthStencil);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, kWidth, kHeight);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthStencil);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthStencil);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    {
        return false;
    }
    glViewport(0, 0, kWidth, kHeight);

    // Textures refuse images until the maximum texture size is known.
    kiln::KLConfiguration::setGLQueries({glString, glInteger});
    kiln::KLConfiguration::sharedConfiguration()->gatherGPUInfo();
    while (glGetError() != GL_NO_ERROR)
    {
    }

    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLLoadIdentity();
    kmMat4 ortho;
    kmMat4OrthographicProjection(&ortho, 0, kWidth, 0, kHeight, -1024, 1024);
    kmGLMultMatrix(&ortho);
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLLoadIdentity();
    ready = true;
    return true;
}

// A 32 × 32 texture with a soft-edged disc: translucent pixels make blending do real work.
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

struct Mover
{
    kiln::KLSprite* sprite;
    float x;
    float y;
    float vx;
    float vy;
};

void BM_MovingSpritesInBatches(benchmark::State& state)
{
    if (!makeHeadlessTarget())
    {
        state.SkipWithError("no headless GL context");
        return;
    }
    kiln::KLTexture2D* texture = makeSpriteTexture();
    if (texture == nullptr)
    {
        state.SkipWithError("no texture");
        return;
    }

    const unsigned int count = static_cast<unsigned int>(state.range(0));
    std::vector<kiln::KLSpriteBatchNode*> batches;
    std::vector<Mover> movers;
    movers.reserve(count);
    uint32_t seed = 12345;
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
            state.SkipWithError("no batch node");
            return;
        }
        for (unsigned int i = 0; i < inBatch; ++i, ++placed)
        {
            kiln::KLSprite* sprite = new kiln::KLSprite();
            sprite->initWithTexture(texture);
            batch->addChild(sprite);
            sprite->release();
            movers.push_back({sprite, random(kWidth), random(kHeight), random(4.0f) - 2.0f, random(4.0f) - 2.0f});
        }
        batches.push_back(batch);
    }

    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    for (auto _ : state)
    {
        for (Mover& m : movers)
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
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        for (kiln::KLSpriteBatchNode* batch : batches)
        {
            batch->visit();
        }
        glFinish();
    }
    state.counters["sprites"] = static_cast<double>(count);

    for (kiln::KLSpriteBatchNode* batch : batches)
    {
        batch->release();
    }
    texture->release();
}
BENCHMARK(BM_MovingSpritesInBatches)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace
