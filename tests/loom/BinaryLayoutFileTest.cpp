// Layout files in the binary export form: every JSON layout fixture, written as a stored and as
// a compressed binary file, loads into the same widget tree as its JSON form, apart from the
// differences the two forms are meant to have (asserted on their own below).
#include "extensions/Loom/action/ActionFrame.h"
#include "extensions/Loom/action/ActionManager.h"
#include "extensions/Loom/action/ActionNode.h"
#include "extensions/Loom/action/ActionObject.h"
#include "extensions/widgets/Button.h"
#include "extensions/widgets/Label.h"
#include "extensions/widgets/Layout.h"
#include "extensions/widgets/LayoutParameter.h"
#include "extensions/widgets/ListView.h"
#include "extensions/widgets/LoadingBar.h"
#include "extensions/widgets/ScrollView.h"
#include "extensions/widgets/Slider.h"
#include "extensions/widgets/TextField.h"
#include "kiln/base/KLArray.h"
#include "kiln/core/KLDirector.h"
#include "kiln/nodes/KLLayer.h"
#include "tests/common/LoomTestWriter.h"
#include "tests/common/UnheldNumberTestSupport.h"
#include "tests/loom/LayoutTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <typeinfo>

using namespace kiln;
using namespace kiln::test;
using kiln::extension::ActionManager;
using kiln::extension::GUIReader;

