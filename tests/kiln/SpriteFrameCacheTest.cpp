/*
 * Checks that the shared sprite frame cache turns each sprite sheet layout into frames with the
 * expected pixel rect, rotation, offset, original size and texture. It also covers aliases, name
 * clashes, lists that cannot be read, missing images and numbers that are not finite. Each test
 * loads through addSpriteFramesWithFile or addSpriteFramesWithDictionary and then looks frames up
 * with spriteFrameByName. The cache is a process-wide singleton, so the fixture purges it after
 * every test and no frames or remembered lists carry over. Textures come from the shared texture
 * cache, so a frame's texture can be compared by pointer with what sheetTexture returns.
 */
#include "kiln/base/KLDictionary.h"
#include "kiln/base/KLString.h"
#include "kiln/sprites/KLSpriteFrame.h"
#include "kiln/sprites/KLSpriteFrameCache.h"
#include "kiln/textures/KLTexture2D.h"
#include "kiln/textures/KLTextureCache.h"
#include "tests/common/TextureTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <unistd.h>

using namespace kiln;
using kiln::test::TextureGLTest;

namespace
{

// Pastes the fixture root macro directly in front of "sprites/", so the root must already end with
// a path separator.
std::string fixture(const char* name)
{
    return std::string(ORLUNE_FIXTURES) + "sprites/" + name;
}

class SpriteFrameCacheTest : public TextureGLTest
{
protected:
    // Purging the singleton first keeps one test's frames out of the next, and doing it before the
    // base TearDown lets the frames go while the base fixture's state still exists.
    void TearDown() override
    {
        KLSpriteFrameCache::purgeSharedSpriteFrameCache();
        TextureGLTest::TearDown();
    }

    // Both helpers go through shared caches, so repeated calls give back the same objects; the
    // pointer comparisons with sheetTexture rely on the texture cache returning the texture it
    // already holds for sheet.png.
    static KLSpriteFrameCache* cache() { return KLSpriteFrameCache::sharedSpriteFrameCache(); }
    static KLTexture2D* sheetTexture()
    {
        return KLTextureCache::sharedTextureCache()->addImage(fixture("sheet.png").c_str());
    }
};

// Every format describes the same three frames of sheet.png; formats 0 and 1 cannot mark a
// frame as rotated and describe rot.png's region as it lies in the image.
struct FrameCase
{
    // The fixture file name passed to fixture(), and the frame key looked up in it.
    const char* plist;
    const char* frame;
    // Expected pixel values; at scale factor 1 the point rect equals this rect as well.
    KLRect rect;
    // True only for formats 2 and 3, whose rot.png rect is then stored with width and height
    // exchanged (8 × 4 instead of 4 × 8).
    bool rotated;
    KLPoint offset;
    KLSize originalSize;
};

// Lets gtest print a failing case by its list and frame names instead of as raw bytes.
std::ostream& operator<<(std::ostream& out, const FrameCase& c)
{
    return out << c.plist << " " << c.frame;
}

// trim.png's offset (1, -1) and original size 8 × 8 place its 4 × 4 region inside a larger image;
// in format 0 the expected width of 8, where the list writes -8, means the reader has to give back
// a positive width.
const FrameCase kFrameCases[] = {
    // Format 0 (no metadata; its image is the list's name with ".png"). trim.png's original
    // width is written as -8.
    {"sheet.plist", "quad.png", KLRect(0, 0, 8, 8), false, KLPoint(0, 0), KLSize(8, 8)},
    {"sheet.plist", "rot.png", KLRect(8, 0, 4, 8), false, KLPoint(0, 0), KLSize(4, 8)},
    {"sheet.plist", "trim.png", KLRect(12, 0, 4, 4), false, KLPoint(1, -1), KLSize(8, 8)},
    {"sheet_format1.plist", "quad.png", KLRect(0, 0, 8, 8), false, KLPoint(0, 0), KLSize(8, 8)},
    {"sheet_format1.plist", "rot.png", KLRect(8, 0, 4, 8), false, KLPoint(0, 0), KLSize(4, 8)},
    {"sheet_format1.plist", "trim.png", KLRect(12, 0, 4, 4), false, KLPoint(1, -1), KLSize(8, 8)},
    {"sheet_format2.plist", "quad.png", KLRect(0, 0, 8, 8), false, KLPoint(0, 0), KLSize(8, 8)},
    {"sheet_format2.plist", "rot.png", KLRect(8, 0, 8, 4), true, KLPoint(0, 0), KLSize(8, 4)},
    {"sheet_format2.plist", "trim.png", KLRect(12, 0, 4, 4), false, KLPoint(1, -1), KLSize(8, 8)},
    {"sheet_format3.plist", "quad.png", KLRect(0, 0, 8, 8), false, KLPoint(0, 0), KLSize(8, 8)},
    {"sheet_format3.plist", "rot.png", KLRect(8, 0, 8, 4), true, KLPoint(0, 0), KLSize(8, 4)},
    {"sheet_format3.plist", "trim.png", KLRect(12, 0, 4, 4), false, KLPoint(1, -1), KLSize(8, 8)},
    // The binary form, whose frames reference the keys and equal values they share.
    {"sheet_format3.bplist", "quad.png", KLRect(0, 0, 8, 8), false, KLPoint(0, 0), KLSize(8, 8)},
    {"sheet_format3.bplist", "rot.png", KLRect(8, 0, 8, 4), true, KLPoint(0, 0), KLSize(8, 4)},
    {"sheet_format3.bplist", "trim.png", KLRect(12, 0, 4, 4), false, KLPoint(1, -1), KLSize(8, 8)},
};

// Parameterized over kFrameCases; it inherits the cache purge, so every case starts from an empty
// cache.
class SpriteSheetFormats : public SpriteFrameCacheTest, public ::testing::WithParamInterface<FrameCase>
{
};

TEST_P(SpriteSheetFormats, FrameHasTheSheetsRectOffsetRotationAndTexture)
{
    const FrameCase& c = GetParam();
    // Each case loads its list afresh because TearDown purged the previous one.
    cache()->addSpriteFramesWithFile(fixture(c.plist).c_str());

    KLSpriteFrame* frame = cache()->spriteFrameByName(c.frame);
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->getRectInPixels().equals(c.rect));
    // The point rect matches the pixel rect only because this fixture runs at scale factor 1.
    EXPECT_TRUE(frame->getRect().equals(c.rect)) << "points equal pixels at scale factor 1";
    EXPECT_EQ(frame->isRotated(), c.rotated);
    EXPECT_TRUE(frame->getOffsetInPixels().equals(c.offset));
    EXPECT_TRUE(frame->getOriginalSizeInPixels().equals(c.originalSize));
    // The image named by the list's metadata, or derived from the list's own name in format 0,
    // must resolve to the very texture cached for sheet.png.
    EXPECT_EQ(frame->getTexture(), sheetTexture());
}

