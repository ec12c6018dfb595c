/*
 * Forwards each frame call through a file-scope table of function pointers, skipping any call
 * whose pointer is null.
 */
#include "kiln/platform/klGLFrame.h"

namespace kiln
{

namespace
{
KLGLFrameCalls s_calls = {nullptr, nullptr, nullptr, nullptr};
} // namespace

void klGLSetFrameCalls(const KLGLFrameCalls& calls)
{
    // The table is replaced whole, so a member left null here disables a call installed earlier.
    s_calls = calls;
}

void klGLViewport(int x, int y, int width, int height)
{
    if (s_calls.viewport != nullptr)
    {
        s_calls.viewport(x, y, width, height);
    }
}

void klGLClearColor(float r, float g, float b, float a)
{
    if (s_calls.clearColor != nullptr)
    {
        s_calls.clearColor(r, g, b, a);
    }
}

void klGLClear(unsigned int mask)
{
    if (s_calls.clear != nullptr)
    {
        s_calls.clear(mask);
    }
}

void klGLEnableDepthTest(bool enabled)
{
    if (s_calls.enableDepthTest != nullptr)
    {
        s_calls.enableDepthTest(enabled);
    }
}

} // namespace kiln
