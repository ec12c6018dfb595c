/*
 * Builds one tile layer as a sprite batch node. initWithTilesetInfo adopts the layer's GIDs, sizes
 * and tileset. setupTiles then walks the cells in row order, points one reused sprite at each
 * tile's image rectangle and inserts that sprite's quad into the atlas. m_atlasIndexArray records,
 * for each quad in atlas order, the cell it came from, and removeChild uses it to empty that cell.
 * Positions and depths come from positionAt and vertexZForPos, which depend on the orientation and
 * on the properties applied at the start of setupTiles; pixel values are divided by the director's
 * content scale to give points.
 */
#include "kiln/tilemap_parallax_nodes/KLTMXLayer.h"

#include "kiln/base/KLArray.h"
#include "kiln/base/KLDictionary.h"
#include "kiln/base/KLString.h"
#include "kiln/core/KLDirector.h"
#include "kiln/gl/KLGLProgram.h"
#include "kiln/gl/KLShaderCache.h"
#include "kiln/platform/KLCommon.h"
#include "kiln/sprites/KLSprite.h"
#include "kiln/textures/KLTexture2D.h"
#include "kiln/textures/KLTextureAtlas.h"
#include "kiln/textures/KLTextureCache.h"
#include "kiln/tilemap_parallax_nodes/KLTMXXMLParser.h"

#include <algorithm>
#include <cstring>

