/*
 * Tests a quad atlas drawn over one texture: the limits on its capacity, how resizing trims or
 * zero-fills its storage, how insert, remove and update move quads and change the total, and when
 * the dirty flag forces a re-upload before drawing. SetUp builds a 2 × 2 white texture for every
 * atlas, so drawn quads show only their vertex colours. Quads are told apart by the x of their
 * bottom-left vertex. drawAtlas, drawCallCounter and the pixel checks come from the shared GL
 * fixture, which also supplies the framebuffer the colour tests read.
 */
#include "kiln/gl/klGLStateCache.h"
#include "kiln/textures/KLTexture2D.h"
#include "kiln/textures/KLTextureAtlas.h"
#include "tests/common/TextureTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace kiln;
using kiln::test::TextureGLTest;

namespace
{

class TextureAtlasTest : public TextureGLTest
{
protected:
    // The base fixture is set up first, and the texture is only made after it. Once the texture
    // holds the image, the test drops its own reference to the image.
    void SetUp() override
    {
        TextureGLTest::SetUp();
        KLImage* white = solidImage(2, 2, klColor4BMake(255, 255, 255, 255));
        m_texture = new KLTexture2D();
        ASSERT_TRUE(m_texture->initWithImage(white));
        white->release();
    }

    void TearDown() override
    {
        // m_texture is still null if SetUp stopped before it was assigned.
        if (m_texture != nullptr)
        {
            m_texture->release();
        }
        TextureGLTest::TearDown();
    }

    // A quad told apart by its x position.
    static klV3F_C4B_T2F_Quad tagged(float tag) { return quadAt(tag, 0, 1, 1); }

    // Reads back the tag that tagged wrote. Because it goes through getQuads, each call also marks
    // the atlas dirty, as DirtyFlagFollowsChangesAndUploads shows.
    static float tagOf(KLTextureAtlas* atlas, unsigned int index) { return atlas->getQuads()[index].bl.vertices.x; }

    // Writes the tags to indices 0, 1, 2 and so on, and updateQuad raises the total to match; {10,
    // 11, 12} gives a total of 3. EXPECT rather than ASSERT is used because a fatal assertion
    // cannot return from a helper that returns a value.
    KLTextureAtlas* atlasWith(unsigned int capacity, std::initializer_list<float> tags)
    {
        KLTextureAtlas* atlas = KLTextureAtlas::create(m_texture, capacity);
        EXPECT_NE(atlas, nullptr);
        unsigned int index = 0;
        for (float tag : tags)
        {
            const klV3F_C4B_T2F_Quad quad = tagged(tag);
            atlas->updateQuad(&quad, index++);
        }
        return atlas;
    }

