/*
 * Keeps a CPU array of quads and mirrors it into a GL vertex buffer drawn through a fixed index
 * buffer and one vertex-array object. initWithTexture allocates the arrays, fills the indices and
 * creates the GL objects; the quad editors then change the array and set the dirty flag;
 * drawNumberOfQuads uploads the array when it is dirty or when the draw reaches past what was last
 * uploaded, then draws. resizeCapacity swaps in new arrays and refills both buffers under the same
 * GL names, so the vertex-array object still points at them.
 */
#include "kiln/textures/KLTextureAtlas.h"

#include "kiln/gl/KLGLProgram.h"
#include "kiln/gl/klGLExtensions.h"
#include "kiln/gl/klGLStateCache.h"
#include "kiln/textures/KLTexture2D.h"

#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace kiln
{

namespace
{
// Two triangles of three vertices each per quad.
constexpr unsigned int kIndicesPerQuad = 6;
} // namespace

KLTextureAtlas::KLTextureAtlas()
    : m_pIndices(nullptr), m_uVAOname(0), m_pBuffersVBO{0, 0}, m_bDirty(false), m_uTotalQuads(0), m_uCapacity(0),
      m_pTexture(nullptr), m_pQuads(nullptr), m_uUploadedQuads(0)
{
}

KLTextureAtlas::~KLTextureAtlas()
{
    std::free(m_pQuads);
    std::free(m_pIndices);
    if (m_pBuffersVBO[0] != 0 || m_pBuffersVBO[1] != 0)
    {
        glDeleteBuffers(2, m_pBuffersVBO);
    }
    if (m_uVAOname != 0)
    {
        klGLDeleteVertexArrays(1, &m_uVAOname);
    }
    // Leaves no vertex-array object bound once this atlas's one has been deleted.
    klGLBindVAO(0);
    if (m_pTexture != nullptr)
    {
        m_pTexture->release();
    }
}

void KLTextureAtlas::setTexture(KLTexture2D* texture)
{
    if (texture != nullptr)
    {
        texture->retain();
    }
    if (m_pTexture != nullptr)
    {
        m_pTexture->release();
    }
    m_pTexture = texture;
}

klV3F_C4B_T2F_Quad* KLTextureAtlas::getQuads()
{
    // The flag is set before the caller writes, so the next draw uploads whatever was written
    // through the pointer.
    m_bDirty = true;
    return m_pQuads;
}

KLTextureAtlas* KLTextureAtlas::create(KLTexture2D* texture, unsigned int capacity)
{
    KLTextureAtlas* atlas = new KLTextureAtlas();
    if (!atlas->initWithTexture(texture, capacity))
    {
        // On failure the construction reference is the only one, so releasing it disposes of the
        // atlas.
        atlas->release();
        return nullptr;
    }
    atlas->autorelease();
    return atlas;
}

bool KLTextureAtlas::initWithTexture(KLTexture2D* texture, unsigned int capacity)
{
    m_uTotalQuads = 0;
    // Taken before the checks so that every failure path can drop it again with
    // setTexture(nullptr).
    setTexture(texture);
    if (capacity > kKLTextureAtlasMaxQuads)
    {
        setTexture(nullptr);
        return false;
    }
    m_uCapacity = capacity;

    if (capacity > 0)
    {
        // calloc zero-fills, so unused quads upload as zeros. A capacity of 0 leaves both arrays
        // null; setupIndices then does nothing and the buffers get zero bytes.
        m_pQuads = static_cast<klV3F_C4B_T2F_Quad*>(std::calloc(capacity, sizeof(klV3F_C4B_T2F_Quad)));
        m_pIndices =
            static_cast<GLushort*>(std::calloc(static_cast<size_t>(capacity) * kIndicesPerQuad, sizeof(GLushort)));
        if (m_pQuads == nullptr || m_pIndices == nullptr)
        {
            std::free(m_pQuads);
            std::free(m_pIndices);
            m_pQuads = nullptr;
            m_pIndices = nullptr;
            m_uCapacity = 0;
            setTexture(nullptr);
            return false;
        }
    }

    setupIndices();
    setupVBOandVAO();
    m_bDirty = true;
    return true;
}

void KLTextureAtlas::setupIndices()
{
    for (unsigned int i = 0; i < m_uCapacity; ++i)
    {
        // Quad i owns vertices 4i to 4i+3. For i = 2 the indices are 8, 9, 10, 11, 10, 9:
        // triangles (8, 9, 10) and (11, 10, 9). At the largest capacity, 16384, the last vertex is
        // 65535, which still fits a GLushort.
        GLushort* indices = m_pIndices + i * kIndicesPerQuad;
        const GLushort first = static_cast<GLushort>(i * 4);
        indices[0] = first;
        indices[1] = static_cast<GLushort>(first + 1);
        indices[2] = static_cast<GLushort>(first + 2);
        indices[3] = static_cast<GLushort>(first + 3);
        indices[4] = static_cast<GLushort>(first + 2);
        indices[5] = static_cast<GLushort>(first + 1);
    }
}

void KLTextureAtlas::setupVBOandVAO()
{
    klGLGenVertexArrays(1, &m_uVAOname);
    // The attribute layout and the element-buffer binding below are recorded in this vertex-array
    // object, so it must be bound first.
    klGLBindVAO(m_uVAOname);

    glGenBuffers(2, m_pBuffersVBO);

    glBindBuffer(GL_ARRAY_BUFFER, m_pBuffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(klV3F_C4B_T2F_Quad) * m_uCapacity), m_pQuads,
                 GL_DYNAMIC_DRAW);

    // Offsets are taken inside one vertex and the stride steps from one vertex to the next.
    const GLsizei stride = sizeof(klV3F_C4B_T2F);
    glEnableVertexAttribArray(kKLVertexAttrib_Position);
    glVertexAttribPointer(kKLVertexAttrib_Position, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const GLvoid*>(offsetof(klV3F_C4B_T2F, vertices)));
    glEnableVertexAttribArray(kKLVertexAttrib_Color);
    glVertexAttribPointer(kKLVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<const GLvoid*>(offsetof(klV3F_C4B_T2F, colors)));
    glEnableVertexAttribArray(kKLVertexAttrib_TexCoords);
    glVertexAttribPointer(kKLVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const GLvoid*>(offsetof(klV3F_C4B_T2F, texCoords)));

    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_pBuffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(GLushort) * kIndicesPerQuad * m_uCapacity),
                 m_pIndices, GL_STATIC_DRAW);

    // The vertex-array object is unbound before the element buffer, so unbinding the element
    // buffer does not detach it from the atlas's vertex-array object.
    klGLBindVAO(0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // The buffer now holds every quad of the capacity as it is in memory.
    m_uUploadedQuads = m_uCapacity;
}

