#pragma once
// A headless GL context for tests: surfaceless EGL with an OpenGL ES 2 context, drawing into a
// framebuffer object with an RGB565 colour buffer and a depth 24 + stencil 8 buffer, the same
// surface the game's view asks for. The context is made once per process and kept (ending the
// EGL display would unload the driver under the leak checker).

#include "kiln/base/KLTypes.h"

#include <gtest/gtest.h>

namespace kiln
{
namespace test
{

class GLTestContext
{
public:
    // Makes the context current with a framebuffer of the given size bound (recreated when the
    // size changes). False when no context can be had.
    static bool makeCurrent(int width, int height);

    // The RGBA colour of one pixel of the bound framebuffer (origin bottom left).
    static klColor4B readPixel(int x, int y);
};

// A test with the context current, a 64 × 64 framebuffer cleared to `clearColor`, the engine's
// GL caches fresh and the matrix stack set to a pixel projection (origin bottom left, one unit
// per pixel) with an identity model-view matrix.
class GLTest : public ::testing::Test
{
protected:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 64;

    void SetUp() override;
    void TearDown() override;

    // Clears the framebuffer to the colour.
    void clear(const klColor4B& color);

    // True when the pixel is within `tolerance` per channel of the expected colour (red,
    // green, blue; alpha is not stored by an RGB565 buffer).
    static ::testing::AssertionResult pixelNear(int x, int y, const klColor4B& expected, int tolerance = 8);
};

} // namespace test
} // namespace kiln
