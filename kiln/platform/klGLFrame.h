#pragma once
// The GL calls that frame a drawing pass: viewport, clear colour, clear and the depth-test
// switch. They reach GL through functions the GL view installs while it has a current
// context; until then (and in headless runs without a context) they do nothing, so no GL call
// is ever made without a context. Main thread only.

namespace kiln
{

struct KLGLFrameCalls
{
    void (*viewport)(int x, int y, int width, int height);
    void (*clearColor)(float r, float g, float b, float a);
    void (*clear)(unsigned int mask);
    void (*enableDepthTest)(bool enabled);
};

// Installs the calls (null members: that call does nothing).
void klGLSetFrameCalls(const KLGLFrameCalls& calls);

void klGLViewport(int x, int y, int width, int height);
void klGLClearColor(float r, float g, float b, float a);
void klGLClear(unsigned int mask);
void klGLEnableDepthTest(bool enabled);

} // namespace kiln
