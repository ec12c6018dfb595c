// Layout clipping. Stencil clipping gives each nested clipping layout one bit of the stencil
// buffer: the layout clears its bit, writes its shape into it and draws its content where all
// bits up to its own are set, so nested layouts clip to the intersection under any transform.
// Scissor clipping sets the GL scissor box, each frame, to the layout's box on the screen cut to
// the nearest clipping ancestor's; only the outermost scissor layout switches the scissor test.

#include "extensions/widgets/Layout.h"
#include "kiln/base/KLAffineTransform.h"
#include "kiln/draw_nodes/KLDrawNode.h"
#include "kiln/draw_nodes/klDrawingPrimitives.h"
#include "kiln/kazmath/kmGLMatrix.h"
#include "kiln/platform/KLEGLView.h"

#include <GLES2/gl2.h>

#include <algorithm>

namespace kiln
{
namespace ui
{

namespace
{
// Process-wide stencil state, one rendering thread: the buffer's stencil bits (read when a
// layout switches stencil clipping on) and the bit of the innermost clipping layout being drawn.
GLint s_stencilBits = -1;
GLint s_stencilLayer = -1;

const klColor4F kStencilShapeColor = {0.0f, 1.0f, 0.0f, 1.0f};

// The stencil settings a clipping visit changes, as they were before it.
struct SavedStencilState
{
    GLboolean enabled;
    GLint writeMask;
    GLint func;
    GLint ref;
    GLint valueMask;
    GLint fail;
    GLint passDepthFail;
    GLint passDepthPass;

    void save()
    {
        enabled = glIsEnabled(GL_STENCIL_TEST);
        glGetIntegerv(GL_STENCIL_WRITEMASK, &writeMask);
        glGetIntegerv(GL_STENCIL_FUNC, &func);
        glGetIntegerv(GL_STENCIL_REF, &ref);
        glGetIntegerv(GL_STENCIL_VALUE_MASK, &valueMask);
        glGetIntegerv(GL_STENCIL_FAIL, &fail);
        glGetIntegerv(GL_STENCIL_PASS_DEPTH_FAIL, &passDepthFail);
        glGetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, &passDepthPass);
    }

    void restore() const
    {
        glStencilFunc(static_cast<GLenum>(func), ref, static_cast<GLuint>(valueMask));
        glStencilOp(static_cast<GLenum>(fail), static_cast<GLenum>(passDepthFail), static_cast<GLenum>(passDepthPass));
        glStencilMask(static_cast<GLuint>(writeMask));
        if (!enabled)
        {
            glDisable(GL_STENCIL_TEST);
        }
    }
};

// Clears the stencil bits of the mask over the whole viewport without touching the colours.
void clearStencilBits(GLuint mask)
{
    glStencilFunc(GL_NEVER, static_cast<GLint>(mask), mask);
    glStencilOp(GL_ZERO, GL_KEEP, GL_KEEP);
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLPushMatrix();
    kmGLLoadIdentity();
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLPushMatrix();
    kmGLLoadIdentity();
    klDrawSolidRect(KLPoint(-1.0f, -1.0f), KLPoint(1.0f, 1.0f), klColor4F{1.0f, 1.0f, 1.0f, 1.0f});
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLPopMatrix();
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLPopMatrix();
}
} // namespace

void Layout::setClippingEnabled(bool enabled)
{
    if (enabled == m_bClippingEnabled)
    {
        return;
    }
    m_bClippingEnabled = enabled;
    if (m_eClippingType != LAYOUT_CLIPPING_STENCIL)
    {
        return;
    }
    if (m_bClippingEnabled)
    {
        glGetIntegerv(GL_STENCIL_BITS, &s_stencilBits);
        m_pClippingStencil = KLDrawNode::create();
        if (m_bRunning)
        {
            m_pClippingStencil->onEnter();
        }
        m_pClippingStencil->retain();
        setStencilClippingSize();
    }
    else if (m_pClippingStencil != nullptr)
    {
        if (m_bRunning)
        {
            m_pClippingStencil->onExit();
        }
        m_pClippingStencil->release();
        m_pClippingStencil = nullptr;
    }
}

bool Layout::isClippingEnabled()
{
    return m_bClippingEnabled;
}

void Layout::setClippingType(int type)
{
    if (type == m_eClippingType)
    {
        return;
    }
    const bool clippingEnabled = isClippingEnabled();
    setClippingEnabled(false);
    m_eClippingType = type;
    setClippingEnabled(clippingEnabled);
}

void Layout::setStencilClippingSize()
{
    if (!m_bClippingEnabled || m_eClippingType != LAYOUT_CLIPPING_STENCIL || m_pClippingStencil == nullptr)
    {
        return;
    }
    const KLPoint rect[4] = {KLPoint(0.0f, 0.0f), KLPoint(m_size.width, 0.0f), KLPoint(m_size.width, m_size.height),
                             KLPoint(0.0f, m_size.height)};
    m_pClippingStencil->clear();
    m_pClippingStencil->drawPolygon(rect, 4, kStencilShapeColor, 0.0f, kStencilShapeColor);
}

void Layout::visit()
{
    if (!m_bEnabled)
    {
        return;
    }
    if (!m_bClippingEnabled)
    {
        KLNodeRGBA::visit();
        return;
    }
    switch (m_eClippingType)
    {
    case LAYOUT_CLIPPING_STENCIL:
        stencilClippingVisit();
        break;
    case LAYOUT_CLIPPING_SCISSOR:
        scissorClippingVisit();
        break;
    default:
        break;
    }
}

void Layout::stencilClippingVisit()
{
    if (m_pClippingStencil == nullptr || !m_pClippingStencil->isVisible() || s_stencilBits < 1)
    {
        KLNodeRGBA::visit();
        return;
    }
    if (s_stencilLayer + 1 == s_stencilBits)
    {
        // Every bit is taken by an enclosing clipping layout: draw without clipping of our own.
        KLNodeRGBA::visit();
        return;
    }

    ++s_stencilLayer;
    const GLuint mask = 1u << s_stencilLayer;
    const GLuint maskAndLower = mask | (mask - 1u);

    SavedStencilState saved{};
    saved.save();
    glEnable(GL_STENCIL_TEST);
    glStencilMask(mask);
    GLboolean depthWriteMask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWriteMask);
    glDepthMask(GL_FALSE);

