// Layout files in the binary export form: every JSON layout fixture, written as a stored and as
// a compressed binary file, loads into the same widget tree as its JSON form, apart from the
// differences the two forms are meant to have (asserted on their own below).
#include "extensions/Loom/action/ActionManager.h"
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
#include "tests/common/LoomTestWriter.h"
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

} // namespace
