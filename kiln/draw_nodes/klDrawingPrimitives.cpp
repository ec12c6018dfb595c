/*
 * Draws untextured geometry straight from caller memory with one shared program that takes
 * position only and gets its colour from a uniform. klDrawInit fetches that program from the
 * shader cache and retains it once. Every primitive calls it first, so no caller has to initialise
 * anything, and klDrawFree releases it so the next primitive fetches it again. The public
 * primitives differ only in the points they pass and the GL primitive mode they hand to the common
 * helper.
 */
#include "kiln/draw_nodes/klDrawingPrimitives.h"

#include "kiln/gl/KLGLProgram.h"
#include "kiln/gl/KLShaderCache.h"
#include "kiln/gl/klGLStateCache.h"

namespace kiln
{

namespace
{
bool s_initialized = false;
KLGLProgram* s_shader = nullptr;
GLint s_colorLocation = -1;
GLint s_pointSizeLocation = -1;
klColor4F s_color = {1.0f, 1.0f, 1.0f, 1.0f};

// Sends the matrix stack and the colour, which the program skips when unchanged, then points
// attribute 0 at the caller's array. The points are read as a client-side array, so they only need
// to stay valid for this call.
void drawPositions(const KLPoint* points, unsigned int count, const klColor4F& color, GLenum mode)
{
    klDrawInit();

    s_shader->use();
    s_shader->setUniformsForBuiltins();
    s_shader->setUniformLocationWith4fv(s_colorLocation, &color.r, 1);

    klGLEnableVertexAttribs(kKLVertexAttribFlag_Position);
    // KLPoint is two packed floats, so the points are the vertex array.
    static_assert(sizeof(KLPoint) == 2 * sizeof(GLfloat), "points are read as vertex pairs");
    glVertexAttribPointer(kKLVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, points);
    glDrawArrays(mode, 0, static_cast<GLsizei>(count));

    // Counts one draw call for each primitive drawn.
    ++drawCallCounter;
}
} // namespace

void klDrawInit()
{
    if (s_initialized)
    {
        return;
    }
    s_shader = KLShaderCache::sharedShaderCache()->programForKey(kKLShader_Position_uColor);
    // Retained here so that purging the shader cache still leaves this program alive until
    // klDrawFree releases it.
    s_shader->retain();
    s_colorLocation = glGetUniformLocation(s_shader->getProgram(), "u_color");
    s_pointSizeLocation = glGetUniformLocation(s_shader->getProgram(), "u_pointSize");
    s_initialized = true;
}

void klDrawFree()
{
    if (s_shader != nullptr)
    {
        s_shader->release();
        s_shader = nullptr;
    }
    s_initialized = false;
}

void klDrawSolidRect(KLPoint origin, KLPoint destination, klColor4F color)
{
    // Corners run in order around the rectangle, so the fan from origin covers it with two
    // triangles: origin (0,0) and destination (2,1) give (0,0), (2,0), (2,1), (0,1).
    const KLPoint vertices[] = {
        origin,
        KLPoint(destination.x, origin.y),
        destination,
        KLPoint(origin.x, destination.y),
    };
    klDrawSolidPoly(vertices, 4, color);
}

void klDrawSolidPoly(const KLPoint* poli, unsigned int numberOfPoints, klColor4F color)
{
    drawPositions(poli, numberOfPoints, color, GL_TRIANGLE_FAN);
}

void klDrawPoly(const KLPoint* vertices, unsigned int numOfVertices, bool closePolygon)
{
    drawPositions(vertices, numOfVertices, s_color, closePolygon ? GL_LINE_LOOP : GL_LINE_STRIP);
}

} // namespace kiln
