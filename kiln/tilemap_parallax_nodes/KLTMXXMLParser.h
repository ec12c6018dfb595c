#pragma once
// Reads a tile-map file (TMX, an XML format) through the SAX parser into plain descriptions:
// the map's orientation, size and properties, its tilesets, its tile layers with their decoded
// tile identifiers, its object groups and the properties of single tiles. Tile data is read
// when it is base64 text, plain or compressed with gzip or zlib; data in any other form (CSV,
// <tile> elements, another compression, the chunks of an infinite map) leaves the layer
// without tiles, and one log line names the file, the layer and the form. A map laid out in a
// way the tile layers do not draw ("staggered", or hexagonal staggered along y) is read and
// drawn by the nearest layout the layers know, with one log line saying so. A tileset kept in
// a file of its own (".tsx", named by "source") is read from the map file only: a tileset file
// that names another one is not followed; its image is looked up beside the tileset file, and
// beside the map when it is not there. Main thread only.

#include "kiln/base/KLGeometry.h"
#include "kiln/base/KLObject.h"
#include "kiln/platform/KLSAXParser.h"

#include <string>

namespace kiln
{

class KLArray;
class KLDictionary;

// The flag bits of a global tile identifier (GID); the low 28 bits number the tile. The
// hexagonal 120-degree rotation bit is not drawn, but it is no part of the tile's number.
enum
{
    kKLTMXTileHorizontalFlag = 0x80000000,
    kKLTMXTileVerticalFlag = 0x40000000,
    kKLTMXTileDiagonalFlag = 0x20000000,
    kKLTMXTileHexagonalRotationFlag = 0x10000000,
    kKLFlipedAll =
        kKLTMXTileHorizontalFlag | kKLTMXTileVerticalFlag | kKLTMXTileDiagonalFlag | kKLTMXTileHexagonalRotationFlag,
    kKLFlippedMask = ~kKLFlipedAll,
};

enum
{
    KLTMXOrientationOrtho = 0,
    KLTMXOrientationHex = 1,
    KLTMXOrientationIso = 2,
};

// Which element the next "property" belongs to.
enum
{
    TMXPropertyNone = 0,
    TMXPropertyMap = 1,
    TMXPropertyLayer = 2,
    TMXPropertyObjectGroup = 3,
    TMXPropertyObject = 4,
    TMXPropertyTile = 5,
};

// How the data of the current layer is stored.
enum
{
    TMXLayerAttribNone = 1 << 0,
    TMXLayerAttribBase64 = 1 << 1,
    TMXLayerAttribGzip = 1 << 2,
    TMXLayerAttribZlib = 1 << 3,
};

class KLTMXTilesetInfo : public KLObject
{
public:
    KLTMXTilesetInfo();
    ~KLTMXTilesetInfo() override;

    // The tile's rectangle in the tileset image, pixels. A GID below the first one of the
    // tileset, or a tileset whose tiles do not fit its image, gives a rectangle in column 0.
    KLRect rectForGID(unsigned int gid);

    std::string m_sName;
    unsigned int m_uFirstGid;
    KLSize m_tTileSize;
    unsigned int m_uSpacing;
    unsigned int m_uMargin;
    std::string m_sSourceImage;
    // Set by the tile layer from its texture.
    KLSize m_tImageSize;
};

class KLTMXLayerInfo : public KLObject
{
public:
    KLTMXLayerInfo();
    // Frees the tiles while it owns them.
    ~KLTMXLayerInfo() override;

    virtual KLDictionary* getProperties() { return m_pProperties; }
    // Retains the new value, releases the old one.
    virtual void setProperties(KLDictionary* properties);

    KLDictionary* m_pProperties;
    std::string m_sName;
    KLSize m_tLayerSize;
    // The decoded GIDs, row by row from the top; null when the data did not decode.
    unsigned int* m_pTiles;
    // How many GIDs m_pTiles holds: at most width × height, fewer when the data was short.
    // Cells past them read as empty.
    unsigned int m_uTilesCount;
    bool m_bVisible;
    unsigned char m_cOpacity;
    bool m_bOwnTiles;
    KLPoint m_tOffset;
};

class KLTMXMapInfo : public KLObject, public KLSAXDelegator
{
public:
    KLTMXMapInfo();
    ~KLTMXMapInfo() override;

    // Autoreleased; null when the file cannot be read or is not well-formed XML.
    static KLTMXMapInfo* formatWithTMXFile(const char* tmxFile);
    bool initWithTMXFile(const char* tmxFile);
    // The file at its full path, reported to this map info.
    bool parseXMLFile(const char* xmlFilename);

