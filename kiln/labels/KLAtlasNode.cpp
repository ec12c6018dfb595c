/*
 * Draws a run of equally sized tiles cut from one texture as quads of a texture atlas, tinted
 * through a u_color uniform from the displayed colour and opacity. initWithTexture builds and
 * retains the atlas, derives the blending and premultiplication flags from the texture, counts
 * tiles per row and column and fetches the shader. With opacity-modify-RGB on, the base class gets
 * the stored unmodified colour scaled by displayed opacity. setOpacity and setOpacityModifyRGB
 * reapply that colour so the two stay in step.
 */
#include "kiln/labels/KLAtlasNode.h"

#include "kiln/base/KLNumbers.h"
#include "kiln/gl/KLGLProgram.h"
#include "kiln/gl/KLShaderCache.h"
#include "kiln/gl/klGLStateCache.h"
#include "kiln/textures/KLTexture2D.h"
#include "kiln/textures/KLTextureAtlas.h"

namespace kiln
{

// Blending defaults to premultiplied alpha until a texture says otherwise.
KLAtlasNode::KLAtlasNode()
    : m_uItemsPerRow(0), m_uItemsPerColumn(0), m_uItemWidth(0), m_uItemHeight(0), m_tColorUnmodified{255, 255, 255},
      m_pTextureAtlas(nullptr), m_bIsOpacityModifyRGB(false), m_tBlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA},
      m_uQuadsToDraw(0), m_nUniformColor(0), m_bIgnoreContentScaleFactor(false)
{
}

KLAtlasNode::~KLAtlasNode()
{
    if (m_pTextureAtlas != nullptr)
    {
        m_pTextureAtlas->release();
    }
}

bool KLAtlasNode::initWithTexture(KLTexture2D* texture, unsigned int tileWidth, unsigned int tileHeight,
                                  unsigned int itemsToRender)
{
    // Without a texture or with empty cells there is nothing to cut; the node stays without
    // an atlas and draws nothing.
    if (texture == nullptr || tileWidth == 0 || tileHeight == 0)
    {
        return false;
    }
    m_uItemWidth = tileWidth;
    m_uItemHeight = tileHeight;
    // Reset on every init, so re-initialising starts again from white and the default blend.
    m_tColorUnmodified = klColor3B{255, 255, 255};
    m_bIsOpacityModifyRGB = true;
    m_tBlendFunc = _klBlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA};

    KLTextureAtlas* atlas = new KLTextureAtlas();
    if (!atlas->initWithTexture(texture, itemsToRender))
    {
        atlas->release();
        return false;
    }
    setTextureAtlas(atlas);
    // Drops the reference taken by new; the node's own retain in setTextureAtlas keeps the atlas
    // alive.
    atlas->release();

    // Must follow setTextureAtlas: both flags are read from the texture now inside the atlas and
    // override the defaults written above.
    updateBlendFunc();
    updateOpacityModifyRGB();
    calculateMaxItems();
    m_uQuadsToDraw = itemsToRender;

    setShaderProgram(KLShaderCache::sharedShaderCache()->programForKey(kKLShader_PositionTexture_uColor));
    // -1 when no program was found; GL ignores uniform updates at location -1.
    m_nUniformColor =
        m_pShaderProgram != nullptr ? glGetUniformLocation(m_pShaderProgram->getProgram(), "u_color") : -1;
    return true;
}

void KLAtlasNode::calculateMaxItems()
{
    KLTexture2D* texture = getTexture();
    if (texture == nullptr || m_uItemWidth == 0 || m_uItemHeight == 0)
    {
        return;
    }
    KLSize s = texture->getContentSize();
    // Pixel size counts more tiles at content scale 2. A 512-pixel side is 256 points, which holds
    // 8 tiles of 32, or 16 when counted in pixels.
    if (m_bIgnoreContentScaleFactor)
    {
        s = texture->getContentSizeInPixels();
    }
    // A texture's size in points may pass the int range (a large side at a small content scale);
    // the count then saturates.
    m_uItemsPerColumn = static_cast<unsigned int>(klTruncateToInt(s.height / static_cast<float>(m_uItemHeight)));
    m_uItemsPerRow = static_cast<unsigned int>(klTruncateToInt(s.width / static_cast<float>(m_uItemWidth)));
}

void KLAtlasNode::setIgnoreContentScaleFactor(bool bIgnoreContentScaleFactor)
{
    // Takes effect at the next calculateMaxItems; the counts are not recomputed here.
    m_bIgnoreContentScaleFactor = bIgnoreContentScaleFactor;
}

