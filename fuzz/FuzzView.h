#pragma once
// The small GL view that harnesses loading images need: textures read the maximum texture size
// from the view, which is 0 until one exists.

#include "kiln/core/KLDirector.h"
#include "kiln/platform/KLEGLView.h"
#include "kiln/platform/linux/EAGLView.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

namespace kiln
{
namespace fuzz
{

// Makes a 64x64 headless view and gives it to the director; false when no GL context can be had.
// Call once per process.
inline bool makeFuzzView()
{
    EAGLView* view = EAGLView::viewWithFrame(KLRect(0, 0, 64, 64), kEAGLColorFormat565, GL_DEPTH24_STENCIL8_OES, false,
                                             nullptr, false, 0);
    if (view == nullptr)
    {
        return false;
    }
    view->retain();
    KLDirector::sharedDirector()->setOpenGLView(KLEGLView::sharedOpenGLView());
    return true;
}

} // namespace fuzz
} // namespace kiln
