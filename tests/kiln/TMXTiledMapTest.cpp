#include "kiln/base/KLArray.h"
#include "kiln/base/KLDictionary.h"
#include "kiln/gl/KLShaderCache.h"
#include "kiln/sprites/KLSprite.h"
#include "kiln/textures/KLTextureAtlas.h"
#include "kiln/tilemap_parallax_nodes/KLTMXLayer.h"
#include "kiln/tilemap_parallax_nodes/KLTMXObjectGroup.h"
#include "kiln/tilemap_parallax_nodes/KLTMXTiledMap.h"
#include "kiln/tilemap_parallax_nodes/KLTMXXMLParser.h"
#include "tests/common/TextureTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kiln;
using kiln::test::TextureGLTest;

namespace
{

std::string fixture(const char* name)
{
    return std::string(ORLUNE_FIXTURES) + "tilemaps/" + name;
}

class TMXTiledMapTest : public TextureGLTest
{
protected:
    KLTMXTiledMap* load(const char* name)
    {
        KLTMXTiledMap* map = KLTMXTiledMap::create(fixture(name).c_str());
        EXPECT_NE(map, nullptr) << name;
        return map;
    }

    static KLTMXLayer* layerAt(KLTMXTiledMap* map, int tag)
    {
        return static_cast<KLTMXLayer*>(map->getChildByTag(tag));
    }

    static unsigned int quadCount(KLTMXLayer* layer) { return layer->getTextureAtlas()->getTotalQuads(); }

    static const klV3F_C4B_T2F_Quad& quad(KLTMXLayer* layer, unsigned int i)
    {
        return layer->getTextureAtlas()->getQuads()[i];
    }
};

TEST_F(TMXTiledMapTest, VisibleLayersBecomeChildrenWithOneQuadPerTile)
{
    KLTMXTiledMap* map = load("ortho.tmx");
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->getChildrenCount(), 2u) << "the hidden layer gets no node";
    EXPECT_EQ(map->getContentSize().width, 32);
    EXPECT_EQ(map->getContentSize().height, 24);
    EXPECT_EQ(map->getObjectGroups()->count(), 1u);

    KLTMXLayer* plain = layerAt(map, 0);
    ASSERT_NE(plain, nullptr);
    EXPECT_STREQ(plain->getLayerName(), "plain");
    EXPECT_EQ(plain->getZOrder(), 0);
    ASSERT_EQ(quadCount(plain), 7u);
    EXPECT_EQ(plain->getAtlasIndexArray(), (std::vector<intptr_t>{0, 1, 3, 5, 6, 8, 11}));
    // Cell (0, 0) sits on the top row: y = (3 - 0 - 1) × 8.
    EXPECT_EQ(quad(plain, 0).bl.vertices.x, 0);
    EXPECT_EQ(quad(plain, 0).bl.vertices.y, 16);
    EXPECT_EQ(quad(plain, 0).tr.vertices.x, 8);
    EXPECT_EQ(quad(plain, 0).tr.vertices.y, 24);
    // Cell (3, 2), the last one, at the bottom right.
    EXPECT_EQ(quad(plain, 6).bl.vertices.x, 24);
    EXPECT_EQ(quad(plain, 6).bl.vertices.y, 0);
    EXPECT_EQ(plain->getTileSet()->m_tImageSize.width, 16);

    KLTMXLayer* packed = layerAt(map, 1);
    ASSERT_NE(packed, nullptr);
    EXPECT_STREQ(packed->getLayerName(), "packed");
    EXPECT_EQ(packed->getZOrder(), 1);
    EXPECT_EQ(packed->getPosition().x, 16);
    EXPECT_EQ(packed->getPosition().y, -8);
    ASSERT_EQ(quadCount(packed), 2u);
    EXPECT_EQ(quad(packed, 0).tl.colors.a, 127);
}

TEST_F(TMXTiledMapTest, PositionsFollowTheOrientation)
{
    const struct
    {
        const char* file;
        float x, y;
    } cases[] = {
        // Cell (1, 0) of a 2 × 2 layer of 8 × 8 tiles.
        {"ortho.tmx", 8, 16},
        {"iso.tmx", 4 * (2 + 1 - 0 - 1), 4 * (4 - 1 - 0 - 2)},
        {"hex.tmx", 6, 8 - 4},
    };
    for (const auto& c : cases)
    {
        KLTMXTiledMap* map = load(c.file);
        ASSERT_NE(map, nullptr);
        KLTMXLayer* layer = layerAt(map, 0);
        ASSERT_NE(layer, nullptr);
        const KLPoint position = layer->positionAt(KLPoint(1, 0));
        EXPECT_EQ(position.x, c.x) << c.file;
        if (std::string(c.file) != "ortho.tmx")
        {
            EXPECT_EQ(position.y, c.y) << c.file;
            EXPECT_EQ(quadCount(layer), 4u) << c.file;
        }
    }
}

