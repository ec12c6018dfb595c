/*
 * Owns one retained texture atlas built from a texture and a capacity. The texture is read back
 * through that atlas. disableParticle hides one quad in place by zeroing its corner positions,
 * leaving the slot allocated for later reuse.
 */
#include "kiln/particle_nodes/KLParticleBatchNode.h"

#include "kiln/textures/KLTexture2D.h"
#include "kiln/textures/KLTextureAtlas.h"

namespace kiln
{

KLParticleBatchNode::KLParticleBatchNode() : m_pTextureAtlas(nullptr) {}

KLParticleBatchNode::~KLParticleBatchNode()
{
    if (m_pTextureAtlas != nullptr)
    {
        m_pTextureAtlas->release();
    }
}

KLParticleBatchNode* KLParticleBatchNode::createWithTexture(KLTexture2D* texture, unsigned int capacity)
{
    KLParticleBatchNode* node = new KLParticleBatchNode();
    if (!node->initWithTexture(texture, capacity))
    {
        node->release();
        return nullptr;
    }
    node->autorelease();
    return node;
}

bool KLParticleBatchNode::initWithTexture(KLTexture2D* texture, unsigned int capacity)
{
    if (texture == nullptr)
    {
        return false;
    }
    KLTextureAtlas* atlas = new KLTextureAtlas();
    if (!atlas->initWithTexture(texture, capacity))
    {
        atlas->release();
        return false;
    }
    // A second init replaces the earlier atlas only after the new one has built, so a failed
    // re-init keeps the old atlas in place.
    if (m_pTextureAtlas != nullptr)
    {
        m_pTextureAtlas->release();
    }
    m_pTextureAtlas = atlas;
    return true;
}

KLTexture2D* KLParticleBatchNode::getTexture() const
{
    return m_pTextureAtlas != nullptr ? m_pTextureAtlas->getTexture() : nullptr;
}

void KLParticleBatchNode::disableParticle(unsigned int particleIndex)
{
    if (m_pTextureAtlas == nullptr || particleIndex >= m_pTextureAtlas->getCapacity())
    {
        return;
    }
    // Only x and y are cleared: z, colours and texture coordinates stay, and the resulting
    // zero-area quad draws nothing until its owner rewrites it.
    klV3F_C4B_T2F_Quad& quad = m_pTextureAtlas->getQuads()[particleIndex];
    quad.tl.vertices.x = quad.tl.vertices.y = 0.0f;
    quad.bl.vertices.x = quad.bl.vertices.y = 0.0f;
    quad.tr.vertices.x = quad.tr.vertices.y = 0.0f;
    quad.br.vertices.x = quad.br.vertices.y = 0.0f;
}

} // namespace kiln
