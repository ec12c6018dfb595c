/*
 * Keeps the process-wide name-to-frame table filled from sprite sheets. A file load goes through
 * readPropertyList into addSpriteFramesWithDictionary, which takes the format from the metadata,
 * builds each frame with createFrame and, for format 3, records aliases with addAliases.
 * m_pSpriteFrames retains the frames. m_pSpriteFramesAliases maps alias names to frame names as
 * strings, and m_pLoadedFileNames holds the list names that loaded so they are not read twice. The
 * add, remove and lookup methods dereference the three containers, so init must have run first, as
 * sharedSpriteFrameCache ensures.
 */
#include "kiln/sprites/KLSpriteFrameCache.h"

#include "kiln/base/KLArray.h"
#include "kiln/base/KLDictionary.h"
#include "kiln/base/KLString.h"
#include "kiln/platform/KLFileUtils.h"
#include "kiln/sprites/KLSpriteFrame.h"
#include "kiln/textures/KLTextureCache.h"

#include <cmath>
#include <string>

namespace kiln
{

namespace
{

// Null until the first sharedSpriteFrameCache call and again after purgeSharedSpriteFrameCache.
KLSpriteFrameCache* s_sharedSpriteFrameCache = nullptr;

// Formats of the frame descriptions; any other value adds no frames.
constexpr int kFormatPlain = 0;
// Formats 1 and 2 keep geometry as text read with the KL*FromString parsers, and only format 2
// honours "rotated"; format 3 uses its own keys and may list aliases.
constexpr int kFormatRects = 1;
constexpr int kFormatRotated = 2;
constexpr int kFormatAliases = 3;

// The property list under the name's full path, owned by the caller; null when unreadable.
KLDictionary* readPropertyList(const char* name)
{
    // Only this read uses the resolved path; the loaded set records the name as the caller passed
    // it.
    const std::string fullPath = KLFileUtils::sharedFileUtils()->fullPathForFilename(name);
    return KLDictionary::createWithContentsOfFileThreadSafe(fullPath.c_str());
}

KLDictionary* dictionaryFor(const KLDictionary* dictionary, const char* key)
{
    // Null when the key is absent or its value is not a dictionary.
    return dynamic_cast<KLDictionary*>(dictionary->objectForKey(key));
}

// A number of a frame description; one that is no finite float ("inf", "nan", "1e99") reads as
// 0, as any text that is no number does, and as the text forms of the other formats give.
float numberFor(const KLDictionary* dictionary, const char* key)
{
    const float value = dictionary->valueForKey(key)->floatValue();
    return std::isfinite(value) ? value : 0.0f;
}

const char* textFor(const KLDictionary* dictionary, const char* key)
{
    return dictionary->valueForKey(key)->getCString();
}

// The image next to a sheet without "textureFileName": the sheet's name with its extension
// replaced by ".png". Only a dot in the file name counts, not one in a folder name.
std::string defaultTextureName(const std::string& plist)
{
    std::string name = plist;
    const size_t slash = name.find_last_of('/');
    const size_t dot = name.find_last_of('.');
    // "ui/hero.plist" becomes "ui/hero.png", while for "sheets.v2/hero" the last dot comes before
    // the last slash, so nothing is erased and the result is "sheets.v2/hero.png".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
    {
        name.erase(dot);
    }
    return name + ".png";
}

} // namespace

KLSpriteFrameCache::KLSpriteFrameCache()
    : m_pSpriteFrames(nullptr), m_pSpriteFramesAliases(nullptr), m_pLoadedFileNames(nullptr)
{
}

KLSpriteFrameCache::~KLSpriteFrameCache()
{
    if (m_pSpriteFrames != nullptr)
    {
        m_pSpriteFrames->release();
    }
    if (m_pSpriteFramesAliases != nullptr)
    {
        m_pSpriteFramesAliases->release();
    }
    delete m_pLoadedFileNames;
}

KLSpriteFrameCache* KLSpriteFrameCache::sharedSpriteFrameCache()
{
    if (s_sharedSpriteFrameCache == nullptr)
    {
        // init runs before the pointer is handed out, so every caller sees the containers in
        // place.
        s_sharedSpriteFrameCache = new KLSpriteFrameCache();
        s_sharedSpriteFrameCache->init();
    }
    return s_sharedSpriteFrameCache;
}

void KLSpriteFrameCache::purgeSharedSpriteFrameCache()
{
    KLSpriteFrameCache* cache = s_sharedSpriteFrameCache;
    // Cleared before the release, so a second purge does nothing and the next
    // sharedSpriteFrameCache builds a fresh, empty instance.
    s_sharedSpriteFrameCache = nullptr;
    if (cache != nullptr)
    {
        cache->release();
    }
}

bool KLSpriteFrameCache::init()
{
    // Calling init again keeps the existing containers and the frames in them.
    if (m_pSpriteFrames == nullptr)
    {
        m_pSpriteFrames = new KLDictionary();
    }
    if (m_pSpriteFramesAliases == nullptr)
    {
        m_pSpriteFramesAliases = new KLDictionary();
    }
    if (m_pLoadedFileNames == nullptr)
    {
        m_pLoadedFileNames = new std::set<std::string>();
    }
    return true;
}

KLSpriteFrame* KLSpriteFrameCache::createFrame(KLObject* description, int format, KLTexture2D* pobTexture)
{
    const KLDictionary* frameDict = dynamic_cast<KLDictionary*>(description);
    if (frameDict == nullptr)
    {
        return nullptr;
    }

    KLRect rect;
    bool rotated = false;
    KLPoint offset;
    KLSize originalSize;
    switch (format)
    {
    case kFormatPlain:
    {
        rect = KLRect(numberFor(frameDict, "x"), numberFor(frameDict, "y"), numberFor(frameDict, "width"),
                      numberFor(frameDict, "height"));
        offset = KLPoint(numberFor(frameDict, "offsetX"), numberFor(frameDict, "offsetY"));
        // Some tools write negative original sizes; the size is what counts.
        const double originalWidth = frameDict->valueForKey("originalWidth")->intValue();
        const double originalHeight = frameDict->valueForKey("originalHeight")->intValue();
        originalSize =
            KLSize(static_cast<float>(std::fabs(originalWidth)), static_cast<float>(std::fabs(originalHeight)));
        break;
    }
    case kFormatRects:
    case kFormatRotated:
        rect = KLRectFromString(textFor(frameDict, "frame"));
        // Format 1 ignores a "rotated" key even when one is present.
        rotated = format == kFormatRotated && frameDict->valueForKey("rotated")->boolValue();
        offset = KLPointFromString(textFor(frameDict, "offset"));
        originalSize = KLSizeFromString(textFor(frameDict, "sourceSize"));
        break;
    case kFormatAliases:
    {
        const KLSize spriteSize = KLSizeFromString(textFor(frameDict, "spriteSize"));
        const KLRect textureRect = KLRectFromString(textFor(frameDict, "textureRect"));
        // The origin comes from textureRect but the size from spriteSize: textureRect
        // {{2,4},{99,99}} with spriteSize {30,40} gives rect (2,4,30,40).
        rect = KLRect(textureRect.origin.x, textureRect.origin.y, spriteSize.width, spriteSize.height);
        rotated = frameDict->valueForKey("textureRotated")->boolValue();
        offset = KLPointFromString(textFor(frameDict, "spriteOffset"));
        originalSize = KLSizeFromString(textFor(frameDict, "spriteSourceSize"));
        break;
    }
    default:
        return nullptr;
    }

    // Returned with the creation reference, which the caller gives up once the frame dictionary
    // holds the frame.
    KLSpriteFrame* frame = new KLSpriteFrame();
    frame->initWithTexture(pobTexture, rect, rotated, offset, originalSize);
    return frame;
}

void KLSpriteFrameCache::addAliases(KLObject* description, const char* frameName)
{
    const KLDictionary* frameDict = dynamic_cast<KLDictionary*>(description);
    if (frameDict == nullptr)
    {
        return;
    }
    KLArray* aliases = dynamic_cast<KLArray*>(frameDict->objectForKey("aliases"));
    KLObject* object = nullptr;
    KLARRAY_FOREACH(aliases, object)
    {
        const KLString* alias = dynamic_cast<KLString*>(object);
        if (alias == nullptr)
        {
            continue;
        }
        KLString* target = new KLString(frameName);
        // The alias points to a frame name rather than a frame, so it is resolved at lookup time
        // and finds nothing once that frame is removed.
        m_pSpriteFramesAliases->setObject(target, alias->m_sString);
        target->release();
    }
}

void KLSpriteFrameCache::addSpriteFramesWithDictionary(KLDictionary* dictionary, KLTexture2D* pobTexture)
{
    if (dictionary == nullptr)
    {
        return;
    }
    const KLDictionary* metadata = dictionaryFor(dictionary, "metadata");
    const KLDictionary* frames = dictionaryFor(dictionary, "frames");
    if (frames == nullptr)
    {
        return;
    }
    // Without metadata the sheet is read as format 0.
    const int format = metadata != nullptr ? metadata->valueForKey("format")->intValue() : kFormatPlain;
    // An unknown format rejects the whole sheet before any frame is added.
    if (format < kFormatPlain || format > kFormatAliases)
    {
        return;
    }

    KLDictElement* element = nullptr;
    KLDICT_FOREACH(frames, element)
    {
        const char* name = element->getStrKey();
        // The first definition of a name wins; a later duplicate is skipped together with its
        // aliases, because addAliases is only reached for frames that were added.
        if (m_pSpriteFrames->objectForKey(name) != nullptr)
        {
            continue;
        }
        KLSpriteFrame* frame = createFrame(element->getObject(), format, pobTexture);
        if (frame == nullptr)
        {
            continue;
        }
        m_pSpriteFrames->setObject(frame, name);
        // The dictionary now retains the frame, so the creation reference is given up.
        frame->release();
        if (format == kFormatAliases)
        {
            addAliases(element->getObject(), name);
        }
    }
}

void KLSpriteFrameCache::addSpriteFramesWithFile(const char* pszPlist, KLTexture2D* pobTexture)
{
    // Loaded lists are matched by the exact string passed, so two spellings of one file are both
    // read; the first-wins rule still keeps their frames from replacing each other.
    if (pszPlist == nullptr || m_pLoadedFileNames->count(pszPlist) != 0)
    {
        return;
    }
    KLDictionary* dictionary = readPropertyList(pszPlist);
    if (dictionary == nullptr)
    {
        return;
    }
    addSpriteFramesWithDictionary(dictionary, pobTexture);
    // Recorded only after a successful read; an unreadable list can be tried again.
    m_pLoadedFileNames->insert(pszPlist);
    dictionary->release();
}

void KLSpriteFrameCache::addSpriteFramesWithFile(const char* pszPlist, const char* textureFileName)
{
    KLTexture2D* texture = KLTextureCache::sharedTextureCache()->addImage(textureFileName);
    if (texture != nullptr)
    {
        addSpriteFramesWithFile(pszPlist, texture);
    }
}

void KLSpriteFrameCache::addSpriteFramesWithFile(const char* pszPlist)
{
    if (pszPlist == nullptr || m_pLoadedFileNames->count(pszPlist) != 0)
    {
        return;
    }
    KLDictionary* dictionary = readPropertyList(pszPlist);
    if (dictionary == nullptr)
    {
        return;
    }

    std::string texturePath;
    if (const KLDictionary* metadata = dictionaryFor(dictionary, "metadata"))
    {
        texturePath = textFor(metadata, "textureFileName");
    }
    if (!texturePath.empty())
    {
        // The name is resolved against the property list's location, so a sheet and its image can
        // sit in the same folder.
        texturePath = KLFileUtils::sharedFileUtils()->fullPathFromRelativeFile(texturePath.c_str(), pszPlist);
    }
    else
    {
        texturePath = defaultTextureName(pszPlist);
    }

    KLTexture2D* texture = KLTextureCache::sharedTextureCache()->addImage(texturePath.c_str());
    if (texture != nullptr)
    {
        addSpriteFramesWithDictionary(dictionary, texture);
        // Recorded only when the texture loaded, so a missing image leaves the list free for a
        // retry.
        m_pLoadedFileNames->insert(pszPlist);
    }
    dictionary->release();
}

void KLSpriteFrameCache::removeSpriteFramesFromFile(const char* plist)
{
    if (plist == nullptr)
    {
        return;
    }
    KLDictionary* dictionary = readPropertyList(plist);
    if (dictionary != nullptr)
    {
        removeSpriteFramesFromDictionary(dictionary);
        dictionary->release();
    }
    // Forgotten even when the list could not be read, so a later add always reads it again.
    m_pLoadedFileNames->erase(plist);
}

void KLSpriteFrameCache::removeSpriteFramesFromDictionary(KLDictionary* dictionary)
{
    const KLDictionary* frames = dictionary != nullptr ? dictionaryFor(dictionary, "frames") : nullptr;
    if (frames == nullptr)
    {
        return;
    }
    KLArray* keysToRemove = new KLArray();
    KLDictElement* element = nullptr;
    KLDICT_FOREACH(frames, element)
    {
        // Only names that are actually cached are collected; entries missing from the cache are
        // skipped.
        if (m_pSpriteFrames->objectForKey(element->getStrKey()) != nullptr)
        {
            KLString* key = new KLString(element->getStrKey());
            keysToRemove->addObject(key);
            key->release();
        }
    }
    m_pSpriteFrames->removeObjectsForKeys(keysToRemove);
    keysToRemove->release();
}

KLSpriteFrame* KLSpriteFrameCache::spriteFrameByName(const char* pszName)
{
    if (pszName == nullptr)
    {
        return nullptr;
    }
    // m_pSpriteFrames is filled only by addSpriteFramesWithDictionary with sprite frames, which is
    // what makes this cast hold.
    KLSpriteFrame* frame = static_cast<KLSpriteFrame*>(m_pSpriteFrames->objectForKey(pszName));
    if (frame == nullptr)
    {
        // Aliases are consulted only after a direct miss, so a frame name hides an alias with the
        // same spelling; an alias resolves one step only, straight into the frame table.
        if (const KLString* key = dynamic_cast<KLString*>(m_pSpriteFramesAliases->objectForKey(pszName)))
        {
            frame = static_cast<KLSpriteFrame*>(m_pSpriteFrames->objectForKey(key->m_sString));
        }
    }
    return frame;
}

} // namespace kiln
