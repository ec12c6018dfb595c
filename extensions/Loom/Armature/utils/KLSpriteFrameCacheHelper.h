#pragma once
// The armature subsystem's door to the engine's sprite-frame cache: sprite sheets named by
// armature files are loaded through here. Main thread only.

namespace kiln
{
namespace extension
{

class KLSpriteFrameCacheHelper
{
public:
    // The shared helper, allocated on the first call.
    static KLSpriteFrameCacheHelper* sharedSpriteFrameCacheHelper();
    // Deletes the shared helper; the next sharedSpriteFrameCacheHelper makes a new one.
    static void purge();

    // Loads the sheet's frames on the image's texture, unless the list was loaded before.
    void addSpriteFrameFromFile(const char* plistPath, const char* imagePath);

private:
    KLSpriteFrameCacheHelper() = default;
    ~KLSpriteFrameCacheHelper() = default;
    KLSpriteFrameCacheHelper(const KLSpriteFrameCacheHelper&) = delete;
    KLSpriteFrameCacheHelper& operator=(const KLSpriteFrameCacheHelper&) = delete;
};

} // namespace extension
} // namespace kiln
