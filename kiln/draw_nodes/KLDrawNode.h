#pragma once
// A node that keeps its own growing buffer of triangles and draws them all in one GL call:
// filled polygons, optionally outlined, with antialiased edges. The triangles accumulate
// across drawPolygon calls until clear. Main thread only.

#include "kiln/base/KLGeometry.h"
#include "kiln/base/KLTypes.h"
#include "kiln/nodes/KLNode.h"

namespace kiln
{

class KLDrawNode : public KLNode
{
public:
    KLDrawNode();
    // Frees the buffer and deletes the GL buffer and vertex-array objects.
    ~KLDrawNode() override;

    // A new, empty draw node, autoreleased; null when init fails.
    static KLDrawNode* create();

    // The draw program, the first buffer of 512 vertices and the GL objects describing it.
    bool init() override;
    // Uploads the buffer when it changed, then draws every triangle in one call.
    void draw() override;

    // Adds a filled polygon of count vertices (a convex outline, in order). With a visible
    // border (border width and border alpha above 0) the polygon gets an outline of that width
    // around its edges; without, its edges get a half-point antialiasing fringe in the fill
    // colour. Fewer than three vertices add nothing.
    void drawPolygon(const KLPoint* verts, unsigned int count, const klColor4F& fillColor, float borderWidth,
                     const klColor4F& borderColor);
    // Drops every triangle; the buffer keeps its size.
    void clear();

protected:
    // Grows the buffer (at least doubling it) so that count more vertices fit. False when the
    // buffer cannot grow that far; it is then left as it was.
    bool ensureCapacity(unsigned int count);

    GLuint m_uVao;
    GLuint m_uVbo;
    unsigned int m_uBufferCapacity;
    GLsizei m_nBufferCount;
    klV2F_C4B_T2F* m_pBuffer;
    _klBlendFunc m_sBlendFunc;
    bool m_bDirty;

private:
    KLDrawNode(const KLDrawNode&) = delete;
    KLDrawNode& operator=(const KLDrawNode&) = delete;
};

} // namespace kiln
