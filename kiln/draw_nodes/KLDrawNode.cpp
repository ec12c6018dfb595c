/*
 * Collects filled polygons with soft or solid borders into one growing CPU array of position,
 * color and texture-coordinate vertices, and draws all of them as triangles in a single call.
 * drawPolygon appends its triangles after those already stored, calling ensureCapacity first to
 * grow the array. The m_bDirty flag, set by init, clear and drawPolygon, tells draw to upload the
 * array to the stream VBO again. init, run by create, must come before any drawing, as it makes
 * the array, the VBO and the VAO holding the vertex layout. clear drops the stored vertices but
 * keeps the memory.
 */
#include "kiln/draw_nodes/KLDrawNode.h"

#include "kiln/gl/KLGLProgram.h"
#include "kiln/gl/KLShaderCache.h"
#include "kiln/gl/klGLExtensions.h"
#include "kiln/gl/klGLStateCache.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace kiln
{

namespace
{
constexpr unsigned int kInitialCapacity = 512;
// The buffer's byte size must fit a GL size and its vertex count a GL count.
constexpr size_t kMaxVertices = INT_MAX / sizeof(klV2F_C4B_T2F);
// 9 × count − 6 vertices per polygon must stay within the buffer's limit.
constexpr size_t kMaxPolygonVertices = (kMaxVertices + 6) / 9;

klVertex2F v2f(float x, float y)
{
    return klVertex2F{x, y};
}

klVertex2F v2fAdd(const klVertex2F& a, const klVertex2F& b)
{
    return v2f(a.x + b.x, a.y + b.y);
}

klVertex2F v2fSub(const klVertex2F& a, const klVertex2F& b)
{
    return v2f(a.x - b.x, a.y - b.y);
}

klVertex2F v2fMult(const klVertex2F& v, float s)
{
    return v2f(v.x * s, v.y * s);
}

klVertex2F v2fNeg(const klVertex2F& v)
{
    return v2f(-v.x, -v.y);
}

float v2fDot(const klVertex2F& a, const klVertex2F& b)
{
    return a.x * b.x + a.y * b.y;
}

klVertex2F v2fPerp(const klVertex2F& v)
{
    return v2f(-v.y, v.x);
}

// A zero vector (two equal consecutive vertices) gets a unit direction instead of NaNs.
klVertex2F v2fNormalize(const klVertex2F& v)
{
    const KLPoint n = KLPoint(v.x, v.y).normalize();
    return v2f(n.x, n.y);
}

klVertex2F v2fFromPoint(const KLPoint& p)
{
    return v2f(p.x, p.y);
}

// Truncates each channel × 255, clamped to the byte's range.
klColor4B color4BFromColor4F(const klColor4F& c)
{
    // NaN fails the greater-than test and becomes 0. For example, 0.5 gives 127.5, truncated to
    // 127, and 1.2 gives 255.
    auto channel = [](float value) -> GLubyte
    {
        const float scaled = value * 255.0f;
        if (!(scaled > 0.0f))
        {
            return 0;
        }
        return scaled >= 255.0f ? 255 : static_cast<GLubyte>(scaled);
    };
    return klColor4B{channel(c.r), channel(c.g), channel(c.b), channel(c.a)};
}

// For each polygon vertex, offset is the miter vector between the two edges that meet there, and
// normal is the unit normal of the edge leaving that vertex.
struct ExtrudeVertex
{
    klVertex2F offset;
    klVertex2F normal;
};

klV2F_C4B_T2F vertex(const klVertex2F& position, const klColor4B& color, const klVertex2F& aa)
{
    return klV2F_C4B_T2F{position, color, klTex2F{aa.x, aa.y}};
}
} // namespace

KLDrawNode::KLDrawNode()
    : m_uVao(0), m_uVbo(0), m_uBufferCapacity(0), m_nBufferCount(0),
      m_pBuffer(nullptr), m_sBlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA}, m_bDirty(false)
{
}

KLDrawNode::~KLDrawNode()
{
    std::free(m_pBuffer);
    m_pBuffer = nullptr;

    glDeleteBuffers(1, &m_uVbo);
    m_uVbo = 0;

    // The state cache must not keep a deleted object as the bound one.
    klGLBindVAO(0);
    klGLDeleteVertexArrays(1, &m_uVao);
    m_uVao = 0;
}