TEST_F(TMXTiledMapTest, FlagBitsTurnAndFlipTiles)
{
    KLTMXTiledMap* map = load("flips.tmx");
    ASSERT_NE(map, nullptr);
    KLTMXLayer* layer = layerAt(map, 0);
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(quadCount(layer), 2u);
    // Diagonal + horizontal: a quarter turn clockwise about the tile's centre, in place.
    const klV3F_C4B_T2F_Quad& turned = quad(layer, 0);
    EXPECT_NEAR(turned.tl.vertices.x, 8, 1e-4);
    EXPECT_NEAR(turned.tl.vertices.y, 8, 1e-4);
    EXPECT_NEAR(turned.bl.vertices.x, 0, 1e-4);
    EXPECT_NEAR(turned.bl.vertices.y, 8, 1e-4);
    // Horizontal + vertical: both flips, so the top-left corner shows the tile's bottom right.
    const klV3F_C4B_T2F_Quad& flipped = quad(layer, 1);
    EXPECT_GT(flipped.tl.texCoords.u, flipped.tr.texCoords.u);
    EXPECT_GT(flipped.tl.texCoords.v, flipped.bl.texCoords.v);
    EXPECT_EQ(flipped.bl.vertices.x, 8);
}

// Every combination of the horizontal (H), vertical (V) and diagonal (D) flags on a tile whose
// quarters are red, green / blue, white: the diagonal flag exchanges the image's axes first,
// then the flips mirror it. Cell i of the 4 × 2 map holds H for bit 0 of i, V for bit 1, D for
// bit 2.
TEST_F(TMXTiledMapTest, EveryFlipAndDiagonalCombinationTurnsTheTileImage)
{
    const klColor4B R{255, 0, 0, 255}, G{0, 255, 0, 255}, B{0, 0, 255, 255}, W{255, 255, 255, 255};
    const struct
    {
        bool h, v, d;
        // The quarters drawn: top left, top right, bottom left, bottom right.
        klColor4B tl, tr, bl, br;
    } cases[] = {
        {false, false, false, R, G, B, W}, {true, false, false, G, R, W, B}, {false, true, false, B, W, R, G},
        {true, true, false, W, B, G, R},   {false, false, true, R, B, G, W}, // the axes exchanged
        {true, false, true, B, R, W, G},                                     // a quarter turn clockwise
        {false, true, true, G, W, R, B},                                     // a quarter turn anticlockwise
        {true, true, true, W, G, B, R}, // the axes exchanged across the other diagonal
    };
    KLTMXTiledMap* map = load("flipsall.tmx");
    ASSERT_NE(map, nullptr);
    KLTMXLayer* layer = layerAt(map, 0);
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(quadCount(layer), 8u);
    clear({0, 0, 0, 255});
    layer->visit();
    for (int i = 0; i < 8; ++i)
    {
        const auto& c = cases[i];
        ASSERT_EQ(c.h, (i & 1) != 0);
        ASSERT_EQ(c.v, (i & 2) != 0);
        ASSERT_EQ(c.d, (i & 4) != 0);
        // Cells are 16 pixels; row 0 of the map is the upper one.
        const int left = (i % 4) * 16;
        const int bottom = (1 - i / 4) * 16;
        EXPECT_TRUE(pixelNear(left + 4, bottom + 12, c.tl)) << "H " << c.h << " V " << c.v << " D " << c.d;
        EXPECT_TRUE(pixelNear(left + 12, bottom + 12, c.tr)) << "H " << c.h << " V " << c.v << " D " << c.d;
        EXPECT_TRUE(pixelNear(left + 4, bottom + 4, c.bl)) << "H " << c.h << " V " << c.v << " D " << c.d;
        EXPECT_TRUE(pixelNear(left + 12, bottom + 4, c.br)) << "H " << c.h << " V " << c.v << " D " << c.d;
    }
}

