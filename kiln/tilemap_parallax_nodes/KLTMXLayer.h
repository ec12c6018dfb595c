#pragma once
// One tile layer of a tile map: a sprite batch node over its tileset's image in which every
// non-empty cell is one quad, written through a single reused sprite, so cells are not nodes.
// Flips and quarter turns come from the flag bits of each cell's GID. The layer property
// "kl_vertexz" gives every tile a fixed depth, or with "automatic" a depth by row (then
// "kl_alpha_func" sets the alpha-test threshold). A layer without tiles, or whose tiles name
// no tileset, is an empty node that draws nothing. Main thread only.

#include "kiln/base/KLGeometry.h"
#include "kiln/sprites/KLSpriteBatchNode.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kiln
{

class KLDictionary;
class KLSprite;
class KLTMXLayerInfo;
class KLTMXMapInfo;
class KLTMXTilesetInfo;

class KLTMXLayer : public KLSpriteBatchNode
{
public:
    KLTMXLayer();
    // Releases the tileset, the reused sprite and the properties; frees the tiles.
    ~KLTMXLayer() override;

    // Autoreleased; null when the batch node cannot be made. The tileset may be null.
    static KLTMXLayer* create(KLTMXTilesetInfo* tilesetInfo, KLTMXLayerInfo* layerInfo, KLTMXMapInfo* mapInfo);
    // Takes the layer info's tiles over as well: the caller clears the info's ownership.
    bool initWithTilesetInfo(KLTMXTilesetInfo* tilesetInfo, KLTMXLayerInfo* layerInfo, KLTMXMapInfo* mapInfo);
    // Writes one quad per non-empty cell, in row order from the top row.
    void setupTiles();

    virtual const KLSize& getLayerSize() { return m_tLayerSize; }
    virtual void setLayerSize(const KLSize& size) { m_tLayerSize = size; }
    virtual const KLSize& getMapTileSize() { return m_tMapTileSize; }
    virtual void setMapTileSize(const KLSize& size) { m_tMapTileSize = size; }
    virtual unsigned int* getTiles() { return m_pTiles; }
    virtual void setTiles(unsigned int* tiles) { m_pTiles = tiles; }
    virtual KLTMXTilesetInfo* getTileSet() { return m_pTileSet; }
    // Retains the new tileset, releases the old one.
    virtual void setTileSet(KLTMXTilesetInfo* tileset);
    virtual int getLayerOrientation() { return m_nLayerOrientation; }
    virtual void setLayerOrientation(int orientation) { m_nLayerOrientation = orientation; }
    virtual KLDictionary* getProperties() { return m_pProperties; }
    virtual void setProperties(KLDictionary* properties);

    // Tiles are quads, not children: nothing is added.
    void addChild(KLNode* child, int zOrder, int tag) override;
    using KLSpriteBatchNode::addChild;
    // Empties the cell of the sprite's quad, then removes the sprite as the batch node does.
    void removeChild(KLNode* child, bool cleanup) override;
    using KLSpriteBatchNode::removeChild;

    const char* getLayerName() const { return m_sLayerName.c_str(); }
    // How many GIDs the layer holds (cells past them are empty).
    unsigned int getTilesCount() const { return m_uTilesCount; }
    // Points: where the tile of the cell is placed.
    KLPoint positionAt(const KLPoint& tileCoordinate);
    int vertexZForPos(const KLPoint& tileCoordinate);
    // For each atlas quad, in atlas order, the cell index x + y × width of its tile.
    const std::vector<intptr_t>& getAtlasIndexArray() const { return m_atlasIndexArray; }

private:
    KLTMXLayer(const KLTMXLayer&) = delete;
    KLTMXLayer& operator=(const KLTMXLayer&) = delete;

    // The cells that can hold a tile: width × height, at most the GIDs the layer has.
    unsigned int cellCount() const;
    void applyInternalProperties();
    void appendTileForGID(unsigned int gid, unsigned int x, unsigned int y);
    void setupTileSprite(KLSprite* sprite, const KLPoint& pos, unsigned int gid);
    KLPoint layerOffset(const KLPoint& offsetInTiles) const;

    KLSize m_tLayerSize;
    KLSize m_tMapTileSize;
    unsigned int* m_pTiles;
    unsigned int m_uTilesCount;
    KLTMXTilesetInfo* m_pTileSet;
    int m_nLayerOrientation;
    KLDictionary* m_pProperties;
    std::string m_sLayerName;
    unsigned char m_cOpacity;
    int m_nVertexZvalue;
    bool m_bUseAutomaticVertexZ;
    KLSprite* m_pReusedTile;
    std::vector<intptr_t> m_atlasIndexArray;
};

} // namespace kiln