namespace
{

namespace fs = std::filesystem;

// A folder for binary copies of the layouts in `layouts`, beside links to that folder's
// siblings, so that the paths the layouts give relative to their own folder ("../widgets/...")
// reach the same files from the copies.
fs::path binaryFolderFor(const fs::path& layouts)
{
    static std::map<fs::path, fs::path> folders;
    auto known = folders.find(layouts);
    if (known != folders.end())
    {
        return known->second;
    }
    char pattern[] = "/tmp/orlune-binary-layouts-XXXXXX";
    const fs::path base = mkdtemp(pattern);
    for (const auto& entry : fs::directory_iterator(layouts.parent_path()))
    {
        if (entry.is_directory() && entry.path().filename() != layouts.filename())
        {
            fs::create_directory_symlink(entry.path(), base / entry.path().filename());
        }
    }
    fs::create_directory(base / layouts.filename());
    if (folders.empty())
    {
        std::atexit(
            []
            {
                for (const auto& folder : folders)
                {
                    fs::remove_all(folder.second.parent_path());
                }
            });
    }
    return folders[layouts] = base / layouts.filename();
}

const fs::path& binaryFolder()
{
    static const fs::path folder = binaryFolderFor(fs::path(ORLUNE_FIXTURES) / "loom");
    return folder;
}

std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// "微软雅黑", the editor's default font name.
const char* const kDefaultFontName = "\xE5\xBE\xAE\xE8\xBD\xAF\xE9\x9B\x85\xE9\xBB\x91";

typedef rapidjson::Document::AllocatorType Allocator;

void addIfAbsent(rapidjson::Value& object, const char* key, rapidjson::Value value, Allocator& allocator)
{
    if (!object.HasMember(key))
    {
        object.AddMember(rapidjson::StringRef(key), value, allocator);
    }
}

// The keys a class of widget reads in the JSON form, with the JSON form's defaults.
struct Default
{
    const char* key;
    double number;
    const char* text; // a text default when not null
};

void addDefaults(rapidjson::Value& options, std::initializer_list<Default> defaults, Allocator& allocator)
{
    for (const Default& entry : defaults)
    {
        rapidjson::Value value;
        if (entry.text != nullptr)
        {
            value.SetString(rapidjson::StringRef(entry.text));
        }
        else
        {
            value.SetDouble(entry.number);
        }
        addIfAbsent(options, entry.key, std::move(value), allocator);
    }
}

void addFillDefaults(rapidjson::Value& options, const std::string& className, Allocator& allocator)
{
    const int colours[][9] = {
        {150, 200, 255, 255, 255, 255, 150, 200, 255}, // Layout
        {255, 150, 100, 255, 255, 255, 255, 150, 100}, // ScrollView
        {150, 150, 255, 255, 255, 255, 150, 150, 255}, // ListView
        {150, 150, 100, 255, 255, 255, 255, 150, 100}, // PageView
    };
    const int* fill = colours[className == "ScrollView" ? 1
                              : className == "ListView" ? 2
                              : className == "PageView" ? 3
                                                        : 0];
    const char* keys[] = {"bgColorR",      "bgColorG",    "bgColorB",    "bgStartColorR", "bgStartColorG",
                          "bgStartColorB", "bgEndColorR", "bgEndColorG", "bgEndColorB"};
    for (int i = 0; i < 9; ++i)
    {
        addIfAbsent(options, keys[i], rapidjson::Value(fill[i]), allocator);
    }
    addDefaults(options,
                {{"colorType", 1, nullptr},
                 {"bgColorOpacity", 100, nullptr},
                 {"vectorY", -0.5, nullptr},
                 {"clipAble", 0, nullptr}},
                allocator);
}

// Writes out, in one widget entry and its subtree, the values the JSON form takes for absent keys.
// The binary form leaves a widget's own value where a key is absent (the forms' documented
// difference), so with these written both forms must build the same tree.
void addJsonDefaults(rapidjson::Value& entry, Allocator& allocator)
{
    if (!entry.IsObject() || !entry.HasMember("classname") || !entry["classname"].IsString())
    {
        return;
    }
    std::string className = entry["classname"].GetString();
    className = className == "Panel"        ? "Layout"
                : className == "TextButton" ? "Button"
                : className == "TextArea"   ? "Label"
                                            : className;
    addIfAbsent(entry, "options", rapidjson::Value(rapidjson::kObjectType), allocator);
    rapidjson::Value& options = entry["options"];
    if (options.IsObject())
    {
        addDefaults(options, {{"tag", 0, nullptr}, {"touchAble", 0, nullptr}, {"name", 0, "default"}}, allocator);
        const bool scale9 = options.HasMember("scale9Enable") && options["scale9Enable"].IsTrue();
        if (className == "Button")
            addDefaults(options, {{"fontSize", 14, nullptr}, {"fontName", 0, kDefaultFontName}}, allocator);
        else if (className == "Label")
            addDefaults(options,
                        {{"text", 0, "Text Label"}, {"fontSize", 20, nullptr}, {"fontName", 0, kDefaultFontName}},
                        allocator);
        else if (className == "LabelBMFont")
            addDefaults(options, {{"text", 0, "Text Label"}}, allocator);
        else if (className == "TextField")
            addDefaults(options,
                        {{"placeHolder", 0, "inputs words here"},
                         {"text", 0, "Text Field"},
                         {"fontSize", 20, nullptr},
                         {"fontName", 0, kDefaultFontName}},
                        allocator);
        else if (className == "LoadingBar")
            addDefaults(options, {{"percent", 100, nullptr}}, allocator);
        else if (className == "ImageView" && scale9)
            addDefaults(options, {{"scale9Width", 80, nullptr}, {"scale9Height", 80, nullptr}}, allocator);
        else if (className == "Slider" && scale9)
            addDefaults(options, {{"length", 290, nullptr}}, allocator);
        if (className == "Layout" || className == "ScrollView" || className == "ListView" || className == "PageView")
            addFillDefaults(options, className, allocator);
        if (className == "ScrollView" || className == "ListView")
            addDefaults(options,
                        {{"innerWidth", 200, nullptr},
                         {"innerHeight", 200, nullptr},
                         {"direction", className == "ListView" ? 2.0 : 1.0, nullptr}},
                        allocator);
        if (className == "ListView")
            addDefaults(options, {{"gravity", 3, nullptr}}, allocator);
    }
    if (entry.HasMember("children") && entry["children"].IsArray())
    {
        for (rapidjson::Value& child : entry["children"].GetArray())
        {
            addJsonDefaults(child, allocator);
        }
    }
}

// The same for the action lists: a unit time of 0, and the closing keys of frames that the JSON
// form makes from their opening keys alone.
void addActionDefaults(rapidjson::Value& animation, Allocator& allocator)
{
    if (!animation.IsObject() || !animation.HasMember("actionlist") || !animation["actionlist"].IsArray())
    {
        return;
    }
    for (rapidjson::Value& object : animation["actionlist"].GetArray())
    {
        addDefaults(object, {{"unittime", 0, nullptr}}, allocator);
        if (!object.HasMember("actionnodelist") || !object["actionnodelist"].IsArray())
            continue;
        for (rapidjson::Value& node : object["actionnodelist"].GetArray())
        {
            if (!node.HasMember("actionframelist") || !node["actionframelist"].IsArray())
                continue;
            for (rapidjson::Value& item : node["actionframelist"].GetArray())
            {
                if (item.HasMember("positionx"))
                    addDefaults(item, {{"positiony", 0, nullptr}}, allocator);
                if (item.HasMember("scalex"))
                    addDefaults(item, {{"scaley", 0, nullptr}}, allocator);
                if (item.HasMember("colorr"))
                    addDefaults(item, {{"colorg", 0, nullptr}, {"colorb", 0, nullptr}}, allocator);
            }
        }
    }
}

// The layout text with the JSON defaults written out, for its binary copy.
std::string withJsonDefaults(const std::string& json)
{
    rapidjson::Document document;
    document.Parse(json.c_str());
    if (!document.IsObject())
    {
        return json;
    }
    if (document.HasMember("widgetTree"))
    {
        addJsonDefaults(document["widgetTree"], document.GetAllocator());
    }
    if (document.HasMember("animation"))
    {
        addActionDefaults(document["animation"], document.GetAllocator());
    }
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    document.Accept(writer);
    return buffer.GetString();
}

// The writer the layouts need: resource nodes by position, and within a frame item the keys that
// open a frame before the key that closes it, as the JSON form reads them.
LoomTestWriter layoutWriter()
{
    LoomTestWriter writer = LoomTestWriter::forLayouts();
    writer.setMemberOrder("actionframelist",
                          {"frameid", "tweenType", "tweenParameter", "positionx", "scalex", "colorg", "colorb"}, false);
    return writer;
}

// The binary copy of a fixture (or of a JSON text), written with the writer the layouts need.
std::string writeBinary(const std::string& name, const std::string& json, LoomTestWriter::Body body,
                        const fs::path& folder = binaryFolder())
{
    std::vector<char> file;
    std::string error;
    EXPECT_TRUE(layoutWriter().write(json, body, &file, &error)) << name << ": " << error;
    const std::string path =
        (folder / (name + (body == LoomTestWriter::Body::Stored ? ".stored.csb" : ".zlib.csb"))).string();
    std::ofstream(path, std::ios::binary).write(file.data(), static_cast<std::streamsize>(file.size()));
    return path;
}

std::string number(float value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.3f", static_cast<double>(value));
    return text;
}

std::string pair(float a, float b)
{
    return "(" + number(a) + "," + number(b) + ")";
}

void describeLayoutParameter(std::ostringstream& out, ui::Widget* widget)
{
    for (int type = 1; type <= 2; ++type)
    {
        ui::LayoutParameter* parameter = widget->getLayoutParameter(type);
        if (parameter == nullptr)
        {
            continue;
        }
        const ui::Margin& margin = parameter->getMargin();
        out << " param" << type << "[" << number(margin.left) << " " << number(margin.top) << " "
            << number(margin.right) << " " << number(margin.bottom);
        if (auto* linear = dynamic_cast<ui::LinearLayoutParameter*>(parameter))
        {
            out << " gravity " << linear->getGravity();
        }
        if (auto* relative = dynamic_cast<ui::RelativeLayoutParameter*>(parameter))
        {
            out << " align " << relative->getAlign() << " '" << relative->getRelativeName() << "' '"
                << relative->getRelativeToWidgetName() << "'";
        }
        out << "]";
    }
}

void describeOwnState(std::ostringstream& out, ui::Widget* widget)
{
    if (auto* button = dynamic_cast<ui::Button*>(widget))
    {
        out << " title '" << button->getTitleText() << "' " << number(button->getTitleFontSize()) << " '"
            << button->getTitleFontName() << "' nine " << button->isScale9Enabled();
    }
    if (auto* label = dynamic_cast<ui::Label*>(widget))
    {
        out << " text '" << label->getStringValue() << "' area "
            << pair(label->getTextAreaSize().width, label->getTextAreaSize().height) << " zoom "
            << label->isTouchScaleChangeEnabled();
    }
    if (auto* field = dynamic_cast<ui::TextField*>(widget))
    {
        out << " text '" << field->getStringValue() << "' max " << field->isMaxLengthEnabled() << " "
            << field->getMaxLength() << " password " << field->isPasswordEnabled() << " touch "
            << pair(field->getTouchSize().width, field->getTouchSize().height);
    }
    if (auto* slider = dynamic_cast<ui::Slider*>(widget))
    {
        out << " percent " << slider->getPercent() << " nine " << slider->isScale9Enabled();
    }
    if (auto* bar = dynamic_cast<ui::LoadingBar*>(widget))
    {
        out << " nine " << bar->isScale9Enabled();
    }
    if (auto* layout = dynamic_cast<ui::Layout*>(widget))
    {
        out << " clip " << layout->isClippingEnabled() << " layoutType " << layout->getLayoutType();
    }
    if (auto* scroll = dynamic_cast<ui::ScrollView*>(widget))
    {
        out << " inner " << pair(scroll->getInnerContainerSize().width, scroll->getInnerContainerSize().height);
    }
}

// One line per widget, depth first: the state both forms set alike, the renderers that hold its
// images and text, then its children.
void describe(std::ostringstream& out, ui::Widget* widget, int depth)
{
    out << std::string(2 * depth, ' ') << typeid(*widget).name() << " '" << widget->getName() << "' tag "
        << widget->getTag() << " action " << widget->getActionTag() << " pos "
        << pair(widget->getPosition().x, widget->getPosition().y) << " anchor "
        << pair(widget->getAnchorPoint().x, widget->getAnchorPoint().y) << " size "
        << pair(widget->getSize().width, widget->getSize().height) << " content "
        << pair(widget->getContentSize().width, widget->getContentSize().height) << " scale "
        << pair(widget->getScaleX(), widget->getScaleY()) << " rot " << number(widget->getRotation()) << " vis "
        << widget->isVisible() << " z " << widget->getZOrder() << " opacity " << int(widget->getOpacity()) << " color "
        << int(widget->getColor().r) << "," << int(widget->getColor().g) << "," << int(widget->getColor().b) << " flip "
        << widget->isFlippedX() << widget->isFlippedY() << " touch " << widget->isTouchEnabled() << " types "
        << widget->getSizeType() << " percents " << pair(widget->getSizePercent().x, widget->getSizePercent().y)
        << pair(widget->getPositionPercent().x, widget->getPositionPercent().y);
    describeLayoutParameter(out, widget);
    describeOwnState(out, widget);
    for (KLNode* renderer : LayoutFileTest::renderers<KLNode>(widget))
    {
        if (dynamic_cast<ui::Widget*>(renderer) == nullptr)
        {
            out << " [" << typeid(*renderer).name() << " "
                << pair(renderer->getContentSize().width, renderer->getContentSize().height) << "]";
        }
    }
    out << "\n";
    KLObject* child = nullptr;
    KLARRAY_FOREACH(widget->getChildren(), child)
    {
        describe(out, static_cast<ui::Widget*>(child), depth + 1);
    }
}

std::string describe(ui::Widget* root)
{
    if (root == nullptr)
    {
        return "null";
    }
    std::ostringstream out;
    describe(out, root, 0);
    return out.str();
}

std::string describeActions(const char* fileName)
{
    KLArray* list = ActionManager::sharedManager()->getActionList(fileName);
    if (list == nullptr)
    {
        return "none";
    }
    std::ostringstream out;
    KLObject* item = nullptr;
    KLARRAY_FOREACH(list, item)
    {
        auto* object = static_cast<extension::ActionObject*>(item);
        out << object->getName() << " loop " << object->getLoop() << " unit " << number(object->getUnitTime())
            << " total " << number(object->getTotalTime()) << " nodes " << object->getActionNodes()->count() << ";";
    }
    return out.str();
}

class BinaryLayoutFileTest : public LayoutFileTest
{
public:
    static ui::Widget* loadBinary(const std::string& path)
    {
        return GUIReader::sharedReader()->widgetFromBinaryFile(path.c_str());
    }

