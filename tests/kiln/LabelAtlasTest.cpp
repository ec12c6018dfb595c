#include "kiln/core/KLStatsImage.h"
#include "kiln/labels/KLAtlasNode.h"
#include "kiln/labels/KLLabelAtlas.h"
#include "kiln/textures/KLTextureAtlas.h"
#include "tests/common/TextureTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace kiln;
using kiln::test::TextureGLTest;

namespace
{

const std::string kCharMap = std::string(ORLUNE_FIXTURES) + "labels/charmap.png";

class LabelAtlasTest : public TextureGLTest
{
protected:
    // 80 × 32 pixels: cells of 8 × 16, 10 per row, starting at '0'.
    KLLabelAtlas* makeLabel(const char* text)
    {
        KLLabelAtlas* label = new KLLabelAtlas();
        EXPECT_TRUE(label->initWithString(text, kCharMap.c_str(), 8, 16, '0'));
        return label;
    }
};

TEST_F(LabelAtlasTest, AtlasNodeCountsCellsAndPremultipliesItsColour)
{
    KLTexture2D* texture = KLTextureCache::sharedTextureCache()->addImage(kCharMap.c_str());
    ASSERT_NE(texture, nullptr);
    KLAtlasNode* node = new KLAtlasNode();
    ASSERT_TRUE(node->initWithTexture(texture, 16, 8, 3));
    EXPECT_EQ(node->getQuadsToDraw(), 3u);
    EXPECT_EQ(node->getTexture(), texture);

    // PNG textures are premultiplied: the colour is stored multiplied by the opacity.
    ASSERT_TRUE(texture->hasPremultipliedAlpha());
    EXPECT_TRUE(node->isOpacityModifyRGB());
    EXPECT_EQ(node->getBlendFunc().src, static_cast<GLenum>(GL_ONE));
    node->setOpacity(128);
    node->setColor(klColor3B{200, 100, 50});
    EXPECT_EQ(node->getColor().r, 200);
    EXPECT_EQ(node->getDisplayedColor().r, 100);
    EXPECT_EQ(node->getDisplayedColor().g, 50);
    EXPECT_EQ(node->getDisplayedColor().b, 25);

    // Turning it off restores the plain colour.
    node->setOpacityModifyRGB(false);
    EXPECT_EQ(node->getDisplayedColor().r, 200);
    EXPECT_EQ(node->getColor().g, 100);
    node->release();
}

// A texture whose side rounds to 2^31 as a float (a PVR header without data may give any side up
// to the int range): the cell count saturates instead of leaving the int range.
class CellCountProbe : public KLAtlasNode
{
public:
    unsigned int itemsPerRow() const { return m_uItemsPerRow; }
};

TEST_F(LabelAtlasTest, CellCountOfTheWidestTextureSaturates)
{
    char dir[] = "/tmp/kl_atlas_pvr_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/wide.pvr";
    {
        // A version 2 header: 2147483647 x 1 RGBA8888 pixels, no data.
        const uint32_t words[13] = {52, 1, 2147483647u, 0, 0x12, 0, 0, 0, 0, 0, 0, 0x21525650, 1};
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(words), sizeof(words));
    }
    KLTexture2D* texture = KLTextureCache::sharedTextureCache()->addImage(path.c_str());
    std::remove(path.c_str());
    rmdir(dir);
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(texture->getContentSize().width, 2147483648.0f);
    CellCountProbe* node = new CellCountProbe();
    ASSERT_TRUE(node->initWithTexture(texture, 1, 1, 1));
    EXPECT_EQ(node->itemsPerRow(), static_cast<unsigned int>(INT_MAX));
    node->release();
}

TEST_F(LabelAtlasTest, NoTextureOrEmptyCellsFailAndDrawNothing)
{
    KLLabelAtlas* missing = new KLLabelAtlas();
    EXPECT_FALSE(missing->initWithString("12", "labels/nothere.png", 8, 16, '0'));
    EXPECT_EQ(missing->getTexture(), nullptr);
    missing->setString("34");
    missing->visit();
    missing->release();

    KLTexture2D* texture = KLTextureCache::sharedTextureCache()->addImage(kCharMap.c_str());
    KLAtlasNode* node = new KLAtlasNode();
    EXPECT_FALSE(node->initWithTexture(texture, 0, 16, 1));
    node->release();
}

TEST_F(LabelAtlasTest, CellsAreCountedRowByRowFromTheFirstCharacter)
{
    KLLabelAtlas* label = makeLabel("0:9/");
    const klV3F_C4B_T2F_Quad* quads = label->getTextureAtlas()->getQuads();
    struct Case
    {
        float left;
        float top;
    };
    // '0' cell 0; ':' cell 10 = first of row two; '9' cell 9.
    const Case cases[] = {{0.0f, 0.0f}, {0.0f, 0.5f}, {0.9f, 0.0f}};
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(quads[i].tl.texCoords.u, cases[i].left);
        EXPECT_FLOAT_EQ(quads[i].tl.texCoords.v, cases[i].top);
        EXPECT_FLOAT_EQ(quads[i].br.texCoords.u, cases[i].left + 0.1f);
        EXPECT_FLOAT_EQ(quads[i].br.texCoords.v, cases[i].top + 0.5f);
        EXPECT_EQ(quads[i].bl.vertices.x, 8.0f * i);
        EXPECT_EQ(quads[i].tr.vertices.x, 8.0f * i + 8.0f);
        EXPECT_EQ(quads[i].tr.vertices.y, 16.0f);
        EXPECT_EQ(quads[i].bl.vertices.y, 0.0f);
    }
    // '/' wraps to cell 255, far below the map's two rows: its quad covers nothing, and the
    // text keeps its width.
    EXPECT_EQ(quads[3].bl.vertices.x, quads[3].tr.vertices.x);
    EXPECT_EQ(quads[3].bl.vertices.y, quads[3].tr.vertices.y);
    EXPECT_EQ(label->getContentSize().width, 32.0f);
    label->release();
}

