#pragma once
// The base of nodes that draw a grid of equally sized cells cut from one texture. It owns a
// texture atlas whose quads a subclass fills in updateAtlasValues, and draws the first
// "quads to draw" quads in one call with its colour and opacity passed to the shader as a
// uniform, so a colour change rewrites no quad. A node without a texture draws nothing.
// Main thread only.

#include "kiln/base/KLTypes.h"
#include "kiln/nodes/KLNodeRGBA.h"
#include "kiln/nodes/KLProtocols.h"

namespace kiln
{

class KLTexture2D;
class KLTextureAtlas;

class KLAtlasNode : public KLNodeRGBA, public KLTextureProtocol
{
public:
    KLAtlasNode();
    // Releases the atlas.
    ~KLAtlasNode() override;

    // False for a null texture, a zero tile size or an atlas that cannot be made; the node
    // then keeps no atlas and draws nothing.
    bool initWithTexture(KLTexture2D* texture, unsigned int tileWidth, unsigned int tileHeight,
                         unsigned int itemsToRender);

    void draw() override;
    void setOpacity(GLubyte opacity) override;
    const klColor3B& getColor() const override;
    void setColor(const klColor3B& color) override;
    void setOpacityModifyRGB(bool bValue) override;
    bool isOpacityModifyRGB() const override;

    virtual KLTextureAtlas* getTextureAtlas() const { return m_pTextureAtlas; }
    // Retains the new atlas, releases the old.
    virtual void setTextureAtlas(KLTextureAtlas* textureAtlas);
    _klBlendFunc getBlendFunc() const override { return m_tBlendFunc; }
    void setBlendFunc(_klBlendFunc blendFunc) override { m_tBlendFunc = blendFunc; }
    virtual unsigned int getQuadsToDraw() const { return m_uQuadsToDraw; }
    virtual void setQuadsToDraw(unsigned int quadsToDraw) { m_uQuadsToDraw = quadsToDraw; }
    // Fills the quads; nothing here.
    virtual void updateAtlasValues() {}
    // The atlas's texture (null without an atlas).
    KLTexture2D* getTexture() const override;
    void setTexture(KLTexture2D* texture) override;

    // Cells across and down the texture, from its content size (in pixels when the content
    // scale factor is ignored).
    void calculateMaxItems();
    // Takes effect at the next calculateMaxItems.
    void setIgnoreContentScaleFactor(bool bIgnoreContentScaleFactor);

protected:
    void updateBlendFunc();
    void updateOpacityModifyRGB();

    unsigned int m_uItemsPerRow;
    unsigned int m_uItemsPerColumn;
    unsigned int m_uItemWidth;
    unsigned int m_uItemHeight;
    klColor3B m_tColorUnmodified;
    KLTextureAtlas* m_pTextureAtlas;
    bool m_bIsOpacityModifyRGB;
    _klBlendFunc m_tBlendFunc;
    unsigned int m_uQuadsToDraw;
    GLint m_nUniformColor;
    bool m_bIgnoreContentScaleFactor;

private:
    KLAtlasNode(const KLAtlasNode&) = delete;
    KLAtlasNode& operator=(const KLAtlasNode&) = delete;
};

} // namespace kiln