    static ui::Widget* loadBinaryText(const std::string& name, const std::string& json,
                                      LoomTestWriter::Body body = LoomTestWriter::Body::Stored)
    {
        return loadBinary(writeBinary(name, json, body));
    }
};

// Where the forms differ for keys a file does give: the JSON description's text, and what the
// binary form shows instead.
struct KnownDifference
{
    const char* fixture;
    const char* json;
    const char* binary;
    int count;
};

const KnownDifference kKnownDifferences[] = {
    // A nine-slice image: the JSON form's nine-slice size is final, the binary form's common size.
    {"imageview", "(120.000,60.000)", "(5.000,5.000)", 2},
    // "colorR" alone: the JSON form needs all three components, the binary form takes each.
    {"layout", "opacity 180 color 255,255,255", "opacity 180 color 0,255,255", 1},
};

std::string withKnownDifferences(const std::string& name, std::string description)
{
    for (const KnownDifference& difference : kKnownDifferences)
    {
        if (name != difference.fixture)
        {
            continue;
        }
        int found = 0;
        for (std::string::size_type at = description.find(difference.json); at != std::string::npos;
             at = description.find(difference.json, at + 1))
        {
            description.replace(at, std::strlen(difference.json), difference.binary);
            ++found;
        }
        EXPECT_EQ(found, difference.count) << name << ": " << difference.json;
    }
    return description;
}

// Loads the JSON layout and both binary copies (with the JSON defaults written out) and compares
// the trees and the action lists.
void expectSameTrees(const fs::path& layouts, const std::string& name)
{
    const std::string json = readText((layouts / (name + ".json")).string());
    const std::string fromJson = withKnownDifferences(
        name, describe(GUIReader::sharedReader()->widgetFromJsonFile((layouts / (name + ".json")).c_str())));
    const std::string jsonActions = describeActions((name + ".json").c_str());
    for (LoomTestWriter::Body body : {LoomTestWriter::Body::Stored, LoomTestWriter::Body::Compressed})
    {
        const std::string path = writeBinary(name, withJsonDefaults(json), body, binaryFolderFor(layouts));
        ActionManager::sharedManager()->loadActionsFromJson(path.c_str(), rapidjson::Value(), nullptr);
        const std::string fromBinary = describe(BinaryLayoutFileTest::loadBinary(path));
        EXPECT_EQ(fromBinary, fromJson) << name;
        if (fromJson != "null")
        {
            EXPECT_EQ(GUIReader::sharedReader()->getFilePath(), binaryFolderFor(layouts).string() + "/");
            EXPECT_EQ(describeActions(path.c_str()), jsonActions) << name;
        }
    }
}

class EveryLayoutFixture : public BinaryLayoutFileTest, public testing::WithParamInterface<const char*>
{
};

TEST_P(EveryLayoutFixture, LoadsIntoTheSameTreeFromBothBinaryForms)
{
    expectSameTrees(fs::path(ORLUNE_FIXTURES) / "loom", GetParam());
}

INSTANTIATE_TEST_SUITE_P(Fixtures, EveryLayoutFixture,
                         testing::Values("button", "imageview", "label", "layout", "widgets", "actions", "array"));

class EveryGameLayout : public BinaryLayoutFileTest, public testing::WithParamInterface<const char*>
{
};

TEST_P(EveryGameLayout, LoadsIntoTheSameTreeFromBothBinaryForms)
{
    expectSameTrees(fs::path(ORLUNE_RESOURCES) / "layer", GetParam());
}

INSTANTIATE_TEST_SUITE_P(Game, EveryGameLayout,
                         testing::Values("start1", "start2", "start3", "play1", "play2", "play3", "end1", "end2",
                                         "end3", "rate1", "rate2", "rate3"));

// A layout text around one widget tree (a JSON object text), with the given top-level keys
// before and after it.
std::string layoutText(const std::string& before, const std::string& tree, const std::string& after = "")
{
    return "{" + before + "\"widgetTree\":" + tree + after + "}";
}

const char* const kVersion = R"("version":"1.2.0.0",)";

TEST_F(BinaryLayoutFileTest, TheVersionChoosesTheReaderAndOnlyTheCurrentOneBuilds)
{
    const struct
    {
        const char* version;
        bool builds;
    } cases[] = {
        {R"("version":"1.2.0.0",)", true},
        {R"("version":"0.2.5.0",)", true},
        {R"("version":"0.2.4.9",)", false},
        {R"("version":"1.2",)", false},
        {"", false},
    };
    for (const auto& row : cases)
    {
        ui::Widget* root = loadBinaryText("version", layoutText(row.version, R"({"classname":"Layout"})"));
        EXPECT_EQ(root != nullptr, row.builds) << row.version;
    }
    // The old format's file has a tree in JSON, none in the binary form.
    EXPECT_NE(load("old.json"), nullptr);
    EXPECT_EQ(loadBinaryText("old", readText(loomFixture("old.json"))), nullptr);
}

TEST_F(BinaryLayoutFileTest, OnlyADesignSizeBeforeTheTreeSizesAZeroSizeRootLayout)
{
    const std::string tree = R"({"classname":"Layout","options":{"name":"root"}})";
    ui::Widget* before =
        loadBinaryText("before", layoutText(std::string(kVersion) + R"("designWidth":480,"designHeight":320,)", tree));
    ASSERT_NE(before, nullptr);
    expectSize(before->getSize(), 480.0f, 320.0f);
    ui::Widget* after = loadBinaryText("after", layoutText(kVersion, tree, R"(,"designWidth":480,"designHeight":320)"));
    ASSERT_NE(after, nullptr);
    expectSize(after->getSize(), 0.0f, 0.0f);
    // A root that is no layout keeps its zero size.
    ui::Widget* button =
        loadBinaryText("button", layoutText(std::string(kVersion) + R"("designWidth":480,"designHeight":320,)",
                                            R"({"classname":"Button","options":{"ignoreSize":false}})"));
    ASSERT_NE(button, nullptr);
    expectSize(button->getSize(), 0.0f, 0.0f);
}

TEST_F(BinaryLayoutFileTest, AFileWithoutARootWidgetGivesNullAndHandsNoActionsOver)
{
    const std::string animation = R"(,"animation":{"actionlist":[{"name":"late"}]})";
    const char* const trees[] = {
        R"([{"classname":"Layout"}])",    // an array is no widget entry
        R"({"classname":"NoSuchClass"})", // a class nobody registered
        R"({"classname":""})",
        R"({"options":{"name":"nameless"}})",
    };
    for (const char* tree : trees)
    {
        const std::string path =
            writeBinary("rootless", layoutText(kVersion, tree, animation), LoomTestWriter::Body::Stored);
        ActionManager::sharedManager()->loadActionsFromJson(path.c_str(), rapidjson::Value(), nullptr);
        EXPECT_EQ(loadBinary(path), nullptr) << tree;
        EXPECT_EQ(describeActions(path.c_str()), "") << tree;
    }
    const std::string path =
        writeBinary("treeless", std::string("{") + kVersion + R"("animation":{"actionlist":[{"name":"x"}]}})",
                    LoomTestWriter::Body::Compressed);
    ActionManager::sharedManager()->loadActionsFromJson(path.c_str(), rapidjson::Value(), nullptr);
    EXPECT_EQ(loadBinary(path), nullptr);
    EXPECT_EQ(describeActions(path.c_str()), "");
}

TEST_F(BinaryLayoutFileTest, ALaterTreeThatIsNoObjectLeavesTheRootStanding)
{
    const std::string first = R"({"classname":"Layout","options":{"name":"first"}})";
    const struct
    {
        const char* later;
        const char* root;
    } rows[] = {
        {R"(,"widgetTree":[{"classname":"Layout","options":{"name":"second"}}])", "first"},
        {R"(,"widgetTree":"second")", "first"},
        {R"(,"widgetTree":7)", "first"},
        {R"(,"widgetTree":null)", "first"},
        // A later object is a tree of its own and replaces the first.
        {R"(,"widgetTree":{"classname":"Layout","options":{"name":"second"}})", "second"},
    };
    for (const auto& row : rows)
    {
        ui::Widget* root = loadBinaryText("twoTrees", layoutText(kVersion, first, row.later));
        ASSERT_NE(root, nullptr) << row.later;
        EXPECT_STREQ(root->getName(), row.root) << row.later;
    }
}

TEST_F(BinaryLayoutFileTest, OnlyTheFirstAnimationIsRead)
{
    // The writer keeps duplicate members, as the editor may write them.
    const std::string path = writeBinary(
        "twice",
        layoutText(
            kVersion, R"({"classname":"Layout"})",
            R"(,"animation":{"actionlist":[{"name":"first","loop":1}]},"animation":{"actionlist":[{"name":"second"}]})"),
        LoomTestWriter::Body::Stored);
    ASSERT_NE(loadBinary(path), nullptr);
    EXPECT_EQ(describeActions(path.c_str()), "first loop 1 unit 0.100 total 0.000 nodes 0;");
}

TEST_F(BinaryLayoutFileTest, EntryKeysComeInAnyOrderAndOnlyObjectElementsBecomeChildren)
{
    ui::Widget* root = loadBinaryText("order", layoutText(kVersion, R"({"options":{"name":"root"},"children":[
            {"options":{"name":"a"},"classname":"Button"}, "text", 5, [{"classname":"Button"}],
            {"classname":"NoSuchClass","children":[{"classname":"Button","options":{"name":"lost"}}]},
            {"children":[],"classname":"ImageView","options":{"name":"b"}}],"classname":"Layout"})"));
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->getName(), "root");
    EXPECT_THAT(childNames(root), testing::ElementsAre("a", "b"));
}

