/*
 * Reads a TMX map file through a SAX parser into a KLTMXMapInfo of tilesets, layers, object groups
 * and properties, which KLTMXTiledMap turns into nodes. startElement and endElement dispatch on
 * element names, while depth counters and flags track context: a tileset's collision shapes are
 * swallowed, an external tileset file passes only its tileset elements, and everything inside
 * <data> is counted so that only its outermost end acts. Text is collected only for base64 data,
 * which endData decodes, optionally inflates and turns into GIDs on the last layer.
 * m_nParentElement names the item that a following <property> attaches to.
 */
#include "kiln/tilemap_parallax_nodes/KLTMXXMLParser.h"

#include "kiln/base/KLArray.h"
#include "kiln/base/KLCLocale.h"
#include "kiln/base/KLDictionary.h"
#include "kiln/base/KLNumbers.h"
#include "kiln/base/KLString.h"
#include "kiln/platform/KLCommon.h"
#include "kiln/platform/KLFileUtils.h"
#include "kiln/support/ZipUtils.h"
#include "kiln/support/base64.h"
#include "kiln/tilemap_parallax_nodes/KLTMXObjectGroup.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace kiln
{

namespace
{

// The value of the first attribute of that name, or the empty text.
const char* attribute(const char** atts, const char* name)
{
    // Attributes arrive as name/value pairs ended by a null name; a null array, or a name without
    // a value, ends the search.
    for (const char** a = atts; a != nullptr && a[0] != nullptr && a[1] != nullptr; a += 2)
    {
        if (std::strcmp(a[0], name) == 0)
        {
            return a[1];
        }
    }
    return "";
}

// A whole number as atoi reads it, saturated instead of overflowing.
long long textInt(const char* text)
{
    // strtoll reads text without digits, including the empty text of a missing attribute, as 0,
    // and stops at the first non-digit, so "12px" gives 12 and "5000000000" clamps to INT_MAX.
    long long value = std::strtoll(text, nullptr, 10);
    if (value > INT_MAX)
    {
        value = INT_MAX;
    }
    if (value < INT_MIN)
    {
        value = INT_MIN;
    }
    return value;
}

long long attributeInt(const char** atts, const char* name)
{
    return textInt(attribute(atts, name));
}

// An unsigned 32-bit number as atoi reads it; a negative one or one past 32 bits is none that
// the field can hold and reads as 0, as a missing attribute does.
unsigned int textUnsigned(const char* text)
{
    // errno is cleared first because strtoll only sets it on overflow and never clears it.
    errno = 0;
    const long long value = std::strtoll(text, nullptr, 10);
    // For example, "4294967295" is kept, while "4294967296" and "-1" both give 0.
    if (errno == ERANGE || value < 0 || value > static_cast<long long>(UINT_MAX))
    {
        return 0;
    }
    return static_cast<unsigned int>(value);
}

unsigned int attributeUnsigned(const char** atts, const char* name)
{
    return textUnsigned(attribute(atts, name));
}

// Sizes in tiles or pixels, kept where a float holds every whole number exactly.
float sizeAttribute(const char** atts, const char* name)
{
    // Every integer up to 2^24 is exact in a float, so a width of 20000000 reads as 16777216.
    constexpr long long kLimit = 1LL << 24;
    return static_cast<float>(std::max(-kLimit, std::min(kLimit, attributeInt(atts, name))));
}

double attributeFloat(const char** atts, const char* name)
{
    return klStrtod(attribute(atts, name), nullptr);
}

// A float converted to an int without undefined behaviour: saturated, NaN as 0.
long long saturatedInt(double value)
{
    // NaN is checked first because it fails both comparisons below; 3e9 gives INT_MAX and -7.9
    // truncates to -7.
    if (std::isnan(value))
    {
        return 0;
    }
    if (value >= static_cast<double>(INT_MAX))
    {
        return INT_MAX;
    }
    if (value <= static_cast<double>(INT_MIN))
    {
        return INT_MIN;
    }
    return static_cast<long long>(value);
}

KLString* numberText(long long value)
{
    // Object coordinates are stored as decimal text, like the object's other attributes.
    return KLString::createWithFormat("%lld", value);
}

template <class T> T* lastOf(KLArray* array)
{
    return static_cast<T*>(array->lastObject());
}

// The GIDs of the decoded bytes, little-endian words, at most `cells` of them.
void takeTiles(KLTMXLayerInfo* layer, const unsigned char* bytes, unsigned int length, unsigned long long cells)
{
    // Trailing bytes short of a whole word are dropped: 10 bytes with 100 cells give 2 tiles, and
    // 400 bytes with 50 cells give 50.
    unsigned long long count = length / 4;
    if (count > cells)
    {
        count = cells;
    }
    // An earlier array this info still owns is freed; one already handed to a layer (m_bOwnTiles
    // false) is left alone, and the info owns whatever comes next.
    if (layer->m_bOwnTiles)
    {
        delete[] layer->m_pTiles;
    }
    layer->m_pTiles = nullptr;
    layer->m_uTilesCount = 0;
    layer->m_bOwnTiles = true;
    // Data shorter than one word leaves the layer with no tiles and a null array rather than a
    // zero-length one.
    if (count == 0)
    {
        return;
    }
    unsigned int* tiles = new unsigned int[count];
    for (unsigned long long i = 0; i < count; ++i)
    {
        const unsigned char* word = bytes + i * 4;
        // For example, the bytes 1, 2, 0, 0 give GID 1 + 2*256 = 513.
        tiles[i] = static_cast<unsigned int>(word[0]) | static_cast<unsigned int>(word[1]) << 8 |
                   static_cast<unsigned int>(word[2]) << 16 | static_cast<unsigned int>(word[3]) << 24;
    }
    layer->m_pTiles = tiles;
    layer->m_uTilesCount = static_cast<unsigned int>(count);
}

// The directory part of a path, with its "/"; empty when it has none.
std::string directoryOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    // For example, "maps/a/t.tsx" gives "maps/a/".
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool fileExists(const std::string& path)
{
    KLFileUtils* files = KLFileUtils::sharedFileUtils();
    return files->isFileExist(files->fullPathForFilename(path.c_str()));
}

const char* orientationName(int orientation)
{
    switch (orientation)
    {
    case KLTMXOrientationHex:
        return "hexagonal";
    case KLTMXOrientationIso:
        return "isometric";
    default:
        // Every value other than the two above, including the orthogonal one, is named orthogonal.
        return "orthogonal";
    }
}

// The elements that mean something inside a tileset file.
bool isTilesetElement(const char* name)
{
    return std::strcmp(name, "tileset") == 0 || std::strcmp(name, "tile") == 0 || std::strcmp(name, "image") == 0 ||
           std::strcmp(name, "property") == 0;
}

} // namespace

// ---- Tileset and layer descriptions ----------------------------------------------------------

KLTMXTilesetInfo::KLTMXTilesetInfo() : m_uFirstGid(0), m_uSpacing(0), m_uMargin(0) {}

KLTMXTilesetInfo::~KLTMXTilesetInfo() = default;

// Columns follow the atlas layout: floor((imageWidth - 2*margin + spacing) / (tileWidth +
// spacing)). With a 128-wide image, 32x32 tiles, no margin and no spacing there are 4 columns, so
// firstGid+5 lies at column 1, row 1, origin (32, 32).
KLRect KLTMXTilesetInfo::rectForGID(unsigned int gid)
{
    KLRect rect;
    rect.size = m_tTileSize;
    // Flip flags are masked off first, so a flipped tile maps to the same rectangle as the
    // unflipped one.
    gid &= kKLFlippedMask;
    const unsigned int g = gid - m_uFirstGid;
    // A tile size and spacing of zero, or an image narrower than its margins, leave no
    // columns to divide by.
    const double step = static_cast<double>(m_tTileSize.width) + m_uSpacing;
    double columns = 0.0;
    if (step > 0.0)
    {
        columns = std::floor((static_cast<double>(m_tImageSize.width) - 2.0 * m_uMargin + m_uSpacing) / step);
    }
    unsigned long long cols = columns > 0.0 ? static_cast<unsigned long long>(saturatedInt(columns)) : 0;
    // With no columns, every tile sits in row 0 at column g.
    const unsigned long long column = cols == 0 ? g : g % cols;
    const unsigned long long row = cols == 0 ? 0 : g / cols;
    rect.origin.x = static_cast<float>(static_cast<double>(column) * step + m_uMargin);
    rect.origin.y = static_cast<float>(
        static_cast<double>(row) * (static_cast<double>(m_tTileSize.height) + m_uSpacing) + m_uMargin);
    return rect;
}

// Tiles start empty but owned, and the properties dictionary is made here, so getProperties never
// returns null and setProperties can ignore null.
KLTMXLayerInfo::KLTMXLayerInfo()
    : m_pProperties(new KLDictionary()), m_pTiles(nullptr), m_uTilesCount(0), m_bVisible(true), m_cOpacity(255),
      m_bOwnTiles(true)
{
}

KLTMXLayerInfo::~KLTMXLayerInfo()
{
    m_pProperties->release();
    if (m_bOwnTiles)
    {
        delete[] m_pTiles;
    }
}

void KLTMXLayerInfo::setProperties(KLDictionary* properties)
{
    if (properties == nullptr || properties == m_pProperties)
    {
        return;
    }
    properties->retain();
    m_pProperties->release();
    m_pProperties = properties;
}

// ---- Map description -------------------------------------------------------------------------

KLTMXMapInfo::KLTMXMapInfo()
    : m_nOrientation(KLTMXOrientationOrtho), m_pLayers(nullptr), m_pTilesets(nullptr), m_pObjectGroups(nullptr),
      m_nParentElement(TMXPropertyNone), m_uParentGID(0), m_nLayerAttribs(TMXLayerAttribNone),
      m_bStoringCharacters(false), m_pProperties(nullptr), m_pTileProperties(nullptr), m_uCurrentFirstGID(0),
      m_bInExternalTileset(false), m_nDataDepth(0), m_bDataInChunks(false), m_nTilesetDepth(0), m_nTileShapesDepth(0)
{
}

KLTMXMapInfo::~KLTMXMapInfo()
{
    // A field is still null if internalInit never ran, so each one is checked before it is
    // released.
    for (KLObject* object : {static_cast<KLObject*>(m_pLayers), static_cast<KLObject*>(m_pTilesets),
                             static_cast<KLObject*>(m_pObjectGroups), static_cast<KLObject*>(m_pProperties),
                             static_cast<KLObject*>(m_pTileProperties)})
    {
        if (object != nullptr)
        {
            object->release();
        }
    }
}

KLTMXMapInfo* KLTMXMapInfo::formatWithTMXFile(const char* tmxFile)
{
    KLTMXMapInfo* info = new KLTMXMapInfo();
    if (!info->initWithTMXFile(tmxFile))
    {
        info->release();
        return nullptr;
    }
    info->autorelease();
    return info;
}

void KLTMXMapInfo::internalInit(const char* tmxFileName, const char* resourcePath)
{
    // Every piece of parse state is reset here, so one info object starts each parse fresh; the
    // new collections are retained by the setters.
    setTilesets(KLArray::create());
    setLayers(KLArray::create());
    if (tmxFileName != nullptr)
    {
        m_sTMXFileName = KLFileUtils::sharedFileUtils()->fullPathForFilename(tmxFileName);
    }
    if (resourcePath != nullptr)
    {
        m_sResources = resourcePath;
    }
    setObjectGroups(KLArray::createWithCapacity(4));
    setProperties(KLDictionary::create());
    // The tile properties go through no setter, so the old dictionary is released by hand and a
    // new one is owned from construction.
    if (m_pTileProperties != nullptr)
    {
        m_pTileProperties->release();
    }
    m_pTileProperties = new KLDictionary();
    m_sCurrentString.clear();
    m_bStoringCharacters = false;
    m_nLayerAttribs = TMXLayerAttribNone;
    m_nParentElement = TMXPropertyNone;
    m_uCurrentFirstGID = 0;
    m_bInExternalTileset = false;
    m_sExternalTilesetPath.clear();
    m_nDataDepth = 0;
    m_bDataInChunks = false;
    m_sUnreadDataForm.clear();
    m_nTilesetDepth = 0;
    m_nTileShapesDepth = 0;
}

bool KLTMXMapInfo::initWithTMXFile(const char* tmxFile)
{
    if (tmxFile == nullptr)
    {
        return false;
    }
    internalInit(tmxFile, nullptr);
    return parseXMLFile(m_sTMXFileName.c_str());
}

bool KLTMXMapInfo::parseXMLFile(const char* xmlFilename)
{
    // The parser is local and delegates back to this object, so a nested parse of a tileset file
    // gets its own parser but shares this object's state.
    KLSAXParser parser;
    if (!parser.init("UTF-8"))
    {
        return false;
    }
    parser.setDelegator(this);
    // A missing or malformed file gives false, and formatWithTMXFile then drops the info.
    return parser.parse(KLFileUtils::sharedFileUtils()->fullPathForFilename(xmlFilename).c_str());
}

// Same rule as the map node's helper: retain the new value, then release the old one.
template <class T> static void replaceRetained(T*& field, T* value)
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

void KLTMXMapInfo::setLayers(KLArray* layers)
{
    replaceRetained(m_pLayers, layers);
}

void KLTMXMapInfo::setTilesets(KLArray* tilesets)
{
    replaceRetained(m_pTilesets, tilesets);
}

void KLTMXMapInfo::setObjectGroups(KLArray* groups)
{
    replaceRetained(m_pObjectGroups, groups);
}

void KLTMXMapInfo::setProperties(KLDictionary* properties)
{
    replaceRetained(m_pProperties, properties);
}

std::string KLTMXMapInfo::mapDirectory(bool slashAfterEmptyResources) const
{
    // For example, "maps/level.tmx" gives "maps/". Without a slash the resources decide: empty
    // resources give "" unless the caller asks for a slash, which gives "/".
    const size_t slash = m_sTMXFileName.find_last_of('/');
    if (slash != std::string::npos)
    {
        return m_sTMXFileName.substr(0, slash + 1);
    }
    if (m_sResources.empty() && !slashAfterEmptyResources)
    {
        return "";
    }
    return m_sResources + "/";
}

// ---- Element starts --------------------------------------------------------------------------

void KLTMXMapInfo::startElement(void* /*ctx*/, const char* name, const char** atts)
{
    // The shapes a tile collides with are the tile's own: they make no object group of the
    // map, and their properties are no tile properties.
    if (m_nTileShapesDepth > 0)
    {
        // Every element nested under a tile's objectgroup deepens the count, so the matching ends
        // can unwind it.
        ++m_nTileShapesDepth;
        return;
    }
    // Only inside a <tileset>, where an objectgroup holds a tile's collision shapes rather than a
    // map object group.
    if (m_nTilesetDepth > 0 && std::strcmp(name, "objectgroup") == 0)
    {
        m_nTileShapesDepth = 1;
        return;
    }
    // While an external tileset file is parsed, elements that belong only to a map are skipped.
    if (m_bInExternalTileset && !isTilesetElement(name))
    {
        return;
    }
    // Anything nested in <data>, such as chunks or tile cells, only changes the depth count and
    // never reaches the handlers below.
    if (m_nDataDepth > 0)
    {
        startInsideData(name);
        return;
    }
    if (std::strcmp(name, "map") == 0)
    {
        startMap(atts);
    }
    else if (std::strcmp(name, "tileset") == 0)
    {
        // Counted for both kinds of tileset so that the image and objectgroup checks know they are
        // inside one; the matching endElement lowers it.
        ++m_nTilesetDepth;
        const char* source = attribute(atts, "source");
        if (source[0] != '\0')
        {
            startExternalTileset(source, attribute(atts, "firstgid"));
        }
        else
        {
            startTileset(atts);
        }
    }
    else if (std::strcmp(name, "tile") == 0)
    {
        startTile(atts);
    }
    else if (std::strcmp(name, "layer") == 0)
    {
        startLayer(atts);
    }
    else if (std::strcmp(name, "objectgroup") == 0)
    {
        startObjectGroup(atts);
    }
    else if (std::strcmp(name, "image") == 0)
    {
        startImage(atts);
    }
    else if (std::strcmp(name, "data") == 0)
    {
        startData(atts);
    }
    else if (std::strcmp(name, "object") == 0)
    {
        startObject(atts);
    }
    else if (std::strcmp(name, "property") == 0)
    {
        startProperty(atts);
    }
    else if (std::strcmp(name, "polygon") == 0)
    {
        startPolygon(atts);
    }
}

void KLTMXMapInfo::startMap(const char** atts)
{
    const char* orientation = attribute(atts, "orientation");
    if (std::strcmp(orientation, "orthogonal") == 0)
    {
        m_nOrientation = KLTMXOrientationOrtho;
    }
    else if (std::strcmp(orientation, "hexagonal") == 0)
    {
        m_nOrientation = KLTMXOrientationHex;
    }
    else if (std::strcmp(orientation, "isometric") == 0)
    {
        m_nOrientation = KLTMXOrientationIso;
    }
    // Layouts the tile layers have no formulas for are drawn by another one; the map still
    // loads, but whoever sees it misplaced should learn why.
    if (std::strcmp(orientation, "staggered") == 0)
    {
        KLLog("TMX file \"%s\": the \"staggered\" orientation is not drawn as the file lays it out; its tiles "
              "are placed as %s",
              m_sTMXFileName.c_str(), orientationName(m_nOrientation));
    }
    else if (std::strcmp(orientation, "hexagonal") == 0 && std::strcmp(attribute(atts, "staggeraxis"), "y") == 0)
    {
        KLLog("TMX file \"%s\": the hexagonal map staggered along y is not drawn as the file lays it out; its "
              "tiles are placed staggered along x",
              m_sTMXFileName.c_str());
    }
    m_tMapSize = KLSize(sizeAttribute(atts, "width"), sizeAttribute(atts, "height"));
    m_tTileSize = KLSize(sizeAttribute(atts, "tilewidth"), sizeAttribute(atts, "tileheight"));
    m_nParentElement = TMXPropertyMap;
}

void KLTMXMapInfo::startExternalTileset(const char* source, const char* firstGid)
{
    // A tileset file naming another tileset file is not followed: a file naming itself, or a
    // cycle of them, would recurse without end.
    if (m_bInExternalTileset)
    {
        return;
    }
    // The source is taken relative to the map's directory, then resolved to a full path.
    const std::string path = KLFileUtils::sharedFileUtils()->fullPathForFilename((mapDirectory(true) + source).c_str());
    // The map's firstgid is stashed so that startTileset, run for the file's root <tileset> during
    // the nested parse, uses it instead of the file's own.
    m_uCurrentFirstGID = textUnsigned(firstGid);
    m_bInExternalTileset = true;
    m_sExternalTilesetPath = path;
    // The nested parse feeds this same object, so its elements reach startElement with
    // m_bInExternalTileset set; its result is not checked.
    parseXMLFile(path.c_str());
    m_bInExternalTileset = false;
    m_sExternalTilesetPath.clear();
    // A tileset file that could not be read must not hand its first GID to the next tileset.
    m_uCurrentFirstGID = 0;
}

void KLTMXMapInfo::startTileset(const char** atts)
{
    KLTMXTilesetInfo* tileset = new KLTMXTilesetInfo();
    tileset->m_sName = attribute(atts, "name");
    // A zero stash means an inline tileset that reads its own firstgid; the stash is used up, so
    // only the first tileset in a file takes it.
    if (m_uCurrentFirstGID != 0)
    {
        tileset->m_uFirstGid = m_uCurrentFirstGID;
        m_uCurrentFirstGID = 0;
    }
    else
    {
        tileset->m_uFirstGid = attributeUnsigned(atts, "firstgid");
    }
    tileset->m_uSpacing = attributeUnsigned(atts, "spacing");
    tileset->m_uMargin = attributeUnsigned(atts, "margin");
    tileset->m_tTileSize = KLSize(sizeAttribute(atts, "tilewidth"), sizeAttribute(atts, "tileheight"));
    // The array keeps the tileset, and the reference from new is released here.
    m_pTilesets->addObject(tileset);
    tileset->release();
}

void KLTMXMapInfo::startTile(const char** atts)
{
    KLTMXTilesetInfo* tileset = lastOf<KLTMXTilesetInfo>(m_pTilesets);
    if (tileset == nullptr)
    {
        // Its properties belong to no tile.
        m_nParentElement = TMXPropertyNone;
        return;
    }
    KLDictionary* properties = new KLDictionary();
    // A tile's key is the tileset's first GID plus its local id, so id 3 in a set starting at 101
    // is GID 104.
    m_uParentGID = tileset->m_uFirstGid + attributeUnsigned(atts, "id");
    m_pTileProperties->setObject(properties, static_cast<intptr_t>(m_uParentGID));
    properties->release();
    m_nParentElement = TMXPropertyTile;
}

void KLTMXMapInfo::startLayer(const char** atts)
{
    KLTMXLayerInfo* layer = new KLTMXLayerInfo();
    layer->m_sName = attribute(atts, "name");
    layer->m_tLayerSize = KLSize(sizeAttribute(atts, "width"), sizeAttribute(atts, "height"));
    // Only the exact text "0" hides a layer; a missing attribute or "false" leaves it visible.
    layer->m_bVisible = std::strcmp(attribute(atts, "visible"), "0") != 0;
    // The low byte of the opacity x 255 as an int; an opacity that gives no int (infinite, NaN,
    // too large) is no opacity, and the layer is opaque as without one.
    const double opacity = attributeFloat(atts, "opacity") * 255;
    if (attribute(atts, "opacity")[0] == '\0' || !klFitsInt(opacity))
    {
        layer->m_cOpacity = 255;
    }
    else
    {
        // For example, an opacity of 0.5 gives 127.5, which truncates to 127.
        layer->m_cOpacity = static_cast<unsigned char>(static_cast<unsigned int>(static_cast<int>(opacity)));
    }
    // The layer offset is kept in the file's units, unlike a group offset, which is scaled by the
    // tile size.
    layer->m_tOffset =
        KLPoint(static_cast<float>(attributeFloat(atts, "x")), static_cast<float>(attributeFloat(atts, "y")));
    m_pLayers->addObject(layer);
    layer->release();
    m_nParentElement = TMXPropertyLayer;
}

void KLTMXMapInfo::startObjectGroup(const char** atts)
{
    KLTMXObjectGroup* group = new KLTMXObjectGroup();
    group->setGroupName(attribute(atts, "name"));
    // Uses the tile size already read from <map>; x=2 with 32-pixel tiles gives an offset of 64.
    group->setPositionOffset(KLPoint(static_cast<float>(attributeFloat(atts, "x") * m_tTileSize.width),
                                     static_cast<float>(attributeFloat(atts, "y") * m_tTileSize.height)));
    m_pObjectGroups->addObject(group);
    group->release();
    m_nParentElement = TMXPropertyObjectGroup;
}

void KLTMXMapInfo::startImage(const char** atts)
{
    KLTMXTilesetInfo* tileset = lastOf<KLTMXTilesetInfo>(m_pTilesets);
    // An <image> outside a tileset, or before any tileset, is ignored.
    if (tileset == nullptr || m_nTilesetDepth == 0)
    {
        return;
    }
    const char* source = attribute(atts, "source");
    const std::string besideMap = mapDirectory(false) + source;
    if (!m_bInExternalTileset)
    {
        tileset->m_sSourceImage = besideMap;
        return;
    }
    // A tileset file names its image relative to itself. Files that only ever worked
    // beside their map, because the image was found there, keep working.
    const std::string tilesetDirectory = directoryOf(m_sExternalTilesetPath);
    const std::string besideTileset = tilesetDirectory.empty() ? besideMap : tilesetDirectory + source;
    // The tileset-relative path wins unless only the map-relative one exists: "tiles.png" named in
    // "sets/a.tsx" gives "sets/tiles.png" unless only the copy beside the map is found.
    tileset->m_sSourceImage = !fileExists(besideTileset) && fileExists(besideMap) ? besideMap : besideTileset;
}

void KLTMXMapInfo::startData(const char** atts)
{
    // Each layer says for itself how its data is stored: flags left from an earlier layer
    // would inflate plain data (and lose it), and text left from data that failed to decode
    // would be glued in front of this layer's.
    m_nLayerAttribs = TMXLayerAttribNone;
    m_bStoringCharacters = false;
    m_sCurrentString.clear();
    // Depth 1 is the <data> element itself; startInsideData counts its children, and endElement
    // calls endDataElement when the count returns to 0.
    m_nDataDepth = 1;
    m_bDataInChunks = false;
    m_sUnreadDataForm.clear();
    const char* encoding = attribute(atts, "encoding");
    const char* compression = attribute(atts, "compression");
    // Each form that cannot be read leaves a message for endDataElement to log and collects no
    // text.
    if (encoding[0] == '\0')
    {
        m_sUnreadDataForm = "given as <tile> elements";
        return;
    }
    if (std::strcmp(encoding, "base64") != 0)
    {
        m_sUnreadDataForm = std::string("encoded as \"") + encoding + "\"";
        return;
    }
    if (std::strcmp(compression, "gzip") == 0)
    {
        m_nLayerAttribs |= TMXLayerAttribGzip;
    }
    else if (std::strcmp(compression, "zlib") == 0)
    {
        m_nLayerAttribs |= TMXLayerAttribZlib;
    }
    else if (compression[0] != '\0')
    {
        // Decoding these as plain words would give every cell a random tile.
        m_sUnreadDataForm = std::string("compressed with \"") + compression + "\"";
        return;
    }
    m_nLayerAttribs |= TMXLayerAttribBase64;
    // Only this path collects text, so only base64 data ever reaches endData.
    m_bStoringCharacters = true;
}

void KLTMXMapInfo::startInsideData(const char* name)
{
    ++m_nDataDepth;
    // An infinite map keeps a layer's tiles in chunks, each placed by its own coordinates:
    // their texts joined are no rows of the layer. A <tile> here is a cell, not a tileset's
    // tile, so it must not replace the properties of one.
    if (std::strcmp(name, "chunk") == 0)
    {
        m_bDataInChunks = true;
    }
}

void KLTMXMapInfo::startObject(const char** atts)
{
    KLTMXObjectGroup* group = lastOf<KLTMXObjectGroup>(m_pObjectGroups);
    if (group == nullptr)
    {
        // An object outside any group has nowhere to go, nor have its properties.
        m_nParentElement = TMXPropertyNone;
        return;
    }
    KLDictionary* object = new KLDictionary();
    // These attributes are kept as the text given; a missing one is stored as the empty text.
    for (const char* key : {"name", "type", "width", "height", "gid"})
    {
        object->setObject(KLString::create(attribute(atts, key)), key);
    }
    const KLPoint offset = group->getPositionOffset();
    // x is shifted by the group's pixel offset, so x=10 in a group offset by 64 gives 74.
    const long long x = attributeInt(atts, "x") + saturatedInt(offset.x);
    object->setObject(numberText(x), "x");
    // The file counts y downwards from the map's top, the engine upwards from its bottom.
    const long long mapHeight = saturatedInt(static_cast<double>(m_tMapSize.height) * m_tTileSize.height);
    // For example, a 10-row map with 32-pixel tiles is 320 high; an object at y=40 with height 16
    // in an unshifted group gets 320 - 40 - 0 - 16 = 264, its bottom edge measured from the map's
    // bottom.
    const long long y = mapHeight - attributeInt(atts, "y") - saturatedInt(offset.y) - attributeInt(atts, "height");
    object->setObject(numberText(y), "y");
    group->getObjects()->addObject(object);
    object->release();
    m_nParentElement = TMXPropertyObject;
}

void KLTMXMapInfo::startProperty(const char** atts)
{
    // The value is stored as text, whatever type the property declares.
    KLString* value = KLString::create(attribute(atts, "value"));
    const std::string name = attribute(atts, "name");
    KLDictionary* target = nullptr;
    // The target is whatever item the last start element named; after that item's end, or with no
    // parent, the property is dropped.
    switch (m_nParentElement)
    {
    case TMXPropertyMap:
        target = m_pProperties;
        break;
    case TMXPropertyLayer:
        if (KLTMXLayerInfo* layer = lastOf<KLTMXLayerInfo>(m_pLayers))
        {
            target = layer->getProperties();
        }
        break;
    case TMXPropertyObjectGroup:
        if (KLTMXObjectGroup* group = lastOf<KLTMXObjectGroup>(m_pObjectGroups))
        {
            target = group->getProperties();
        }
        break;
    case TMXPropertyObject:
        if (KLTMXObjectGroup* group = lastOf<KLTMXObjectGroup>(m_pObjectGroups))
        {
            target = lastOf<KLDictionary>(group->getObjects());
        }
        break;
    case TMXPropertyTile:
        // Looks up the dictionary that startTile stored under the same GID.
        target = static_cast<KLDictionary*>(m_pTileProperties->objectForKey(static_cast<intptr_t>(m_uParentGID)));
        break;
    default:
        break;
    }
    if (target != nullptr)
    {
        target->setObject(value, name);
    }
}

void KLTMXMapInfo::startPolygon(const char** atts)
{
    KLTMXObjectGroup* group = lastOf<KLTMXObjectGroup>(m_pObjectGroups);
    // A polygon attaches to the most recent object of the most recent group.
    KLDictionary* object = group != nullptr ? lastOf<KLDictionary>(group->getObjects()) : nullptr;
    if (object == nullptr)
    {
        return;
    }
    const KLPoint offset = group->getPositionOffset();
    KLArray* points = KLArray::create();
    const std::string text = attribute(atts, "points");
    size_t start = 0;
    while (start < text.size())
    {
        // Points are space-separated "x,y" pairs; runs of spaces give empty pairs, which are
        // skipped.
        size_t end = text.find(' ', start);
        if (end == std::string::npos)
        {
            end = text.size();
        }
        const std::string pair = text.substr(start, end - start);
        start = end + 1;
        if (pair.empty())
        {
            continue;
        }
        KLDictionary* point = KLDictionary::create();
        const size_t comma = pair.find(',');
        // For example, "3,-4" in a group offset by (64, 0) gives x 67 and y -4; a pair without a
        // comma gets only x.
        const std::string xText = pair.substr(0, comma);
        if (!xText.empty())
        {
            point->setObject(numberText(textInt(xText.c_str()) + saturatedInt(offset.x)), "x");
        }
        if (comma != std::string::npos && comma + 1 < pair.size())
        {
            const std::string yText = pair.substr(comma + 1);
            // Unlike the object's own y, a point's y keeps the file's downward direction and is
            // shifted by +offset.y.
            point->setObject(numberText(textInt(yText.c_str()) + saturatedInt(offset.y)), "y");
        }
        points->addObject(point);
    }
    object->setObject(points, "points");
}

// ---- Element ends and text -------------------------------------------------------------------

void KLTMXMapInfo::endElement(void* /*ctx*/, const char* name)
{
    // Unwinds the collision-shape nesting; when the outermost objectgroup ends, the count reaches
    // 0 and nothing else happens.
    if (m_nTileShapesDepth > 0)
    {
        --m_nTileShapesDepth;
        return;
    }
    if (m_bInExternalTileset && !isTilesetElement(name))
    {
        return;
    }
    // The end of a tileset only lowers the tileset depth.
    if (std::strcmp(name, "tileset") == 0 && m_nTilesetDepth > 0)
    {
        --m_nTilesetDepth;
        return;
    }
    if (m_nDataDepth > 0)
    {
        // Only the end that closes <data> itself finishes the data; the ends of nested chunks and
        // tiles just count down.
        if (--m_nDataDepth == 0)
        {
            endDataElement();
        }
        return;
    }
    if (std::strcmp(name, "map") == 0 || std::strcmp(name, "layer") == 0 || std::strcmp(name, "objectgroup") == 0 ||
        std::strcmp(name, "object") == 0)
    {
        // After these ends, a <property> attaches to nothing until another element names a parent.
        m_nParentElement = TMXPropertyNone;
    }
}

void KLTMXMapInfo::endDataElement()
{
    // Chunks take precedence over every other form: their text is dropped even when it was base64.
    if (m_bDataInChunks)
    {
        m_bStoringCharacters = false;
        m_sCurrentString.clear();
        reportUnreadData("in chunks (an infinite map)");
    }
    else if (!m_sUnreadDataForm.empty())
    {
        reportUnreadData(m_sUnreadDataForm);
    }
    else if ((m_nLayerAttribs & TMXLayerAttribBase64) != 0)
    {
        endData();
    }
    // Reset here so that the next layer's <data> starts without a leftover form.
    m_bDataInChunks = false;
    m_sUnreadDataForm.clear();
}

void KLTMXMapInfo::reportUnreadData(const std::string& form) const
{
    // Reports against the last layer, which <data> belongs to; data that comes before any layer is
    // dropped without a message.
    const KLTMXLayerInfo* layer = lastOf<KLTMXLayerInfo>(m_pLayers);
    if (layer == nullptr)
    {
        return;
    }
    KLLog("TMX file \"%s\": layer \"%s\" has no tiles: its data, %s, is not read", m_sTMXFileName.c_str(),
          layer->m_sName.c_str(), form.c_str());
}

void KLTMXMapInfo::endData()
{
    m_bStoringCharacters = false;
    std::string collected;
    // Swapping empties the buffer for the next layer even when decoding fails below.
    collected.swap(m_sCurrentString);
    KLTMXLayerInfo* layer = lastOf<KLTMXLayerInfo>(m_pLayers);
    if (layer == nullptr)
    {
        return;
    }
    unsigned char* decoded = nullptr;
    const int decodedLength = base64Decode(reinterpret_cast<const unsigned char*>(collected.data()),
                                           static_cast<unsigned int>(collected.size()), &decoded);
    // Text that does not decode leaves the layer's tiles untouched.
    if (decoded == nullptr || decodedLength <= 0)
    {
        return;
    }
    // Sizes come from the file: counted wide so that they cannot wrap.
    const unsigned long long cells = static_cast<unsigned long long>(std::max(0.0f, layer->m_tLayerSize.width)) *
                                     static_cast<unsigned long long>(std::max(0.0f, layer->m_tLayerSize.height));
    // Without compression, the decoded bytes are the tile words themselves.
    if ((m_nLayerAttribs & (TMXLayerAttribGzip | TMXLayerAttribZlib)) == 0)
    {
        takeTiles(layer, decoded, static_cast<unsigned int>(decodedLength), cells);
        delete[] decoded;
        return;
    }
    // The expected size starts the buffer, but never beyond what deflate can expand this
    // input to, so a layer claiming a huge size cannot reserve memory its data cannot fill.
    const unsigned long long expected = cells * 4;
    // For example, a 1000x1000 layer expects 4000000 bytes, but 100 decoded bytes give a ceiling
    // of 100*1032+1024 = 104224, so the hint is 104224.
    const unsigned long long ceiling = static_cast<unsigned long long>(decodedLength) * 1032 + 1024;
    const unsigned int hint = static_cast<unsigned int>(std::min(expected, ceiling));
    unsigned char* inflated = nullptr;
    const int inflatedLength =
        ZipUtils::klInflateMemoryWithHint(decoded, static_cast<unsigned int>(decodedLength), &inflated, hint);
    // The compressed bytes are freed before the inflated result is checked, so both outcomes
    // release them.
    delete[] decoded;
    if (inflated == nullptr || inflatedLength <= 0)
    {
        return;
    }
    // Inflated words beyond the cell count are ignored by takeTiles.
    takeTiles(layer, inflated, static_cast<unsigned int>(inflatedLength), cells);
    delete[] inflated;
}

void KLTMXMapInfo::textHandler(void* /*ctx*/, const char* ch, int len)
{
    // Text is appended only while base64 data is open, so one text split across several callbacks
    // is joined in order.
    if (m_bStoringCharacters && ch != nullptr && len > 0)
    {
        m_sCurrentString.append(ch, static_cast<size_t>(len));
    }
}

} // namespace kiln