    virtual int getOrientation() { return m_nOrientation; }
    virtual void setOrientation(int orientation) { m_nOrientation = orientation; }
    virtual const KLSize& getMapSize() { return m_tMapSize; }
    virtual void setMapSize(const KLSize& size) { m_tMapSize = size; }
    virtual const KLSize& getTileSize() { return m_tTileSize; }
    virtual void setTileSize(const KLSize& size) { m_tTileSize = size; }
    // The object setters retain the new value and release the old one.
    virtual KLArray* getLayers() { return m_pLayers; }
    virtual void setLayers(KLArray* layers);
    virtual KLArray* getTilesets() { return m_pTilesets; }
    virtual void setTilesets(KLArray* tilesets);
    virtual KLArray* getObjectGroups() { return m_pObjectGroups; }
    virtual void setObjectGroups(KLArray* groups);
    virtual int getParentElement() { return m_nParentElement; }
    virtual void setParentElement(int element) { m_nParentElement = element; }
    virtual unsigned int getParentGID() { return m_uParentGID; }
    virtual void setParentGID(unsigned int gid) { m_uParentGID = gid; }
    virtual int getLayerAttribs() { return m_nLayerAttribs; }
    virtual void setLayerAttribs(int attribs) { m_nLayerAttribs = attribs; }
    virtual bool getStoringCharacters() { return m_bStoringCharacters; }
    virtual void setStoringCharacters(bool storing) { m_bStoringCharacters = storing; }
    virtual KLDictionary* getProperties() { return m_pProperties; }
    virtual void setProperties(KLDictionary* properties);

    void startElement(void* ctx, const char* name, const char** atts) override;
    void endElement(void* ctx, const char* name) override;
    void textHandler(void* ctx, const char* ch, int len) override;

    // GID (integer keys) to a dictionary of that tile's properties.
    KLDictionary* getTileProperties() { return m_pTileProperties; }
    const std::string& getTMXFileName() const { return m_sTMXFileName; }

protected:
    void internalInit(const char* tmxFileName, const char* resourcePath);

private:
    KLTMXMapInfo(const KLTMXMapInfo&) = delete;
    KLTMXMapInfo& operator=(const KLTMXMapInfo&) = delete;

    // The directory part of the map file's path (with its "/"), or the resource directory
    // followed by "/" when the map file's path has none.
    std::string mapDirectory(bool slashAfterEmptyResources) const;
    void startMap(const char** atts);
    void startTileset(const char** atts);
    void startExternalTileset(const char* source, const char* firstGid);
    void startTile(const char** atts);
    void startLayer(const char** atts);
    void startObjectGroup(const char** atts);
    void startImage(const char** atts);
    void startData(const char** atts);
    void startObject(const char** atts);
    void startProperty(const char** atts);
    void startPolygon(const char** atts);
    // An element inside a layer's "data": what it says about the data's form.
    void startInsideData(const char* name);
    void endDataElement();
    // One log line for the last layer: its data, kept as `form` says, is not read.
    void reportUnreadData(const std::string& form) const;
    // Decodes the collected text of a "data" element into the last layer's tiles.
    void endData();

    int m_nOrientation;
    KLSize m_tMapSize;
    KLSize m_tTileSize;
    KLArray* m_pLayers;
    KLArray* m_pTilesets;
    KLArray* m_pObjectGroups;
    int m_nParentElement;
    unsigned int m_uParentGID;
    int m_nLayerAttribs;
    bool m_bStoringCharacters;
    KLDictionary* m_pProperties;
    std::string m_sTMXFileName;
    std::string m_sResources;
    std::string m_sCurrentString;
    KLDictionary* m_pTileProperties;
    unsigned int m_uCurrentFirstGID;
    // While a tileset file named by the map is read: only tileset elements count there, and a
    // further "source" is not followed, so a file naming itself cannot recurse.
    bool m_bInExternalTileset;
    // Full path of the tileset file being read, while m_bInExternalTileset.
    std::string m_sExternalTilesetPath;
    // Elements open inside the current "data" element, itself included; 0 outside one.
    int m_nDataDepth;
    // The current data keeps its tiles in chunks (an infinite map).
    bool m_bDataInChunks;
    // How the current data is kept when that form is not read; empty when it is.
    std::string m_sUnreadDataForm;
    // "tileset" elements open, in the map and in the tileset file it names: an "image" counts
    // only inside one (an image layer has its own).
    int m_nTilesetDepth;
    // Elements open inside an object group within a tileset (a tile's collision shapes), the
    // group itself included; 0 outside one. Nothing in there belongs to the map.
    int m_nTileShapesDepth;
};

} // namespace kiln