// Fifteen cases: three frames in each of five files.
INSTANTIATE_TEST_SUITE_P(AllFormats, SpriteSheetFormats, ::testing::ValuesIn(kFrameCases));

// Numbers of a frame that are no finite float read as 0 in every format, as text that is no
// number does: the frame never carries infinity or NaN.
struct NoFiniteFrameCase
{
    // Suffix of the generated test name, which must be a valid identifier; hence minus_inf rather
    // than -inf.
    const char* name;
    // The text written into every numeric field of the frame.
    const char* number;
};

std::ostream& operator<<(std::ostream& out, const NoFiniteFrameCase& c)
{
    return out << c.name;
}

class SpriteSheetNoFiniteNumbers : public SpriteFrameCacheTest, public ::testing::WithParamInterface<NoFiniteFrameCase>
{
protected:
    // Builds in memory the smallest sheet the cache reads: one frame under "frame.png" and
    // metadata holding the format as decimal text, so no file or list parser is involved.
    static KLDictionary* sheet(int format, KLDictionary* frame)
    {
        KLDictionary* frames = KLDictionary::create();
        frames->setObject(frame, "frame.png");
        KLDictionary* metadata = KLDictionary::create();
        metadata->setObject(KLString::createWithFormat("%d", format), "format");
        KLDictionary* sheet = KLDictionary::create();
        sheet->setObject(frames, "frames");
        sheet->setObject(metadata, "metadata");
        return sheet;
    }

    // Stores the value as a string object, as a text list would, so the number goes through the
    // cache's own text-to-number conversion.
    static void set(KLDictionary* dictionary, const char* key, const std::string& text)
    {
        dictionary->setObject(KLString::create(text), key);
    }

