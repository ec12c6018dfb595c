#pragma once
// Draws the physics shapes with GL ES 2: outlines in the shape's colour, fills at half strength
// and half opacity, converting metres to points by the ratio. Each primitive counts as one draw
// call in the engine's counter.

#include <GLES2/gl2.h>

#include <box2d/box2d.h>

#include <vector>

namespace kiln
{
class KLGLProgram;
}

class GLESDebugDraw : public b2Draw
{
public:
    explicit GLESDebugDraw(float ratio);

    void DrawPolygon(const b2Vec2* vertices, int32 count, const b2Color& color) override;
    void DrawSolidPolygon(const b2Vec2* vertices, int32 count, const b2Color& color) override;
    void DrawCircle(const b2Vec2& center, float radius, const b2Color& color) override;
    void DrawSolidCircle(const b2Vec2& center, float radius, const b2Vec2& axis, const b2Color& color) override;
    void DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& color) override;
    void DrawTransform(const b2Transform& xf) override;
    void DrawPoint(const b2Vec2& p, float size, const b2Color& color) override;
    virtual void DrawString(int x, int y, const char* text);
    virtual void DrawAABB(b2AABB* box, const b2Color& color);

private:
    void initShader();
    // Uses the program, loads the matrices and fills the vertex array in points.
    void begin(const b2Vec2* vertices, int count);
    void beginCircle(const b2Vec2& center, float radius);
    void drawPrimitive(GLenum mode, int count, float r, float g, float b, float a);

    float m_ratio;
    kiln::KLGLProgram* m_program = nullptr;
    int m_colorLocation = -1;
    bool m_pointerSet = false;
    // Reused between calls, so a frame's drawing allocates nothing after the first.
    std::vector<GLfloat> m_vertices;
};
