#include "kiln/base/KLArray.h"
#include "kiln/base/KLAutoreleasePool.h"
#include "kiln/base/KLDictionary.h"
#include "kiln/base/KLString.h"
#include "kiln/tilemap_parallax_nodes/KLTMXObjectGroup.h"
#include "kiln/tilemap_parallax_nodes/KLTMXXMLParser.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace kiln;

namespace
{

std::string fixture(const char* name)
{
    return std::string(ORLUNE_FIXTURES) + "tilemaps/" + name;
}

class TMXXMLParserTest : public ::testing::Test
{
protected:
    void TearDown() override { KLPoolManager::sharedPoolManager()->pop(); }

    static KLTMXMapInfo* load(const char* name)
    {
        KLTMXMapInfo* info = KLTMXMapInfo::formatWithTMXFile(fixture(name).c_str());
        EXPECT_NE(info, nullptr) << name;
        return info;
    }

    static KLTMXLayerInfo* layer(KLTMXMapInfo* info, unsigned int index)
    {
        return static_cast<KLTMXLayerInfo*>(info->getLayers()->objectAtIndex(index));
    }

    static KLTMXTilesetInfo* tileset(KLTMXMapInfo* info, unsigned int index)
    {
        return static_cast<KLTMXTilesetInfo*>(info->getTilesets()->objectAtIndex(index));
    }

    static std::vector<unsigned int> tiles(KLTMXLayerInfo* layer)
    {
        return std::vector<unsigned int>(layer->m_pTiles, layer->m_pTiles + layer->m_uTilesCount);
    }

    static std::string text(KLDictionary* dict, const char* key)
    {
        KLString* value = dynamic_cast<KLString*>(dict->objectForKey(key));
        return value != nullptr ? value->m_sString : "<missing>";
    }
};

TEST_F(TMXXMLParserTest, ReadsMapTilesetsAndLayersInEveryEncoding)
{
    KLTMXMapInfo* info = load("ortho.tmx");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->getOrientation(), KLTMXOrientationOrtho);
    EXPECT_EQ(info->getMapSize().width, 4);
    EXPECT_EQ(info->getMapSize().height, 3);
    EXPECT_EQ(info->getTileSize().width, 8);
    EXPECT_EQ(text(info->getProperties(), "author"), "us");

    ASSERT_EQ(info->getTilesets()->count(), 1u);
    EXPECT_EQ(tileset(info, 0)->m_sName, "tiles");
    EXPECT_EQ(tileset(info, 0)->m_uFirstGid, 1u);
    EXPECT_EQ(tileset(info, 0)->m_sSourceImage, fixture("tiles.png"));
    KLDictionary* tileProperties = static_cast<KLDictionary*>(info->getTileProperties()->objectForKey(2));
    ASSERT_NE(tileProperties, nullptr);
    EXPECT_EQ(text(tileProperties, "kind"), "grass");

    ASSERT_EQ(info->getLayers()->count(), 3u);
    KLTMXLayerInfo* plain = layer(info, 0);
    EXPECT_EQ(plain->m_sName, "plain");
    EXPECT_TRUE(plain->m_bVisible);
    EXPECT_EQ(plain->m_cOpacity, 255);
    EXPECT_EQ(tiles(plain), (std::vector<unsigned int>{1, 2, 0, 4, 0, 3, 3, 0, 2, 0, 0, 1}));
    EXPECT_EQ(text(plain->getProperties(), "depth"), "near");

    KLTMXLayerInfo* hidden = layer(info, 1);
    EXPECT_FALSE(hidden->m_bVisible);
    EXPECT_EQ(tiles(hidden), std::vector<unsigned int>(12, 4u)) << "gzip";

    KLTMXLayerInfo* packed = layer(info, 2);
    EXPECT_EQ(packed->m_cOpacity, 127);
    EXPECT_EQ(packed->m_tOffset.x, 2);
    EXPECT_EQ(packed->m_tOffset.y, 1);
    EXPECT_EQ(tiles(packed), (std::vector<unsigned int>{3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2})) << "zlib";
}

