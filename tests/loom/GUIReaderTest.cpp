// The UI file reader: the version rule and the reader it picks, the folder it keeps, and the
// files it refuses.
#include "extensions/Loom/reader/GUIReader.h"
#include "extensions/widgets/Button.h"
#include "extensions/widgets/Label.h"
#include "extensions/widgets/Layout.h"
#include "tests/loom/LayoutTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <ostream>
#include <string>

using namespace kiln;
using namespace kiln::test;
using kiln::extension::GUIReader;

namespace
{

struct VersionCase
{
    const char* text;
    int value;
};

void PrintTo(const VersionCase& c, std::ostream* os)
{
    *os << '"' << c.text << '"';
}

class VersionIntegerTest : public testing::TestWithParam<VersionCase>
{
};

struct RefusedCase
{
    const char* fixture;
    bool message; // "read json file[...] error!" for files without readable bytes
};

void PrintTo(const RefusedCase& c, std::ostream* os)
{
    *os << c.fixture;
}

class RefusedFileTest : public LayoutFileTest, public testing::WithParamInterface<RefusedCase>
{
};

// Writes a minimal layout with the given version, a 2 by 2 design size and a "Layout" root into
// the gtest temp folder, and returns the file's path.
std::string writeLayout(const std::string& version)
{
    // Hashing the version text into the name gives each distinct version its own file, while equal
    // versions reuse and overwrite the same one.
    const std::string path =
        testing::TempDir() + "version_" + std::to_string(std::hash<std::string>()(version)) + ".json";
    // The temporary ofstream is flushed and closed at the end of this statement, so the file is
    // complete before the path is returned.
    std::ofstream(path) << R"({"version": ")" << version
                        << R"(", "designWidth": 2, "designHeight": 2, "widgetTree": {"classname": "Layout"}})";
    return path;
}

} // namespace

