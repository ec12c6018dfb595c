/*
 * Tests for the helper's typed JSON readers over one parsed document. Each getter reads a member
 * or an array element and returns the caller's default when the value is missing, of the wrong
 * kind, or outside the target type's range. SetUp parses the same literal into a fresh fixture for
 * every test, and all calls go through the shared helper instance. The parameterised suites cover
 * the edges of the int and float ranges. The fixed tests cover bools, strings, arrays, sub-value
 * lookups that fall back to the one shared null value, and presence checks.
 */
#include "extensions/Loom/reader/JsonValueHelper.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

using kiln::extension::JsonValueHelper;

namespace
{

// One document for every case: each member holds a value of a different kind.
const char* const kDocument = R"({
    "int": 7, "whole": 10.0, "negWhole": -3.0, "fraction": 2.5, "big": 2147483648, "min": -2147483648,
    "huge": 1e300, "exp": 1e2,
    "beyondFloat": 1e99, "belowFloat": -1e99, "floatMax": 3.4e38, "count": 4294967296, "negCount": -4294967296,
    "wide": [1e99, -1e99, 2.5],
    "t": true, "f": false, "zero": 0, "one": 1,
    "text": "abc", "empty": "", "numText": "12",
    "nothing": null,
    "list": [1.5, null, "s", 4, [1], {"x": 1}],
    "strings": ["a", null, 3],
    "object": {"inner": 5},
    "twice": 1, "twice": 2
})";

class JsonValueHelperTest : public testing::Test
{
protected:
    // ASSERT in SetUp aborts the test if the literal fails to parse, so no test body reads a
    // partly built document.
    void SetUp() override { ASSERT_FALSE(document.Parse(kDocument).HasParseError()); }

    JsonValueHelper* helper() { return JsonValueHelper::sharedHelper(); }

    // Owns every value the tests read; strings handed back by the helper point into it, so they
    // stay valid only while the fixture lives.
    rapidjson::Document document;
};

// One int read: the key to look up and the value expected when the default is -99.
struct IntCase
{
    const char* key;
    int expected;
};

// Makes gtest name the key in failure output instead of dumping the struct's bytes.
std::ostream& operator<<(std::ostream& out, const IntCase& c)
{
    return out << c.key;
}

class JsonIntTest : public JsonValueHelperTest, public testing::WithParamInterface<IntCase>
{
};

// Integers accept any number with a whole value inside int range; everything else gets the
// default (-99), never an assertion.
TEST_P(JsonIntTest, ReadsWholeNumbersAndDefaultsOtherwise)
{
    // For example, "whole" holds 10.0 and reads as 10, while "fraction" holds 2.5, is not whole,
    // and gives -99.
    EXPECT_EQ(GetParam().expected, helper()->getIntValue(document, GetParam().key, -99));
}

// "min" is written -2147483647 - 1 because the literal 2147483648 is not an int. "big" is one past
// the int maximum and so gets the default. "twice" holds the first of its duplicate members, 1.
INSTANTIATE_TEST_SUITE_P(Kinds, JsonIntTest,
                         testing::Values(IntCase{"int", 7}, IntCase{"whole", 10}, IntCase{"negWhole", -3},
                                         IntCase{"exp", 100}, IntCase{"min", -2147483647 - 1}, IntCase{"fraction", -99},
                                         IntCase{"big", -99}, IntCase{"huge", -99}, IntCase{"t", -99},
                                         IntCase{"text", -99}, IntCase{"numText", -99}, IntCase{"nothing", -99},
                                         IntCase{"missing", -99}, IntCase{"list", -99}, IntCase{"object", -99},
                                         IntCase{"twice", 1}, IntCase{"beyondFloat", -99}, IntCase{"belowFloat", -99},
                                         IntCase{"count", -99}, IntCase{"negCount", -99}));

// One float read: the key and the value expected when the default is -1.
struct FloatCase
{
    const char* key;
    float expected;
};

std::ostream& operator<<(std::ostream& out, const FloatCase& c)
{
    return out << c.key;
}

class JsonFloatRangeTest : public JsonValueHelperTest, public testing::WithParamInterface<FloatCase>
{
};

// A number that float cannot hold would narrow to an infinity: it gets the default (-1), as a
// value of the wrong kind does, from a member and from an array element alike.
TEST_P(JsonFloatRangeTest, NumbersBeyondFloatGetTheDefault)
{
    // EXPECT_FLOAT_EQ allows a few units in the last place, so 3.4e38 read through double still
    // compares equal.
    EXPECT_FLOAT_EQ(GetParam().expected, helper()->getFloatValue(document, GetParam().key, -1.0f));
}

