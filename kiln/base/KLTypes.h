#pragma once
// The plain records that the drawing code shares: colours, vertices, quads and blend
// functions. Their layouts are what the GL attribute pointers read, so fields stay in order
// and tightly packed.

#include <GLES2/gl2.h>

namespace kiln
{

// A colour of three bytes.
struct klColor3B
{
    GLubyte r;
    GLubyte g;
    GLubyte b;
};

inline klColor3B klColor3BMake(GLubyte r, GLubyte g, GLubyte b)
{
    return klColor3B{r, g, b};
}

// A colour of four bytes.
struct klColor4B
{
    GLubyte r;
    GLubyte g;
    GLubyte b;
    GLubyte a;
};

inline klColor4B klColor4BMake(GLubyte r, GLubyte g, GLubyte b, GLubyte a)
{
    return klColor4B{r, g, b, a};
}

// A colour of four floats, each 0..1.
struct klColor4F
{
    GLfloat r;
    GLfloat g;
    GLfloat b;
    GLfloat a;
};

inline klColor4F klColor4FMake(GLfloat r, GLfloat g, GLfloat b, GLfloat a)
{
    return klColor4F{r, g, b, a};
}

struct klVertex2F
{
    GLfloat x;
    GLfloat y;
};

struct klVertex3F
{
    GLfloat x;
    GLfloat y;
    GLfloat z;
};

// A texture coordinate.
struct klTex2F
{
    GLfloat u;
    GLfloat v;
};

// The draw-node vertex: 20 bytes.
struct klV2F_C4B_T2F
{
    klVertex2F vertices;
    klColor4B colors;
    klTex2F texCoords;
};

// The vertex of batched drawing: position at byte 0, colour at 12, texture coordinate at 16.
struct klV3F_C4B_T2F
{
    klVertex3F vertices;
    klColor4B colors;
    klTex2F texCoords;
};

// Four vertices in the order top-left, bottom-left, top-right, bottom-right.
struct klV3F_C4B_T2F_Quad
{
    klV3F_C4B_T2F tl;
    klV3F_C4B_T2F bl;
    klV3F_C4B_T2F tr;
    klV3F_C4B_T2F br;
};

static_assert(sizeof(klV2F_C4B_T2F) == 20, "draw-node vertex layout");
static_assert(sizeof(klV3F_C4B_T2F) == 24, "batched vertex layout");
static_assert(sizeof(klV3F_C4B_T2F_Quad) == 96, "quad layout");

// The source and destination GL blend factors.
struct _klBlendFunc
{
    GLenum src;
    GLenum dst;
};

} // namespace kiln