TEST_F(TMXXMLParserTest, ObjectsCountUpwardsFromTheMapBottomWithTheGroupOffset)
{
    KLTMXMapInfo* info = load("ortho.tmx");
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->getObjectGroups()->count(), 1u);
    KLTMXObjectGroup* group = static_cast<KLTMXObjectGroup*>(info->getObjectGroups()->objectAtIndex(0));
    EXPECT_STREQ(group->getGroupName(), "things");
    EXPECT_EQ(group->getPositionOffset().x, 8);
    EXPECT_EQ(text(group->getProperties(), "group"), "yes");
    ASSERT_EQ(group->getObjects()->count(), 2u);

    KLDictionary* door = static_cast<KLDictionary*>(group->getObjects()->objectAtIndex(0));
    EXPECT_EQ(text(door, "name"), "door");
    EXPECT_EQ(text(door, "type"), "exit");
    EXPECT_EQ(text(door, "x"), "16");
    // 3 rows of 8 pixels, minus y 8, minus height 8.
    EXPECT_EQ(text(door, "y"), "8");
    EXPECT_EQ(text(door, "width"), "8");
    EXPECT_EQ(text(door, "gid"), "");
    EXPECT_EQ(text(door, "locked"), "1");

    KLDictionary* shape = static_cast<KLDictionary*>(group->getObjects()->objectAtIndex(1));
    KLArray* points = dynamic_cast<KLArray*>(shape->objectForKey("points"));
    ASSERT_NE(points, nullptr);
    ASSERT_EQ(points->count(), 3u);
    const char* expected[3][2] = {{"8", "0"}, {"24", "0"}, {"24", "8"}};
    for (unsigned int i = 0; i < 3; ++i)
    {
        KLDictionary* point = static_cast<KLDictionary*>(points->objectAtIndex(i));
        EXPECT_EQ(text(point, "x"), expected[i][0]) << i;
        EXPECT_EQ(text(point, "y"), expected[i][1]) << i;
    }
}

TEST_F(TMXXMLParserTest, ExternalTilesetTakesTheMapsFirstGid)
{
    KLTMXMapInfo* info = load("external.tmx");
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->getTilesets()->count(), 2u);
    EXPECT_EQ(tileset(info, 0)->m_sName, "outside");
    EXPECT_EQ(tileset(info, 0)->m_uFirstGid, 5u);
    EXPECT_EQ(tileset(info, 0)->m_sSourceImage, fixture("tiles.png"));
    EXPECT_EQ(tileset(info, 1)->m_sName, "inline");
    EXPECT_EQ(tileset(info, 1)->m_uFirstGid, 20u);
    KLDictionary* tileProperties = static_cast<KLDictionary*>(info->getTileProperties()->objectForKey(5));
    ASSERT_NE(tileProperties, nullptr);
    EXPECT_EQ(text(tileProperties, "from"), "tsx");
    EXPECT_EQ(tiles(layer(info, 0)), (std::vector<unsigned int>{5, 6}));
}

// A tileset file naming itself, and a map naming itself as a tileset, end: the "source" of a
// tileset file is not followed, and a map read as a tileset adds no layers.
TEST_F(TMXXMLParserTest, SelfReferencesEnd)
{
    KLTMXMapInfo* selfTileset = load("selfref.tmx");
    ASSERT_NE(selfTileset, nullptr);
    ASSERT_EQ(selfTileset->getTilesets()->count(), 1u);
    EXPECT_EQ(tileset(selfTileset, 0)->m_sName, "self");
    EXPECT_EQ(tileset(selfTileset, 0)->m_uFirstGid, 1u);

    KLTMXMapInfo* selfMap = load("selfmap.tmx");
    ASSERT_NE(selfMap, nullptr);
    EXPECT_EQ(selfMap->getLayers()->count(), 1u);
    EXPECT_EQ(selfMap->getTilesets()->count(), 0u);
}

// A file cut short gives nothing rather than the layers read before the cut, whether it ends
// inside a tileset or inside a layer's data.
TEST_F(TMXXMLParserTest, MalformedTruncatedOrMissingFilesGiveNull)
{
    for (const char* name : {"malformed.tmx", "truncated.tmx", "none.tmx"})
    {
        EXPECT_EQ(KLTMXMapInfo::formatWithTMXFile(fixture(name).c_str()), nullptr) << name;
    }
}

