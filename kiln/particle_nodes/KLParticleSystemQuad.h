#pragma once
// The drawing form of the particle system: each particle slot owns one textured quad in a
// client-side array mirrored in a GL vertex buffer, with a fixed index buffer of two triangles
// per quad and a vertex-array object of its own. Every update writes the live particles'
// quads and uploads the array once; draw issues one indexed draw call for the live particles.
// A system placed in a particle batch node writes its quads into the batch node's atlas
// instead and owns no GL objects; once the batch node goes, it draws on its own again.
// Indices are 16-bit, so a system holds at most kKLTextureAtlasMaxQuads particles. Main
// thread only.

#include "kiln/base/KLGeometry.h"
#include "kiln/base/KLTypes.h"
#include "kiln/particle_nodes/KLParticleSystem.h"

#include <GLES2/gl2.h>

namespace kiln
{

class KLParticleSystemQuad : public KLParticleSystem
{
public:
    KLParticleSystemQuad();
    // Frees the arrays and deletes the GL objects it has.
    ~KLParticleSystemQuad() override;

    // Autoreleased; null when the property list cannot be read or does not describe a system.
    static KLParticleSystemQuad* create(const char* plistFile);

    // False above kKLTextureAtlasMaxQuads particles and when memory runs out.
    bool initWithTotalParticles(unsigned int numberOfParticles) override;
    bool allocMemory();
    void initIndices();
    void setupVBOandVAO();

    // The whole texture.
    void setTexture(KLTexture2D* texture) override;
    // A texture with the current one's GL name only recomputes the texture coordinates.
    void setTextureWithRect(KLTexture2D* texture, const KLRect& rect);
    // The rect in points; kept, so that quads added later show it too.
    void initTexCoordsWithRect(const KLRect& rect);

    void updateQuadWithParticle(tKLParticle* particle, const KLPoint& newPosition) override;
    void postStep() override;
    void draw() override;
    // Grows the storage when needed (keeping the old size when it cannot), then resets.
    void setTotalParticles(unsigned int total) override;
    void setBatchNode(KLParticleBatchNode* batchNode) override;

    const klV3F_C4B_T2F_Quad* getQuads() const { return m_pQuads; }
    const GLushort* getIndices() const { return m_pIndices; }
    GLuint getVAOName() const { return m_uVAOname; }
    // How many quads the last update wrote, so how many the next draw shows.
    unsigned int getParticleIdx() const { return m_uParticleIdx; }

private:
    KLParticleSystemQuad(const KLParticleSystemQuad&) = delete;
    KLParticleSystemQuad& operator=(const KLParticleSystemQuad&) = delete;

    void deleteGLObjects();
    // Own quads, indices and GL objects again, drawing with the texture the batch node had.
    void leaveBatch(KLTexture2D* batchTexture);
    // Retains the texture in place of the one kept before.
    void keepBatchTexture(KLTexture2D* texture);
    // The quads this system writes and their count: its own, or its range of the batch atlas.
    klV3F_C4B_T2F_Quad* quadRange(unsigned int* count);

    klV3F_C4B_T2F_Quad* m_pQuads;
    GLushort* m_pIndices;
    GLuint m_uVAOname;
    GLuint m_pBuffersVBO[2];
    // The batch node's texture, kept while batched: a batch node that goes unannounced can no
    // longer be asked for it, and the system then draws with it on its own.
    KLTexture2D* m_pBatchTexture;
    // The texture rectangle, in points, that the quads show.
    KLRect m_obTextureRect;
};

} // namespace kiln