// The hexagonal rotation bit is not part of the tile's number: the tile is drawn from its own
// place in the image, like the same GID without the bit.
TEST_F(TMXTiledMapTest, HexagonalRotationBitLeavesTheTileItsImage)
{
    KLTMXTiledMap* map = load("hexrot.tmx");
    ASSERT_NE(map, nullptr);
    KLTMXLayer* layer = layerAt(map, 0);
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(layer->getTileSet(), nullptr);
    ASSERT_EQ(quadCount(layer), 3u);
    const klV3F_C4B_T2F_Quad& rotated = quad(layer, 0);
    const klV3F_C4B_T2F_Quad& plain = quad(layer, 1);
    const klV3F_C4B_T2F_Quad& flipped = quad(layer, 2);
    EXPECT_EQ(rotated.tl.texCoords.u, plain.tl.texCoords.u);
    EXPECT_EQ(rotated.tl.texCoords.v, plain.tl.texCoords.v);
    EXPECT_EQ(rotated.br.texCoords.u, plain.br.texCoords.u);
    EXPECT_EQ(rotated.br.texCoords.v, plain.br.texCoords.v);
    EXPECT_EQ(flipped.tl.texCoords.u, plain.tr.texCoords.u) << "the horizontal flip still applies";
    EXPECT_EQ(flipped.tl.texCoords.v, plain.tr.texCoords.v);

    clear({0, 0, 0, 255});
    layer->visit();
    // Cell 0 at (0, 0), cell 2 at (12, 0); both green, the colour of GID 2.
    EXPECT_TRUE(pixelNear(4, 4, {0, 255, 0, 255}));
    EXPECT_TRUE(pixelNear(17, 4, {0, 255, 0, 255}));
}

// Tileset files in another folder: each layer draws from its tileset's image, whether that
// lies beside the tileset file or, for older files, beside the map.
TEST_F(TMXTiledMapTest, LayersOfTilesetFilesInAnotherFolderDrawTheirImages)
{
    KLTMXTiledMap* map = load("external_dir.tmx");
    ASSERT_NE(map, nullptr);
    const struct
    {
        int tag;
        klColor4B first, second;
    } cases[] = {
        {0, {255, 255, 0, 255}, {0, 255, 255, 255}},
        {1, {255, 0, 0, 255}, {0, 255, 0, 255}},
    };
    for (const auto& c : cases)
    {
        KLTMXLayer* layer = layerAt(map, c.tag);
        ASSERT_NE(layer, nullptr);
        ASSERT_EQ(quadCount(layer), 2u) << c.tag;
        clear({0, 0, 0, 255});
        layer->visit();
        EXPECT_TRUE(pixelNear(4, 4, c.first)) << c.tag;
        EXPECT_TRUE(pixelNear(12, 4, c.second)) << c.tag;
    }
}

// Layers whose data is not read are empty nodes; the layers after them draw.
TEST_F(TMXTiledMapTest, LayersWhoseDataIsNotReadAreEmpty)
{
    const struct
    {
        const char* file;
        int emptyLayers;
    } cases[] = {{"zstd.tmx", 1}, {"infinite.tmx", 2}, {"csv.tmx", 1}, {"elements.tmx", 1}};
    for (const auto& c : cases)
    {
        testing::internal::CaptureStdout();
        KLTMXTiledMap* map = load(c.file);
        testing::internal::GetCapturedStdout();
        ASSERT_NE(map, nullptr) << c.file;
        ASSERT_EQ(map->getChildrenCount(), static_cast<unsigned int>(c.emptyLayers + 1)) << c.file;
        for (int tag = 0; tag < c.emptyLayers; ++tag)
        {
            EXPECT_EQ(quadCount(layerAt(map, tag)), 0u) << c.file << " " << tag;
        }
        EXPECT_EQ(quadCount(layerAt(map, c.emptyLayers)), 4u) << c.file;
    }
}

