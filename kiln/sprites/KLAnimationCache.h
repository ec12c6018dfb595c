#pragma once
// The shared table of animations by name that sprites consult to show one frame of a named
// animation. Nothing in the engine fills it, so lookups find nothing. Main thread only.

#include "kiln/base/KLObject.h"

namespace kiln
{

class KLAnimation;
class KLDictionary;

class KLAnimationCache : public KLObject
{
public:
    KLAnimationCache();
    ~KLAnimationCache() override;

    // The single instance, created empty on the first call.
    static KLAnimationCache* sharedAnimationCache();
    // Releases the instance; the next sharedAnimationCache starts empty.
    static void purgeSharedAnimationCache();

    bool init();

    // The animation stored under the name, or null.
    KLAnimation* animationByName(const char* name);

private:
    KLAnimationCache(const KLAnimationCache&) = delete;
    KLAnimationCache& operator=(const KLAnimationCache&) = delete;

    KLDictionary* m_pAnimations;
};

} // namespace kiln
