/*
 * A process-wide registry of armature, animation and texture data, each kept in its own dictionary
 * by name. Every addition is also recorded in a per-config-file KLRelativeData, and
 * removeArmatureFileInfo uses that record to drop everything the file brought in, including its
 * sprite-frame plists and the reader helper's entry. The shared instance is made lazily and torn
 * down by purge, which also purges the two helpers.
 */
#include "extensions/Loom/Armature/utils/KLArmatureDataManager.h"

#include "extensions/Loom/Armature/datas/KLDatas.h"
#include "extensions/Loom/Armature/utils/KLDataReaderHelper.h"
#include "extensions/Loom/Armature/utils/KLSpriteFrameCacheHelper.h"
#include "kiln/base/KLDictionary.h"
#include "kiln/sprites/KLSpriteFrameCache.h"

namespace kiln
{
namespace extension
{

namespace
{

// Owned by the registry itself; purge releases it.
KLArmatureDataManager* s_sharedManager = nullptr;

// A null path and an empty one map to the same key, so their records are shared.
std::string pathKey(const char* path)
{
    return path != nullptr ? std::string(path) : std::string();
}

KLObject* lookup(KLDictionary* dictionary, const char* name)
{
    return dictionary != nullptr && name != nullptr ? dictionary->objectForKey(std::string(name)) : nullptr;
}

void removeEntry(KLDictionary* dictionary, const char* name)
{
    if (dictionary != nullptr && name != nullptr)
    {
        dictionary->removeObjectForKey(std::string(name));
    }
}

void releaseDictionary(KLDictionary*& dictionary)
{
    if (dictionary != nullptr)
    {
        dictionary->release();
        dictionary = nullptr;
    }
}

} // namespace

// When init fails, null is returned and the next call tries again.
KLArmatureDataManager* KLArmatureDataManager::sharedArmatureDataManager()
{
    if (s_sharedManager == nullptr)
    {
        s_sharedManager = new KLArmatureDataManager();
        if (!s_sharedManager->init())
        {
            s_sharedManager->release();
            s_sharedManager = nullptr;
        }
    }
    return s_sharedManager;
}

void KLArmatureDataManager::purge()
{
    KLSpriteFrameCacheHelper::purge();
    KLDataReaderHelper::purge();
    if (s_sharedManager != nullptr)
    {
        // The global is cleared before the release, so it never points at a freed manager.
        KLArmatureDataManager* manager = s_sharedManager;
        s_sharedManager = nullptr;
        manager->release();
    }
}

KLArmatureDataManager::~KLArmatureDataManager()
{
    // The dictionaries are emptied before they are released, so the entries go even if a
    // dictionary is still held elsewhere.
    for (KLDictionary* dictionary : {animationDatas, armatureDatas, textureDatas})
    {
        if (dictionary != nullptr)
        {
            dictionary->removeAllObjects();
        }
    }
    relativeDatas.clear();
    releaseDictionary(animationDatas);
    releaseDictionary(armatureDatas);
    releaseDictionary(textureDatas);
}

bool KLArmatureDataManager::init()
{
    // Owned outright rather than autoreleased: the manager may be created and purged at exit,
    // after the last pool drain.
    armatureDatas = new KLDictionary();
    animationDatas = new KLDictionary();
    textureDatas = new KLDictionary();
    return true;
}

void KLArmatureDataManager::removeArmatureFileInfo(const char* configFilePath)
{
    const std::string path = pathKey(configFilePath);
    // getRelativeData inserts an empty record for an unknown path, so an unknown path removes
    // nothing and the record is then erased.
    KLRelativeData* data = getRelativeData(path.c_str());
    // Names are keys shared by all files, so this removes whatever is now stored under each name,
    // even an entry a later file replaced.
    for (const std::string& name : data->armatures)
    {
        removeArmatureData(name.c_str());
    }
    for (const std::string& name : data->animations)
    {
        removeAnimationData(name.c_str());
    }
    for (const std::string& name : data->textures)
    {
        removeTextureData(name.c_str());
    }
    for (const std::string& plist : data->plistFiles)
    {
        // The plist frames are removed from the engine's shared cache, not from this manager.
        KLSpriteFrameCache::sharedSpriteFrameCache()->removeSpriteFramesFromFile(plist.c_str());
    }
    relativeDatas.erase(path);
    KLDataReaderHelper::sharedDataReaderHelper()->removeConfigFile(path.c_str());
}

void KLArmatureDataManager::addArmatureData(const char* name, KLArmatureData* data, const char* configFilePath)
{
    if (armatureDatas != nullptr && name != nullptr && data != nullptr)
    {
        // The name is recorded on every add, so a repeated add records it twice, while setObject
        // keeps only the latest data under the name.
        getRelativeData(configFilePath)->armatures.push_back(name);
        armatureDatas->setObject(data, name);
    }
}

KLArmatureData* KLArmatureDataManager::getArmatureData(const char* name)
{
    return static_cast<KLArmatureData*>(lookup(armatureDatas, name));
}

void KLArmatureDataManager::removeArmatureData(const char* name)
{
    removeEntry(armatureDatas, name);
}

void KLArmatureDataManager::addAnimationData(const char* name, KLAnimationData* data, const char* configFilePath)
{
    if (animationDatas != nullptr && name != nullptr && data != nullptr)
    {
        getRelativeData(configFilePath)->animations.push_back(name);
        animationDatas->setObject(data, name);
    }
}

KLAnimationData* KLArmatureDataManager::getAnimationData(const char* name)
{
    return static_cast<KLAnimationData*>(lookup(animationDatas, name));
}

void KLArmatureDataManager::removeAnimationData(const char* name)
{
    removeEntry(animationDatas, name);
}

void KLArmatureDataManager::addTextureData(const char* name, KLTextureData* data, const char* configFilePath)
{
    if (textureDatas != nullptr && name != nullptr && data != nullptr)
    {
        getRelativeData(configFilePath)->textures.push_back(name);
        textureDatas->setObject(data, name);
    }
}

KLTextureData* KLArmatureDataManager::getTextureData(const char* name)
{
    return static_cast<KLTextureData*>(lookup(textureDatas, name));
}

void KLArmatureDataManager::removeTextureData(const char* name)
{
    removeEntry(textureDatas, name);
}

void KLArmatureDataManager::addArmatureFileInfo(const char* configFilePath)
{
    // emplace leaves an existing record for the path untouched, so re-adding a file keeps its
    // earlier names.
    addRelativeData(configFilePath);
    autoLoadSpriteFile = true;
    // The reader helper is expected to report what it reads back through the add methods, under
    // this config path.
    KLDataReaderHelper::sharedDataReaderHelper()->addDataFromFile(configFilePath);
}

void KLArmatureDataManager::addRelativeData(const char* configFilePath)
{
    relativeDatas.emplace(pathKey(configFilePath), KLRelativeData());
}

KLRelativeData* KLArmatureDataManager::getRelativeData(const char* configFilePath)
{
    // Creates the record on demand; the returned pointer stays valid until the record is erased,
    // since map nodes do not move.
    return &relativeDatas[pathKey(configFilePath)];
}

void KLArmatureDataManager::addSpriteFrameFromFile(const char* plistPath, const char* imagePath,
                                                   const char* configFilePath)
{
    // Either path being null adds nothing, and nothing is recorded for removal either.
    if (plistPath == nullptr || imagePath == nullptr)
    {
        return;
    }
    // Recorded first so that removing the config file later also removes these frames from the
    // shared cache.
    getRelativeData(configFilePath)->plistFiles.push_back(plistPath);
    KLSpriteFrameCacheHelper::sharedSpriteFrameCacheHelper()->addSpriteFrameFromFile(plistPath, imagePath);
}

} // namespace extension
} // namespace kiln
