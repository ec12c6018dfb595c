#pragma once
// The node whose texture atlas holds the quads of the particle systems placed in it, so that
// they can be drawn together. Of it the particle systems use the atlas's quad array, the
// texture, and disableParticle. Main thread only.

#include "kiln/nodes/KLNode.h"

namespace kiln
{

class KLTexture2D;
class KLTextureAtlas;

class KLParticleBatchNode : public KLNode
{
public:
    KLParticleBatchNode();
    // Releases the atlas.
    ~KLParticleBatchNode() override;

    // Autoreleased; null for a null texture or a capacity the atlas cannot hold.
    static KLParticleBatchNode* createWithTexture(KLTexture2D* texture, unsigned int capacity);
    bool initWithTexture(KLTexture2D* texture, unsigned int capacity);

    KLTextureAtlas* getTextureAtlas() { return m_pTextureAtlas; }
    KLTexture2D* getTexture() const;
    // Hides the quad at the index by collapsing its corners to (0, 0); nothing outside the
    // atlas.
    void disableParticle(unsigned int particleIndex);

private:
    KLParticleBatchNode(const KLParticleBatchNode&) = delete;
    KLParticleBatchNode& operator=(const KLParticleBatchNode&) = delete;

    KLTextureAtlas* m_pTextureAtlas;
};

} // namespace kiln