    clearStencilBits(mask);

    // The shape, in this layout's space, sets the bit where it covers.
    glStencilFunc(GL_NEVER, static_cast<GLint>(mask), mask);
    glStencilOp(GL_REPLACE, GL_KEEP, GL_KEEP);
    kmGLPushMatrix();
    transform();
    m_pClippingStencil->visit();
    kmGLPopMatrix();

    glDepthMask(depthWriteMask);

    glStencilFunc(GL_EQUAL, static_cast<GLint>(maskAndLower), maskAndLower);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    KLNodeRGBA::visit();

    saved.restore();
    --s_stencilLayer;
}

void Layout::scissorClippingVisit()
{
    const KLRect clippingRect = getClippingRect();
    // A layout inside a scissor-clipping ancestor narrows the ancestor's box only for its own
    // subtree: the box goes back for the siblings drawn after it.
    GLint outerBox[4] = {0, 0, 0, 0};
    if (!m_bHandleScissor)
    {
        glGetIntegerv(GL_SCISSOR_BOX, outerBox);
    }
    else
    {
        glEnable(GL_SCISSOR_TEST);
    }
    KLEGLView::sharedOpenGLView()->setScissorInPoints(clippingRect.origin.x, clippingRect.origin.y,
                                                      clippingRect.size.width, clippingRect.size.height);
    KLNodeRGBA::visit();
    if (m_bHandleScissor)
    {
        glDisable(GL_SCISSOR_TEST);
    }
    else
    {
        glScissor(outerBox[0], outerBox[1], outerBox[2], outerBox[3]);
    }
}

KLRect Layout::getClippingRect()
{
    // Worked out afresh every frame: the layout or an ancestor may have moved since the last.
    // A layout's node-space origin is its lower-left corner whatever its anchor, so its box on
    // the screen is its size carried to the world.
    m_bHandleScissor = true;
    KLRect box = KLRectApplyAffineTransform(KLRect(0.0f, 0.0f, m_size.width, m_size.height), nodeToWorldTransform());

    Layout* clippingParent = nullptr;
    for (Layout* parent = dynamic_cast<Layout*>(getParent()); parent != nullptr;
         parent = dynamic_cast<Layout*>(parent->getParent()))
    {
        if (!parent->isClippingEnabled())
        {
            continue;
        }
        if (clippingParent == nullptr)
        {
            clippingParent = parent;
        }
        if (parent->m_eClippingType == LAYOUT_CLIPPING_SCISSOR)
        {
            m_bHandleScissor = false;
            break;
        }
    }
    m_pClippingParent = clippingParent;

    if (clippingParent != nullptr)
    {
        const KLRect outer = clippingParent->getClippingRect();
        const float left = std::max(box.getMinX(), outer.getMinX());
        const float bottom = std::max(box.getMinY(), outer.getMinY());
        const float right = std::min(box.getMaxX(), outer.getMaxX());
        const float top = std::min(box.getMaxY(), outer.getMaxY());
        box = KLRect(left, bottom, std::max(right - left, 0.0f), std::max(top - bottom, 0.0f));
    }
    m_clippingRect = box;
    return m_clippingRect;
}

} // namespace ui
} // namespace kiln
