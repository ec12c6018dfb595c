// The attribute component: its JSON file read into the document it keeps, and the descriptions
// and files it refuses.
#include "extensions/Loom/components/KLComAttribute.h"
#include "kiln/base/KLDictionary.h"

#include "ComponentTestSupport.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace kiln;
using namespace kiln::extension;
using kiln::test::serializeJson;

namespace
{

// One row of the JSON table: key names the fixture description, loaded is the expected result of
// serializeJson, and name is the component name expected afterwards, whether or not the read
// succeeded.
struct AttributeCase
{
    const char* key;
    bool loaded;
    const char* name;
};

// Prints only the key, so gtest failure messages name the fixture description instead of dumping
// the whole row.
std::ostream& operator<<(std::ostream& out, const AttributeCase& c)
{
    return out << c.key;
}

class AttributeComponentTest : public ::testing::Test
{
protected:
    // Points fixture lookup at files by name before each test creates a component.
    void SetUp() override { kiln::test::findFixturesByName(); }
    // Popping the pool after each test releases the components made with create() in it, so none
    // outlives its test.
    void TearDown() override { KLPoolManager::sharedPoolManager()->pop(); }
};

class AttributeDescriptionTest : public AttributeComponentTest, public ::testing::WithParamInterface<AttributeCase>
{
};

} // namespace

TEST_P(AttributeDescriptionTest, ReadsTheFileItsDescriptionNames)
{
    const AttributeCase& c = GetParam();
    KLComAttribute* component = KLComAttribute::create();
    ASSERT_NE(component, nullptr);
    // The returned result alone picks the branch below: true must leave an object document, false
    // a null document.
    EXPECT_EQ(serializeJson(component, c.key), c.loaded);
    EXPECT_STREQ(component->getName(), c.name);
    const rapidjson::Document& document = component->getDocument();
    // Every fixture that loads holds the same content, lives 3 and "fast" as the second tag, so
    // one set of checks fits all rows.
    if (c.loaded)
    {
        ASSERT_TRUE(document.IsObject());
        EXPECT_EQ(document["lives"].GetInt(), 3);
        EXPECT_STREQ(document["tags"][1].GetString(), "fast");
    }
    else
    {
        // A refused description never leaves a partial document; the name still shows how far
        // reading got, e.g. "stats" for the empty, missing and broken files means the name was
        // taken before the file was read.
        EXPECT_TRUE(document.IsNull());
    }
}

INSTANTIATE_TEST_SUITE_P(Json, AttributeDescriptionTest,
                         ::testing::Values(AttributeCase{"attribute", true, "stats"},
                                           // Any class name is accepted and names the component.
                                           AttributeCase{"attributeWithoutName", true, "CustomAttributes"},
                                           AttributeCase{"attributeOfTypeOne", false, "KLComAttribute"},
                                           AttributeCase{"attributeWithoutType", false, "KLComAttribute"},
                                           AttributeCase{"attributeEmptyFile", false, "stats"},
                                           AttributeCase{"attributeMissingFile", false, "stats"},
                                           AttributeCase{"attributeSyntaxError", false, "stats"},
                                           AttributeCase{"withoutClassName", false, "KLComAttribute"}));

TEST_F(AttributeComponentTest, StartsWithAnEmptyDictionaryAndRefusesDataInNeitherForm)
{
    KLComAttribute* component = KLComAttribute::create();
    // The attribute dictionary exists from creation, empty, before any data arrives.
    ASSERT_NE(component->getAttributes(), nullptr);
    EXPECT_EQ(component->getAttributes()->count(), 0u);
    SerializeData empty;
    // Neither an empty SerializeData nor a null pointer counts as data; both return false and
    // leave the class-name default.
    EXPECT_FALSE(component->serialize(&empty));
    EXPECT_FALSE(component->serialize(nullptr));
    EXPECT_STREQ(component->getName(), "KLComAttribute");
}

TEST_F(AttributeComponentTest, AFailedReadKeepsTheDocumentALaterReadReplacesIt)
{
    KLComAttribute* component = KLComAttribute::create();
    ASSERT_TRUE(serializeJson(component, "attribute"));
    // The malformed read fails, and the next check shows the earlier document with lives 3
    // survived it.
    EXPECT_FALSE(component->readJson(kiln::test::componentFixture("../loom/malformed.json")));
    EXPECT_EQ(component->getDocument()["lives"].GetInt(), 3);
    // A successful read replaces the whole document rather than merging: lives disappears and the
    // new file's animation_data appears.
    ASSERT_TRUE(component->readJson(kiln::test::componentFixture("no_armature.json")));
    EXPECT_FALSE(component->getDocument().HasMember("lives"));
    EXPECT_TRUE(component->getDocument().HasMember("animation_data"));
}

TEST_F(AttributeComponentTest, TheBinaryFormTakesTheFileDataFromPositionThree)
{
    // The attribute description laid out in this component's own member order; the render order
    // below puts other data at position 3.
    kiln::test::BinaryDescription own("attribute", kiln::test::attributeMemberOrder());
    KLComAttribute* component = KLComAttribute::create();
    ASSERT_TRUE(own.serialize(component));
    EXPECT_STREQ(component->getName(), "stats");
    EXPECT_EQ(component->getDocument()["lives"].GetInt(), 3);

    // Laid out as a render component's, position 3 holds no file data.
    kiln::test::BinaryDescription render("attribute", kiln::test::renderMemberOrder());
    KLComAttribute* other = KLComAttribute::create();
    EXPECT_FALSE(render.serialize(other));
    EXPECT_STREQ(other->getName(), "KLComAttribute");

    // Members missing at the end are absent, not read past the description.
    KLComAttribute* shorter = KLComAttribute::create();
    // The limit 3 keeps positions 0 to 2 only, so the file data at position 3 is absent, the read
    // fails and the name stays the class default.
    EXPECT_FALSE(own.serialize(shorter, 3));
    EXPECT_STREQ(shorter->getName(), "KLComAttribute");
    EXPECT_TRUE(shorter->getDocument().IsNull());
}