void KLAtlasNode::draw()
{
    // Nothing is bound or issued while any piece is missing, so a node whose init failed draws
    // nothing.
    if (m_pTextureAtlas == nullptr || m_pTextureAtlas->getTexture() == nullptr || m_uQuadsToDraw == 0 ||
        m_pShaderProgram == nullptr)
    {
        return;
    }
    m_pShaderProgram->use();
    m_pShaderProgram->setUniformsForBuiltins();
    klGLBlendFunc(m_tBlendFunc.src, m_tBlendFunc.dst);
    // Normalised to 0..1 for the shader; an opacity of 128 becomes about 0.502.
    const GLfloat colors[4] = {m_tDisplayedColor.r / 255.0f, m_tDisplayedColor.g / 255.0f, m_tDisplayedColor.b / 255.0f,
                               m_uDisplayedOpacity / 255.0f};
    m_pShaderProgram->setUniformLocationWith4fv(m_nUniformColor, colors, 1);
    m_pTextureAtlas->drawNumberOfQuads(m_uQuadsToDraw, 0);
}

const klColor3B& KLAtlasNode::getColor() const
{
    // Reports the colour before premultiplication, so reading it and setting it back does not
    // darken it.
    if (m_bIsOpacityModifyRGB)
    {
        return m_tColorUnmodified;
    }
    return KLNodeRGBA::getColor();
}

void KLAtlasNode::setColor(const klColor3B& color)
{
    klColor3B tmp = color;
    m_tColorUnmodified = color;
    if (m_bIsOpacityModifyRGB)
    {
        // Integer premultiplication by the displayed opacity: r = 200 at opacity 128 becomes 200 ×
        // 128 / 255 = 100.
        tmp.r = static_cast<GLubyte>(tmp.r * m_uDisplayedOpacity / 255);
        tmp.g = static_cast<GLubyte>(tmp.g * m_uDisplayedOpacity / 255);
        tmp.b = static_cast<GLubyte>(tmp.b * m_uDisplayedOpacity / 255);
    }
    KLNodeRGBA::setColor(tmp);
}

void KLAtlasNode::setOpacity(GLubyte opacity)
{
    // Held while the cascade runs: a child's update may let the node go before its colour is
    // premultiplied again.
    retain();
    KLNodeRGBA::setOpacity(opacity);
    if (m_bIsOpacityModifyRGB)
    {
        // Recomputes the premultiplied colour from the stored unmodified one at the new opacity.
        setColor(m_tColorUnmodified);
    }
    release();
}

void KLAtlasNode::setOpacityModifyRGB(bool bValue)
{
    // Read before the flag changes, so the colour is taken in its current meaning and reapplied
    // under the new one.
    klColor3B oldColor = getColor();
    m_bIsOpacityModifyRGB = bValue;
    setColor(oldColor);
}

bool KLAtlasNode::isOpacityModifyRGB() const
{
    return m_bIsOpacityModifyRGB;
}

void KLAtlasNode::setTextureAtlas(KLTextureAtlas* textureAtlas)
{
    if (textureAtlas != nullptr)
    {
        // Retaining the new atlas before releasing the old keeps the atlas already held from being
        // freed when it is passed again.
        textureAtlas->retain();
    }
    if (m_pTextureAtlas != nullptr)
    {
        m_pTextureAtlas->release();
    }
    m_pTextureAtlas = textureAtlas;
}

KLTexture2D* KLAtlasNode::getTexture() const
{
    return m_pTextureAtlas != nullptr ? m_pTextureAtlas->getTexture() : nullptr;
}

void KLAtlasNode::setTexture(KLTexture2D* texture)
{
    // Without an atlas the texture has nowhere to go and is ignored.
    if (m_pTextureAtlas == nullptr)
    {
        return;
    }
    m_pTextureAtlas->setTexture(texture);
    updateBlendFunc();
    updateOpacityModifyRGB();
}

void KLAtlasNode::updateBlendFunc()
{
    KLTexture2D* texture = getTexture();
    // Only a straight-alpha texture switches the blend; a premultiplied one keeps whatever blend
    // is already set.
    if (texture != nullptr && !texture->hasPremultipliedAlpha())
    {
        m_tBlendFunc = _klBlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    }
}

void KLAtlasNode::updateOpacityModifyRGB()
{
    KLTexture2D* texture = getTexture();
    // Opacity is folded into RGB only for premultiplied textures; a missing texture turns it off.
    m_bIsOpacityModifyRGB = texture != nullptr && texture->hasPremultipliedAlpha();
}

} // namespace kiln