TEST_F(BinaryLayoutFileTest, EveryReaderTakesAnEntryWithoutOptions)
{
    ui::Widget* root =
        loadBinaryText("optionless", layoutText(kVersion, R"({"classname":"Layout","children":[{"classname":"Button"},
            {"classname":"CheckBox"},{"classname":"ImageView"},{"classname":"Label"},{"classname":"LabelAtlas"},
            {"classname":"LabelBMFont"},{"classname":"TextField"},{"classname":"Slider"},{"classname":"LoadingBar"},
            {"classname":"Layout"},{"classname":"ScrollView"},{"classname":"ListView"},{"classname":"PageView"},
            {"classname":"TextArea"}]})"));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getChildren()->count(), 14u);
}

TEST_F(BinaryLayoutFileTest, AWidgetKeepsItsOwnSizeWhereItsKeysAreAbsent)
{
    // Before the fix the second image took the first one's percentages and the window size.
    ui::Widget* root = loadBinaryText(
        "sizes", layoutText(kVersion, R"({"classname":"Layout","options":{"width":300,"height":200},"children":[
            {"classname":"ImageView","options":{"name":"first","width":100,"height":50,"sizePercentX":0.5,
             "positionPercentX":0.25,"adaptScreen":1}},
            {"classname":"ImageView","options":{"name":"second"}}]})"));
    ASSERT_NE(root, nullptr);
    auto* first = find<ui::Widget>(root, "first");
    auto* second = find<ui::Widget>(root, "second");
    ASSERT_TRUE(first != nullptr && second != nullptr);
    const KLSize window = KLDirector::sharedDirector()->getWinSize();
    expectSize(first->getSize(), window.width, window.height);
    expectPoint(first->getSizePercent(), 0.5f, 0.0f);
    expectSize(second->getSize(), 0.0f, 0.0f);
    expectPoint(second->getSizePercent(), 0.0f, 0.0f);
    expectPoint(second->getPositionPercent(), 0.0f, 0.0f);
}