// Returns an autoreleased node, or null when init fails.
KLDrawNode* KLDrawNode::create()
{
    KLDrawNode* node = new KLDrawNode();
    if (!node->init())
    {
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

bool KLDrawNode::init()
{
    m_sBlendFunc.src = GL_ONE;
    m_sBlendFunc.dst = GL_ONE_MINUS_SRC_ALPHA;

    setShaderProgram(KLShaderCache::sharedShaderCache()->programForKey(kKLShader_PositionLengthTextureColor));

    // The array is sized first, so that glBufferData below allocates the VBO at 512 vertices and
    // fills it with the zeroed contents.
    if (!ensureCapacity(kInitialCapacity))
    {
        return false;
    }

    // The VAO is bound before the attribute setup, so the enables and pointers are recorded in it,
    // along with the VBO bound at that moment; draw then only binds the VAO.
    klGLGenVertexArrays(1, &m_uVao);
    klGLBindVAO(m_uVao);

    glGenBuffers(1, &m_uVbo);
    glBindBuffer(GL_ARRAY_BUFFER, m_uVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(klV2F_C4B_T2F) * m_uBufferCapacity), m_pBuffer,
                 GL_STREAM_DRAW);

    const GLsizei stride = sizeof(klV2F_C4B_T2F);
    glEnableVertexAttribArray(kKLVertexAttrib_Position);
    glVertexAttribPointer(kKLVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const GLvoid*>(offsetof(klV2F_C4B_T2F, vertices)));
    glEnableVertexAttribArray(kKLVertexAttrib_Color);
    glVertexAttribPointer(kKLVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<const GLvoid*>(offsetof(klV2F_C4B_T2F, colors)));
    glEnableVertexAttribArray(kKLVertexAttrib_TexCoords);
    glVertexAttribPointer(kKLVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const GLvoid*>(offsetof(klV2F_C4B_T2F, texCoords)));

    glBindBuffer(GL_ARRAY_BUFFER, 0);
    klGLBindVAO(0);

    m_bDirty = true;
    return true;
}

// Makes room for count more vertices after the stored ones by adding max(capacity, count). From 0
// with 512 this gives 512; with 500 of 512 used and 30 more needed it gives 1024. The stored count
// never exceeds capacity, so the new size always covers the need. On failure, the old buffer and
// capacity stay as they were. The VBO is not resized here, because draw uploads the whole
// capacity.
bool KLDrawNode::ensureCapacity(unsigned int count)
{
    const size_t needed = static_cast<size_t>(m_nBufferCount) + count;
    if (needed <= m_uBufferCapacity)
    {
        return true;
    }
    const size_t grown = static_cast<size_t>(m_uBufferCapacity) + std::max<size_t>(m_uBufferCapacity, count);
    if (grown > kMaxVertices)
    {
        return false;
    }
    void* buffer = std::realloc(m_pBuffer, grown * sizeof(klV2F_C4B_T2F));
    if (buffer == nullptr)
    {
        return false;
    }
    m_pBuffer = static_cast<klV2F_C4B_T2F*>(buffer);
    // The whole buffer is uploaded, so its unused tail is given defined contents.
    std::memset(m_pBuffer + m_uBufferCapacity, 0, (grown - m_uBufferCapacity) * sizeof(klV2F_C4B_T2F));
    m_uBufferCapacity = static_cast<unsigned int>(grown);
    return true;
}

// The next draw uploads the array but draws no vertices.
void KLDrawNode::clear()
{
    m_nBufferCount = 0;
    m_bDirty = true;
}

void KLDrawNode::draw()
{
    klGLEnable(m_eGLServerState);
    if (m_pShaderProgram != nullptr)
    {
        m_pShaderProgram->use();
        m_pShaderProgram->setUniformsForBuiltins();
    }
    klGLBlendFunc(m_sBlendFunc.src, m_sBlendFunc.dst);

    // The whole capacity is uploaded, not only the used count, so the VBO's size follows the array
    // after each growth.
    if (m_bDirty)
    {
        glBindBuffer(GL_ARRAY_BUFFER, m_uVbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(klV2F_C4B_T2F) * m_uBufferCapacity), m_pBuffer,
                     GL_STREAM_DRAW);
        m_bDirty = false;
    }
    klGLBindVAO(m_uVao);
    glDrawArrays(GL_TRIANGLES, 0, m_nBufferCount);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    ++drawCallCounter;
}