void KLTextureAtlas::mapBuffers()
{
    // Without this, binding the element buffer would change the element binding of whatever
    // vertex-array object is current.
    klGLBindVAO(0);

    glBindBuffer(GL_ARRAY_BUFFER, m_pBuffersVBO[0]);
    // Both buffers are given the new capacity's size; their names stay the same.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(klV3F_C4B_T2F_Quad) * m_uCapacity), m_pQuads,
                 GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_pBuffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(GLushort) * kIndicesPerQuad * m_uCapacity),
                 m_pIndices, GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    m_uUploadedQuads = m_uCapacity;
}

void KLTextureAtlas::updateQuad(const klV3F_C4B_T2F_Quad* quad, unsigned int index)
{
    if (quad == nullptr || index >= m_uCapacity)
    {
        return;
    }
    // Writing at index 7 of an atlas holding 3 quads makes the total 8.
    m_uTotalQuads = std::max(index + 1, m_uTotalQuads);
    m_pQuads[index] = *quad;
    m_bDirty = true;
}

void KLTextureAtlas::insertQuad(const klV3F_C4B_T2F_Quad* quad, unsigned int index)
{
    if (quad == nullptr || index >= m_uCapacity || m_uTotalQuads >= m_uCapacity)
    {
        return;
    }
    const unsigned int oldTotal = m_uTotalQuads;
    ++m_uTotalQuads;
    if (index < oldTotal)
    {
        // With 5 quads in use, inserting at 2 moves quads 2 to 4 up to 3 to 5. The move overlaps
        // itself, hence memmove.
        std::memmove(&m_pQuads[index + 1], &m_pQuads[index], sizeof(klV3F_C4B_T2F_Quad) * (oldTotal - index));
    }
    m_pQuads[index] = *quad;
    m_bDirty = true;
}

void KLTextureAtlas::removeQuadAtIndex(unsigned int index)
{
    if (index >= m_uTotalQuads)
    {
        return;
    }
    // With 5 quads in use, removing index 1 leaves 3 quads (2 to 4) to move down to 1 to 3.
    const unsigned int remaining = m_uTotalQuads - 1 - index;
    if (remaining > 0)
    {
        std::memmove(&m_pQuads[index], &m_pQuads[index + 1], sizeof(klV3F_C4B_T2F_Quad) * remaining);
    }
    --m_uTotalQuads;
    m_bDirty = true;
}