// 3.4e38 is just below the float maximum, so it is kept. 4294967296 is 2 to the 32nd and exact in
// float, so "count" and "negCount" read back unchanged, unlike in the int suite.
INSTANTIATE_TEST_SUITE_P(Range, JsonFloatRangeTest,
                         testing::Values(FloatCase{"beyondFloat", -1.0f}, FloatCase{"belowFloat", -1.0f},
                                         FloatCase{"huge", -1.0f}, FloatCase{"floatMax", 3.4e38f},
                                         FloatCase{"count", 4294967296.0f}, FloatCase{"negCount", -4294967296.0f}));

// The same range rule through the array reader: elements 0 and 1 hold plus and minus 1e99 and give
// the default, while element 2 keeps 2.5.
TEST_F(JsonValueHelperTest, ArrayElementsBeyondFloatGetTheDefault)
{
    EXPECT_FLOAT_EQ(-1.0f, helper()->getFloatFromArray(document, "wide", 0, -1.0f));
    EXPECT_FLOAT_EQ(-1.0f, helper()->getFloatFromArray(document, "wide", 1, -1.0f));
    EXPECT_FLOAT_EQ(2.5f, helper()->getFloatFromArray(document, "wide", 2, -1.0f));
}

// Any number kind reads as float: the int 7 gives 7.0, and 2147483648, beyond int, still reads.
// Every non-number gives the default.
TEST_F(JsonValueHelperTest, FloatsAcceptEveryNumberOnly)
{
    EXPECT_FLOAT_EQ(7.0f, helper()->getFloatValue(document, "int", -1.0f));
    EXPECT_FLOAT_EQ(2.5f, helper()->getFloatValue(document, "fraction", -1.0f));
    EXPECT_FLOAT_EQ(2147483648.0f, helper()->getFloatValue(document, "big", -1.0f));
    for (const char* key : {"t", "text", "nothing", "missing", "list", "object"})
    {
        EXPECT_FLOAT_EQ(-1.0f, helper()->getFloatValue(document, key, -1.0f)) << key;
    }
}

// Each non-bool key is read with both defaults, so a match proves the default came back: 0 and 1
// are not taken as false and true.
TEST_F(JsonValueHelperTest, BoolsAcceptOnlyTrueAndFalse)
{
    EXPECT_TRUE(helper()->getBoolValue(document, "t", false));
    EXPECT_FALSE(helper()->getBoolValue(document, "f", true));
    for (const char* key : {"zero", "one", "text", "nothing", "missing"})
    {
        EXPECT_TRUE(helper()->getBoolValue(document, key, true)) << key;
        EXPECT_FALSE(helper()->getBoolValue(document, key, false)) << key;
    }
}

// The pointer comparison shows the result is the document's own buffer, not a copy.
TEST_F(JsonValueHelperTest, StringsPointIntoTheDocument)
{
    const char* text = helper()->getStringValue(document, "text", nullptr);
    ASSERT_NE(nullptr, text);
    EXPECT_STREQ("abc", text);
    EXPECT_EQ(document["text"].GetString(), text);
    // An empty string is still a string, so it wins over the default "def".
    EXPECT_STREQ("", helper()->getStringValue(document, "empty", "def"));
    for (const char* key : {"int", "t", "nothing", "missing", "list"})
    {
        EXPECT_EQ(nullptr, helper()->getStringValue(document, key, nullptr)) << key;
    }
    EXPECT_STREQ("def", helper()->getStringValue(document, "missing", "def"));
}

