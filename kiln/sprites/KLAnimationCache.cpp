/*
 * Keeps the process-wide animation cache. sharedAnimationCache lazily makes the single instance
 * with an empty dictionary, and animationByName looks names up in that dictionary.
 * purgeSharedAnimationCache clears the pointer before releasing the instance, so a later call
 * builds a fresh one.
 */
#include "kiln/sprites/KLAnimationCache.h"

#include "kiln/base/KLDictionary.h"
#include "kiln/sprites/KLAnimation.h"

namespace kiln
{

namespace
{
KLAnimationCache* s_sharedAnimationCache = nullptr;
} // namespace

KLAnimationCache::KLAnimationCache() : m_pAnimations(nullptr) {}

KLAnimationCache::~KLAnimationCache()
{
    if (m_pAnimations != nullptr)
    {
        m_pAnimations->release();
    }
}

KLAnimationCache* KLAnimationCache::sharedAnimationCache()
{
    if (s_sharedAnimationCache == nullptr)
    {
        s_sharedAnimationCache = new KLAnimationCache();
        s_sharedAnimationCache->init();
    }
    return s_sharedAnimationCache;
}

void KLAnimationCache::purgeSharedAnimationCache()
{
    KLAnimationCache* cache = s_sharedAnimationCache;
    // The static is cleared before the release, so no call made while the instance is torn down
    // can hand it out again.
    s_sharedAnimationCache = nullptr;
    if (cache != nullptr)
    {
        cache->release();
    }
}

bool KLAnimationCache::init()
{
    // A second init keeps the existing dictionary and its contents.
    if (m_pAnimations == nullptr)
    {
        m_pAnimations = new KLDictionary();
    }
    return true;
}

KLAnimation* KLAnimationCache::animationByName(const char* name)
{
    if (name == nullptr)
    {
        return nullptr;
    }
    return static_cast<KLAnimation*>(m_pAnimations->objectForKey(name));
}

} // namespace kiln
