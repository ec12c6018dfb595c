// The object factory and the names registered with it. Every widget class adds its row to the
// table below.
#include "extensions/widgets/ObjectFactory.h"
#include "extensions/widgets/Widget.h"
#include "kiln/base/KLAutoreleasePool.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <type_traits>

using namespace kiln;
using kiln::extension::ObjectFactory;
using kiln::ui::Widget;

namespace
{

// One row of the parameter table: the name handed to createObject and what the new widget's
// getDescription must return.
struct Registration
{
    // Key passed to createObject; UnregisteredNamesGiveNull shows "layout" misses, so the lookup
    // is case-sensitive.
    const char* name;
    // What getDescription of the new widget answers: its class name.
    const char* description;
};

// Prints only the name, so gtest's parameter output and failure messages show which registration
// failed.
std::ostream& operator<<(std::ostream& out, const Registration& r)
{
    return out << r.name;
}

class WidgetRegistrationTest : public ::testing::TestWithParam<Registration>
{
protected:
    void TearDown() override { KLPoolManager::sharedPoolManager()->pop(); }
};

class ObjectFactoryTest : public ::testing::Test
{
protected:
    void TearDown() override { KLPoolManager::sharedPoolManager()->pop(); }
};

// Creators for TInfo entries. The distinct m_nScriptID values (1 here, 2 in makeSecond) let a test
// tell which creator ran, and both hand back an autoreleased object as the factory's widget
// creators do.
KLObject* makeFirst()
{
    KLObject* object = new KLObject();
    object->m_nScriptID = 1;
    return object->autorelease();
}

KLObject* makeSecond()
{
    KLObject* object = new KLObject();
    object->m_nScriptID = 2;
    return object->autorelease();
}

// dynamic_cast turns both null and a plain KLObject, such as those from makeFirst, into the marker
// string instead of a bad call.
std::string descriptionOf(KLObject* object)
{
    auto* widget = dynamic_cast<Widget*>(object);
    return widget != nullptr ? widget->getDescription() : std::string("<not a widget>");
}

} // namespace

// Two calls with one name must give two objects, so the factory builds a new widget each time
// instead of sharing one. A retain count of 1 with one pending autorelease means the caller owns
// nothing.
TEST_P(WidgetRegistrationTest, NameCreatesANewAutoreleasedWidgetOfItsClass)
{
    const Registration& r = GetParam();
    KLObject* first = ObjectFactory::getInstance()->createObject(r.name);
    KLObject* second = ObjectFactory::getInstance()->createObject(r.name);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(descriptionOf(first), r.description);
    EXPECT_EQ(first->retainCount(), 1u);
    EXPECT_EQ(first->getAutoreleaseCount(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Names, WidgetRegistrationTest,
                         ::testing::Values(Registration{"Layout", "Layout"}, Registration{"Button", "Button"},
                                           Registration{"ImageView", "ImageView"}, Registration{"Label", "Label"},
                                           Registration{"ScrollView", "ScrollView"},
                                           Registration{"ListView", "ListView"}, Registration{"PageView", "PageView"},
                                           Registration{"CheckBox", "CheckBox"},
                                           Registration{"LoadingBar", "LoadingBar"}, Registration{"Slider", "Slider"},
                                           Registration{"LabelAtlas", "LabelAtlas"},
                                           Registration{"LabelBMFont", "LabelBMFont"},
                                           Registration{"TextField", "TextField"}));

// createWidget takes the name by reference and rewrites a legacy name before creating, so "Panel"
// both yields a Layout and becomes "Layout"; createObject has no such mapping and gives null for
// "Panel".
TEST_F(ObjectFactoryTest, LegacyWidgetNamesAreRewrittenOnlyByCreateWidget)
{
    std::string name = "Panel";
    EXPECT_EQ(descriptionOf(ObjectFactory::getInstance()->createWidget(name)), "Layout");
    EXPECT_EQ(name, "Layout");
    EXPECT_EQ(ObjectFactory::getInstance()->createObject("Panel"), nullptr);

    // Only the rewritten name is checked for these two: TextArea becomes Label and TextButton
    // becomes Button.
    const std::pair<std::string, std::string> legacy[] = {{"TextArea", "Label"}, {"TextButton", "Button"}};
    for (const auto& entry : legacy)
    {
        std::string legacyName = entry.first;
        ObjectFactory::getInstance()->createWidget(legacyName);
        EXPECT_EQ(legacyName, entry.second);
    }
}

// The base "Widget" and "TouchGroup" have no entry, and the empty string and the lower-case
// "layout" match nothing.
TEST_F(ObjectFactoryTest, UnregisteredNamesGiveNull)
{
    for (const char* name : {"Widget", "TouchGroup", "", "layout"})
    {
        EXPECT_EQ(ObjectFactory::getInstance()->createObject(name), nullptr) << name;
    }
}

// An entry made from a name alone would win the name under the first-wins rule and create
// nothing, so none can be made.
static_assert(!std::is_constructible<ObjectFactory::TInfo, std::string>::value, "an entry needs its creator");
// Blocks implicit conversion too, so a bare string literal cannot turn into an entry where a TInfo
// is expected.
static_assert(!std::is_convertible<const char*, ObjectFactory::TInfo>::value, "an entry needs its creator");

// Constructing a TInfo registers its name. The second entry uses the same name and is ignored, so
// the object comes from makeFirst with ID 1.
TEST_F(ObjectFactoryTest, FirstRegistrationWins)
{
    ObjectFactory::TInfo first("FactoryTestFirstWins", &makeFirst);
    ObjectFactory::TInfo second("FactoryTestFirstWins", &makeSecond);
    KLObject* object = ObjectFactory::getInstance()->createObject("FactoryTestFirstWins");
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->m_nScriptID, 1);
}

// The failed lookup must not store an empty result under the name; the later TInfo still
// registers, and the next call returns makeSecond's object with ID 2.
TEST_F(ObjectFactoryTest, ALookupBeforeTheRegistrationDoesNotBlockIt)
{
    EXPECT_EQ(ObjectFactory::getInstance()->createObject("FactoryTestLateClass"), nullptr);
    ObjectFactory::TInfo late("FactoryTestLateClass", &makeSecond);
    KLObject* object = ObjectFactory::getInstance()->createObject("FactoryTestLateClass");
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->m_nScriptID, 2);
}