// Data in a form that is not decoded leaves its layer without tiles, and one line names the
// file, the layer and the form; the layer after it is read as usual.
TEST_F(TMXXMLParserTest, UnreadLayerDataGivesNoTilesAndOneLineEach)
{
    const std::vector<unsigned int> none;
    const std::vector<unsigned int> after{1, 2, 3, 4};
    const struct
    {
        const char* file;
        std::vector<std::vector<unsigned int>> tiles;
        std::vector<std::string> lines;
    } cases[] = {
        {"zstd.tmx", {none, after}, {"layer \"packed\" has no tiles: its data, compressed with \"zstd\","}},
        {"infinite.tmx",
         {none, none, after},
         {"layer \"base64\" has no tiles: its data, in chunks (an infinite map),",
          "layer \"csv\" has no tiles: its data, in chunks (an infinite map),"}},
        {"csv.tmx", {none, after}, {"layer \"ground\" has no tiles: its data, encoded as \"csv\","}},
        {"elements.tmx", {none, after}, {"layer \"ground\" has no tiles: its data, given as <tile> elements,"}},
    };
    for (const auto& c : cases)
    {
        testing::internal::CaptureStdout();
        KLTMXMapInfo* info = load(c.file);
        const std::string output = testing::internal::GetCapturedStdout();
        ASSERT_NE(info, nullptr);
        std::string expected;
        for (const std::string& line : c.lines)
        {
            expected += "Kiln: TMX file \"" + fixture(c.file) + "\": " + line + " is not read\n";
        }
        EXPECT_EQ(output, expected) << c.file;
        ASSERT_EQ(info->getLayers()->count(), c.tiles.size()) << c.file;
        for (unsigned int i = 0; i < c.tiles.size(); ++i)
        {
            EXPECT_EQ(tiles(layer(info, i)), c.tiles[i]) << c.file << " layer " << i;
        }
    }
}

// The cells of a layer given as <tile> elements are no tiles of a tileset: the properties of
// the tileset's tile 0 (GID 1) survive them.
TEST_F(TMXXMLParserTest, CellElementsLeaveTilePropertiesAlone)
{
    testing::internal::CaptureStdout();
    KLTMXMapInfo* info = load("elements.tmx");
    testing::internal::GetCapturedStdout();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->getTileProperties()->count(), 1u);
    KLDictionary* tileProperties = static_cast<KLDictionary*>(info->getTileProperties()->objectForKey(1));
    ASSERT_NE(tileProperties, nullptr);
    EXPECT_EQ(text(tileProperties, "kind"), "lava");
}

// Layouts the layers cannot draw as the file says are read, drawn by the nearest layout they
// know, and named in one line.
TEST_F(TMXXMLParserTest, LayoutsNotDrawnAsTheFileSaysAreNamedInOneLine)
{
    const struct
    {
        const char* file;
        int orientation;
        const char* line;
    } cases[] = {
        {"staggered.tmx", KLTMXOrientationOrtho,
         "the \"staggered\" orientation is not drawn as the file lays it out; its tiles are placed as orthogonal"},
        {"hexy.tmx", KLTMXOrientationHex,
         "the hexagonal map staggered along y is not drawn as the file lays it out; its tiles are placed staggered "
         "along x"},
        {"hexx.tmx", KLTMXOrientationHex, nullptr},
        {"hex.tmx", KLTMXOrientationHex, nullptr},
        {"iso.tmx", KLTMXOrientationIso, nullptr},
    };
    for (const auto& c : cases)
    {
        testing::internal::CaptureStdout();
        KLTMXMapInfo* info = load(c.file);
        const std::string output = testing::internal::GetCapturedStdout();
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->getOrientation(), c.orientation) << c.file;
        EXPECT_EQ(output, c.line == nullptr ? "" : "Kiln: TMX file \"" + fixture(c.file) + "\": " + c.line + "\n")
            << c.file;
        EXPECT_FALSE(tiles(layer(info, 0)).empty()) << c.file;
    }
}