// A nine-slice button sized by the common keys keeps that size in both forms when the file has
// no nine-slice size; a nine-slice size takes both of its keys.
TEST_F(BinaryLayoutFileTest, ANineSliceButtonHasTheSameSizeInBothForms)
{
    const struct
    {
        const char* name;
        const char* keys;
        float width, height;
    } cases[] = {
        {"nosize", "", 120.0f, 60.0f},
        {"widthonly", R"(,"scale9Width":90)", 120.0f, 60.0f},
        {"heightonly", R"(,"scale9Height":40)", 120.0f, 60.0f},
        {"bothkeys", R"(,"scale9Width":90,"scale9Height":40)", 90.0f, 40.0f},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        const std::string text =
            layoutText(std::string(kVersion) + R"("designWidth":480,"designHeight":320,)",
                       std::string(R"({"classname":"Layout","options":{"width":300,"height":200},"children":[
            {"classname":"Button","options":{"name":"nine","width":120,"height":60,"scale9Enable":true,
             "normalData":{"resourceType":0,"path":"../widgets/nine.png"})") +
                           row.keys + "}}]}");
        const std::string jsonPath = (binaryFolder() / (std::string(row.name) + ".json")).string();
        std::ofstream(jsonPath) << text;
        for (ui::Widget* root : {GUIReader::sharedReader()->widgetFromJsonFile(jsonPath.c_str()),
                                 loadBinaryText(row.name, withJsonDefaults(text))})
        {
            ASSERT_NE(root, nullptr);
            auto* button = find<ui::Button>(root, "nine");
            ASSERT_NE(button, nullptr);
            EXPECT_TRUE(button->isScale9Enabled());
            expectSize(button->getSize(), row.width, row.height);
        }
    }
}

TEST_F(BinaryLayoutFileTest, BinaryValuesAreTextsWithTheirOwnRules)
{
    ui::Widget* root = loadBinaryText(
        "texts", layoutText(kVersion, R"({"classname":"Layout","options":{"width":300,"height":200},"children":[
            {"classname":"Button","options":{"name":"","visible":2,"scale9Enable":"true","colorG":300,
             "normalData":{"path":"ab","resourceType":0}}},
            {"classname":"ImageView","options":{"name":"hidden","visible":"0","ignoreSize":1,
             "fileNameData":{"path":"../widgets/button_normal.png"}}},
            {"classname":"Layout","options":{"name":"fill","bgColorR":200}},
            {"classname":"ScrollView","options":{"name":"scroll","width":120,"height":90}},
            {"classname":"Slider","options":{"name":"slider","scale9Enable":1,"height":30}},
            {"classname":"LoadingBar","options":{"name":"bar","percent":"40.9"}}]})"));
    ASSERT_NE(root, nullptr);
    // An empty name is "default"; only the text 1 is true; colour components keep their low byte.
    auto* button = dynamic_cast<ui::Button*>(root->getChildren()->objectAtIndex(0));
    ASSERT_NE(button, nullptr);
    EXPECT_STREQ(button->getName(), "default");
    EXPECT_FALSE(button->isVisible());
    EXPECT_FALSE(button->isScale9Enabled());
    expectColor(button->getColor(), 255, 44, 255);
    // A path of two characters loads nothing.
    for (KLNode* state : stateRenderers(button))
    {
        expectSize(state->getContentSize(), 0.0f, 0.0f);
    }
    // A resource node without its type child reads as type 0.
    auto* image = find<ui::Widget>(root, "hidden");
    ASSERT_NE(image, nullptr);
    EXPECT_FALSE(image->isVisible());
    expectSize(image->getSize(), 12.0f, 12.0f);
    // No fill without "colorType", whatever fill colour is stored.
    EXPECT_TRUE(renderers<KLLayerColor>(find<ui::Widget>(root, "fill")).empty());
    auto* scroll = find<ui::ScrollView>(root, "scroll");
    ASSERT_NE(scroll, nullptr);
    expectSize(scroll->getInnerContainerSize(), 120.0f, 90.0f);
    auto* slider = find<ui::Slider>(root, "slider");
    ASSERT_NE(slider, nullptr);
    EXPECT_FLOAT_EQ(slider->getSize().width, 0.0f);
    EXPECT_EQ(slider->getPercent(), 0);
}

TEST_F(BinaryLayoutFileTest, BinaryActionFramesAreMadeAtTheirClosingKeys)
{
    // Document order as it stands: frames are made where their closing key comes.
    std::vector<char> file;
    ASSERT_TRUE(LoomTestWriter::forLayouts().write(
        layoutText(kVersion, R"({"classname":"Layout","options":{"actiontag":7}})", R"(,"animation":{"actionlist":[
            {"name":"frames","loop":"true","actionnodelist":[{"ActionTag":7,"actionframelist":[
                {"positiony":5},
                {"frameid":10,"tweenType":2,"tweenParameter":[0.5,1],"positionx":3,"positiony":4,"colorr":10,"colorg":20,"colorb":30},
                {"positiony":6,"frameid":20,"scalex":2,"colorb":1,"colorr":9,"opacity":300,"rotation":45}]}]},
            {"name":"looping","loop":1,"unittime":0.5}]})"),
        LoomTestWriter::Body::Stored, &file));
    const std::string path = (binaryFolder() / "frames.csb").string();
    std::ofstream(path, std::ios::binary).write(file.data(), static_cast<std::streamsize>(file.size()));
    ui::Widget* root = loadBinary(path);
    ASSERT_NE(root, nullptr);

    extension::ActionObject* frames = ActionManager::sharedManager()->getActionByName(path.c_str(), "frames");
    ASSERT_NE(frames, nullptr);
    EXPECT_FALSE(frames->getLoop());
    EXPECT_FLOAT_EQ(frames->getUnitTime(), 0.1f);
    auto* node = static_cast<extension::ActionNode*>(frames->getActionNodes()->objectAtIndex(0));
    EXPECT_EQ(node->getTarget(), root);
    KLArray* moves = node->getFrameList(0);
    ASSERT_EQ(moves->count(), 3u);
    // The first frame starts from zero; "frameid" after "positiony" counts from the next frame on.
    auto move = [&](unsigned int i) { return static_cast<extension::ActionMoveFrame*>(moves->objectAtIndex(i)); };
    EXPECT_EQ(move(0)->getFrameIndex(), 0);
    expectPoint(move(0)->getPosition(), 0.0f, 5.0f);
    EXPECT_EQ(move(1)->getFrameIndex(), 10);
    EXPECT_EQ(move(1)->getEasingType(), 2);
    EXPECT_THAT(move(1)->getEasingParameters(), testing::ElementsAre(0.5f, 1.0f));
    expectPoint(move(1)->getPosition(), 3.0f, 4.0f);
    EXPECT_EQ(move(2)->getFrameIndex(), 10);
    EXPECT_EQ(move(2)->getEasingType(), 2);
    EXPECT_TRUE(move(2)->getEasingParameters().empty());
    expectPoint(move(2)->getPosition(), 3.0f, 6.0f);
    // "scalex" alone makes no scale frame.
    EXPECT_EQ(node->getFrameList(1)->count(), 0u);
    // "colorr" first: the components not given before it are 255.
    KLArray* tints = node->getFrameList(3);
    ASSERT_EQ(tints->count(), 2u);
    expectColor(static_cast<extension::ActionTintFrame*>(tints->objectAtIndex(0))->getColor(), 10, 255, 255);
    expectColor(static_cast<extension::ActionTintFrame*>(tints->objectAtIndex(1))->getColor(), 9, 255, 1);
    ASSERT_EQ(node->getFrameList(4)->count(), 1u);
    EXPECT_FLOAT_EQ(static_cast<extension::ActionFadeFrame*>(node->getFrameList(4)->objectAtIndex(0))->getOpacity(),
                    300.0f);
    ASSERT_EQ(node->getFrameList(2)->count(), 1u);
    EXPECT_EQ(static_cast<extension::ActionFrame*>(node->getFrameList(2)->objectAtIndex(0))->getFrameIndex(), 20);
    EXPECT_FLOAT_EQ(frames->getTotalTime(), 2.0f);

    extension::ActionObject* looping = ActionManager::sharedManager()->getActionByName(path.c_str(), "looping");
    ASSERT_NE(looping, nullptr);
    EXPECT_TRUE(looping->getLoop());
    EXPECT_FLOAT_EQ(looping->getUnitTime(), 0.5f);
}