// Maps as a current editor saves them: an image layer's picture is no tileset's image, and the
// collision shapes on a tileset's tiles are neither object groups of the map nor tile
// properties.
TEST_F(TMXTiledMapTest, ImageLayersAndTileShapesLeaveTilesetsAndObjectGroupsAlone)
{
    KLTMXTiledMap* withImage = load("imagelayer.tmx");
    ASSERT_NE(withImage, nullptr);
    ASSERT_EQ(withImage->getChildrenCount(), 1u);
    clear({0, 0, 0, 255});
    layerAt(withImage, 0)->visit();
    EXPECT_TRUE(pixelNear(4, 4, {255, 0, 0, 255}));
    EXPECT_TRUE(pixelNear(12, 4, {0, 255, 0, 255}));

    KLTMXTiledMap* withShapes = load("tileshapes.tmx");
    ASSERT_NE(withShapes, nullptr);
    EXPECT_EQ(quadCount(layerAt(withShapes, 0)), 2u);
    ASSERT_EQ(withShapes->getObjectGroups()->count(), 1u);
    KLTMXObjectGroup* things = static_cast<KLTMXObjectGroup*>(withShapes->getObjectGroups()->objectAtIndex(0));
    EXPECT_STREQ(things->getGroupName(), "things");
    EXPECT_EQ(things->getObjects()->count(), 1u);
    KLDictionary* firstTile = static_cast<KLDictionary*>(withShapes->getTileProperties()->objectForKey(1));
    ASSERT_NE(firstTile, nullptr);
    EXPECT_EQ(firstTile->objectForKey("solid"), nullptr);
}

// A layer drawing from two tilesets draws the tiles of the one it was given and leaves the
// others' cells empty, saying so once.
TEST_F(TMXTiledMapTest, CellsOfAnotherTilesetThanTheLayersStayEmpty)
{
    testing::internal::CaptureStdout();
    KLTMXTiledMap* map = load("mixedsets.tmx");
    const std::string output = testing::internal::GetCapturedStdout();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(output, "Kiln: TMX layer \"mixed\" mixes tilesets: only its tiles of \"ground\" are drawn\n");

    KLTMXLayer* mixed = layerAt(map, 0);
    EXPECT_EQ(mixed->getAtlasIndexArray(), (std::vector<intptr_t>{1}));
    clear({0, 0, 0, 255});
    mixed->visit();
    EXPECT_TRUE(pixelNear(4, 4, {0, 0, 0, 255}));
    EXPECT_TRUE(pixelNear(12, 4, {0, 255, 255, 255}));
    EXPECT_TRUE(pixelNear(20, 4, {0, 0, 0, 255}));
    EXPECT_EQ(quadCount(layerAt(map, 1)), 2u);
}

TEST_F(TMXTiledMapTest, VertexZIsFixedOrAutomaticByRow)
{
    KLTMXTiledMap* map = load("vertexz.tmx");
    ASSERT_NE(map, nullptr);
    KLTMXLayer* automatic = layerAt(map, 0);
    ASSERT_EQ(quadCount(automatic), 2u);
    EXPECT_EQ(quad(automatic, 0).tl.vertices.z, -2) << "row 0 of 2";
    EXPECT_EQ(quad(automatic, 1).tl.vertices.z, -1) << "row 1 of 2";
    EXPECT_EQ(automatic->getShaderProgram(),
              KLShaderCache::sharedShaderCache()->programForKey(kKLShader_PositionTextureColorAlphaTest));
    KLTMXLayer* fixed = layerAt(map, 1);
    ASSERT_EQ(quadCount(fixed), 4u);
    for (unsigned int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(quad(fixed, i).br.vertices.z, -5);
    }
}

TEST_F(TMXTiledMapTest, LayersPickTheTilesetOfTheirGids)
{
    KLTMXTiledMap* map = load("two_tilesets.tmx");
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(layerAt(map, 0)->getTileSet()->m_sName, "a");
    EXPECT_EQ(layerAt(map, 1)->getTileSet()->m_sName, "b");
}

// Layers without tiles, without data or without a tileset load as empty nodes; short data and
// a layer claiming 10^10 cells add only the tiles that were decoded.
TEST_F(TMXTiledMapTest, MissingPiecesGiveEmptyLayers)
{
    testing::internal::CaptureStdout();
    KLTMXTiledMap* odd = load("odd.tmx");
    testing::internal::GetCapturedStdout();
    ASSERT_NE(odd, nullptr);
    ASSERT_EQ(odd->getChildrenCount(), 7u);
    for (int tag = 0; tag < 6; ++tag)
    {
        EXPECT_EQ(quadCount(layerAt(odd, tag)), 0u) << tag;
    }
    EXPECT_EQ(layerAt(odd, 5)->getTileSet(), nullptr);
    EXPECT_EQ(quadCount(layerAt(odd, 6)), 4u);

    KLTMXTiledMap* shortMap = load("short.tmx");
    ASSERT_NE(shortMap, nullptr);
    EXPECT_EQ(quadCount(layerAt(shortMap, 0)), 5u);
    KLTMXTiledMap* huge = load("huge.tmx");
    ASSERT_NE(huge, nullptr);
    EXPECT_EQ(quadCount(layerAt(huge, 0)), 2u);

    EXPECT_EQ(KLTMXTiledMap::create(fixture("malformed.tmx").c_str()), nullptr);
    EXPECT_EQ(KLTMXTiledMap::create(fixture("truncated.tmx").c_str()), nullptr);
    EXPECT_EQ(KLTMXTiledMap::create(fixture("none.tmx").c_str()), nullptr);
    EXPECT_NE(KLTMXTiledMap::create(fixture("selfref.tmx").c_str()), nullptr);
}

