/*
 * Tests the process-wide texture cache. It keeps one texture per resolved full path, picks the
 * loader from the file name, leaves no entry after a failed load, gives up its reference on
 * removal or purge, and keeps in-memory images under a key the caller chooses. SetUp adds the
 * fixture folder to the search path so relative names resolve, and makes a fresh temporary folder
 * for files written by place. TearDown undoes the search path and the lookups cached against it,
 * then deletes every file and folder that place recorded.
 */
#include "kiln/base/KLAutoreleasePool.h"
#include "kiln/platform/KLFileUtils.h"
#include "kiln/platform/KLImage.h"
#include "kiln/textures/KLTexture2D.h"
#include "kiln/textures/KLTextureCache.h"
#include "tests/common/TextureTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace kiln;
using kiln::test::TextureGLTest;

namespace
{

// Reads the whole fixture file as raw bytes.
std::string readFixture(const std::string& name)
{
    std::ifstream in(std::string(ORLUNE_FIXTURES) + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class TextureCacheTest : public TextureGLTest
{
protected:
    void SetUp() override
    {
        TextureGLTest::SetUp();
        // mkdtemp rewrites the trailing XXXXXX in place, so the template must be a writable array.
        char dir[] = "/tmp/kl_texture_cache_XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        m_dir = std::string(dir) + "/";
        KLFileUtils::sharedFileUtils()->addSearchPath(ORLUNE_FIXTURES);
        m_cache = KLTextureCache::sharedTextureCache();
    }

    void TearDown() override
    {
        KLFileUtils::sharedFileUtils()->removeSearchPath(ORLUNE_FIXTURES);
        KLFileUtils::sharedFileUtils()->purgeCachedEntries();
        // Files are removed first because rmdir only removes empty directories. The temporary root
        // goes last.
        for (const std::string& file : m_files)
        {
            std::remove(file.c_str());
        }
        for (auto it = m_dirs.rbegin(); it != m_dirs.rend(); ++it)
        {
            rmdir(it->c_str());
        }
        rmdir(m_dir.c_str());
        TextureGLTest::TearDown();
    }

    // Writes the bytes under the temporary folder (creating one sub-folder level) and returns
    // the full path.
    std::string place(const std::string& name, const std::string& bytes)
    {
        // Only the first slash is honoured, so "images.pvr/inside.png" creates the one folder
        // "images.pvr" beneath the temporary root.
        const size_t slash = name.find('/');
        if (slash != std::string::npos)
        {
            const std::string sub = m_dir + name.substr(0, slash);
            mkdir(sub.c_str(), 0700);
            m_dirs.push_back(sub);
        }
        const std::string path = m_dir + name;
        std::ofstream(path, std::ios::binary) << bytes;
        m_files.push_back(path);
        return path;
    }

    KLTextureCache* m_cache = nullptr;
    std::string m_dir;
    std::vector<std::string> m_files;
    std::vector<std::string> m_dirs;
};

TEST_F(TextureCacheTest, OneTexturePerFullPath)
{
    KLTexture2D* relative = m_cache->addImage("images/rgba4x4.png");
    ASSERT_NE(relative, nullptr);
    // The relative and absolute names resolve to the same full path, so the second call returns
    // the cached texture.
    EXPECT_EQ(m_cache->addImage((std::string(ORLUNE_FIXTURES) + "images/rgba4x4.png").c_str()), relative);
    EXPECT_EQ(m_cache->textureForKey("images/rgba4x4.png"), relative);
    EXPECT_EQ(relative->getPixelsWide(), 4u);
    // The cache holds the only reference.
    EXPECT_EQ(relative->retainCount(), 1u);

    KLTexture2D* other = m_cache->addImage("images/rgb4x4.png");
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, relative);
    // The two textures also hold different GL names.
    EXPECT_NE(other->getName(), relative->getName());
}

// The loader is chosen by the lower-cased file name: PVR, ETC (never loads), else an image.
struct RouteCase
{
    const char* name;
    const char* source;
    bool loads;
    // Read only when loads is true.
    KLTexture2DPixelFormat format;
};

TEST_F(TextureCacheTest, LoaderFollowsTheFileName)
{
    // Traced through the cases: "upper.PNG" and "x.png.jpg" load as images. "noext" holds JPEG
    // bytes, has no extension, and still loads as an image. The ".pvr" in a folder name does not
    // choose the PVR loader. PNG bytes fail under ".pvr" and ".pkm" names. PVR bytes fail under
    // ".png", and so does an empty file.
    const RouteCase cases[] = {
        {"upper.PNG", "images/rgba4x4.png", true, kKLTexture2DPixelFormat_RGBA4444},
        {"x.png.jpg", "images/rgba4x4.png", true, kKLTexture2DPixelFormat_RGBA4444},
        {"noext", "images/solid4x4.jpg", true, kKLTexture2DPixelFormat_RGBA4444},
        {"images.pvr/inside.png", "images/rgba4x4.png", true, kKLTexture2DPixelFormat_RGBA4444},
        {"wrapped.PVR.KLZ", "textures/v2_rgba8888_mips.pvr.klz", true, kKLTexture2DPixelFormat_RGBA8888},
        {"wrapped.pvr.gz", "textures/v2_rgba8888_mips.pvr.gz", true, kKLTexture2DPixelFormat_RGBA8888},
        {"etc.pkm", "images/rgba4x4.png", false, kKLTexture2DPixelFormat_RGBA8888},
        {"image.pvr", "images/rgba4x4.png", false, kKLTexture2DPixelFormat_RGBA8888},
        {"corrupt.png", "textures/short.pvr", false, kKLTexture2DPixelFormat_RGBA8888},
        {"empty.png", "", false, kKLTexture2DPixelFormat_RGBA8888},
    };
    // Images take the default alpha format; PVR files keep their own.
    KLTexture2D::setDefaultAlphaPixelFormat(kKLTexture2DPixelFormat_RGBA4444);
    for (const RouteCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // An empty source string writes an empty file instead of a fixture.
        const std::string path = place(c.name, *c.source != '\0' ? readFixture(c.source) : std::string());
        KLTexture2D* texture = m_cache->addImage(path.c_str());
        ASSERT_EQ(texture != nullptr, c.loads);
        // textureForKey agrees with addImage in every case, so a failure leaves no entry behind.
        EXPECT_EQ(m_cache->textureForKey(path.c_str()), texture);
        if (texture != nullptr)
        {
            EXPECT_EQ(texture->getPixelFormat(), c.format);
        }
    }
}

// Nothing exists at path yet, so the first addImage fails.
TEST_F(TextureCacheTest, FailedLoadLeavesNoEntrySoALaterCallTriesAgain)
{
    const std::string path = m_dir + "late.png";
    EXPECT_EQ(m_cache->addImage(path.c_str()), nullptr);
    EXPECT_EQ(m_cache->textureForKey(path.c_str()), nullptr);
    EXPECT_EQ(m_cache->addImage(nullptr), nullptr);
    EXPECT_EQ(m_cache->addImage(""), nullptr);

    // The same path now loads, which shows the earlier failure was not cached.
    place("late.png", readFixture("images/rgb4x4.png"));
    KLTexture2D* texture = m_cache->addImage(path.c_str());
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(m_cache->textureForKey(path.c_str()), texture);
}

TEST_F(TextureCacheTest, RemovingAnEntryReleasesTheCachesReference)
{
    KLTexture2D* texture = m_cache->addImage("images/rgba4x4.png");
    ASSERT_NE(texture, nullptr);
    // The test takes a second reference so the texture outlives its removal from the cache.
    texture->retain();
    // A null key removes nothing.
    m_cache->removeTextureForKey(nullptr);
    m_cache->removeTextureForKey("images/rgba4x4.png");
    EXPECT_EQ(m_cache->textureForKey("images/rgba4x4.png"), nullptr);
    EXPECT_EQ(texture->retainCount(), 1u);

    KLTexture2D* reloaded = m_cache->addImage("images/rgba4x4.png");
    ASSERT_NE(reloaded, nullptr);
    // The old texture is still alive with its own GL name, so reloading makes a new texture.
    EXPECT_NE(reloaded->getName(), texture->getName());
    texture->release();
}

TEST_F(TextureCacheTest, PurgeDropsTheCacheAndItsReferences)
{
    KLTexture2D* texture = m_cache->addImage("images/rgba4x4.png");
    ASSERT_NE(texture, nullptr);
    texture->retain();
    // Only called here, with nothing checked about its output.
    m_cache->dumpCachedTextureInfo();
    // Purging releases the cache's reference. sharedTextureCache afterwards returns a cache
    // without the entry.
    KLTextureCache::purgeSharedTextureCache();
    EXPECT_EQ(texture->retainCount(), 1u);
    EXPECT_EQ(KLTextureCache::sharedTextureCache()->textureForKey("images/rgba4x4.png"), nullptr);
    texture->release();
}

TEST_F(TextureCacheTest, ImagesInMemoryAreKeptUnderTheirKey)
{
    KLImage* white = solidImage(2, 2, klColor4BMake(255, 255, 255, 255));
    KLTexture2D* first = m_cache->addUIImage(white, "kl_2x2_white_image");
    ASSERT_NE(first, nullptr);
    // The same key returns the texture already cached, and no new one is made.
    EXPECT_EQ(m_cache->addUIImage(white, "kl_2x2_white_image"), first);
    EXPECT_EQ(m_cache->textureForKey("kl_2x2_white_image"), first);
    // Stored and autoreleased: the cache keeps the only reference once the pool drains.
    KLPoolManager::sharedPoolManager()->pop();
    EXPECT_EQ(first->retainCount(), 1u);

    // Without a key the caller owns the new texture; nothing is cached.
    KLTexture2D* owned = m_cache->addUIImage(white, nullptr);
    ASSERT_NE(owned, nullptr);
    EXPECT_NE(owned, first);
    EXPECT_EQ(owned->retainCount(), 1u);
    owned->release();

    // An image that makes no texture gives null, never an empty cached texture.
    KLImage* empty = new KLImage();
    // A KLImage built with no content makes no texture, and neither does a null image. Neither
    // call adds an entry.
    EXPECT_EQ(m_cache->addUIImage(empty, "empty_key"), nullptr);
    EXPECT_EQ(m_cache->addUIImage(nullptr, "empty_key"), nullptr);
    EXPECT_EQ(m_cache->textureForKey("empty_key"), nullptr);
    empty->release();
    white->release();
}

} // namespace
