/*
 * Draws Box2D's debug shapes with the engine's position and uniform-colour shader. Every draw call
 * first runs begin, which converts the shape's metre vertices to points in a reused buffer.
 * drawPrimitive then sets the colour and issues one glDrawArrays. Solid shapes draw twice from the
 * same vertices, a half-strength fill and then a full outline; the attribute pointer is set only
 * on the first draw after each begin. Circles are approximated by a fixed ring of points.
 */
#include "Classes/GLESDebugDraw.h"

#include "kiln/gl/KLGLProgram.h"
#include "kiln/gl/KLShaderCache.h"
#include "kiln/gl/klGLStateCache.h"

#include <cmath>

namespace
{
constexpr int kCircleSegments = 16;
// 16 steps of 0.3926991 rad add up to about 6.283 rad, a full turn; the last point is one step
// short of the first, and the line loop or fan closes the ring.
constexpr float kCircleStep = 0.3926991f;
} // namespace

// The ratio is points per metre; with 32, a vertex at (2, 10) m is drawn at (64, 320).
GLESDebugDraw::GLESDebugDraw(float ratio) : m_ratio(ratio)
{
    initShader();
}

void GLESDebugDraw::initShader()
{
    m_program = kiln::KLShaderCache::sharedShaderCache()->programForKey(kKLShader_Position_uColor);
    // The colour uniform is looked up once, here; drawPrimitive reuses the location for every
    // shape.
    m_colorLocation = glGetUniformLocation(m_program->getProgram(), "u_color");
}

void GLESDebugDraw::begin(const b2Vec2* vertices, int count)
{
    m_program->use();
    m_program->setUniformsForBuiltins();
    // Two floats per vertex; because the vector keeps its capacity, resizing allocates only when a
    // shape has more vertices than any before it.
    m_vertices.resize(static_cast<size_t>(count) * 2);
    for (int i = 0; i < count; ++i)
    {
        m_vertices[2 * i] = vertices[i].x * m_ratio;
        m_vertices[2 * i + 1] = vertices[i].y * m_ratio;
    }
    // Cleared because the resize may have moved the buffer, so the next draw must point the
    // attribute at its current address.
    m_pointerSet = false;
}

void GLESDebugDraw::beginCircle(const b2Vec2& center, float radius)
{
    b2Vec2 points[kCircleSegments];
    float theta = 0;
    for (b2Vec2& point : points)
    {
        point = center + radius * b2Vec2(std::cos(theta), std::sin(theta));
        theta += kCircleStep;
    }
    begin(points, kCircleSegments);
}

void GLESDebugDraw::drawPrimitive(GLenum mode, int count, float r, float g, float b, float a)
{
    m_program->setUniformLocationWith4f(m_colorLocation, r, g, b, a);
    if (!m_pointerSet)
    {
        // With no VAO and no array buffer bound, glVertexAttribPointer takes m_vertices' address
        // as client memory rather than an offset into a buffer.
        kiln::klGLBindVAO(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glVertexAttribPointer(kiln::kKLVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, m_vertices.data());
        m_pointerSet = true;
    }
    glDrawArrays(mode, 0, count);
    ++kiln::drawCallCounter;
}

void GLESDebugDraw::DrawPolygon(const b2Vec2* vertices, int32 count, const b2Color& color)
{
    begin(vertices, count);
    drawPrimitive(GL_LINE_LOOP, count, color.r, color.g, color.b, 1);
}

void GLESDebugDraw::DrawSolidPolygon(const b2Vec2* vertices, int32 count, const b2Color& color)
{
    begin(vertices, count);
    // The fill uses half of each colour channel at half opacity; the outline that follows uses the
    // full colour.
    drawPrimitive(GL_TRIANGLE_FAN, count, color.r * 0.5f, color.g * 0.5f, color.b * 0.5f, 0.5f);
    drawPrimitive(GL_LINE_LOOP, count, color.r, color.g, color.b, 1);
}

void GLESDebugDraw::DrawCircle(const b2Vec2& center, float radius, const b2Color& color)
{
    beginCircle(center, radius);
    drawPrimitive(GL_LINE_LOOP, kCircleSegments, color.r, color.g, color.b, 1);
}

void GLESDebugDraw::DrawSolidCircle(const b2Vec2& center, float radius, const b2Vec2& axis, const b2Color& color)
{
    beginCircle(center, radius);
    drawPrimitive(GL_TRIANGLE_FAN, kCircleSegments, color.r * 0.5f, color.g * 0.5f, color.b * 0.5f, 0.5f);
    drawPrimitive(GL_LINE_LOOP, kCircleSegments, color.r, color.g, color.b, 1);
    // A radius drawn along the body's axis shows how the circle is turned.
    DrawSegment(center, center + radius * axis, color);
}

void GLESDebugDraw::DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& color)
{
    const b2Vec2 points[2] = {p1, p2};
    begin(points, 2);
    drawPrimitive(GL_LINES, 2, color.r, color.g, color.b, 1);
}

void GLESDebugDraw::DrawTransform(const b2Transform& xf)
{
    // Each axis is drawn 0.4 m long, x in red and y in green.
    const float axisScale = 0.4f;
    DrawSegment(xf.p, xf.p + axisScale * xf.q.GetXAxis(), b2Color(1, 0, 0));
    DrawSegment(xf.p, xf.p + axisScale * xf.q.GetYAxis(), b2Color(0, 1, 0));
}

void GLESDebugDraw::DrawPoint(const b2Vec2& p, float /*size*/, const b2Color& color)
{
    begin(&p, 1);
    drawPrimitive(GL_POINTS, 1, color.r, color.g, color.b, 1);
}

// Text is not drawn.
void GLESDebugDraw::DrawString(int /*x*/, int /*y*/, const char* /*text*/) {}

void GLESDebugDraw::DrawAABB(b2AABB* box, const b2Color& color)
{
    // Corners go lower-left, lower-right, upper-right, upper-left, so the line loop traces the
    // box's outline.
    const b2Vec2 corners[4] = {box->lowerBound, b2Vec2(box->upperBound.x, box->lowerBound.y), box->upperBound,
                               b2Vec2(box->lowerBound.x, box->upperBound.y)};
    begin(corners, 4);
    drawPrimitive(GL_LINE_LOOP, 4, color.r, color.g, color.b, 1);
}
