#pragma once
// Helpers of the texture tests: a GL test whose configuration knows the GPU (textures refuse
// every image until the maximum texture size is known), quads in pixel coordinates, and a
// draw of an atlas the way batch nodes draw it.

#include "kiln/base/KLAutoreleasePool.h"
#include "kiln/gl/KLGLProgram.h"
#include "kiln/gl/KLShaderCache.h"
#include "kiln/gl/klGLStateCache.h"
#include "kiln/platform/KLConfiguration.h"
#include "kiln/platform/KLImage.h"
#include "kiln/textures/KLTexture2D.h"
#include "kiln/textures/KLTextureAtlas.h"
#include "kiln/textures/KLTextureCache.h"
#include "tests/common/GLTestContext.h"

#include <GLES2/gl2.h>

#include <vector>

namespace kiln
{
namespace test
{

namespace texture_support
{
// 0 keeps the GPU's own maximum texture size.
inline int& maxTextureSizeOverride()
{
    static int value = 0;
    return value;
}

inline const char* getString(unsigned int name)
{
    return reinterpret_cast<const char*>(glGetString(name));
}

inline void getInteger(unsigned int name, int* value)
{
    *value = 0;
    if (name == GL_MAX_TEXTURE_SIZE && maxTextureSizeOverride() > 0)
    {
        *value = maxTextureSizeOverride();
        return;
    }
    glGetIntegerv(name, value);
}
} // namespace texture_support

class TextureGLTest : public GLTest
{
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        if (HasFatalFailure())
        {
            return;
        }
        useMaxTextureSize(0);
    }

    void TearDown() override
    {
        KLTextureCache::purgeSharedTextureCache();
        KLPoolManager::sharedPoolManager()->pop();
        KLTexture2D::setDefaultAlphaPixelFormat(kKLTexture2DPixelFormat_Default);
        KLTexture2D::PVRImagesHavePremultipliedAlpha(false);
        KLConfiguration::setGLQueries({nullptr, nullptr});
        KLConfiguration::purgeConfiguration();
        texture_support::maxTextureSizeOverride() = 0;
        GLTest::TearDown();
    }

    // Gathers the GPU facts as the GL view does; a positive size replaces the GPU's maximum.
    static void useMaxTextureSize(int size)
    {
        texture_support::maxTextureSizeOverride() = size;
        KLConfiguration::setGLQueries({texture_support::getString, texture_support::getInteger});
        KLConfiguration::sharedConfiguration()->gatherGPUInfo();
        // Some of the facts asked for are unknown to this driver; their errors are not ours.
        while (glGetError() != GL_NO_ERROR)
        {
        }
    }

    // A new image of width × height pixels of one straight-alpha colour, owned by the caller.
    static KLImage* solidImage(int width, int height, klColor4B color)
    {
        std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4);
        for (size_t i = 0; i < pixels.size(); i += 4)
        {
            pixels[i] = color.r;
            pixels[i + 1] = color.g;
            pixels[i + 2] = color.b;
            pixels[i + 3] = color.a;
        }
        KLImage* image = new KLImage();
        EXPECT_TRUE(image->initWithRawData(pixels.data(), static_cast<int>(pixels.size()), width, height, 8));
        return image;
    }

    // A quad over the pixel rectangle (x, y from the bottom left) showing the whole texture,
    // its first row at the top.
    static klV3F_C4B_T2F_Quad quadAt(float x, float y, float w, float h, klColor4B color = {255, 255, 255, 255})
    {
        klV3F_C4B_T2F_Quad quad{};
        quad.tl = {{x, y + h, 0.0f}, color, {0.0f, 0.0f}};
        quad.bl = {{x, y, 0.0f}, color, {0.0f, 1.0f}};
        quad.tr = {{x + w, y + h, 0.0f}, color, {1.0f, 0.0f}};
        quad.br = {{x + w, y, 0.0f}, color, {1.0f, 1.0f}};
        return quad;
    }

    // Draws quads of the atlas with the textured, coloured program and blending off.
    static void drawAtlas(KLTextureAtlas* atlas, unsigned int n, unsigned int start)
    {
        KLGLProgram* program = KLShaderCache::sharedShaderCache()->programForKey(kKLShader_PositionTextureColor);
        program->use();
        program->setUniformsForBuiltins();
        klGLBlendFunc(GL_ONE, GL_ZERO);
        atlas->drawNumberOfQuads(n, start);
    }

    // One texture drawn over the pixel rectangle through a one-quad atlas.
    static void drawTexture(KLTexture2D* texture, float x, float y, float w, float h)
    {
        KLTextureAtlas* atlas = KLTextureAtlas::create(texture, 1);
        ASSERT_NE(atlas, nullptr);
        const klV3F_C4B_T2F_Quad quad = quadAt(x, y, w, h);
        atlas->updateQuad(&quad, 0);
        drawAtlas(atlas, 1, 0);
    }
};

} // namespace test
} // namespace kiln