TEST_F(LabelAtlasTest, TextLengthSetsQuadsContentSizeAndCapacity)
{
    KLLabelAtlas* label = makeLabel("123");
    EXPECT_EQ(label->getQuadsToDraw(), 3u);
    EXPECT_EQ(label->getContentSize().width, 24.0f);

    label->setString("1");
    EXPECT_EQ(label->getQuadsToDraw(), 1u);
    EXPECT_EQ(label->getTextureAtlas()->getCapacity(), 3u);

    label->setString("123456");
    EXPECT_EQ(label->getQuadsToDraw(), 6u);
    EXPECT_GE(label->getTextureAtlas()->getCapacity(), 6u);
    EXPECT_EQ(label->getTextureAtlas()->getTotalQuads(), 6u);

    label->setString("");
    EXPECT_EQ(label->getQuadsToDraw(), 0u);
    EXPECT_EQ(label->getContentSize().width, 0.0f);
    EXPECT_EQ(label->getContentSize().height, 16.0f);
    EXPECT_STREQ(label->getString(), "");
    label->release();
}

TEST_F(LabelAtlasTest, DrawsTheCellsOfItsText)
{
    KLLabelAtlas* label = makeLabel("05");
    label->setPosition(KLPoint(10.0f, 10.0f));
    clear(klColor4B{0, 0, 255, 255});
    label->visit();
    // Cell 0 is (255, 0, 0), cell 5 is (255, 60, 0); nothing outside the 16 × 16 box.
    EXPECT_TRUE(pixelNear(13, 18, klColor4B{255, 0, 0, 255}));
    EXPECT_TRUE(pixelNear(21, 18, klColor4B{255, 60, 0, 255}));
    EXPECT_TRUE(pixelNear(27, 18, klColor4B{0, 0, 255, 255}));
    EXPECT_TRUE(pixelNear(13, 27, klColor4B{0, 0, 255, 255}));
    label->release();
}

// Characters the map has no cell for (a space, '-', '.', '/' on a map of digits and capitals)
// keep their place in the text and draw nothing.
TEST_F(LabelAtlasTest, CharactersOutsideTheMapDrawNothing)
{
    KLLabelAtlas* label = makeLabel("0 -./5");
    label->setPosition(KLPoint(10.0f, 10.0f));
    clear(klColor4B{0, 0, 255, 255});
    label->visit();
    EXPECT_TRUE(pixelNear(13, 18, klColor4B{255, 0, 0, 255}));
    for (int i = 1; i < 5; ++i)
    {
        EXPECT_TRUE(pixelNear(13 + 8 * i, 18, klColor4B{0, 0, 255, 255})) << "character " << i;
    }
    EXPECT_TRUE(pixelNear(13 + 8 * 5, 18, klColor4B{255, 60, 0, 255}));
    label->release();
}

} // namespace

namespace
{

using StatsImageTest = kiln::test::TextureGLTest;

// The director's statistics labels draw from the built-in strip: ".", "/", "0".."9" in 12 × 32
// cells, mapped from '.'.
TEST_F(StatsImageTest, BuiltInGlyphStripDecodesAndDrawsDigits)
{
    KLImage* image = new KLImage();
    ASSERT_TRUE(image->initWithImageData(const_cast<unsigned char*>(kStatsImagePNG),
                                         static_cast<int>(kStatsImagePNGLength), KLImage::kImageFormatPNG));
    EXPECT_EQ(image->getWidth(), 256);
    EXPECT_EQ(image->getHeight(), 32);
    KLTexture2D* texture = KLTextureCache::sharedTextureCache()->addUIImage(image, "kl_fps_images");
    image->release();
    ASSERT_NE(texture, nullptr);

    KLLabelAtlas* label = new KLLabelAtlas();
    label->setIgnoreContentScaleFactor(true);
    ASSERT_TRUE(label->initWithString("8.", texture, 12, 32, '.'));
    clear(klColor4B{0, 0, 0, 255});
    label->visit();
    // The 8 lights its middle bar; the dot only its bottom left corner.
    EXPECT_TRUE(pixelNear(6, 16, klColor4B{255, 255, 255, 255}));
    EXPECT_TRUE(pixelNear(12 + 6, 16, klColor4B{0, 0, 0, 255}));
    EXPECT_TRUE(pixelNear(12 + 5, 5, klColor4B{255, 255, 255, 255}));
    label->release();
}

} // namespace