// Layers of one map stored with different compressions: each is read by what its own data
// element says, none by what an earlier one said.
TEST_F(TMXXMLParserTest, EachLayerIsReadByItsOwnCompression)
{
    KLTMXMapInfo* info = load("mixed.tmx");
    ASSERT_NE(info, nullptr);
    const std::vector<unsigned int> expected[] = {{1, 2}, {3, 4}, {2, 1}, {4, 3}};
    ASSERT_EQ(info->getLayers()->count(), 4u);
    for (unsigned int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(tiles(layer(info, i)), expected[i]) << layer(info, i)->m_sName;
    }
}

// A tileset file in another folder names its image relative to itself; one whose image only
// lies beside the map still finds it there.
TEST_F(TMXXMLParserTest, TilesetFilesFindTheirImagesBesideThemselvesThenBesideTheMap)
{
    KLTMXMapInfo* info = load("external_dir.tmx");
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->getTilesets()->count(), 2u);
    EXPECT_EQ(tileset(info, 0)->m_sName, "ground");
    EXPECT_EQ(tileset(info, 0)->m_sSourceImage, fixture("tilesets/ground.png"));
    EXPECT_EQ(tileset(info, 1)->m_sName, "legacy");
    EXPECT_EQ(tileset(info, 1)->m_uFirstGid, 5u);
    EXPECT_EQ(tileset(info, 1)->m_sSourceImage, fixture("tiles.png"));
}

TEST_F(TMXXMLParserTest, DataIsNeverReadPastWhatDecoded)
{
    KLTMXMapInfo* shortMap = load("short.tmx");
    ASSERT_NE(shortMap, nullptr);
    EXPECT_EQ(tiles(layer(shortMap, 0)), (std::vector<unsigned int>{1, 2, 3, 4, 1}));

    // A layer claiming 10^10 cells with two GIDs of data: no buffer of its claimed size.
    KLTMXMapInfo* huge = load("huge.tmx");
    ASSERT_NE(huge, nullptr);
    EXPECT_EQ(tiles(layer(huge, 0)), (std::vector<unsigned int>{1, 2}));
}

// A character left over after the last whole group holds no byte; the layer keeps every tile
// before it.
TEST_F(TMXXMLParserTest, AStrayCharacterAfterTheDataKeepsTheLayersTiles)
{
    KLTMXMapInfo* info = load("stray.tmx");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(tiles(layer(info, 0)), (std::vector<unsigned int>{1, 2, 3, 4, 4, 3, 2, 1, 2, 2, 3, 3}));
}

// Elements without what they belong to are skipped; each layer's data is read by its own
// encoding, so a plain layer after compressed ones is not inflated, and text of data that
// failed is not glued to the next layer's.
TEST_F(TMXXMLParserTest, ElementsOutOfOrderAndBadDataLeaveLayersWithoutTiles)
{
    testing::internal::CaptureStdout();
    KLTMXMapInfo* info = load("odd.tmx");
    testing::internal::GetCapturedStdout();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->getOrientation(), KLTMXOrientationOrtho) << "unknown orientation keeps the default";
    EXPECT_EQ(info->getProperties()->count(), 0u);
    EXPECT_EQ(info->getTileProperties()->count(), 1u);
    EXPECT_EQ(info->getObjectGroups()->count(), 0u);
    ASSERT_EQ(info->getTilesets()->count(), 1u);
    EXPECT_EQ(tileset(info, 0)->m_sSourceImage, fixture("tiles.png"));

    const struct
    {
        const char* name;
        std::vector<unsigned int> tiles;
    } expected[] = {{"csv", {}},  {"nodata", {}},          {"badbase64", {}},      {"badzlib", {}},
                    {"zero", {}}, {"empty", {0, 0, 0, 0}}, {"after", {1, 1, 1, 1}}};
    ASSERT_EQ(info->getLayers()->count(), 7u);
    for (unsigned int i = 0; i < 7; ++i)
    {
        EXPECT_EQ(layer(info, i)->m_sName, expected[i].name);
        EXPECT_EQ(tiles(layer(info, i)), expected[i].tiles) << expected[i].name;
    }
}

// Numbers their fields cannot hold: a GID, spacing, margin or tile id that is negative or past 32
// bits reads as 0, as a missing one; an opacity that gives no int leaves the layer opaque, as
// without one.
struct UnholdableTMXCase
{
    const char* name;
    const char* whole;
    const char* opacity;
};

std::ostream& operator<<(std::ostream& out, const UnholdableTMXCase& c)
{
    return out << c.name;
}

