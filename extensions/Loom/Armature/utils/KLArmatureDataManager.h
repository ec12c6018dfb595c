#pragma once
// The process-wide cache of armature file data: armature, animation and texture data by name,
// plus, per armature file (its config file path), the record of what that file added, so that
// one file's data can be taken out again. A name stored by two files is kept once (the later
// object) and leaves the cache when either file is removed. Main thread only.

#include "kiln/base/KLObject.h"

#include <map>
#include <string>
#include <vector>

namespace kiln
{

class KLDictionary;

namespace extension
{

class KLArmatureData;
class KLAnimationData;
class KLTextureData;

// What one armature file added; a name may be listed more than once.
struct KLRelativeData
{
    std::vector<std::string> plistFiles;
    std::vector<std::string> armatures;
    std::vector<std::string> animations;
    std::vector<std::string> textures;
};

class KLArmatureDataManager : public KLObject
{
public:
    // The shared manager, created and initialised on the first call after start or a purge;
    // null when initialisation fails.
    static KLArmatureDataManager* sharedArmatureDataManager();
    // Deletes the sprite-frame helper, purges the data reader and destroys the shared manager
    // with everything it caches. Sprite frames already loaded stay in the engine's cache.
    static void purge();

    KLArmatureDataManager() = default;
    ~KLArmatureDataManager() override;

    virtual bool init();
    // Removes the data and sprite frames the file added, forgets its record and has the data
    // reader forget the file, so that adding it again reads it again.
    virtual void removeArmatureFileInfo(const char* configFilePath);

    // Each add lists the name under the file's record and stores the object under the name,
    // retained, replacing (and releasing) an object stored under that name before.
    void addArmatureData(const char* name, KLArmatureData* data, const char* configFilePath = "");
    KLArmatureData* getArmatureData(const char* name);
    // Removes the entry only; the file records stay as they are.
    void removeArmatureData(const char* name);

    void addAnimationData(const char* name, KLAnimationData* data, const char* configFilePath = "");
    KLAnimationData* getAnimationData(const char* name);
    void removeAnimationData(const char* name);

    void addTextureData(const char* name, KLTextureData* data, const char* configFilePath = "");
    KLTextureData* getTextureData(const char* name);
    void removeTextureData(const char* name);

    // Records the file, switches automatic sprite-sheet loading on for good, then has the data
    // reader load the file (once until it is removed).
    void addArmatureFileInfo(const char* configFilePath);
    // Creates an empty record for the file when it has none.
    void addRelativeData(const char* configFilePath);
    // The file's record, created empty when missing; valid until the record is erased.
    KLRelativeData* getRelativeData(const char* configFilePath);
    // Lists the property list under the file, then loads the sheet into the sprite-frame cache.
    void addSpriteFrameFromFile(const char* plistPath, const char* imagePath, const char* configFilePath = "");

    bool isAutoLoadSpriteFile() const { return autoLoadSpriteFile; }

private:
    KLArmatureDataManager(const KLArmatureDataManager&) = delete;
    KLArmatureDataManager& operator=(const KLArmatureDataManager&) = delete;

    KLDictionary* armatureDatas = nullptr;
    KLDictionary* animationDatas = nullptr;
    KLDictionary* textureDatas = nullptr;
    bool autoLoadSpriteFile = false;
    std::map<std::string, KLRelativeData> relativeDatas;
};

} // namespace extension
} // namespace kiln
