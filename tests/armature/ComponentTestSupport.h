#pragma once
// Shared pieces of the scene-component tests: the component descriptions of
// fixtures/components/descriptions.json by key, a GL test that finds the fixtures by their
// folder-relative names, and serialize calls with the JSON form of the data.

#include "extensions/Loom/Armature/utils/KLArmatureDataManager.h"
#include "extensions/Loom/components/SerializeData.h"
#include "extensions/Loom/reader/LoomLoader.h"
#include "kiln/base/KLAutoreleasePool.h"
#include "kiln/nodes/KLComponent.h"
#include "kiln/platform/KLFileUtils.h"
#include "kiln/sprites/KLSpriteFrameCache.h"
#include "tests/common/LoomTestWriter.h"
#include "tests/common/TextureTestSupport.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kiln
{
namespace test
{

inline std::string componentFixture(const char* name)
{
    return std::string(ORLUNE_FIXTURES) + "components/" + name;
}

// The description stored under the key (a failure when there is none).
inline const rapidjson::Value& componentDescription(const char* key)
{
    static const rapidjson::Document* descriptions = []
    {
        std::ifstream in(componentFixture("descriptions.json"));
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto* document = new rapidjson::Document();
        document->Parse(text.c_str());
        return document;
    }();
    static const rapidjson::Value none;
    EXPECT_TRUE(descriptions->IsObject() && descriptions->HasMember(key)) << key;
    if (!descriptions->IsObject() || !descriptions->HasMember(key))
    {
        return none;
    }
    return (*descriptions)[key];
}

inline bool serializeJson(KLComponent* component, const char* key)
{
    extension::SerializeData data;
    data.jsonValue = &componentDescription(key);
    return component->serialize(&data);
}

// Member orders of the binary form: each component reads its members by position.
inline std::vector<std::string> renderMemberOrder()
{
    return {"__type", "classname", "name", "file", "fileData", "resourcePath", "selectedactionname"};
}
inline std::vector<std::string> audioMemberOrder()
{
    return {"__type", "classname", "name", "file", "fileData", "loop"};
}
inline std::vector<std::string> attributeMemberOrder()
{
    return {"__type", "classname", "name", "fileData"};
}

// One component description in the binary form, as a scene file holds it: written with the
// members in the given order (absent ones as empty texts, as the editor writes every member),
// loaded, and handed out as the SerializeData of its member nodes.
class BinaryDescription
{
public:
    BinaryDescription(const char* key, const std::vector<std::string>& memberOrder)
    {
        rapidjson::Document scene;
        scene.SetObject();
        rapidjson::Value components(rapidjson::kArrayType);
        components.PushBack(rapidjson::Value(componentDescription(key), scene.GetAllocator()), scene.GetAllocator());
        scene.AddMember("components", components, scene.GetAllocator());
        LoomTestWriter writer;
        writer.setMemberOrder("components", memberOrder);
        writer.setMemberOrder("fileData", {"path", "plistFile", "resourceType"});
        std::string error;
        EXPECT_TRUE(writer.write(scene, LoomTestWriter::Body::Compressed, &m_file, &error)) << error;
        EXPECT_TRUE(m_loader.LoadFromBuffer(m_file.data(), m_file.size()));
        extension::LoomNode* root = m_loader.GetRootLoomNode();
        if (root == nullptr || root->GetChildCount() != 1)
        {
            ADD_FAILURE() << key << " did not load";
            return;
        }
        extension::LoomNode* list = root->GetChildArray(&m_loader);
        EXPECT_STREQ(list->GetName(&m_loader), "components");
        m_component = list->GetChildArray(&m_loader);
    }

    // The component's members; with a count, only that many of them.
    extension::SerializeData data(int memberCount = -1)
    {
        extension::SerializeData data;
        if (m_component != nullptr)
        {
            data.loomNode = m_component->GetChildArray(&m_loader);
            data.loomLoader = &m_loader;
            data.loomMemberCount = memberCount >= 0 ? memberCount : m_component->GetChildCount();
        }
        return data;
    }

    bool serialize(KLComponent* component, int memberCount = -1)
    {
        extension::SerializeData given = data(memberCount);
        return component->serialize(&given);
    }

private:
    std::vector<char> m_file;
    extension::LoomLoader m_loader;
    extension::LoomNode* m_component = nullptr;
};

// Makes the fixture folder a search path, so descriptions name files as "sprites/sheet.png".
inline void findFixturesByName()
{
    static const bool added = []
    {
        KLFileUtils::sharedFileUtils()->addSearchPath(ORLUNE_FIXTURES);
        return true;
    }();
    (void)added;
}

class ComponentGLTest : public TextureGLTest
{
protected:
    void SetUp() override
    {
        TextureGLTest::SetUp();
        findFixturesByName();
    }

    void TearDown() override
    {
        KLPoolManager::sharedPoolManager()->pop();
        extension::KLArmatureDataManager::purge();
        KLSpriteFrameCache::purgeSharedSpriteFrameCache();
        TextureGLTest::TearDown();
    }
};

} // namespace test
} // namespace kiln
