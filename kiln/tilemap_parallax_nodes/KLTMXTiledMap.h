#pragma once
// The node built from a tile-map file: one KLTMXLayer child for each visible tile layer (z
// order and tag counting the visible layers from 0), plus the map's object groups and
// properties. Main thread only.

#include "kiln/base/KLGeometry.h"
#include "kiln/nodes/KLNode.h"

namespace kiln
{

class KLArray;
class KLDictionary;
class KLTMXLayer;
class KLTMXLayerInfo;
class KLTMXMapInfo;
class KLTMXTilesetInfo;

class KLTMXTiledMap : public KLNode
{
public:
    KLTMXTiledMap();
    // Releases the object groups and the properties.
    ~KLTMXTiledMap() override;

    // Autoreleased; null when the file cannot be read or is not well-formed.
    static KLTMXTiledMap* create(const char* tmxFile);
    bool initWithTMXFile(const char* tmxFile);

    virtual const KLSize& getMapSize() { return m_tMapSize; }
    virtual void setMapSize(const KLSize& size) { m_tMapSize = size; }
    virtual const KLSize& getTileSize() { return m_tTileSize; }
    virtual void setTileSize(const KLSize& size) { m_tTileSize = size; }
    virtual int getMapOrientation() { return m_nMapOrientation; }
    virtual void setMapOrientation(int orientation) { m_nMapOrientation = orientation; }
    // The setters retain the new value and release the old one.
    virtual KLArray* getObjectGroups() { return m_pObjectGroups; }
    virtual void setObjectGroups(KLArray* groups);
    virtual KLDictionary* getProperties() { return m_pProperties; }
    virtual void setProperties(KLDictionary* properties);

    KLDictionary* getTileProperties() { return m_pTileProperties; }

private:
    KLTMXTiledMap(const KLTMXTiledMap&) = delete;
    KLTMXTiledMap& operator=(const KLTMXTiledMap&) = delete;

    void buildWithMapInfo(KLTMXMapInfo* mapInfo);
    KLTMXLayer* parseLayer(KLTMXLayerInfo* layerInfo, KLTMXMapInfo* mapInfo);
    // The last tileset whose first GID the layer's first non-empty cell reaches; null when
    // every cell is empty.
    KLTMXTilesetInfo* tilesetForLayer(KLTMXLayerInfo* layerInfo, KLTMXMapInfo* mapInfo);

    KLSize m_tMapSize;
    KLSize m_tTileSize;
    int m_nMapOrientation;
    KLArray* m_pObjectGroups;
    KLDictionary* m_pProperties;
    KLDictionary* m_pTileProperties;
};

} // namespace kiln