TEST_F(JsonValueHelperTest, ArraysAndTheirElements)
{
    // The count is the element total, six, whatever kinds the elements are.
    EXPECT_EQ(6, helper()->getArrayCount(document, "list", -1));
    for (const char* key : {"object", "text", "nothing", "missing"})
    {
        EXPECT_EQ(-1, helper()->getArrayCount(document, key, -1)) << key;
    }

    // Element 0 is 1.5, and element 3 is the integer 4, read as 4.0.
    EXPECT_FLOAT_EQ(1.5f, helper()->getFloatFromArray(document, "list", 0, -1.0f));
    EXPECT_FLOAT_EQ(4.0f, helper()->getFloatFromArray(document, "list", 3, -1.0f));
    // A null element, a string element, an index out of range and a member that is no array.
    for (int index : {1, 2, -1, 6})
    {
        EXPECT_FLOAT_EQ(-1.0f, helper()->getFloatFromArray(document, "list", index, -1.0f)) << index;
    }
    EXPECT_FLOAT_EQ(-1.0f, helper()->getFloatFromArray(document, "object", 0, -1.0f));

    // "strings" is ["a", null, 3]: index 1 is null and gives the default null, index 2 is a number
    // and gives "d", and index 3 is past the end and also gives "d".
    EXPECT_STREQ("a", helper()->getStringFromArray(document, "strings", 0, nullptr));
    EXPECT_EQ(nullptr, helper()->getStringFromArray(document, "strings", 1, nullptr));
    EXPECT_STREQ("d", helper()->getStringFromArray(document, "strings", 2, "d"));
    EXPECT_STREQ("d", helper()->getStringFromArray(document, "strings", 3, "d"));
}

// Lookups return references; on any miss they return the one static null value, which is why
// results are compared by address.
TEST_F(JsonValueHelperTest, ValueGettersGiveTheSharedNullValueWhenNothingIsThere)
{
    const rapidjson::Value& null = JsonValueHelper::nullValue();
    EXPECT_TRUE(null.IsNull());

    // A sub-value can be fed back into a typed reader: object.inner reads 5.
    EXPECT_EQ(5, helper()->getIntValue(helper()->getSubValue(document, "object"), "inner", 0));
    EXPECT_EQ(&null, &helper()->getSubValue(document, "missing"));
    EXPECT_EQ(&null, &helper()->getSubValue(null, "object"));
    // A key lookup on an array is a miss, not an error.
    EXPECT_EQ(&null, &helper()->getSubValue(document["list"], "x"));

    // list[4] is [1] and list[5] is {"x": 1}; indexes 6 and -1 fall outside the six elements.
    EXPECT_TRUE(helper()->getSubValueAt(document, "list", 4).IsArray());
    EXPECT_TRUE(helper()->getArrayItem(document, "list", 5).IsObject());
    EXPECT_EQ(&null, &helper()->getSubValueAt(document, "list", 6));
    EXPECT_EQ(&null, &helper()->getSubValueAt(document, "list", -1));
    EXPECT_EQ(&null, &helper()->getSubValueAt(document, "object", 0));
    EXPECT_EQ(&null, &helper()->getArrayItem(document, "missing", 0));
    EXPECT_EQ(&null, &helper()->getArrayItem(null, "list", 0));

    // getItemAt indexes an array value directly; on the document object or on the null value it
    // returns the null value.
    EXPECT_FLOAT_EQ(1.5f, static_cast<float>(helper()->getItemAt(document["list"], 0).GetDouble()));
    EXPECT_EQ(&null, &helper()->getItemAt(document["list"], 6));
    EXPECT_EQ(&null, &helper()->getItemAt(document, 0));
    EXPECT_EQ(&null, &helper()->getItemAt(null, 0));

    // Every typed read through the null value gives its default.
    EXPECT_EQ(3, helper()->getIntValue(null, "int", 3));
    EXPECT_EQ(3, helper()->getArrayCount(null, "list", 3));
    EXPECT_STREQ("d", helper()->getStringValue(helper()->getSubValue(document, "missing"), "text", "d"));
}

TEST_F(JsonValueHelperTest, PresenceTests)
{
    const rapidjson::Value& null = JsonValueHelper::nullValue();
    // Presence, not value: a member holding null still counts as present.
    EXPECT_TRUE(helper()->hasKey(document, "nothing"));
    EXPECT_FALSE(helper()->hasKey(document, "missing"));
    EXPECT_FALSE(helper()->hasKey(null, "int"));
    EXPECT_FALSE(helper()->hasKey(document["list"], "int"));

    EXPECT_TRUE(helper()->isNotNull(document));
    EXPECT_FALSE(helper()->isNotNull(document["nothing"]));
    EXPECT_FALSE(helper()->isNotNull(null));

    // list[4] is [1], so only index 0 is valid; an object or the null value has no valid index.
    EXPECT_TRUE(helper()->isValidIndex(document["list"][4], 0));
    EXPECT_FALSE(helper()->isValidIndex(document["list"][4], 1));
    EXPECT_FALSE(helper()->isValidIndex(document["list"], -1));
    EXPECT_FALSE(helper()->isValidIndex(document["object"], 0));
    EXPECT_FALSE(helper()->isValidIndex(null, 0));
}

} // namespace