uint32_t readU32(const std::vector<char>& file, std::size_t at)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
    {
        value = value << 8 | static_cast<unsigned char>(file[at + i]);
    }
    return value;
}

TEST_F(BinaryLayoutFileTest, DamagedFilesGiveNullWithoutReadingOutsideThem)
{
    const std::string json = withJsonDefaults(readText(loomFixture("widgets.json")));
    const std::string path = (binaryFolder() / "damaged.csb").string();
    auto loadBytes = [&](const std::vector<char>& bytes)
    {
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return loadBinary(path);
    };
    std::vector<char> stored;
    std::vector<char> compressed;
    ASSERT_TRUE(layoutWriter().write(json, LoomTestWriter::Body::Stored, &stored));
    ASSERT_TRUE(layoutWriter().write(json, LoomTestWriter::Body::Compressed, &compressed));
    ASSERT_NE(loadBytes(stored), nullptr);
    ASSERT_NE(loadBytes(compressed), nullptr);

    // Cut short anywhere in the compressed body, or before the stored file's string pool ends its
    // node area: refused.
    for (std::size_t size = 0; size < compressed.size(); size += 7)
    {
        EXPECT_EQ(loadBytes(std::vector<char>(compressed.begin(), compressed.begin() + size)), nullptr) << size;
    }
    const std::size_t poolStart = 88 + readU32(stored, 84);
    for (std::size_t size = 0; size < poolStart; size += 7)
    {
        EXPECT_EQ(loadBytes(std::vector<char>(stored.begin(), stored.begin() + size)), nullptr) << size;
    }
    // Bytes changed anywhere: a tree or null, and nothing read outside the file (the sanitizer
    // build checks that).
    uint32_t seed = 12345;
    for (int round = 0; round < 120; ++round)
    {
        std::vector<char> damaged = round % 2 == 0 ? stored : compressed;
        for (int flips = 0; flips < 1 + round % 4; ++flips)
        {
            seed = seed * 1103515245u + 12345u;
            damaged[(seed >> 8) % damaged.size()] ^= static_cast<char>(1u << (seed % 8));
        }
        loadBytes(damaged);
    }
}

} // namespace