// A layer takes no children, so removing a sprite from it changes nothing, whatever atlas index the sprite has: a
// sprite of no batch given the index of a tile's quad, or one at that index in a batch of its own. Every tile keeps
// its cell, its entry and its quad, and is drawn.
TEST_F(TMXTiledMapTest, LayersTakeNoChildrenAndRemovingASpriteThatIsNotOneChangesNothing)
{
    KLTMXTiledMap* map = load("ortho.tmx");
    ASSERT_NE(map, nullptr);
    KLTMXLayer* layer = layerAt(map, 0);
    KLSprite* sprite = KLSprite::create();
    layer->addChild(sprite);
    layer->addChild(sprite, 1, 2);
    EXPECT_EQ(layer->getChildrenCount(), 0u);

    const std::vector<unsigned int> tiles(layer->getTiles(), layer->getTiles() + layer->getTilesCount());
    const std::vector<intptr_t> atlasIndices = layer->getAtlasIndexArray();
    const unsigned int quads = quadCount(layer);
    ASSERT_EQ(atlasIndices.at(2), 3) << "the quad at index 2 is the white tile of cell (3, 0)";

    sprite->setAtlasIndex(2);
    KLSpriteBatchNode* other = KLSpriteBatchNode::createWithTexture(layer->getTexture());
    ASSERT_NE(other, nullptr);
    KLSprite* batched = nullptr;
    for (int i = 0; i < 3; ++i)
    {
        batched = new KLSprite();
        ASSERT_TRUE(batched->initWithTexture(layer->getTexture()));
        batched->autorelease();
        other->addChild(batched);
    }
    ASSERT_EQ(batched->getAtlasIndex(), 2u);

    for (KLSprite* removed : {sprite, batched})
    {
        SCOPED_TRACE(removed == sprite ? "a sprite of no batch" : "a sprite of another batch");
        layer->removeChild(removed, true);
        EXPECT_EQ(std::vector<unsigned int>(layer->getTiles(), layer->getTiles() + layer->getTilesCount()), tiles);
        EXPECT_EQ(layer->getAtlasIndexArray(), atlasIndices);
        EXPECT_EQ(quadCount(layer), quads);
        clear({0, 0, 0, 255});
        layer->visit();
        EXPECT_TRUE(pixelNear(28, 20, {255, 255, 255, 255})) << "the white tile";
    }
    EXPECT_EQ(batched->getParent(), other);
    EXPECT_EQ(other->getTextureAtlas()->getTotalQuads(), 3u);
}

TEST_F(TMXTiledMapTest, DrawsTheTilesOfALayer)
{
    KLTMXTiledMap* map = load("ortho.tmx");
    ASSERT_NE(map, nullptr);
    clear({0, 0, 0, 255});
    layerAt(map, 0)->visit();
    // Top row: red, green, empty, white; the tiles are 8 pixels, rows counted from the top.
    EXPECT_TRUE(pixelNear(4, 20, {255, 0, 0, 255}));
    EXPECT_TRUE(pixelNear(12, 20, {0, 255, 0, 255}));
    EXPECT_TRUE(pixelNear(20, 20, {0, 0, 0, 255}));
    EXPECT_TRUE(pixelNear(28, 20, {255, 255, 255, 255}));
    // Middle row: empty, blue (GID 3), blue, empty.
    EXPECT_TRUE(pixelNear(12, 12, {0, 0, 255, 255}));
    EXPECT_TRUE(pixelNear(4, 12, {0, 0, 0, 255}));
    EXPECT_TRUE(pixelNear(40, 40, {0, 0, 0, 255}));
}

} // namespace