void KLDrawNode::drawPolygon(const KLPoint* verts, unsigned int count, const klColor4F& fillColor, float borderWidth,
                             const klColor4F& borderColor)
{
    // Fewer than three vertices enclose nothing (and would underflow the vertex count).
    if (verts == nullptr || count < 3 || count > kMaxPolygonVertices)
    {
        return;
    }
    // 9 × count − 6 vertices: count − 2 fill triangles plus two triangles per edge. For a square
    // this is 6 + 24 = 30.
    const unsigned int vertexCount = 3 * (3 * count - 2);
    // This must come before the cursor is taken below, because realloc can move the buffer. On
    // failure nothing is written.
    if (!ensureCapacity(vertexCount))
    {
        return;
    }

    std::vector<ExtrudeVertex> extrude(count);
    for (unsigned int i = 0; i < count; ++i)
    {
        const klVertex2F prev = v2fFromPoint(verts[(i + count - 1) % count]);
        const klVertex2F cur = v2fFromPoint(verts[i]);
        const klVertex2F next = v2fFromPoint(verts[(i + 1) % count]);

        // Perp turns a vector a quarter turn counterclockwise, so n1 is the normal of the incoming
        // edge and n2 the normal of the outgoing edge.
        const klVertex2F n1 = v2fNormalize(v2fPerp(v2fSub(cur, prev)));
        const klVertex2F n2 = v2fNormalize(v2fPerp(v2fSub(next, cur)));

        // The offset reaches the corner of both edges' parallels. Where the outline turns
        // back on itself the two normals cancel and no corner exists: the vertex stays put.
        const double denominator = static_cast<double>(v2fDot(n1, n2)) + 1.0;
        // With n1 = (1,0) and n2 = (0,1) the dot product is 0 and the offset is (1,1), which lies
        // at distance 1 from both edges' lines. Along a straight stretch n1 = n2, the denominator
        // is 2 and the offset is n1 itself. Scaled by a width w, the offset places the corner w
        // away from each edge.
        const klVertex2F offset =
            denominator > 1e-6 ? v2fMult(v2fAdd(n1, n2), static_cast<float>(1.0 / denominator)) : v2f(0.0f, 0.0f);
        extrude[i] = ExtrudeVertex{offset, n2};
    }

    const bool outline = borderColor.a > 0.0f && borderWidth > 0.0f;

    klV2F_C4B_T2F* cursor = m_pBuffer + m_nBufferCount;
    auto triangle = [&cursor](const klV2F_C4B_T2F& a, const klV2F_C4B_T2F& b, const klV2F_C4B_T2F& c)
    {
        *cursor++ = a;
        *cursor++ = b;
        *cursor++ = c;
    };
    const klColor4B fill = color4BFromColor4F(fillColor);
    const klVertex2F noAA = v2f(0.0f, 0.0f);

    // Without a border, the fill is pulled in by half the offset so that the half-unit strips
    // drawn below straddle the true outline. With a border, the fill reaches the vertices and the
    // border strip covers its edges.
    const float inset = outline ? 0.0f : 0.5f;
    // The fill is a fan from verts[0], made of count − 2 triangles.
    for (unsigned int i = 0; i < count - 2; ++i)
    {
        const klVertex2F v0 = v2fSub(v2fFromPoint(verts[0]), v2fMult(extrude[0].offset, inset));
        const klVertex2F v1 = v2fSub(v2fFromPoint(verts[i + 1]), v2fMult(extrude[i + 1].offset, inset));
        const klVertex2F v2 = v2fSub(v2fFromPoint(verts[i + 2]), v2fMult(extrude[i + 2].offset, inset));
        triangle(vertex(v0, fill, noAA), vertex(v1, fill, noAA), vertex(v2, fill, noAA));
    }

    const klColor4B border = color4BFromColor4F(borderColor);
    for (unsigned int i = 0; i < count; ++i)
    {
        const unsigned int j = (i + 1) % count;
        const klVertex2F a = v2fFromPoint(verts[i]);
        const klVertex2F b = v2fFromPoint(verts[j]);
        const klVertex2F n0 = extrude[i].normal;
        const klVertex2F offset0 = extrude[i].offset;
        const klVertex2F offset1 = extrude[j].offset;

        if (outline)
        {
            // The quad spans from borderWidth inside the edge to borderWidth outside it. Its
            // texture coordinates run from −n0 on the inner side to n0 on the outer side.
            const klVertex2F inner0 = v2fSub(a, v2fMult(offset0, borderWidth));
            const klVertex2F inner1 = v2fSub(b, v2fMult(offset1, borderWidth));
            const klVertex2F outer0 = v2fAdd(a, v2fMult(offset0, borderWidth));
            const klVertex2F outer1 = v2fAdd(b, v2fMult(offset1, borderWidth));
            triangle(vertex(inner0, border, v2fNeg(n0)), vertex(inner1, border, v2fNeg(n0)),
                     vertex(outer1, border, n0));
            triangle(vertex(inner0, border, v2fNeg(n0)), vertex(outer0, border, n0), vertex(outer1, border, n0));
        }
        else
        {
            // The strip runs from the inset fill edge out to half a unit beyond the outline, in
            // the fill color. Its inner corners carry zero texture coordinates and its outer
            // corners carry n0.
            const klVertex2F inner0 = v2fSub(a, v2fMult(offset0, 0.5f));
            const klVertex2F inner1 = v2fSub(b, v2fMult(offset1, 0.5f));
            const klVertex2F outer0 = v2fAdd(a, v2fMult(offset0, 0.5f));
            const klVertex2F outer1 = v2fAdd(b, v2fMult(offset1, 0.5f));
            triangle(vertex(inner0, fill, noAA), vertex(inner1, fill, noAA), vertex(outer1, fill, n0));
            triangle(vertex(inner0, fill, noAA), vertex(outer0, fill, n0), vertex(outer1, fill, n0));
        }
    }

    // The count is raised only after every vertex is written, and the dirty flag makes the next
    // draw upload them.
    m_nBufferCount += static_cast<GLsizei>(vertexCount);
    m_bDirty = true;
}

} // namespace kiln