// A layout in which every number a widget reader turns into a float (a size, a font size, a
// position) is `$` and every one it turns into an int (a tag, a count, a font size) is `#`: the
// common keys and a layout parameter on a button, and each reader's own keys.
std::string everyNumberIs(const std::string& floats, const std::string& ints)
{
    std::string text = R"({"version":"1.2.0.0","widgetTree":{"classname":"Layout","options":{"width":300,"height":200},
        "children":[
        {"classname":"Button","options":{"name":"button","fontSize":$,"scale9Enable":true,"scale9Width":$,
         "scale9Height":$,"capInsetsX":$,"tag":#,"actiontag":#,"ZOrder":#,"opacity":#,"x":$,"y":$,"scaleX":$,
         "scaleY":$,"rotation":$,"width":$,"height":$,"sizePercentX":$,"sizePercentY":$,"positionPercentX":$,
         "positionPercentY":$,"anchorPointX":$,"anchorPointY":$,"sizeType":#,"positionType":#,
         "layoutParameter":{"type":1,"gravity":#,"marginLeft":$,"marginTop":$,"marginRight":$,"marginDown":$}}},
        {"classname":"Label","options":{"name":"label","fontSize":#,"areaWidth":$,"areaHeight":$,"hAlignment":#,
         "vAlignment":#}},
        {"classname":"TextField","options":{"name":"field","fontSize":#,"touchSizeWidth":$,"touchSizeHeight":$,
         "maxLengthEnable":true,"maxLength":#}},
        {"classname":"ScrollView","options":{"name":"scroll","innerWidth":$,"innerHeight":$,"direction":#}},
        {"classname":"ListView","options":{"name":"list","direction":#,"gravity":#,"itemMargin":$}},
        {"classname":"Slider","options":{"name":"slider","percent":#,"length":$}},
        {"classname":"LoadingBar","options":{"name":"bar","direction":#,"percent":#}},
        {"classname":"LabelAtlas","options":{"name":"atlas","itemWidth":$,"itemHeight":$}},
        {"classname":"Layout","options":{"name":"fill","vectorX":$,"vectorY":$,"bgColorOpacity":#,"colorType":#,
         "layoutType":#}},
        {"classname":"ImageView","options":{"name":"image","scale9Enable":true,"scale9Width":$,"scale9Height":$}}]}})";
    for (std::string::size_type at = text.find_first_of("$#"); at != std::string::npos;
         at = text.find_first_of("$#", at))
    {
        const std::string& value = text[at] == '$' ? floats : ints;
        text.replace(at, 1, value);
        at += value.size();
    }
    return text;
}

// A number, and whether a float and an int can hold it (beyond int: 4294967296; beyond float
// and int: 1e99, inf). The keys of the kinds that can hold it get a plain value instead.
using kiln::test::Unheld;
using kiln::test::unheldRowName;

// The layout with the row's number where the key's type cannot hold it and `plain` elsewhere.
std::string unheldLayout(const Unheld& row, const std::string& number, const std::string& plain)
{
    return everyNumberIs(row.beyondFloat ? number : plain, row.beyondInt ? number : plain);
}

class NumberNoTypeHolds : public BinaryLayoutFileTest, public testing::WithParamInterface<Unheld>
{
};

// In the binary form every value is a text, and a text that holds no number reads as 0. A
// number that the reader's int or float cannot hold reads the same way, so that no infinity or
// cut-down integer reaches a size, a font size or a count.
TEST_P(NumberNoTypeHolds, ReadsInTheBinaryFormAsATextWithoutANumber)
{
    const Unheld& row = GetParam();
    const std::string bad =
        describe(loadBinaryText("unheld", unheldLayout(row, std::string("\"") + row.text + "\"", "\"7\"")));
    const std::string none = describe(loadBinaryText("nonumber", unheldLayout(row, "\"x\"", "\"7\"")));
    ASSERT_NE(none, "null");
    EXPECT_EQ(bad, none);
}

INSTANTIATE_TEST_SUITE_P(Texts, NumberNoTypeHolds,
                         testing::Values(Unheld{"inf", true, true}, Unheld{"-inf", true, true},
                                         Unheld{"nan", true, true}, Unheld{"1e99", true, false},
                                         Unheld{"-1e99", true, false}, Unheld{"1e400", true, false},
                                         Unheld{"4294967296", false, true}, Unheld{"2147483648", false, true},
                                         Unheld{"-2147483649", false, true},
                                         Unheld{"99999999999999999999", false, true}),
                         unheldRowName);

class NumberBeyondItsKey : public BinaryLayoutFileTest, public testing::WithParamInterface<Unheld>
{
};

// In the JSON form a number the key's int or float cannot hold is refused like a value of the
// wrong kind: the reader's default stands.
TEST_P(NumberBeyondItsKey, ReadsInTheJsonFormAsAValueOfTheWrongKind)
{
    auto loadJson = [](const std::string& name, const std::string& json)
    {
        const std::string path = (binaryFolder() / (name + ".json")).string();
        std::ofstream(path, std::ios::binary | std::ios::trunc) << json;
        return describe(GUIReader::sharedReader()->widgetFromJsonFile(path.c_str()));
    };
    const Unheld& row = GetParam();
    const std::string bad = loadJson("unheld", unheldLayout(row, row.text, "7"));
    const std::string wrongKind = loadJson("wrongkind", unheldLayout(row, "\"x\"", "7"));
    ASSERT_NE(wrongKind, "null");
    EXPECT_EQ(bad, wrongKind);
}

INSTANTIATE_TEST_SUITE_P(Numbers, NumberBeyondItsKey,
                         testing::Values(Unheld{"1e99", true, true}, Unheld{"-1e99", true, true},
                                         Unheld{"3.5e38", true, true}, Unheld{"-1e39", true, true},
                                         Unheld{"4294967296", false, true}, Unheld{"-2147483649", false, true}),
                         unheldRowName);
