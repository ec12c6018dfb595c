#pragma once
// The base of grid effects: a grid redirects the drawing of a node and its subtree into a
// texture through a frame-buffer grabber and draws that texture back with its own geometry.
// The node's visit brackets its whole subtree with beforeDraw and afterDraw while the grid is
// active. No grid kind supplies the texture, the grabber or the geometry yet, so a bare grid
// only switches projections around its node.

#include "kiln/base/KLObject.h"

#include <GLES2/gl2.h>

namespace kiln
{

class KLNode;
class KLTexture2D;

// Captures drawing into an off-screen frame buffer, restoring the previous frame buffer and
// clear colour afterwards.
class KLGrabber : public KLObject
{
public:
    KLGrabber();
    ~KLGrabber() override;

    // Remembers the bound frame buffer and clear colour, binds the grabber's frame buffer and
    // clears it to transparent black (colour and depth).
    void beforeRender(KLTexture2D* pTexture);
    // Binds the remembered frame buffer again and restores the clear colour.
    void afterRender(KLTexture2D* pTexture);

protected:
    GLuint m_FBO;
    GLint m_oldFBO;
    GLfloat m_oldClearColor[4];

private:
    KLGrabber(const KLGrabber&) = delete;
    KLGrabber& operator=(const KLGrabber&) = delete;
};

class KLGridBase : public KLObject
{
public:
    KLGridBase();
    ~KLGridBase() override;

    // Draws the captured texture with the grid's geometry.
    virtual void blit();

    bool isActive() const { return m_bActive; }
    void setActive(bool active) { m_bActive = active; }

    // Switches to a pixel-exact 2D projection and starts the capture.
    void beforeDraw();
    // Ends the capture, restores the director's projection, applies the target's camera when
    // it changed, and draws the captured texture back.
    void afterDraw(KLNode* pTarget);
    // A viewport of the window in pixels, an orthographic projection over it and an identity
    // model-view matrix.
    void set2DProjection();

protected:
    bool m_bActive;
    KLTexture2D* m_pTexture;
    KLGrabber* m_pGrabber;
    // The director's projection kind, restored after the capture.
    int m_directorProjection;

private:
    KLGridBase(const KLGridBase&) = delete;
    KLGridBase& operator=(const KLGridBase&) = delete;
};

} // namespace kiln