    // An ASSERT inside a void helper returns only from the helper, so a null frame fails the test
    // without being dereferenced.
    static void expectAllZero(KLSpriteFrame* frame)
    {
        ASSERT_NE(frame, nullptr);
        EXPECT_TRUE(frame->getRectInPixels().equals(KLRectZero));
        EXPECT_TRUE(frame->getOffsetInPixels().equals(KLPointZero));
        EXPECT_TRUE(frame->getOriginalSizeInPixels().equals(KLSizeZero));
    }
};

TEST_P(SpriteSheetNoFiniteNumbers, PlainFormatReadsThemAsZero)
{
    const std::string n = GetParam().number;
    KLDictionary* frame = KLDictionary::create();
    // The original size is read as a whole number ("1e99" as 1), like any integer field.
    for (const char* key : {"x", "y", "width", "height", "offsetX", "offsetY"})
    {
        set(frame, key, n);
    }
    // The texture is passed in, so the metadata needs no image name.
    cache()->addSpriteFramesWithDictionary(sheet(0, frame), sheetTexture());
    expectAllZero(cache()->spriteFrameByName("frame.png"));
}

TEST_P(SpriteSheetNoFiniteNumbers, TextFormatsReadThemAsZero)
{
    const std::string n = GetParam().number;
    KLDictionary* frame = KLDictionary::create();
    set(frame, "frame", "{{" + n + ",0},{0,0}}");
    set(frame, "offset", "{0," + n + "}");
    set(frame, "sourceSize", "{" + n + ",0}");
    // Each bad number sits inside one component of brace-wrapped text, so the parsing of whole
    // rect, point and size strings is tested, not only lone fields.
    cache()->addSpriteFramesWithDictionary(sheet(2, frame), sheetTexture());
    expectAllZero(cache()->spriteFrameByName("frame.png"));
}

// 1e99 and -1e99 lie outside the float range, which is why they count as not finite here; the
// lambda names each instance after its case's name field.
INSTANTIATE_TEST_SUITE_P(SpriteFrameCacheTest, SpriteSheetNoFiniteNumbers,
                         ::testing::Values(NoFiniteFrameCase{"inf", "inf"}, NoFiniteFrameCase{"minus_inf", "-inf"},
                                           NoFiniteFrameCase{"nan", "nan"}, NoFiniteFrameCase{"huge", "1e99"},
                                           NoFiniteFrameCase{"minus_huge", "-1e99"}),
                         [](const ::testing::TestParamInfo<NoFiniteFrameCase>& info)
                         { return std::string(info.param.name); });

TEST_F(SpriteFrameCacheTest, AliasFindsItsFrameUntilTheSheetIsRemoved)
{
    const std::string plist = fixture("sheet_format3.plist");
    cache()->addSpriteFramesWithFile(plist.c_str());
    KLSpriteFrame* quad = cache()->spriteFrameByName("quad.png");
    ASSERT_NE(quad, nullptr);
    // "q" is an alias defined in sheet_format3.plist, and it must return the same frame object as
    // the real name.
    EXPECT_EQ(cache()->spriteFrameByName("q"), quad);
    // An unknown name gives null, not a placeholder frame.
    EXPECT_EQ(cache()->spriteFrameByName("nothing"), nullptr);

    // The alias stays but names a frame that is gone.
    cache()->removeSpriteFramesFromFile(plist.c_str());
    EXPECT_EQ(cache()->spriteFrameByName("quad.png"), nullptr);
    EXPECT_EQ(cache()->spriteFrameByName("q"), nullptr);

    // Removal forgot the list, so it loads again.
    cache()->addSpriteFramesWithFile(plist.c_str());
    ASSERT_NE(cache()->spriteFrameByName("q"), nullptr);
    // After the reload the alias resolves to the new quad.png frame, not to the removed one.
    EXPECT_EQ(cache()->spriteFrameByName("q"), cache()->spriteFrameByName("quad.png"));
}

TEST_F(SpriteFrameCacheTest, FirstSheetDefiningANameWins)
{
    // The second list adds extra.png, but the rect check shows that quad.png keeps the values from
    // the first list.
    cache()->addSpriteFramesWithFile(fixture("sheet_format1.plist").c_str());
    cache()->addSpriteFramesWithFile(fixture("sheet_other.plist").c_str());

    ASSERT_NE(cache()->spriteFrameByName("quad.png"), nullptr);
    EXPECT_TRUE(cache()->spriteFrameByName("quad.png")->getRect().equals(KLRect(0, 0, 8, 8)));
    EXPECT_NE(cache()->spriteFrameByName("extra.png"), nullptr);
}

