/*
 * Turns particles into textured quads and draws them. Initialisation allocates a quad array and a
 * fixed index array, then builds a vertex-array object over two GL buffers. Each update writes one
 * quad per live particle through updateQuadWithParticle, postStep uploads the array, and draw
 * issues one indexed call. quadRange decides where quads go: the system's own array, or its range
 * of a batch node's atlas. setBatchNode moves between the two, freeing or rebuilding the arrays
 * and GL objects.
 */
#include "kiln/particle_nodes/KLParticleSystemQuad.h"

#include "kiln/core/KLDirector.h"
#include "kiln/gl/KLGLProgram.h"
#include "kiln/gl/KLShaderCache.h"
#include "kiln/gl/klGLExtensions.h"
#include "kiln/gl/klGLStateCache.h"
#include "kiln/particle_nodes/KLParticleBatchNode.h"
#include "kiln/textures/KLTexture2D.h"
#include "kiln/textures/KLTextureAtlas.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>

namespace kiln
{

namespace
{

constexpr unsigned int kIndicesPerQuad = 6;
constexpr float kDegreesToRadians = 0.017453292f;

// A colour component 0..1 as a byte, truncated; values that drifted past the range clamp.
GLubyte toByte(float value)
{
    const float scaled = value * 255.0f;
    // The negated test also sends NaN to 0. For example 0.5 scales to 127.5 and gives 127, and 1.2
    // gives 255.
    if (!(scaled > 0.0f))
    {
        return 0;
    }
    return scaled >= 255.0f ? 255 : static_cast<GLubyte>(scaled);
}

void setCorner(klV3F_C4B_T2F& vertex, float x, float y)
{
    vertex.vertices.x = x;
    vertex.vertices.y = y;
}

} // namespace

KLParticleSystemQuad::KLParticleSystemQuad()
    : m_pQuads(nullptr), m_pIndices(nullptr), m_uVAOname(0), m_pBuffersVBO{0, 0}, m_pBatchTexture(nullptr),
      m_obTextureRect(KLRectZero)
{
}

KLParticleSystemQuad::~KLParticleSystemQuad()
{
    keepBatchTexture(nullptr);
    // A batched system normally owns neither, but one re-initialised inside a batch node does.
    delete[] m_pQuads;
    delete[] m_pIndices;
    deleteGLObjects();
}

KLParticleSystemQuad* KLParticleSystemQuad::create(const char* plistFile)
{
    KLParticleSystemQuad* system = new KLParticleSystemQuad();
    if (!system->initWithFile(plistFile))
    {
        system->release();
        return nullptr;
    }
    system->autorelease();
    return system;
}

bool KLParticleSystemQuad::initWithTotalParticles(unsigned int numberOfParticles)
{
    // Quad numbers past this do not fit the 16-bit indices: they would draw other quads.
    if (numberOfParticles > kKLTextureAtlasMaxQuads)
    {
        return false;
    }
    // allocMemory sizes both arrays by m_uTotalParticles, so it follows the base init. The indices
    // must be filled before setupVBOandVAO uploads them.
    if (!KLParticleSystem::initWithTotalParticles(numberOfParticles) || !allocMemory())
    {
        return false;
    }
    initIndices();
    setupVBOandVAO();
    setShaderProgram(KLShaderCache::sharedShaderCache()->programForKey(kKLShader_PositionTextureColor));
    return true;
}

bool KLParticleSystemQuad::allocMemory()
{
    delete[] m_pQuads;
    delete[] m_pIndices;
    m_pQuads = new (std::nothrow) klV3F_C4B_T2F_Quad[m_uTotalParticles]();
    m_pIndices = new (std::nothrow) GLushort[static_cast<size_t>(m_uTotalParticles) * kIndicesPerQuad]();
    // A half success is undone, leaving both arrays null and the system with neither. For 150
    // particles the arrays hold 150 zeroed quads and 900 indices.
    if (m_pQuads == nullptr || m_pIndices == nullptr)
    {
        delete[] m_pQuads;
        delete[] m_pIndices;
        m_pQuads = nullptr;
        m_pIndices = nullptr;
        return false;
    }
    return true;
}

void KLParticleSystemQuad::initIndices()
{
    if (m_pIndices == nullptr)
    {
        return;
    }
    // Quad i owns vertices 4i to 4i+3 and draws them as triangles (4i, 4i+1, 4i+2) and (4i+3,
    // 4i+2, 4i+1); for i = 2 the indices are 8, 9, 10, 11, 10, 9. They depend only on the slot, so
    // they are uploaded once as static data.
    for (unsigned int i = 0; i < m_uTotalParticles; ++i)
    {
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

void KLParticleSystemQuad::deleteGLObjects()
{
    if (m_pBuffersVBO[0] != 0 || m_pBuffersVBO[1] != 0)
    {
        glDeleteBuffers(2, m_pBuffersVBO);
    }
    if (m_uVAOname != 0)
    {
        klGLDeleteVertexArrays(1, &m_uVAOname);
        klGLBindVAO(0);
    }
    // Zeroed names make a second call do nothing and tell draw and postStep that there is nothing
    // to use, as for a batched system.
    m_pBuffersVBO[0] = m_pBuffersVBO[1] = 0;
    m_uVAOname = 0;
}

void KLParticleSystemQuad::setupVBOandVAO()
{
    deleteGLObjects();
    klGLBindVAO(0);
    klGLGenVertexArrays(1, &m_uVAOname);
    // The VAO is bound before the attribute and element-buffer setup, because that state is
    // recorded in the bound VAO.
    klGLBindVAO(m_uVAOname);
    glGenBuffers(2, m_pBuffersVBO);

    glBindBuffer(GL_ARRAY_BUFFER, m_pBuffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(klV3F_C4B_T2F_Quad) * m_uTotalParticles), m_pQuads,
                 GL_DYNAMIC_DRAW);
    // The z of each vertex stays 0 and is not passed.
    const GLsizei stride = sizeof(klV3F_C4B_T2F);
    glEnableVertexAttribArray(kKLVertexAttrib_Position);
    glVertexAttribPointer(kKLVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const GLvoid*>(offsetof(klV3F_C4B_T2F, vertices)));
    glEnableVertexAttribArray(kKLVertexAttrib_Color);
    glVertexAttribPointer(kKLVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<const GLvoid*>(offsetof(klV3F_C4B_T2F, colors)));
    glEnableVertexAttribArray(kKLVertexAttrib_TexCoords);
    glVertexAttribPointer(kKLVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const GLvoid*>(offsetof(klV3F_C4B_T2F, texCoords)));

    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_pBuffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(sizeof(GLushort) * kIndicesPerQuad * m_uTotalParticles), m_pIndices,
                 GL_STATIC_DRAW);

    // Unbinding the VAO before the element buffer keeps the index buffer attached to the VAO.
    klGLBindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// ---- Texture ---------------------------------------------------------------------------------

void KLParticleSystemQuad::setTexture(KLTexture2D* texture)
{
    if (texture == nullptr)
    {
        KLParticleSystem::setTexture(nullptr);
        return;
    }
    const KLSize size = texture->getContentSize();
    setTextureWithRect(texture, KLRect(0, 0, size.width, size.height));
}

void KLParticleSystemQuad::setTextureWithRect(KLTexture2D* texture, const KLRect& rect)
{
    if (texture == nullptr)
    {
        return;
    }
    // GL names are compared: a texture with the current name is not retained in its place, and
    // only the coordinates change.
    if (m_pTexture == nullptr || texture->getName() != m_pTexture->getName())
    {
        KLParticleSystem::setTexture(texture);
    }
    initTexCoordsWithRect(rect);
}

klV3F_C4B_T2F_Quad* KLParticleSystemQuad::quadRange(unsigned int* count)
{
    KLParticleBatchNode* batch = m_batchNode.get();
    if (batch == nullptr)
    {
        *count = m_pQuads != nullptr ? m_uTotalParticles : 0;
        return m_pQuads;
    }
    KLTextureAtlas* atlas = batch->getTextureAtlas();
    const unsigned int capacity = atlas != nullptr ? atlas->getCapacity() : 0;
    // The range starts at the atlas index and is clipped to the capacity, so capacity 500, index
    // 450 and 100 particles give 50 quads. An index past the capacity, or no atlas, gives none.
    if (m_uAtlasIndex >= capacity)
    {
        *count = 0;
        return nullptr;
    }
    *count = std::min(m_uTotalParticles, capacity - m_uAtlasIndex);
    return atlas->getQuads() + m_uAtlasIndex;
}

void KLParticleSystemQuad::initTexCoordsWithRect(const KLRect& pointRect)
{
    m_obTextureRect = pointRect;
    // Points become pixels by the content scale factor, then fractions of the texture's pixel
    // size. With scale 2, a 32x32-point rect at the origin on a 64x64-pixel texture gives left 0,
    // right 1, top 0 and bottom 1.
    const float scale = KLDirector::sharedDirector()->getContentScaleFactor();
    const KLRect rect(pointRect.origin.x * scale, pointRect.origin.y * scale, pointRect.size.width * scale,
                      pointRect.size.height * scale);
    float wide = pointRect.size.width;
    float high = pointRect.size.height;
    if (m_pTexture != nullptr)
    {
        wide = static_cast<float>(m_pTexture->getPixelsWide());
        high = static_cast<float>(m_pTexture->getPixelsHigh());
    }
    const float left = rect.origin.x / wide;
    const float right = left + rect.size.width / wide;
    const float top = rect.origin.y / high;
    const float bottom = top + rect.size.height / high;

    unsigned int count = 0;
    klV3F_C4B_T2F_Quad* quads = quadRange(&count);
    for (unsigned int i = 0; i < count; ++i)
    {
        quads[i].tl.texCoords = klTex2F{left, top};
        quads[i].bl.texCoords = klTex2F{left, bottom};
        quads[i].tr.texCoords = klTex2F{right, top};
        quads[i].br.texCoords = klTex2F{right, bottom};
    }
}

// ---- Quads -----------------------------------------------------------------------------------

void KLParticleSystemQuad::updateQuadWithParticle(tKLParticle* particle, const KLPoint& newPosition)
{
    klV3F_C4B_T2F_Quad* quad = nullptr;
    // When batched, the quad is the one at the particle's atlasIndex, skipped when it lies past
    // the clipped range. When unbatched, it is the slot at m_uParticleIdx, which draw also takes
    // as its quad count.
    if (m_batchNode.get() != nullptr)
    {
        unsigned int count = 0;
        klV3F_C4B_T2F_Quad* quads = quadRange(&count);
        if (quads == nullptr || particle->atlasIndex >= count)
        {
            return;
        }
        quad = &quads[particle->atlasIndex];
    }
    else
    {
        if (m_pQuads == nullptr || m_uParticleIdx >= m_uTotalParticles)
        {
            return;
        }
        quad = &m_pQuads[m_uParticleIdx];
    }

    const klColor4F& c = particle->color;
    // With opacityModifyRGB the colour is premultiplied by alpha: (1, 0.5, 0, 0.5) gives bytes
    // (127, 63, 0, 127), and without it (255, 127, 0, 127).
    const klColor4B color = m_bOpacityModifyRGB
                                ? klColor4BMake(toByte(c.r * c.a), toByte(c.g * c.a), toByte(c.b * c.a), toByte(c.a))
                                : klColor4BMake(toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a));
    quad->bl.colors = color;
    quad->br.colors = color;
    quad->tl.colors = color;
    quad->tr.colors = color;

    const float h = particle->size / 2;
    const float x = newPosition.x;
    const float y = newPosition.y;
    if (particle->rotation == 0.0f)
    {
        setCorner(quad->bl, x - h, y - h);
        setCorner(quad->br, x + h, y - h);
        setCorner(quad->tl, x - h, y + h);
        setCorner(quad->tr, x + h, y + h);
        return;
    }
    // Clockwise by the particle's rotation.
    const float cr = std::cos(particle->rotation * kDegreesToRadians);
    // sr is the sine of minus the angle, so at 90 degrees cr is 0, sr is -1, and the bottom-right
    // corner (h, -h) moves to (-h, -h).
    const float sr = std::sin(-particle->rotation * kDegreesToRadians);
    auto corner = [&](klV3F_C4B_T2F& vertex, float cx, float cy)
    { setCorner(vertex, x + cx * cr - cy * sr, y + cx * sr + cy * cr); };
    corner(quad->bl, -h, -h);
    corner(quad->br, h, -h);
    corner(quad->tl, -h, h);
    corner(quad->tr, h, h);
}

void KLParticleSystemQuad::postStep()
{
    // A batched system has neither array nor buffer and stops here. All m_uTotalParticles quads
    // are uploaded, whether live or not.
    if (m_pQuads == nullptr || m_pBuffersVBO[0] == 0)
    {
        return;
    }
    glBindBuffer(GL_ARRAY_BUFFER, m_pBuffersVBO[0]);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(sizeof(klV3F_C4B_T2F_Quad) * m_uTotalParticles),
                    m_pQuads);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void KLParticleSystemQuad::draw()
{
    // A batched system is drawn by its batch node, and a system without texture, shader or VAO
    // draws nothing.
    if (m_pTexture == nullptr || m_pShaderProgram == nullptr || m_batchNode.get() != nullptr || m_uVAOname == 0)
    {
        return;
    }
    klGLEnable(m_eGLServerState);
    m_pShaderProgram->use();
    m_pShaderProgram->setUniformsForBuiltins();
    klGLBindTexture2D(m_pTexture->getName());
    klGLBlendFunc(m_tBlendFunc.src, m_tBlendFunc.dst);
    klGLBindVAO(m_uVAOname);
    // The count is six indices per quad, so 10 quads written by the last update draw 60 indices.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(m_uParticleIdx * kIndicesPerQuad), GL_UNSIGNED_SHORT, nullptr);
    ++drawCallCounter;
}

// ---- Size and batching -----------------------------------------------------------------------

void KLParticleSystemQuad::setTotalParticles(unsigned int total)
{
    // Only growth past the allocated slots reallocates. A smaller or equal total just sets
    // m_uTotalParticles and keeps the storage, so setting 100 on 150 allocated slots keeps all
    // 150. Over the limit, or when allocation fails, the method returns with nothing changed and
    // no reset.
    if (total > m_uAllocatedParticles)
    {
        if (total > kKLTextureAtlasMaxQuads)
        {
            return;
        }
        // All three arrays are allocated before any old one is freed, so a failure keeps the
        // working arrays.
        tKLParticle* particles = new (std::nothrow) tKLParticle[total]();
        klV3F_C4B_T2F_Quad* quads = new (std::nothrow) klV3F_C4B_T2F_Quad[total]();
        GLushort* indices = new (std::nothrow) GLushort[static_cast<size_t>(total) * kIndicesPerQuad]();
        if (particles == nullptr || quads == nullptr || indices == nullptr)
        {
            delete[] particles;
            delete[] quads;
            delete[] indices;
            return;
        }
        delete[] m_pParticles;
        delete[] m_pQuads;
        delete[] m_pIndices;
        m_pParticles = particles;
        m_pQuads = quads;
        m_pIndices = indices;
        m_uAllocatedParticles = total;
        m_uTotalParticles = total;
        // Every slot is empty again.
        m_uParticleCount = 0;
        // Fresh slots all have atlasIndex 0, so a batched system renumbers them to its atlas
        // range.
        if (m_batchNode.get() != nullptr)
        {
            for (unsigned int i = 0; i < total; ++i)
            {
                m_pParticles[i].atlasIndex = i;
            }
        }
        initIndices();
        // The new quads show the texture as the old ones did (a batch's atlas kept its own).
        if (m_pTexture != nullptr && m_batchNode.get() == nullptr)
        {
            initTexCoordsWithRect(m_obTextureRect);
        }
        setupVBOandVAO();
    }
    else
    {
        m_uTotalParticles = total;
    }
    resetSystem();
}

void KLParticleSystemQuad::setBatchNode(KLParticleBatchNode* batchNode)
{
    KLParticleBatchNode* oldBatch = m_batchNode.get();
    const bool wasBatched = oldBatch != nullptr || m_batchNode.expired();
    // Nothing happens for the same live batch node, or for null when the system was never batched.
    // A batch node that has gone counts as batched, so null then rebuilds the system's own arrays.
    if (batchNode == oldBatch && !m_batchNode.expired())
    {
        return;
    }
    // The base call comes first so that quadRange, here and in leaveBatch, sees the new batch
    // node.
    KLParticleSystem::setBatchNode(batchNode);
    if (batchNode == nullptr)
    {
        // This is the old batch node's texture, or the kept one when the node has gone. The kept
        // texture is released only after leaveBatch has made it the system's texture.
        leaveBatch(oldBatch != nullptr ? oldBatch->getTexture() : m_pBatchTexture);
        keepBatchTexture(nullptr);
        return;
    }
    keepBatchTexture(batchNode->getTexture());
    // Only a move from drawing alone copies the quads into the atlas range and drops the system's
    // own arrays and GL objects. Between batch nodes there is nothing to copy.
    if (!wasBatched)
    {
        unsigned int count = 0;
        klV3F_C4B_T2F_Quad* target = quadRange(&count);
        if (target != nullptr && m_pQuads != nullptr)
        {
            std::memcpy(target, m_pQuads, sizeof(klV3F_C4B_T2F_Quad) * count);
        }
        delete[] m_pQuads;
        delete[] m_pIndices;
        m_pQuads = nullptr;
        m_pIndices = nullptr;
        deleteGLObjects();
    }
}

void KLParticleSystemQuad::leaveBatch(KLTexture2D* batchTexture)
{
    // Allocation comes first because setTexture writes texture coordinates into the system's own
    // quads, and setupVBOandVAO uploads them.
    allocMemory();
    initIndices();
    setTexture(batchTexture);
    setupVBOandVAO();
}

void KLParticleSystemQuad::keepBatchTexture(KLTexture2D* texture)
{
    // Retaining before releasing keeps a texture that is passed again from being freed in between.
    if (texture != nullptr)
    {
        texture->retain();
    }
    if (m_pBatchTexture != nullptr)
    {
        m_pBatchTexture->release();
    }
    m_pBatchTexture = texture;
}

} // namespace kiln
