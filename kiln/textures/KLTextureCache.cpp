/*
 * Loads textures from files or in-memory images and keeps them in one dictionary keyed by resolved
 * full path. The shared instance is created lazily and can be purged. addImage resolves the path,
 * returns a cached entry if one exists, otherwise picks a loader from the lower-cased file name,
 * builds the texture and stores it only when loading succeeded.
 */
#include "kiln/textures/KLTextureCache.h"

#include "kiln/base/KLDictionary.h"
#include "kiln/platform/KLFileUtils.h"
#include "kiln/platform/KLImage.h"
#include "kiln/textures/KLTexture2D.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace kiln
{

namespace
{

KLTextureCache* s_sharedTextureCache = nullptr;

enum class Loader
{
    PVR,
    ETC,
    Image,
};

// Formats are told by the file name; a folder called "x.pvr" must not turn every image below
// it into a PVR file.
std::string lowerCaseFileName(const std::string& path)
{
    // "/a/x.pvr/b.PNG" yields "b.png".
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name;
}

Loader loaderForName(const std::string& name, KLImage::EImageFormat* imageFormat)
{
    // The extension may appear anywhere in the name, so "a.pvr.ccz" counts as PVR. PVR is tested
    // before every image extension.
    auto has = [&name](const char* extension) { return name.find(extension) != std::string::npos; };
    if (has(".pvr"))
    {
        return Loader::PVR;
    }
    if (has(".pkm"))
    {
        return Loader::ETC;
    }
    if (has(".png"))
    {
        *imageFormat = KLImage::kImageFormatPNG;
    }
    else if (has(".jpg") || has(".jpeg"))
    {
        *imageFormat = KLImage::kImageFormatJPEG;
    }
    else if (has(".tif") || has(".tiff"))
    {
        *imageFormat = KLImage::kImageFormatTIFF;
    }
    else if (has(".webp"))
    {
        *imageFormat = KLImage::kImageFormatWEBP;
    }
    else
    {
        *imageFormat = KLImage::kImageFormatUnknown;
    }
    return Loader::Image;
}

std::string fullPathOf(const char* name)
{
    return KLFileUtils::sharedFileUtils()->fullPathForFilename(name);
}

} // namespace

KLTextureCache::KLTextureCache() : m_pTextures(new KLDictionary()) {}

KLTextureCache::~KLTextureCache()
{
    m_pTextures->release();
}

KLTextureCache* KLTextureCache::sharedTextureCache()
{
    if (s_sharedTextureCache == nullptr)
    {
        s_sharedTextureCache = new KLTextureCache();
    }
    return s_sharedTextureCache;
}

void KLTextureCache::purgeSharedTextureCache()
{
    KLTextureCache* cache = s_sharedTextureCache;
    // The pointer is cleared before the release, so a call to sharedTextureCache made during the
    // release builds a new cache instead of returning the one being destroyed.
    s_sharedTextureCache = nullptr;
    if (cache != nullptr)
    {
        cache->release();
    }
}

KLTexture2D* KLTextureCache::addImage(const char* path)
{
    if (path == nullptr)
    {
        return nullptr;
    }
    // The full path is the key, so two names that resolve to one file share one entry.
    const std::string fullPath = fullPathOf(path);
    if (fullPath.empty())
    {
        return nullptr;
    }
    if (KLTexture2D* cached = static_cast<KLTexture2D*>(m_pTextures->objectForKey(fullPath)))
    {
        return cached;
    }

    KLImage::EImageFormat imageFormat = KLImage::kImageFormatUnknown;
    const Loader loader = loaderForName(lowerCaseFileName(fullPath), &imageFormat);

    KLTexture2D* texture = new KLTexture2D();
    bool ok = false;
    switch (loader)
    {
    case Loader::PVR:
        ok = texture->initWithPVRFile(fullPath.c_str());
        break;
    case Loader::ETC:
        ok = texture->initWithETCFile(fullPath.c_str());
        break;
    case Loader::Image:
    {
        KLImage* image = new KLImage();
        // Decoding is skipped when the file cannot be read, and the image is released on either
        // outcome.
        ok = image->initWithImageFile(fullPath.c_str(), imageFormat) && texture->initWithImage(image);
        image->release();
        break;
    }
    }
    if (!ok)
    {
        texture->release();
        return nullptr;
    }

    m_pTextures->setObject(texture, fullPath);
    // Either way the construction reference is given up, so the dictionary entry keeps the texture
    // alive.
    if (loader == Loader::Image)
    {
        texture->release();
    }
    else
    {
        texture->autorelease();
    }
    return texture;
}

KLTexture2D* KLTextureCache::addUIImage(KLImage* image, const char* key)
{
    std::string fullPath;
    if (key != nullptr)
    {
        fullPath = fullPathOf(key);
        if (KLTexture2D* cached = static_cast<KLTexture2D*>(m_pTextures->objectForKey(fullPath)))
        {
            return cached;
        }
    }

    // A texture that could not be made is neither cached nor handed out: nothing may draw
    // with an empty texture.
    KLTexture2D* texture = new KLTexture2D();
    if (!texture->initWithImage(image))
    {
        texture->release();
        return nullptr;
    }
    if (key != nullptr)
    {
        m_pTextures->setObject(texture, fullPath);
        texture->autorelease();
    }
    return texture;
}

KLTexture2D* KLTextureCache::textureForKey(const char* key)
{
    if (key == nullptr)
    {
        return nullptr;
    }
    return static_cast<KLTexture2D*>(m_pTextures->objectForKey(fullPathOf(key)));
}

void KLTextureCache::removeTextureForKey(const char* textureKeyName)
{
    if (textureKeyName == nullptr)
    {
        return;
    }
    m_pTextures->removeObjectForKey(fullPathOf(textureKeyName));
}

void KLTextureCache::dumpCachedTextureInfo()
{
    unsigned int count = 0;
    unsigned long totalBytes = 0;
    KLDictElement* element = nullptr;
    KLDICT_FOREACH(m_pTextures, element)
    {
        KLTexture2D* texture = static_cast<KLTexture2D*>(element->getObject());
        const int bitsPerPixel = texture->bitsPerPixelForFormat();
        // A 256 × 256 RGBA4444 texture counts 256 × 256 × 16 / 8 = 131072 bytes; a format
        // reporting -1 counts 0.
        const unsigned long bytes = static_cast<unsigned long>(texture->getPixelsWide()) * texture->getPixelsHigh() *
                                    static_cast<unsigned long>(bitsPerPixel > 0 ? bitsPerPixel : 0) / 8;
        totalBytes += bytes;
        ++count;
    }
    // The figures are gathered for a diagnostic listing that this program does not print.
    (void)count;
    (void)totalBytes;
}

} // namespace kiln
