#pragma once
// Shared pieces of the scene-component tests: the component descriptions of
// fixtures/components/descriptions.json by key, a GL test that finds the fixtures by their
// folder-relative names, and serialize calls with the JSON form of the data.

#include "extensions/Loom/Armature/utils/KLArmatureDataManager.h"
#include "extensions/Loom/components/SerializeData.h"
#include "kiln/base/KLAutoreleasePool.h"
#include "kiln/nodes/KLComponent.h"
#include "kiln/platform/KLFileUtils.h"
#include "kiln/sprites/KLSpriteFrameCache.h"
#include "tests/common/TextureTestSupport.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <fstream>
#include <iterator>
#include <string>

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
