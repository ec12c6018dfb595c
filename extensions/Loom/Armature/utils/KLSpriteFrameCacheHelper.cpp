/*
 * A singleton created on first access that forwards sprite sheet loads to the engine's shared
 * sprite-frame cache. purge deletes it and resets the pointer, so the next access builds a new
 * one.
 */
#include "extensions/Loom/Armature/utils/KLSpriteFrameCacheHelper.h"

#include "kiln/sprites/KLSpriteFrameCache.h"

namespace kiln
{
namespace extension
{

namespace
{
KLSpriteFrameCacheHelper* s_sharedHelper = nullptr;
}

KLSpriteFrameCacheHelper* KLSpriteFrameCacheHelper::sharedSpriteFrameCacheHelper()
{
    if (s_sharedHelper == nullptr)
    {
        s_sharedHelper = new KLSpriteFrameCacheHelper();
    }
    return s_sharedHelper;
}

void KLSpriteFrameCacheHelper::purge()
{
    delete s_sharedHelper;
    s_sharedHelper = nullptr;
}

void KLSpriteFrameCacheHelper::addSpriteFrameFromFile(const char* plistPath, const char* imagePath)
{
    // Passes both paths straight through; the helper itself holds no state.
    KLSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(plistPath, imagePath);
}

} // namespace extension
} // namespace kiln