    KLTexture2D* m_texture = nullptr;
};

TEST_F(TextureAtlasTest, CapacityIsLimitedToWhatSixteenBitIndicesAddress)
{
    KLTextureAtlas* empty = KLTextureAtlas::create(m_texture, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getCapacity(), 0u);
    // A capacity-0 atlas makes no draw call, even when drawAtlas asks for 3 quads.
    const unsigned int draws = drawCallCounter;
    empty->drawQuads();
    drawAtlas(empty, 3, 0);
    EXPECT_EQ(drawCallCounter, draws);

    KLTextureAtlas* largest = KLTextureAtlas::create(m_texture, kKLTextureAtlasMaxQuads);
    ASSERT_NE(largest, nullptr);
    // 16384 quads × 4 vertices = 65536 vertices, so the last vertex index, 65535, still fits in 16
    // bits.
    EXPECT_EQ(largest->getCapacity(), 16384u);
    // The fixture holds one reference and each of the two atlases holds one.
    EXPECT_EQ(m_texture->retainCount(), 3u);

    KLTextureAtlas* refused = new KLTextureAtlas();
    EXPECT_FALSE(refused->initWithTexture(m_texture, kKLTextureAtlasMaxQuads + 1));
    EXPECT_EQ(refused->getTexture(), nullptr);
    refused->release();
    EXPECT_EQ(KLTextureAtlas::create(m_texture, kKLTextureAtlasMaxQuads + 1), nullptr);
    // Neither refused atlas keeps a reference, so the count is unchanged.
    EXPECT_EQ(m_texture->retainCount(), 3u);
}

TEST_F(TextureAtlasTest, ResizeKeepsTheQuadsThatFitAndARefusedResizeKeepsEverything)
{
    KLTextureAtlas* atlas = atlasWith(10, {0, 1, 2, 3, 4, 5});

    // Shrinking from six quads to capacity 4 cuts the total to 4 and keeps quads 0 to 3.
    EXPECT_TRUE(atlas->resizeCapacity(4));
    EXPECT_EQ(atlas->getCapacity(), 4u);
    EXPECT_EQ(atlas->getTotalQuads(), 4u);
    for (unsigned int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(tagOf(atlas, i), static_cast<float>(i));
    }

    // The draw uploads the quads and clears the flag, so the next check shows that the
    // same-capacity resize did not set it again.
    drawAtlas(atlas, 4, 0);
    EXPECT_FALSE(atlas->isDirty());
    EXPECT_TRUE(atlas->resizeCapacity(4));
    EXPECT_FALSE(atlas->isDirty()) << "resizing to the same capacity changes nothing";

    EXPECT_FALSE(atlas->resizeCapacity(kKLTextureAtlasMaxQuads + 1));
    EXPECT_EQ(atlas->getCapacity(), 4u);
    EXPECT_EQ(atlas->getTotalQuads(), 4u);
    EXPECT_EQ(tagOf(atlas, 3), 3.0f);

    EXPECT_TRUE(atlas->resizeCapacity(8));
    EXPECT_EQ(atlas->getTotalQuads(), 4u);
    EXPECT_EQ(tagOf(atlas, 2), 2.0f);
    EXPECT_EQ(tagOf(atlas, 7), 0.0f) << "grown room is zero-filled";
}

// Each step below is traced from the storage {10, 11, 12}.
TEST_F(TextureAtlasTest, QuadsMoveOnInsertAndRemove)
{
    KLTextureAtlas* atlas = atlasWith(8, {10, 11, 12});
    const klV3F_C4B_T2F_Quad inserted = tagged(20);
    // The insert shifts the others right, giving {20, 10, 11, 12}.
    atlas->insertQuad(&inserted, 0);
    ASSERT_EQ(atlas->getTotalQuads(), 4u);
    EXPECT_EQ(tagOf(atlas, 0), 20.0f);
    EXPECT_EQ(tagOf(atlas, 1), 10.0f);
    EXPECT_EQ(tagOf(atlas, 3), 12.0f);

    // Removal shifts left, giving {20, 11, 12} with a total of 3. The old 12 stays in slot 3
    // beyond the total.
    atlas->removeQuadAtIndex(1);
    ASSERT_EQ(atlas->getTotalQuads(), 3u);
    EXPECT_EQ(tagOf(atlas, 1), 11.0f);
    EXPECT_EQ(tagOf(atlas, 2), 12.0f);

    // Removing the last quad only lowers the total.
    atlas->removeQuadAtIndex(2);
    EXPECT_EQ(atlas->getTotalQuads(), 2u);
    EXPECT_EQ(tagOf(atlas, 2), 12.0f);

    // updateQuad beyond the total raises it; the quads between stay as they were.
    const klV3F_C4B_T2F_Quad far = tagged(30);
    atlas->updateQuad(&far, 5);
    // Slot 3 still holds the 12 that the left shift left behind, and slot 4 was never written, so
    // it reads as zero.
    EXPECT_EQ(atlas->getTotalQuads(), 6u);
    EXPECT_EQ(tagOf(atlas, 3), 12.0f);
    EXPECT_EQ(tagOf(atlas, 4), 0.0f);
    EXPECT_EQ(tagOf(atlas, 5), 30.0f);

    // Indices outside the storage, and inserting into a full atlas, change nothing.
    atlas->updateQuad(&far, 8);
    atlas->removeQuadAtIndex(6);
    atlas->insertQuad(&far, 8);
    EXPECT_EQ(atlas->getTotalQuads(), 6u);
    atlas->increaseTotalQuadsWith(2);
    EXPECT_EQ(atlas->getTotalQuads(), 8u);
    // The atlas is now full (8 of 8), so this insert is dropped and slot 0 keeps 20.
    atlas->insertQuad(&inserted, 0);
    EXPECT_EQ(atlas->getTotalQuads(), 8u);
    EXPECT_EQ(tagOf(atlas, 0), 20.0f);
    atlas->increaseTotalQuadsWith(5);
    EXPECT_EQ(atlas->getTotalQuads(), 8u) << "the total never passes the capacity";
}

TEST_F(TextureAtlasTest, DirtyFlagFollowsChangesAndUploads)
{
    KLTextureAtlas* atlas = atlasWith(4, {1, 2});
    EXPECT_TRUE(atlas->isDirty());
    drawAtlas(atlas, 2, 0);
    EXPECT_FALSE(atlas->isDirty());

    // Neither call marks the atlas dirty. getQuads does, because a caller may write through the
    // pointer it returns.
    atlas->removeAllQuads();
    atlas->increaseTotalQuadsWith(2);
    EXPECT_FALSE(atlas->isDirty());
    atlas->getQuads();
    EXPECT_TRUE(atlas->isDirty());
}

// Three coloured quads drawn in one call; then the upload rules seen through the pixels.
TEST_F(TextureAtlasTest, DrawsItsQuadsInOneCall)
{
    const klColor4B red = klColor4BMake(255, 0, 0, 255);
    const klColor4B green = klColor4BMake(0, 255, 0, 255);
    const klColor4B blue = klColor4BMake(0, 0, 255, 255);
    const klColor4B black = klColor4BMake(0, 0, 0, 255);
    KLTextureAtlas* atlas = KLTextureAtlas::create(m_texture, 3);
    ASSERT_NE(atlas, nullptr);
    const klV3F_C4B_T2F_Quad quads[] = {quadAt(0, 0, 16, 16, red), quadAt(20, 0, 16, 16, green),
                                        quadAt(40, 0, 16, 16, blue)};
    for (unsigned int i = 0; i < 3; ++i)
    {
        atlas->updateQuad(&quads[i], i);
    }

    const unsigned int draws = drawCallCounter;
    drawAtlas(atlas, 3, 0);
    // One draw call covers all three quads.
    EXPECT_EQ(drawCallCounter, draws + 1);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_TRUE(pixelNear(8, 8, red));
    EXPECT_TRUE(pixelNear(28, 8, green));
    EXPECT_TRUE(pixelNear(48, 8, blue));
    // x = 18 falls in the gap between the first quad (0 to 16) and the second (20 to 36). y = 20
    // lies above the first quad, which is 16 high.
    EXPECT_TRUE(pixelNear(18, 8, black));
    EXPECT_TRUE(pixelNear(8, 20, black));

    // A later draw of other quads, with no change in between, still sees them current.
    clear(black);
    const klV3F_C4B_T2F_Quad moved = quadAt(0, 32, 16, 16, green);
    atlas->updateQuad(&moved, 1);
    // This draw covers only quad 0. The next one draws quad 1 alone and must show it at its new
    // place, 8, 40.
    drawAtlas(atlas, 1, 0);
    clear(black);
    drawAtlas(atlas, 1, 1);
    EXPECT_TRUE(pixelNear(8, 40, green));
    EXPECT_TRUE(pixelNear(8, 8, black));

    // Writing through a kept pointer is not seen until the atlas is told (no re-upload)...
    klV3F_C4B_T2F_Quad* memory = atlas->getQuads();
    // This draw uses up the dirty mark that getQuads just set, so the writes below land on an
    // atlas that is not dirty.
    drawAtlas(atlas, 3, 0);
    for (klV3F_C4B_T2F* vertex : {&memory[0].tl, &memory[0].bl, &memory[0].tr, &memory[0].br})
    {
        vertex->colors = blue;
    }
    clear(black);
    drawAtlas(atlas, 1, 0);
    EXPECT_TRUE(pixelNear(8, 8, red));
    // ...and is seen once getQuads marks the atlas changed.
    atlas->getQuads();
    clear(black);
    drawAtlas(atlas, 1, 0);
    EXPECT_TRUE(pixelNear(8, 8, blue));

    // Quads beyond the total are not drawn.
    atlas->removeQuadAtIndex(2);
    clear(black);
    atlas->drawQuads();
    EXPECT_TRUE(pixelNear(48, 8, black));
    EXPECT_TRUE(pixelNear(8, 40, green));
}

TEST_F(TextureAtlasTest, WithoutATextureNothingIsDrawn)
{
    // create accepts a null texture.
    KLTextureAtlas* atlas = KLTextureAtlas::create(nullptr, 2);
    ASSERT_NE(atlas, nullptr);
    const klV3F_C4B_T2F_Quad quad = quadAt(0, 0, 16, 16, klColor4BMake(255, 0, 0, 255));
    atlas->updateQuad(&quad, 0);
    const unsigned int draws = drawCallCounter;
    drawAtlas(atlas, 1, 0);
    EXPECT_EQ(drawCallCounter, draws);
    EXPECT_TRUE(pixelNear(8, 8, klColor4BMake(0, 0, 0, 255)));
    // The quad written earlier is drawn once a texture is set.
    atlas->setTexture(m_texture);
    drawAtlas(atlas, 1, 0);
    EXPECT_TRUE(pixelNear(8, 8, klColor4BMake(255, 0, 0, 255)));
}

} // namespace
