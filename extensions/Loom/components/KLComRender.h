#pragma once
// The scene component that gives its owner node something to draw: one render node (a sprite,
// a tile map, a particle system, an armature, or a widget tree inside a touch group) built from
// the component's description by serialize. Entering its owner adds the node as the owner's
// child; leaving removes it again. Registered with the object factory as "KLComRender".

#include "kiln/nodes/KLComponent.h"

#include <rapidjson/document.h>

#include <string>

namespace kiln
{
namespace extension
{

struct ComponentMembers;
struct SerializeData;

class KLComRender : public KLComponent
{
public:
    KLComRender();
    ~KLComRender() override;

    static KLComRender* create();
    static KLObject* createInstance();

    void onEnter() override;
    void onExit() override;
    // Takes a SerializeData*. True when it built a render node, which it then holds; a failure
    // leaves the node it held before. The component takes the description's "name" (else its
    // class name) before anything can fail; data in neither form give false without renaming.
    bool serialize(void* r) override;

    // The render node, not retained for the caller; null while the component holds none.
    virtual KLNode* getNode();
    // Holds the node (retained) in place of the old one (released); null holds none.
    virtual void setNode(KLNode* pNode);

    // Reads a JSON file into the document (whose parse stack the caller chose). False for a null
    // name, an unreadable or empty file, a leading zero byte or a parse error.
    bool readJson(const char* pszFileName, rapidjson::Document& doc);

private:
    bool buildFromFiles(const ComponentMembers& members, const SerializeData& data, const std::string& filePath);
    bool buildSheetSprite(const char* className, const std::string& filePath, const std::string& plistPath);
    bool buildArmature(const SerializeData& data, const std::string& filePath);
    bool buildArmatureFromJson(const SerializeData& data, const std::string& filePath);
    bool buildArmatureFromBinary(const SerializeData& data, const std::string& filePath);
    // Caches the armature file's data, makes the armature and starts the selected movement.
    bool attachArmature(const SerializeData& data, const std::string& filePath, const char* armatureName);
    bool buildWidgetTree(const std::string& filePath);

    KLNode* m_pRender;
};

} // namespace extension
} // namespace kiln