TEST_F(SpriteFrameCacheTest, TextureFileNameFormLoadsOnlyWithItsImage)
{
    const std::string plist = fixture("sheet_format1.plist");
    // A missing image file adds nothing, and the list is not recorded as loaded, since the call
    // below with the right image does add its frames.
    cache()->addSpriteFramesWithFile(plist.c_str(), fixture("not_there.png").c_str());
    EXPECT_EQ(cache()->spriteFrameByName("quad.png"), nullptr);

    cache()->addSpriteFramesWithFile(plist.c_str(), fixture("sheet.png").c_str());
    ASSERT_NE(cache()->spriteFrameByName("quad.png"), nullptr);
    EXPECT_EQ(cache()->spriteFrameByName("quad.png")->getTexture(), sheetTexture());
}

TEST_F(SpriteFrameCacheTest, UnreadableListsAndMissingImagesAddNothing)
{
    // Cut short, absent, and not a property list at all.
    for (const char* name : {"truncated.plist", "no_such_sheet.plist", "sheet.png"})
    {
        // Each bad file goes through both add forms and removal; none of them may crash or add
        // frames.
        const std::string plist = fixture(name);
        cache()->addSpriteFramesWithFile(plist.c_str());
        // A supplied texture does not rescue a list that cannot be read.
        cache()->addSpriteFramesWithFile(plist.c_str(), sheetTexture());
        cache()->removeSpriteFramesFromFile(plist.c_str());
    }
    EXPECT_EQ(cache()->spriteFrameByName("quad.png"), nullptr);

    // A readable list whose image is missing.
    cache()->addSpriteFramesWithFile(fixture("missing_image.plist").c_str());
    // The list is readable, but its frames are not added when their image cannot be loaded.
    EXPECT_EQ(cache()->spriteFrameByName("lost.png"), nullptr);
}

TEST_F(SpriteFrameCacheTest, ListThatCouldNotBeReadIsReadAgainLater)
{
    // mkdtemp fills in the X's in place, so the buffer must be writable; the list path inside it
    // does not exist yet.
    char dir[] = "/tmp/kl_sprite_sheet_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string plist = std::string(dir) + "/late.plist";

    // This add fails on the absent file and must not remember the path, or the retry below would
    // be skipped as already loaded.
    cache()->addSpriteFramesWithFile(plist.c_str(), sheetTexture());
    EXPECT_EQ(cache()->spriteFrameByName("quad.png"), nullptr);

    {
        // Both streams close at the end of this block, so the file is complete on disk before the
        // cache reads it.
        std::ifstream in(fixture("sheet_format1.plist"));
        std::ofstream out(plist);
        out << std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    cache()->addSpriteFramesWithFile(plist.c_str(), sheetTexture());
    EXPECT_NE(cache()->spriteFrameByName("quad.png"), nullptr);

    std::remove(plist.c_str());
    rmdir(dir);
}

TEST(SpriteFrame, CopyKeepsPixelValuesAndSharesTheTexture)
{
    KLSpriteFrame* frame = new KLSpriteFrame();
    frame->initWithTextureFilename("no_such_image.png", KLRect(1, 2, 3, 4), true, KLPoint(5, -6), KLSize(7, 8));
    KLSpriteFrame* copy = static_cast<KLSpriteFrame*>(frame->copy());
    ASSERT_NE(copy, nullptr);
    // copy hands back an object the caller owns with a retain count of 1, hence the explicit
    // release below.
    EXPECT_EQ(copy->retainCount(), 1u);
    EXPECT_TRUE(copy->getRectInPixels().equals(KLRect(1, 2, 3, 4)));
    EXPECT_TRUE(copy->isRotated());
    EXPECT_TRUE(copy->getOffsetInPixels().equals(KLPoint(5, -6)));
    EXPECT_TRUE(copy->getOriginalSizeInPixels().equals(KLSize(7, 8)));
    // Only the file name is known, and that image does not exist.
    EXPECT_EQ(copy->getTexture(), nullptr);
    copy->release();
    frame->release();
    // A plain TEST has no fixture teardown, so the shared texture cache is purged here to leave no
    // state for later tests.
    KLTextureCache::purgeSharedTextureCache();
}

} // namespace