TEST_P(VersionIntegerTest, GivesTheWeightedFields)
{
    // The reader is shared, so every case goes through the same instance that the file tests use.
    EXPECT_EQ(GUIReader::sharedReader()->getVersionInteger(GetParam().text), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, VersionIntegerTest,
    testing::Values(VersionCase{"1.2.0.0", 1200}, VersionCase{"0.2.4.0", 240}, VersionCase{"0.3.0.0", 300},
                    VersionCase{"0.2.5.0", 250}, VersionCase{"1.5.0.10", 1510}, VersionCase{"1.0.0.0.7", 1000},
                    VersionCase{"1.0.0", 0}, VersionCase{"1.20.0", 0}, VersionCase{"abcdefg", 0}, VersionCase{"", 0},
                    // A field without "." loses the text's last character.
                    VersionCase{"1.2.345", 4684},
                    // A field beyond int counts as 0, as a field without a number.
                    VersionCase{"4294967297.2.0.0", 200}, VersionCase{"1.99999999999999999999.0.0", 1000}));

// The cases straddle the generation line: 250 and 1200 read as current, while 240 and the
// three-field "1.20.0", whose value is 0, read as old.
TEST_F(LayoutFileTest, VersionPicksTheReaderOfItsGeneration)
{
    // Only the current generation knows the class name "Layout".
    const struct
    {
        const char* version;
        bool current;
    } cases[] = {{"1.2.0.0", true}, {"0.2.5.0", true}, {"0.2.4.0", false}, {"1.20.0", false}};
    for (const auto& c : cases)
    {
        // Each version gets its own file from writeLayout, so no case reads another's layout.
        ui::Widget* root = GUIReader::sharedReader()->widgetFromJsonFile(writeLayout(c.version).c_str());
        EXPECT_EQ(root != nullptr, c.current) << c.version;
        if (root != nullptr)
        {
            // The root's size is expected to match the 2 by 2 design size written by writeLayout.
            expectSize(root->getSize(), 2.0f, 2.0f);
        }
    }
}

TEST_F(LayoutFileTest, MissingFileIsReportedAndStillSetsTheFolder)
{
    // The folder does not exist, so reading must fail and print the read error with the name as
    // given.
    const std::string name = loomFixture("nowhere/missing.json");
    testing::internal::CaptureStdout();
    EXPECT_EQ(GUIReader::sharedReader()->widgetFromJsonFile(name.c_str()), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "read json file[" + name + "] error!\n");
    // Even on failure the reader keeps the name's folder part, up to and including the last slash.
    EXPECT_EQ(GUIReader::sharedReader()->getFilePath(), loomFixture("nowhere/"));
    // A null name also yields no widget; no output is checked for it.
    EXPECT_EQ(GUIReader::sharedReader()->widgetFromJsonFile(nullptr), nullptr);
}

TEST_F(LayoutFileTest, CustomParserMapsAreEmptyCopies)
{
    // auto deduces a plain map type, so objects is a copy, and writing into it must leave the
    // reader's own map empty.
    auto objects = GUIReader::sharedReader()->getParseObjectMap();
    EXPECT_TRUE(objects.empty());
    objects["Mine"] = nullptr;
    EXPECT_TRUE(GUIReader::sharedReader()->getParseObjectMap().empty());
    EXPECT_TRUE(GUIReader::sharedReader()->getParseCallBackMap().empty());
}

TEST_P(RefusedFileTest, GivesNoWidget)
{
    testing::internal::CaptureStdout();
    // Output is captured around the load so the read-error text can be looked for.
    EXPECT_EQ(load(GetParam().fixture), nullptr);
    const std::string output = testing::internal::GetCapturedStdout();
    // Only files without readable bytes print the message; malformed or wrongly shaped JSON must
    // fail silently.
    EXPECT_EQ(output.find("read json file[") != std::string::npos, GetParam().message) << output;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RefusedFileTest,
                         testing::Values(RefusedCase{"malformed.json", false}, RefusedCase{"empty.json", true},
                                         RefusedCase{"array.json", false},
                                         // A numeric "version" reads as none: the old generation,
                                         // which has no class "Layout".
                                         RefusedCase{"numeric_version.json", false}));

TEST_F(LayoutFileTest, DeepTreesAreCutAtTheNestingLimit)
{
    // 5000 nested panels: the parse is iterative, and the walk keeps 256 levels, the root included.
    const int levels = 5000;
    // Each of the 5000 levels opens a Layout with a children array, and the closing loop balances
    // them.
    std::string text = R"({"version": "1.2.0.0", "designWidth": 2, "designHeight": 2, "widgetTree": )";
    for (int i = 0; i < levels; ++i)
    {
        text += R"({"classname": "Layout", "children": [)";
    }
    for (int i = 0; i < levels; ++i)
    {
        text += "]}";
    }
    text += "}";
    const std::string path = testing::TempDir() + "deep_layout.json";
    std::ofstream(path) << text;
    ui::Widget* root = GUIReader::sharedReader()->widgetFromJsonFile(path.c_str());
    ASSERT_NE(root, nullptr);
    // depth counts the steps from the root down the first-child chain, so 256 levels, root
    // included, give 255 steps.
    int depth = 0;
    for (ui::Widget* widget = root; widget->getChildren()->count() > 0; ++depth)
    {
        widget = static_cast<ui::Widget*>(widget->getChildren()->objectAtIndex(0));
    }
    EXPECT_EQ(depth, 255);
}

TEST_F(LayoutFileTest, ByteOrderMarkIsSkipped)
{
    // With the byte order mark skipped, the fixture parses and its root takes a 1 by 1 size.
    ui::Widget* root = load("bom.json");
    ASSERT_NE(root, nullptr);
    expectSize(root->getSize(), 1.0f, 1.0f);
}

TEST_F(LayoutFileTest, ValuesOfTheWrongKindTakeTheirDefaults)
{
    testing::internal::CaptureStdout();
    ui::Widget* root = load("wrong_kinds.json");
    // A design size of the wrong kind prints this message, yet the root is still built.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Read design size error!\n");
    ASSERT_NE(root, nullptr);
    // Each wrongly typed field falls back: name "default", zero size and anchor, action tag 0,
    // opacity 255, no children.
    EXPECT_STREQ(root->getName(), "default");
    expectSize(root->getSize(), 0.0f, 0.0f);
    expectPoint(root->getAnchorPoint(), 0.0f, 0.0f);
    EXPECT_EQ(root->getActionTag(), 0);
    EXPECT_EQ(root->getOpacity(), 255);
    EXPECT_TRUE(childNames(root).empty());

    ui::Widget* mixed = load("wrong_children.json");
    ASSERT_NE(mixed, nullptr);
    // Entries that are no objects or have no class name are skipped; the two good ones stay.
    ASSERT_EQ(childNames(mixed).size(), 2u);
    // The surviving children keep file order: the button first, then the label.
    auto* button = dynamic_cast<ui::Button*>(mixed->getChildren()->objectAtIndex(0));
    ASSERT_NE(button, nullptr);
    // Wrongly typed button fields give an empty title and no scale9; the label keeps its default
    // text.
    EXPECT_STREQ(button->getTitleText(), "");
    EXPECT_FALSE(button->isScale9Enabled());
    auto* label = dynamic_cast<ui::Label*>(mixed->getChildren()->objectAtIndex(1));
    ASSERT_NE(label, nullptr);
    EXPECT_STREQ(label->getStringValue(), "Text Label");
}
