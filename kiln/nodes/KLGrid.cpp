/*
 * Draw bracketing for grid effects. beforeDraw records the director's projection kind, installs a
 * pixel 2D projection and lets a set grabber swap in its frame buffer; afterDraw undoes these in
 * reverse order, reapplies a changed target camera and calls blit. The grabber keeps only one
 * saved binding and clear colour, so its before and after calls must pair without nesting.
 */
#include "kiln/nodes/KLGrid.h"

#include "kiln/core/KLDirector.h"
#include "kiln/gl/KLCamera.h"
#include "kiln/kazmath/kmGLMatrix.h"
#include "kiln/nodes/KLNode.h"

namespace kiln
{

// --- KLGrabber ---------------------------------------------------------------------------------

KLGrabber::KLGrabber() : m_FBO(0), m_oldFBO(0), m_oldClearColor{0.0f, 0.0f, 0.0f, 0.0f} {}

KLGrabber::~KLGrabber() {}

void KLGrabber::beforeRender(KLTexture2D* /*pTexture*/)
{
    // Read before binding, so afterRender returns to whatever target was bound, not necessarily
    // the default frame buffer.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &m_oldFBO);
    glBindFramebuffer(GL_FRAMEBUFFER, m_FBO);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, m_oldClearColor);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void KLGrabber::afterRender(KLTexture2D* /*pTexture*/)
{
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(m_oldFBO));
    glClearColor(m_oldClearColor[0], m_oldClearColor[1], m_oldClearColor[2], m_oldClearColor[3]);
}

// --- KLGridBase --------------------------------------------------------------------------------

KLGridBase::KLGridBase() : m_bActive(false), m_pTexture(nullptr), m_pGrabber(nullptr), m_directorProjection(0) {}

KLGridBase::~KLGridBase()
{
    if (m_pGrabber != nullptr)
    {
        m_pGrabber->release();
    }
}

void KLGridBase::blit() {}

void KLGridBase::beforeDraw()
{
    KLDirector* director = KLDirector::sharedDirector();
    // Only the projection kind is kept; the 2D setup below replaces the GL matrices.
    m_directorProjection = director->getProjection();
    set2DProjection();
    if (m_pGrabber != nullptr)
    {
        m_pGrabber->beforeRender(m_pTexture);
    }
}

void KLGridBase::afterDraw(KLNode* pTarget)
{
    if (m_pGrabber != nullptr)
    {
        m_pGrabber->afterRender(m_pTexture);
    }
    KLDirector::sharedDirector()->setProjection(static_cast<klDirectorProjection>(m_directorProjection));

    if (pTarget->getCamera()->isDirty())
    {
        // The camera is applied around the target's anchor point: shift to it, locate, shift back.
        const KLPoint anchor = pTarget->getAnchorPointInPoints();
        kmGLTranslatef(anchor.x, anchor.y, 0.0f);
        pTarget->getCamera()->locate();
        kmGLTranslatef(-anchor.x, -anchor.y, 0.0f);
    }
    // Binding the captured texture for blit needs the texture class; a grid without a texture
    // (every grid so far) has nothing to bind.
    blit();
}

void KLGridBase::set2DProjection()
{
    const KLSize size = KLDirector::sharedDirector()->getWinSizeInPixels();

    glViewport(0, 0, static_cast<GLsizei>(size.width), static_cast<GLsizei>(size.height));
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLLoadIdentity();

    kmMat4 orthoMatrix;
    // Ortho from 0 to width and 0 to height in pixels, depth -1 to 1: on a 960x640-pixel window,
    // (960, 640) lands on the top-right corner.
    kmMat4OrthographicProjection(&orthoMatrix, 0, size.width, 0, size.height, -1, 1);
    kmGLMultMatrix(&orthoMatrix);

    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLLoadIdentity();
}

} // namespace kiln
