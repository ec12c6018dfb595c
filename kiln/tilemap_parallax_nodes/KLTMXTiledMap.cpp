/*
 * Builds a tile-map node from a parsed map description. initWithTMXFile parses the file into a
 * KLTMXMapInfo. buildWithMapInfo then copies its sizes, orientation, object groups and properties,
 * and turns each visible tile layer into a KLTMXLayer child. Each child gets the tileset
 * tilesetForLayer picks, takes over the layer info's tile array, and widens the node's content
 * size. The three retained pointers start null, and both the setters and the destructor handle
 * them through replaceRetained.
 */
#include "kiln/tilemap_parallax_nodes/KLTMXTiledMap.h"

#include "kiln/base/KLArray.h"
#include "kiln/base/KLDictionary.h"
#include "kiln/tilemap_parallax_nodes/KLTMXLayer.h"
#include "kiln/tilemap_parallax_nodes/KLTMXXMLParser.h"

#include <algorithm>

namespace kiln
{

namespace
{

// Retains the new value before releasing the old one, so a value kept alive only by the old holder
// survives. Passing the same pointer does nothing, and null is allowed on either side.
template <class T> void replaceRetained(T*& field, T* value)
{
    if (value == field)
    {
        return;
    }
    if (value != nullptr)
    {
        value->retain();
    }
    if (field != nullptr)
    {
        field->release();
    }
    field = value;
}

} // namespace

KLTMXTiledMap::KLTMXTiledMap()
    : m_nMapOrientation(KLTMXOrientationOrtho), m_pObjectGroups(nullptr), m_pProperties(nullptr),
      m_pTileProperties(nullptr)
{
}

KLTMXTiledMap::~KLTMXTiledMap()
{
    replaceRetained(m_pObjectGroups, static_cast<KLArray*>(nullptr));
    replaceRetained(m_pProperties, static_cast<KLDictionary*>(nullptr));
    replaceRetained(m_pTileProperties, static_cast<KLDictionary*>(nullptr));
}

KLTMXTiledMap* KLTMXTiledMap::create(const char* tmxFile)
{
    KLTMXTiledMap* map = new KLTMXTiledMap();
    if (!map->initWithTMXFile(tmxFile))
    {
        map->release();
        return nullptr;
    }
    map->autorelease();
    return map;
}

bool KLTMXTiledMap::initWithTMXFile(const char* tmxFile)
{
    if (tmxFile == nullptr || tmxFile[0] == '\0')
    {
        return false;
    }
    // Starts from zero so that the running maximum over the layers' sizes becomes the map's size.
    setContentSize(KLSizeZero);
    KLTMXMapInfo* mapInfo = KLTMXMapInfo::formatWithTMXFile(tmxFile);
    if (mapInfo == nullptr)
    {
        return false;
    }
    buildWithMapInfo(mapInfo);
    return true;
}

void KLTMXTiledMap::setObjectGroups(KLArray* groups)
{
    replaceRetained(m_pObjectGroups, groups);
}

void KLTMXTiledMap::setProperties(KLDictionary* properties)
{
    replaceRetained(m_pProperties, properties);
}

void KLTMXTiledMap::buildWithMapInfo(KLTMXMapInfo* mapInfo)
{
    m_tMapSize = mapInfo->getMapSize();
    m_tTileSize = mapInfo->getTileSize();
    m_nMapOrientation = mapInfo->getOrientation();
    setObjectGroups(mapInfo->getObjectGroups());
    setProperties(mapInfo->getProperties());
    replaceRetained(m_pTileProperties, mapInfo->getTileProperties());

    // A layer whose KLTMXLayer cannot be created is skipped too and takes no index.
    int index = 0;
    KLObject* object = nullptr;
    KLARRAY_FOREACH(mapInfo->getLayers(), object)
    {
        KLTMXLayerInfo* layerInfo = static_cast<KLTMXLayerInfo*>(object);
        if (!layerInfo->m_bVisible)
        {
            continue;
        }
        KLTMXLayer* layer = parseLayer(layerInfo, mapInfo);
        if (layer == nullptr)
        {
            continue;
        }
        addChild(layer, index, index);
        const KLSize& layerSize = layer->getContentSize();
        const KLSize& mapSize = getContentSize();
        // For example, a 320x240 content size and a 480x160 layer give 480x240.
        setContentSize(KLSize(std::max(mapSize.width, layerSize.width), std::max(mapSize.height, layerSize.height)));
        ++index;
    }
}

KLTMXLayer* KLTMXTiledMap::parseLayer(KLTMXLayerInfo* layerInfo, KLTMXMapInfo* mapInfo)
{
    KLTMXTilesetInfo* tileset = tilesetForLayer(layerInfo, mapInfo);
    KLTMXLayer* layer = KLTMXLayer::create(tileset, layerInfo, mapInfo);
    if (layer == nullptr)
    {
        // With no layer made, m_bOwnTiles stays true and the layer info frees its own tiles.
        return nullptr;
    }
    // The layer owns the tile array from now on.
    layerInfo->m_bOwnTiles = false;
    layer->setupTiles();
    return layer;
}

KLTMXTilesetInfo* KLTMXTiledMap::tilesetForLayer(KLTMXLayerInfo* layerInfo, KLTMXMapInfo* mapInfo)
{
    if (layerInfo->m_pTiles == nullptr || layerInfo->m_tLayerSize.width < 1 || layerInfo->m_tLayerSize.height < 1)
    {
        return nullptr;
    }
    // Only cells inside both width x height and the decoded tile count are examined; a 10x5 layer
    // with 40 decoded tiles checks 40.
    const double cells = static_cast<double>(layerInfo->m_tLayerSize.width) * layerInfo->m_tLayerSize.height;
    const unsigned int count =
        static_cast<unsigned int>(std::min(cells, static_cast<double>(layerInfo->m_uTilesCount)));
    KLObject* object = nullptr;
    // Tilesets are tried from last to first, and each takes any examined non-empty cell whose
    // unflipped GID reaches its first GID. With sets starting at 1 and 101 and a layer holding
    // only GID 5, the 101 set is passed over and the 1 set is returned.
    KLARRAY_FOREACH_REVERSE(mapInfo->getTilesets(), object)
    {
        KLTMXTilesetInfo* tileset = static_cast<KLTMXTilesetInfo*>(object);
        for (unsigned int i = 0; i < count; ++i)
        {
            const unsigned int gid = layerInfo->m_pTiles[i];
            if (gid != 0 && (gid & kKLFlippedMask) >= tileset->m_uFirstGid)
            {
                return tileset;
            }
        }
    }
    return nullptr;
}

} // namespace kiln
