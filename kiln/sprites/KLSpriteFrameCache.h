#pragma once
// The shared table of sprite frames by name, filled from sprite-sheet property lists and
// consulted by sprites, widgets and animations. A sheet is a dictionary with an optional
// "metadata" dictionary ("format" 0 to 3, "textureFileName") and a "frames" dictionary of
// frame name to frame description; format 3 frames may name aliases. The first sheet that
// defines a name wins. Missing or unreadable property lists and images add nothing and
// report nothing. Main thread only.

#include "kiln/base/KLObject.h"

#include <set>
#include <string>

namespace kiln
{

class KLDictionary;
class KLSpriteFrame;
class KLTexture2D;

class KLSpriteFrameCache : public KLObject
{
public:
    KLSpriteFrameCache();
    ~KLSpriteFrameCache() override;

    // The single instance, created empty on the first call.
    static KLSpriteFrameCache* sharedSpriteFrameCache();
    // Releases the instance with its frames; the next sharedSpriteFrameCache starts empty.
    static void purgeSharedSpriteFrameCache();

    bool init();

    // Adds the frames of a sheet dictionary on the texture (null allowed: frames without a
    // texture). Names already cached are left alone.
    void addSpriteFramesWithDictionary(KLDictionary* dictionary, KLTexture2D* pobTexture);
    // Reads the property list and adds its frames on the texture, unless the list was loaded
    // before. An unreadable list adds nothing and is not recorded as loaded.
    void addSpriteFramesWithFile(const char* pszPlist, KLTexture2D* pobTexture);
    // The same with the texture cache's texture of the image; nothing when the image does
    // not load.
    void addSpriteFramesWithFile(const char* pszPlist, const char* textureFileName);
    // The texture is the metadata's "textureFileName" next to the property list, or else the
    // property list's name with ".png" for its extension. Nothing is added or recorded when
    // the list or the texture cannot be loaded, so a later call tries again.
    void addSpriteFramesWithFile(const char* pszPlist);

    // Removes every cached frame that the list's "frames" names and forgets the list as
    // loaded. Aliases stay.
    void removeSpriteFramesFromFile(const char* plist);
    // Removes every cached frame that the dictionary's "frames" names.
    void removeSpriteFramesFromDictionary(KLDictionary* dictionary);

    // The frame of the name or, failing that, of the frame name the alias stands for; null
    // when neither is cached.
    KLSpriteFrame* spriteFrameByName(const char* pszName);

private:
    KLSpriteFrameCache(const KLSpriteFrameCache&) = delete;
    KLSpriteFrameCache& operator=(const KLSpriteFrameCache&) = delete;

    // Builds one frame of a sheet of the given format; null for a description that is no
    // dictionary.
    KLSpriteFrame* createFrame(KLObject* description, int format, KLTexture2D* pobTexture);
    void addAliases(KLObject* description, const char* frameName);

    KLDictionary* m_pSpriteFrames;
    KLDictionary* m_pSpriteFramesAliases;
    std::set<std::string>* m_pLoadedFileNames;
};

} // namespace kiln