namespace kiln
{

namespace
{

float contentScale()
{
    return KLDirector::sharedDirector()->getContentScaleFactor();
}

// The batch capacity for a layer: a third of its cells and a bit, within what an atlas holds.
unsigned int initialCapacity(unsigned int cells)
{
    // 100 cells give 100 × 0.35 + 1 = 36; very large layers are capped at kKLTextureAtlasMaxQuads.
    const double capacity = cells * 0.35 + 1;
    return static_cast<unsigned int>(std::min(capacity, static_cast<double>(kKLTextureAtlasMaxQuads)));
}

} // namespace

KLTMXLayer::KLTMXLayer()
    : m_pTiles(nullptr), m_uTilesCount(0), m_pTileSet(nullptr), m_nLayerOrientation(KLTMXOrientationOrtho),
      m_pProperties(nullptr), m_cOpacity(255), m_nVertexZvalue(0), m_bUseAutomaticVertexZ(false), m_pReusedTile(nullptr)
{
}

KLTMXLayer::~KLTMXLayer()
{
    if (m_pTileSet != nullptr)
    {
        m_pTileSet->release();
    }
    if (m_pReusedTile != nullptr)
    {
        m_pReusedTile->release();
    }
    if (m_pProperties != nullptr)
    {
        m_pProperties->release();
    }
    // The tiles array was adopted from the layer info in initWithTilesetInfo.
    delete[] m_pTiles;
}

KLTMXLayer* KLTMXLayer::create(KLTMXTilesetInfo* tilesetInfo, KLTMXLayerInfo* layerInfo, KLTMXMapInfo* mapInfo)
{
    KLTMXLayer* layer = new KLTMXLayer();
    // A failed init frees the new layer at once; a good one goes to the autorelease pool.
    if (!layer->initWithTilesetInfo(tilesetInfo, layerInfo, mapInfo))
    {
        layer->release();
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool KLTMXLayer::initWithTilesetInfo(KLTMXTilesetInfo* tilesetInfo, KLTMXLayerInfo* layerInfo, KLTMXMapInfo* mapInfo)
{
    if (layerInfo == nullptr || mapInfo == nullptr)
    {
        return false;
    }
    KLTexture2D* texture = nullptr;
    if (tilesetInfo != nullptr)
    {
        // A null from addImage, such as a missing image, falls through to the placeholder texture
        // below.
        texture = KLTextureCache::sharedTextureCache()->addImage(tilesetInfo->m_sSourceImage.c_str());
    }
    // A layer with nothing to show (no tileset, or its image missing) is an empty node: the
    // batch node still needs a texture to stand on.
    const bool drawable = texture != nullptr;
    if (!drawable)
    {
        texture = new KLTexture2D();
        texture->autorelease();
    }
    m_tLayerSize = layerInfo->m_tLayerSize;
    // The GIDs are adopted, not copied; this layer's destructor frees them.
    m_pTiles = layerInfo->m_pTiles;
    m_uTilesCount = layerInfo->m_uTilesCount;
    // The capacity comes from cellCount, which reads the tiles and size set just above.
    if (!initWithTexture(texture, initialCapacity(cellCount())))
    {
        // Cleared so that the destructor's delete[] does not touch the info's array when init
        // fails.
        m_pTiles = nullptr;
        m_uTilesCount = 0;
        return false;
    }
    m_sLayerName = layerInfo->m_sName;
    m_cOpacity = layerInfo->m_cOpacity;
    setProperties(KLDictionary::createWithDictionary(layerInfo->getProperties()));
    // Only a layer whose image loaded keeps its tileset; setupTiles returns early without one, so
    // the placeholder texture draws nothing.
    setTileSet(drawable ? tilesetInfo : nullptr);
    m_tMapTileSize = mapInfo->getTileSize();
    m_nLayerOrientation = mapInfo->getOrientation();

    const float scale = contentScale();
    // The offset is in tiles; layerOffset turns it into pixels, and the division turns pixels into
    // points.
    setPosition(layerOffset(layerInfo->m_tOffset) / scale);
    m_atlasIndexArray.clear();
    // Each cell adds at most one quad, so at most one entry per cell.
    m_atlasIndexArray.reserve(cellCount());
    setContentSize(
        KLSize(m_tLayerSize.width * m_tMapTileSize.width / scale, m_tLayerSize.height * m_tMapTileSize.height / scale));
    m_bUseAutomaticVertexZ = false;
    m_nVertexZvalue = 0;
    return true;
}

unsigned int KLTMXLayer::cellCount() const
{
    if (m_pTiles == nullptr || m_tLayerSize.width < 1 || m_tLayerSize.height < 1)
    {
        return 0;
    }
    // Sizes are truncated to whole cells, and the product is taken in double so it cannot wrap. A
    // 10 × 5 layer with only 40 GIDs gives 40, so no cell index reaches past the array.
    const double cells = static_cast<double>(static_cast<unsigned int>(m_tLayerSize.width)) *
                         static_cast<unsigned int>(m_tLayerSize.height);
    return static_cast<unsigned int>(std::min(cells, static_cast<double>(m_uTilesCount)));
}

KLPoint KLTMXLayer::layerOffset(const KLPoint& offsetInTiles) const
{
    const float w = m_tMapTileSize.width;
    const float h = m_tMapTileSize.height;
    switch (m_nLayerOrientation)
    {
    case KLTMXOrientationOrtho:
        // The y offset is negated because node y grows upward while map rows grow downward.
        return KLPoint(offsetInTiles.x * w, -offsetInTiles.y * h);
    case KLTMXOrientationIso:
        // Offset (1, 0) with 64 × 32 tiles gives (32, -16) pixels.
        return KLPoint(w / 2 * (offsetInTiles.x - offsetInTiles.y), h / 2 * (-offsetInTiles.x - offsetInTiles.y));
    default:
        // Hex and any other orientation get no offset.
        return KLPointZero;
    }
}

void KLTMXLayer::setTileSet(KLTMXTilesetInfo* tileset)
{
    // Setting the same tileset again changes nothing, so its retain count is left as it is.
    if (tileset == m_pTileSet)
    {
        return;
    }
    if (tileset != nullptr)
    {
        tileset->retain();
    }
    if (m_pTileSet != nullptr)
    {
        m_pTileSet->release();
    }
    m_pTileSet = tileset;
}

void KLTMXLayer::setProperties(KLDictionary* properties)
{
    if (properties == m_pProperties)
    {
        return;
    }
    if (properties != nullptr)
    {
        properties->retain();
    }
    if (m_pProperties != nullptr)
    {
        m_pProperties->release();
    }
    m_pProperties = properties;
}

// ---- Tiles -----------------------------------------------------------------------------------

void KLTMXLayer::setupTiles()
{
    // Run first so that the depth mode and value are set before any tile's depth is computed.
    applyInternalProperties();
    KLTexture2D* texture = getTexture();
    if (m_pTileSet == nullptr || texture == nullptr)
    {
        return;
    }
    m_pTileSet->m_tImageSize = texture->getContentSizeInPixels();
    texture->setAliasTexParameters();

    const unsigned int width = static_cast<unsigned int>(m_tLayerSize.width);
    const unsigned int cells = cellCount();
    KLTextureAtlas* atlas = getTextureAtlas();
    bool mixesTilesets = false;
    // Once one atlas holds all the quads it can address, the remaining tiles cannot be added.
    for (unsigned int i = 0; i < cells && atlas->getTotalQuads() < kKLTextureAtlasMaxQuads; ++i)
    {
        const unsigned int gid = m_pTiles[i];
        if (gid == 0)
        {
            // GID 0 marks an empty cell.
            continue;
        }
        // A layer draws from one tileset, the last one its tiles reach; a tile of an earlier
        // tileset has no place in this one's image.
        if ((gid & kKLFlippedMask) < m_pTileSet->m_uFirstGid)
        {
            // Skipped tiles are reported once after the loop, not one by one.
            mixesTilesets = true;
            continue;
        }
        // Cell i lies at column i % width and row i / width: with width 10, cell 23 is (3, 2).
        appendTileForGID(gid, i % width, i / width);
    }
    if (mixesTilesets)
    {
        KLLog("TMX layer \"%s\" mixes tilesets: only its tiles of \"%s\" are drawn", m_sLayerName.c_str(),
              m_pTileSet->m_sName.c_str());
    }
}

void KLTMXLayer::applyInternalProperties()
{
    // dynamic_cast yields null for a property that is not a string, which is then treated like a
    // missing one.
    KLString* vertexZ =
        m_pProperties != nullptr ? dynamic_cast<KLString*>(m_pProperties->objectForKey("kl_vertexz")) : nullptr;
    if (vertexZ == nullptr)
    {
        return;
    }
    if (vertexZ->m_sString != "automatic")
    {
        // Any text other than exactly "automatic" is read as one fixed integer depth for all
        // tiles.
        m_nVertexZvalue = vertexZ->intValue();
        return;
    }
    m_bUseAutomaticVertexZ = true;
    KLString* alphaFunc = dynamic_cast<KLString*>(m_pProperties->objectForKey("kl_alpha_func"));
    const float alphaValue = alphaFunc != nullptr ? alphaFunc->floatValue() : 0.0f;
    // Automatic depth puts the layer on the alpha-test shader, whose threshold uniform is set once
    // here.
    KLGLProgram* program = KLShaderCache::sharedShaderCache()->programForKey(kKLShader_PositionTextureColorAlphaTest);
    setShaderProgram(program);
    if (program != nullptr && program->getProgram() != 0)
    {
        const GLint location = glGetUniformLocation(program->getProgram(), "KL_alpha_value");
        // The program is made current first because GL sets uniforms on the program in use.
        program->use();
        program->setUniformLocationWith1f(location, alphaValue);
    }
}

void KLTMXLayer::appendTileForGID(unsigned int gid, unsigned int x, unsigned int y)
{
    KLRect rect = m_pTileSet->rectForGID(gid);
    const float scale = contentScale();
    // The tileset rectangle is in pixels; the sprite works in points.
    rect = KLRect(rect.origin.x / scale, rect.origin.y / scale, rect.size.width / scale, rect.size.height / scale);

    if (m_pReusedTile == nullptr)
    {
        m_pReusedTile = new KLSprite();
        // The sprite is made once and kept across calls; later tiles only change its texture
        // rectangle.
        m_pReusedTile->initWithTexture(getTexture(), rect, false);
    }
    else
    {
        m_pReusedTile->setBatchNode(nullptr);
        m_pReusedTile->setTextureRect(rect, false, rect.size);
    }
    m_pReusedTile->setBatchNode(this);

    const KLPoint cell(static_cast<float>(x), static_cast<float>(y));
    setupTileSprite(m_pReusedTile, cell, gid);

    const unsigned int before = getTextureAtlas()->getTotalQuads();
    // The new quad goes at the end of the atlas, at the position equal to the number of quads
    // recorded so far.
    const unsigned int index = static_cast<unsigned int>(m_atlasIndexArray.size());
    insertQuadFromSprite(m_pReusedTile, index);
    // A layer past what one atlas can address keeps the tiles that fit.
    if (getTextureAtlas()->getTotalQuads() > before)
    {
        // Recorded only when the atlas gained a quad, so entry n names the cell of quad n.
        m_atlasIndexArray.push_back(static_cast<intptr_t>(x) +
                                    static_cast<intptr_t>(y) * static_cast<intptr_t>(m_tLayerSize.width));
    }
}

void KLTMXLayer::setupTileSprite(KLSprite* sprite, const KLPoint& pos, unsigned int gid)
{
    sprite->setPosition(positionAt(pos));
    sprite->setVertexZ(static_cast<float>(vertexZForPos(pos)));
    sprite->setAnchorPoint(KLPointZero);
    sprite->setOpacity(m_cOpacity);
    sprite->setFlipX(false);
    sprite->setFlipY(false);
    sprite->setRotation(0.0f);
    sprite->setAnchorPoint(KLPointZero);

    const bool horizontal = (gid & kKLTMXTileHorizontalFlag) != 0;
    const bool vertical = (gid & kKLTMXTileVerticalFlag) != 0;
    if ((gid & kKLTMXTileDiagonalFlag) != 0)
    {
        // The quad turns about its centre; a quarter turn plus a flip gives every diagonal
        // combination.
        sprite->setAnchorPoint(KLPoint(0.5f, 0.5f));
        const KLSize& size = sprite->getContentSize();
        // After a quarter turn the quad's width and height trade places, so its centre lies half
        // the height across and half the width up from the cell's corner.
        sprite->setPosition(positionAt(pos) + KLPoint(size.height / 2, size.width / 2));
        // H alone turns 90°, V alone 270°, both turn 90° and mirror, neither turns 270° and
        // mirrors.
        if (horizontal && !vertical)
        {
            sprite->setRotation(90.0f);
        }
        else if (!horizontal && vertical)
        {
            sprite->setRotation(270.0f);
        }
        else if (horizontal && vertical)
        {
            sprite->setRotation(90.0f);
            sprite->setFlipX(true);
        }
        else
        {
            sprite->setRotation(270.0f);
            sprite->setFlipX(true);
        }
    }
    else
    {
        // Without the diagonal bit, the two flags are plain mirror flips.
        sprite->setFlipX(horizontal);
        sprite->setFlipY(vertical);
    }
}

KLPoint KLTMXLayer::positionAt(const KLPoint& pos)
{
    const float tw = m_tMapTileSize.width;
    const float th = m_tMapTileSize.height;
    const float lw = m_tLayerSize.width;
    const float lh = m_tLayerSize.height;
    KLPoint result;
    switch (m_nLayerOrientation)
    {
    case KLTMXOrientationOrtho:
        // Row 0 is the top row, so y is flipped: with 32 × 32 tiles and a layer height of 10, cell
        // (2, 3) goes to (64, 192) pixels.
        result = KLPoint(pos.x * tw, (lh - pos.y - 1) * th);
        break;
    case KLTMXOrientationIso:
        // With 64 × 32 tiles on a 10 × 10 layer, the top tile (0, 0) sits at (288, 288) pixels;
        // each step in x moves right and down, each step in y moves left and down.
        result = KLPoint(tw / 2 * (lw + pos.x - pos.y - 1), th / 2 * (lh * 2 - pos.x - pos.y - 2));
        break;
    case KLTMXOrientationHex:
    {
        // Hex columns sit 3/4 of a tile apart, and odd columns drop half a tile.
        const float shift = (static_cast<int>(pos.x) % 2 == 1) ? th / 2 : 0.0f;
        result = KLPoint(pos.x * tw * 3 / 4, (lh - pos.y - 1) * th - shift);
        break;
    }
    default:
        break;
    }
    return result / contentScale();
}

int KLTMXLayer::vertexZForPos(const KLPoint& pos)
{
    if (!m_bUseAutomaticVertexZ)
    {
        return m_nVertexZvalue;
    }
    const int x = static_cast<int>(pos.x);
    const int y = static_cast<int>(pos.y);
    switch (m_nLayerOrientation)
    {
    case KLTMXOrientationIso:
        // Tiles nearer the bottom get depths closer to zero: on a 10 × 10 layer, cell (2, 3) gets
        // -(20 - 5) = -15.
        return -(static_cast<int>(static_cast<unsigned int>(m_tLayerSize.width + m_tLayerSize.height)) - (x + y));
    case KLTMXOrientationOrtho:
        // Ortho depth depends only on the row: with height 10, row 3 gives -7.
        return -(static_cast<int>(m_tLayerSize.height) - y);
    default:
        return 0;
    }
}

// ---- Children --------------------------------------------------------------------------------

void KLTMXLayer::addChild(KLNode* /*child*/, int /*zOrder*/, int /*tag*/) {}

void KLTMXLayer::removeChild(KLNode* child, bool cleanup)
{
    // A node that is not a child owns no cell and no quad here, whatever atlas index it has elsewhere.
    if (child == nullptr || child->getParent() != this || m_pChildren == nullptr || !m_pChildren->containsObject(child))
    {
        return;
    }
    KLSprite* sprite = dynamic_cast<KLSprite*>(child);
    if (sprite == nullptr)
    {
        return;
    }
    // The sprite's atlas index doubles as the index into m_atlasIndexArray, because the two are
    // filled in step.
    const unsigned int atlasIndex = sprite->getAtlasIndex();
    if (atlasIndex < m_atlasIndexArray.size())
    {
        const intptr_t cell = m_atlasIndexArray[atlasIndex];
        if (cell >= 0 && static_cast<uintptr_t>(cell) < m_uTilesCount)
        {
            // The cell becomes 0, the empty GID, so a later setupTiles adds no quad for it.
            m_pTiles[cell] = 0;
        }
        m_atlasIndexArray.erase(m_atlasIndexArray.begin() + atlasIndex);
    }
    KLSpriteBatchNode::removeChild(child, cleanup);
}

} // namespace kiln