void KLTextureAtlas::removeAllQuads()
{
    m_uTotalQuads = 0;
}

bool KLTextureAtlas::resizeCapacity(unsigned int newCapacity)
{
    if (newCapacity == m_uCapacity)
    {
        return true;
    }
    if (newCapacity > kKLTextureAtlasMaxQuads)
    {
        return false;
    }

    // The new arrays are made before the old ones go, so that a failure keeps the atlas whole:
    // callers that go on writing quads after a refused resize write into valid storage.
    klV3F_C4B_T2F_Quad* quads = nullptr;
    GLushort* indices = nullptr;
    if (newCapacity > 0)
    {
        quads = static_cast<klV3F_C4B_T2F_Quad*>(std::calloc(newCapacity, sizeof(klV3F_C4B_T2F_Quad)));
        indices =
            static_cast<GLushort*>(std::calloc(static_cast<size_t>(newCapacity) * kIndicesPerQuad, sizeof(GLushort)));
        if (quads == nullptr || indices == nullptr)
        {
            std::free(quads);
            std::free(indices);
            return false;
        }
        if (m_pQuads != nullptr)
        {
            std::memcpy(quads, m_pQuads, sizeof(klV3F_C4B_T2F_Quad) * std::min(m_uCapacity, newCapacity));
        }
    }
    std::free(m_pQuads);
    std::free(m_pIndices);
    m_pQuads = quads;
    m_pIndices = indices;
    // Shrinking from a total of 50 to a capacity of 30 keeps quads 0 to 29 and a total of 30.
    m_uTotalQuads = std::min(m_uTotalQuads, newCapacity);
    m_uCapacity = newCapacity;

    setupIndices();
    // The new capacity changes both buffer sizes, so both are refilled.
    mapBuffers();
    m_bDirty = true;
    return true;
}

void KLTextureAtlas::increaseTotalQuadsWith(unsigned int amount)
{
    // The comparison is written against the free room, so total + amount cannot wrap around. With
    // capacity 10 and total 8, adding 5 gives 10.
    m_uTotalQuads = amount > m_uCapacity - m_uTotalQuads ? m_uCapacity : m_uTotalQuads + amount;
}

void KLTextureAtlas::drawQuads()
{
    drawNumberOfQuads(m_uTotalQuads, 0);
}

void KLTextureAtlas::uploadQuads(unsigned int count)
{
    glBindBuffer(GL_ARRAY_BUFFER, m_pBuffersVBO[0]);
    const GLsizeiptr capacityBytes = static_cast<GLsizeiptr>(sizeof(klV3F_C4B_T2F_Quad) * m_uCapacity);
    const size_t bytes = sizeof(klV3F_C4B_T2F_Quad) * count;
    // New storage for the buffer, so that the GPU may go on reading the old one.
    glBufferData(GL_ARRAY_BUFFER, capacityBytes, nullptr, GL_DYNAMIC_DRAW);
    // The mapping goes through the OES extension; when it yields nothing, glBufferSubData fills
    // the buffer instead.
    void* mapped = klGLMapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY_OES);
    if (mapped != nullptr)
    {
        std::memcpy(mapped, m_pQuads, bytes);
        klGLUnmapBuffer(GL_ARRAY_BUFFER);
    }
    else
    {
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), m_pQuads);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Only the first count quads hold data in the new storage; a later draw needing more must
    // upload again.
    m_uUploadedQuads = count;
}

void KLTextureAtlas::drawNumberOfQuads(unsigned int n, unsigned int start)
{
    if (n == 0 || start >= m_uCapacity || m_pTexture == nullptr)
    {
        return;
    }
    // With capacity 100, start 90 and n 20, only 10 quads are drawn.
    n = std::min(n, m_uCapacity - start);

    klGLBindTexture2D(m_pTexture->getName());

    // Every quad in use goes up, not only the ones of this draw: a later draw of other quads
    // without a change in between must still find them current.
    const unsigned int needed = std::max(m_uTotalQuads, start + n);
    // Also uploads when nothing changed but the draw reaches past the quads in the current
    // storage.
    if (m_bDirty || needed > m_uUploadedQuads)
    {
        uploadQuads(needed);
        m_bDirty = false;
    }

    klGLBindVAO(m_uVAOname);
    // The byte offset selects the first index of quad start: 12 bytes per quad, so start 3 begins
    // at byte 36.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(n * kIndicesPerQuad), GL_UNSIGNED_SHORT,
                   reinterpret_cast<const GLvoid*>(sizeof(GLushort) * kIndicesPerQuad * start));

    ++drawCallCounter;
}

} // namespace kiln