class TMXUnholdableNumbers : public TMXXMLParserTest, public ::testing::WithParamInterface<UnholdableTMXCase>
{
};

TEST_P(TMXUnholdableNumbers, TakeTheDefault)
{
    char dir[] = "/tmp/kl_tmx_numbers_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/map.tmx";
    const std::string n = GetParam().whole;
    {
        std::ofstream out(path);
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            << "<map version=\"1.0\" orientation=\"orthogonal\" width=\"1\" height=\"1\" tilewidth=\"8\" "
               "tileheight=\"8\">\n"
            << " <tileset firstgid=\"" << n << "\" name=\"t\" tilewidth=\"8\" tileheight=\"8\" spacing=\"" << n
            << "\" margin=\"" << n << "\">\n"
            << "  <tile id=\"" << n << "\"><properties><property name=\"p\" value=\"v\"/></properties></tile>\n"
            << " </tileset>\n"
            << " <layer name=\"l\" width=\"1\" height=\"1\" opacity=\"" << GetParam().opacity << "\"/>\n"
            << "</map>\n";
    }
    KLTMXMapInfo* info = KLTMXMapInfo::formatWithTMXFile(path.c_str());
    std::remove(path.c_str());
    rmdir(dir);
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->getTilesets()->count(), 1u);
    EXPECT_EQ(tileset(info, 0)->m_uFirstGid, 0u);
    EXPECT_EQ(tileset(info, 0)->m_uSpacing, 0u);
    EXPECT_EQ(tileset(info, 0)->m_uMargin, 0u);
    EXPECT_NE(info->getTileProperties()->objectForKey(0), nullptr);
    ASSERT_EQ(info->getLayers()->count(), 1u);
    EXPECT_EQ(layer(info, 0)->m_cOpacity, 255);
}

INSTANTIATE_TEST_SUITE_P(TMXXMLParserTest, TMXUnholdableNumbers,
                         ::testing::Values(UnholdableTMXCase{"minus_1", "-1", "inf"},
                                           UnholdableTMXCase{"two_to_the_32", "4294967296", "-inf"},
                                           UnholdableTMXCase{"minus_two_to_the_32", "-4294967296", "nan"},
                                           UnholdableTMXCase{"past_64_bits", "99999999999999999999", "1e99"},
                                           UnholdableTMXCase{"minus_past_64_bits", "-99999999999999999999", "1e7"}),
                         [](const ::testing::TestParamInfo<UnholdableTMXCase>& info)
                         { return std::string(info.param.name); });

TEST(TMXTilesetInfoTest, RectForGIDCountsSpacingAndMargin)
{
    KLTMXTilesetInfo* tileset = new KLTMXTilesetInfo();
    tileset->m_uFirstGid = 10;
    tileset->m_tTileSize = KLSize(32, 32);
    tileset->m_uSpacing = 2;
    tileset->m_uMargin = 1;
    tileset->m_tImageSize = KLSize(100, 100);
    const struct
    {
        unsigned int gid;
        float x, y;
    } cases[] = {
        {10, 1, 1},
        {11, 35, 1},
        {13, 35, 35},
        {13 | kKLTMXTileHorizontalFlag | kKLTMXTileDiagonalFlag, 35, 35},
        {13 | kKLTMXTileHexagonalRotationFlag, 35, 35},
        {13 | kKLFlipedAll, 35, 35},
    };
    for (const auto& c : cases)
    {
        const KLRect rect = tileset->rectForGID(c.gid);
        EXPECT_EQ(rect.origin.x, c.x) << c.gid;
        EXPECT_EQ(rect.origin.y, c.y) << c.gid;
        EXPECT_EQ(rect.size.width, 32);
    }
    // No columns fit (an image narrower than the margins, or tiles of no size): the tile
    // index is the column.
    tileset->m_tImageSize = KLSize(0, 0);
    EXPECT_EQ(tileset->rectForGID(12).origin.x, 2 * 34 + 1);
    tileset->m_tTileSize = KLSize(0, 0);
    tileset->m_uSpacing = 0;
    EXPECT_EQ(tileset->rectForGID(12).origin.y, 1);
    tileset->release();
}

} // namespace
