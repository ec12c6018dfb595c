#pragma once
// The shared table of loaded textures, keyed by full path, so that everything that names the
// same image file shares one GL texture. The loader is picked by the file name: PVR files
// (also inside KLZ or gzip) through KLTexturePVR, ETC ".pkm" files (which never load here)
// through KLTextureETC, every other image through KLImage. Images already in memory are
// stored under a key of the caller's choice. Loading is synchronous; a failed load leaves no
// entry, so a later call tries again. Main thread only.

#include "kiln/base/KLObject.h"

namespace kiln
{

class KLDictionary;
class KLImage;
class KLTexture2D;

class KLTextureCache : public KLObject
{
public:
    KLTextureCache();
    ~KLTextureCache() override;

    // The single instance, created with an empty table on the first call.
    static KLTextureCache* sharedTextureCache();
    // Releases the instance and with it the cache's references to the textures; the next
    // sharedTextureCache starts empty.
    static void purgeSharedTextureCache();

    // The texture of an image file, loaded on first use and owned by the cache; null when the
    // file cannot be found or decoded.
    KLTexture2D* addImage(const char* path);
    // A texture made from an image in memory. With a key, a texture already cached under the
    // key is returned, and a new one is stored under it (owned by the cache). Without a key
    // the caller owns the one reference of the new texture. Null when no texture can be made
    // from the image.
    KLTexture2D* addUIImage(KLImage* image, const char* key);
    // The texture stored under the key's full path, or null.
    KLTexture2D* textureForKey(const char* key);
    // Drops the entry under the key's full path; nothing for a null key.
    void removeTextureForKey(const char* textureKeyName);
    // Walks the cached textures; prints nothing.
    void dumpCachedTextureInfo();

private:
    KLTextureCache(const KLTextureCache&) = delete;
    KLTextureCache& operator=(const KLTextureCache&) = delete;

    KLDictionary* m_pTextures;
};

} // namespace kiln
