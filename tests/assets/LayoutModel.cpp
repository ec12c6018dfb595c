/*
 * Models the screen layout files as the game's reader sees them, for the layout tests.
 * LayoutFile::load reads layer/<screen><n>.json under resourceRoot(), parses it into document and
 * hands the widgetTree to walk. The walk flattens the widget tree into pre-order WidgetRecords
 * that point into document, noting each widget's parent, touchability and inherited hiddenness,
 * and adds a text to problems for unknown classes or options, wrong value kinds and image
 * references that are not plain files. find and imagePaths then read only that flat list, and
 * versionInteger and layoutClass turn a version text and a layout number into the numbers the
 * tests compare against.
 */
#include "tests/assets/LayoutModel.h"

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

namespace assets
{

namespace
{

// The JSON value kind each option must have, matched in hasKind; Float accepts any number, while
// Int needs an integer.
enum class Kind
{
    Int,
    Float,
    Bool,
    String,
    Object
};

// The kinds the readers read each key with; the JSON value helper converts nothing, so a key
// of the wrong kind reads as its default. Button's "fontSize" is a float, Label's an int.
const std::map<std::string, Kind>& optionKinds()
{
    static const std::map<std::string, Kind> kinds = {
        {"ignoreSize", Kind::Bool},
        {"sizeType", Kind::Int},
        {"positionType", Kind::Int},
        {"sizePercentX", Kind::Float},
        {"sizePercentY", Kind::Float},
        {"positionPercentX", Kind::Float},
        {"positionPercentY", Kind::Float},
        {"width", Kind::Float},
        {"height", Kind::Float},
        {"tag", Kind::Int},
        {"actiontag", Kind::Int},
        {"actionTag", Kind::Int},
        {"touchAble", Kind::Bool},
        {"name", Kind::String},
        {"x", Kind::Float},
        {"y", Kind::Float},
        {"scaleX", Kind::Float},
        {"scaleY", Kind::Float},
        {"rotation", Kind::Float},
        {"visible", Kind::Bool},
        {"ZOrder", Kind::Int},
        {"layoutParameter", Kind::Object},
        {"opacity", Kind::Int},
        {"colorR", Kind::Int},
        {"colorG", Kind::Int},
        {"colorB", Kind::Int},
        {"anchorPointX", Kind::Float},
        {"anchorPointY", Kind::Float},
        {"flipX", Kind::Bool},
        {"flipY", Kind::Bool},
        {"normalData", Kind::Object},
        {"pressedData", Kind::Object},
        {"disabledData", Kind::Object},
        {"fileNameData", Kind::Object},
        {"backGroundImageData", Kind::Object},
        {"scale9Enable", Kind::Bool},
        {"text", Kind::String},
        {"fontName", Kind::String},
        {"areaWidth", Kind::Float},
        {"areaHeight", Kind::Float},
        {"hAlignment", Kind::Int},
        {"vAlignment", Kind::Int},
        {"touchScaleEnable", Kind::Bool},
        {"adaptScreen", Kind::Bool},
        {"clipAble", Kind::Bool},
        {"backGroundScale9Enable", Kind::Bool},
        {"bgColorR", Kind::Int},
        {"bgColorG", Kind::Int},
        {"bgColorB", Kind::Int},
        {"bgColorOpacity", Kind::Int},
        {"colorType", Kind::Int},
        {"layoutType", Kind::Int},
    };
    return kinds;
}

// The options that refer to a picture; the walk checks each one's resourceType and imagePaths
// collects their paths.
const char* const kImageKeys[] = {"normalData", "pressedData", "disabledData", "fileNameData", "backGroundImageData"};

bool hasKind(const rapidjson::Value& value, Kind kind, const std::string& classname, const std::string& key)
{
    // fontSize is checked before the table because its kind depends on the class: any number for a
    // Button, an integer for everything else.
    if (key == "fontSize")
    {
        return classname == "Button" ? value.IsNumber() : value.IsInt();
    }
    switch (kind)
    {
    case Kind::Int:
        return value.IsInt();
    case Kind::Float:
        return value.IsNumber();
    case Kind::Bool:
        return value.IsBool();
    case Kind::String:
        return value.IsString();
    case Kind::Object:
        return value.IsObject();
    }
    // Reached only for a Kind value outside the enumerators listed above.
    return false;
}

// Returns null for a non-object instead of calling FindMember on it, so lookups on a missing or
// mistyped parent, such as an image option that is not an object, simply give null.
const rapidjson::Value* member(const rapidjson::Value& object, const char* key)
{
    if (!object.IsObject())
    {
        return nullptr;
    }
    const auto found = object.FindMember(key);
    return found == object.MemberEnd() ? nullptr : &found->value;
}

bool boolOption(const rapidjson::Value& options, const char* key, bool fallback)
{
    const rapidjson::Value* value = member(options, key);
    // A missing key or a non-bool value both give the fallback, matching the reader's default for
    // a value of the wrong kind.
    return value != nullptr && value->IsBool() ? value->GetBool() : fallback;
}

// Walks one widget entry and its children in the reader's order.
void walk(const rapidjson::Value& entry, const std::string& parent, bool parentHidden, LayoutFile& file)
{
    // The widget classes the reader builds; an entry of any other class is reported and neither it
    // nor its children are recorded.
    static const std::set<std::string> kClasses = {"Layout", "Panel", "Button", "Label", "ImageView"};
    const rapidjson::Value* classname = member(entry, "classname");
    const rapidjson::Value* options = member(entry, "options");
    if (classname == nullptr || !classname->IsString() || kClasses.count(classname->GetString()) == 0)
    {
        file.problems.push_back("a widget entry under \"" + parent + "\" has no class the game's reader makes");
        return;
    }
    WidgetRecord record;
    record.classname = classname->GetString();
    record.parent = parent;
    record.options = options;
    if (options == nullptr || !options->IsObject())
    {
        file.problems.push_back("a " + record.classname + " under \"" + parent + "\" has no options");
        // Without an options object there is no name or state to record, so the widget and its
        // subtree are dropped.
        return;
    }
    const rapidjson::Value* name = member(*options, "name");
    // A missing or non-string name is recorded as "default".
    record.name = name != nullptr && name->IsString() ? name->GetString() : "default";
    for (auto it = options->MemberBegin(); it != options->MemberEnd(); ++it)
    {
        const std::string key = it->name.GetString();
        const auto kind = optionKinds().find(key);
        // fontSize is left out of the kinds table and handled by hasKind, so it must not be
        // reported as unknown.
        if (kind == optionKinds().end() && key != "fontSize")
        {
            file.problems.push_back("\"" + record.name + "\": unknown option \"" + key + "\"");
        }
        else if (!hasKind(it->value, kind == optionKinds().end() ? Kind::Int : kind->second, record.classname, key))
        {
            file.problems.push_back("\"" + record.name + "\": option \"" + key + "\" has the wrong kind");
        }
    }
    for (const char* key : kImageKeys)
    {
        const rapidjson::Value* ref = member(*options, key);
        const rapidjson::Value* type = ref != nullptr ? member(*ref, "resourceType") : nullptr;
        // No sprite sheets: every picture is a file beside the layout.
        if (ref != nullptr && (type == nullptr || !type->IsInt() || type->GetInt() != 0))
        {
            file.problems.push_back("\"" + record.name + "\": " + key + " is not a plain image file");
        }
    }
    // Missing touchAble means no touches and missing visible means shown, the same defaults the
    // checks on the root and buttons rely on.
    record.touchable = boolOption(*options, "touchAble", false);
    record.selfHidden = !boolOption(*options, "visible", true);
    // Hidden when this widget or any ancestor is hidden, since the parent's flag is passed down
    // the recursion.
    record.hiddenInFile = parentHidden || record.selfHidden;
    const rapidjson::Value* positionType = member(*options, "positionType");
    // A positionType of 1 marks placement by positionPercentX and positionPercentY; any other
    // value or a missing key means absolute x and y.
    record.percentPosition = positionType != nullptr && positionType->IsInt() && positionType->GetInt() == 1;
    // Pushed before its children are walked, which gives the pre-order that find and the
    // root-is-first rule depend on.
    file.widgets.push_back(record);
    const rapidjson::Value* children = member(entry, "children");
    if (children != nullptr && children->IsArray())
    {
        for (const rapidjson::Value& child : children->GetArray())
        {
            // Children name their parent by this widget's recorded name, so widgets under the same
            // name, or under "default", cannot be told apart by parent.
            walk(child, record.name, record.hiddenInFile, file);
        }
    }
}

} // namespace

std::string resourceRoot()
{
    // Callers append relative paths such as "layer/..." with no separator, so the macro's text
    // must end with one.
    return ORLUNE_RESOURCES;
}

int versionInteger(const std::string& text)
{
    // Texts under seven characters give 0, e.g. "1.20.0"; four single-digit fields with dots need
    // exactly seven.
    if (text.size() < 7)
    {
        return 0;
    }
    std::string rest = text;
    int fields[4] = {0, 0, 0, 0};
    // Reads the first three fields, each up to its dot, and leaves the rest of the text for the
    // fourth.
    for (int i = 0; i < 3; ++i)
    {
        const size_t dot = rest.find('.');
        if (dot == std::string::npos)
        {
            fields[i] = std::atoi(rest.c_str());
            rest = rest.substr(0, rest.size() - 1);
        }
        else
        {
            fields[i] = std::atoi(rest.substr(0, dot).c_str());
            rest = rest.substr(dot + 1);
        }
    }
    // The fourth field stops at any further dot, so "1.0.0.0.7" reads 0 and gives 1000.
    fields[3] = std::atoi(rest.substr(0, rest.find('.')).c_str());
    return fields[0] * 1000 + fields[1] * 100 + fields[2] * 10 + fields[3];
}

LayoutClass layoutClass(int layout)
{
    switch (layout)
    {
    // Every number other than 1 and 2, including 0 and negatives, falls to the default class.
    case 1:
        return {640.0f, 960.0f, 1180.0f};
    case 2:
        return {960.0f, 1708.0f, 1920.0f};
    default:
        return {1536.0f, 2048.0f, 2048.0f};
    }
}

bool LayoutFile::load(const std::string& screenName, int layoutNumber)
{
    // These are stored before anything can fail, so the file name in problems and the screen the
    // tests key on are set even when loading stops.
    screen = screenName;
    layout = layoutNumber;
    file = "layer/" + screen + std::to_string(layout) + ".json";
    std::ifstream in(resourceRoot() + file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string bytes = text.str();
    // A missing file, an empty one or one starting with a NUL byte is reported as unreadable
    // instead of being parsed.
    if (!in || bytes.empty() || bytes[0] == '\0')
    {
        problems.push_back(file + " cannot be read");
        return false;
    }
    // Parses with the explicit length rather than stopping at the first NUL.
    document.Parse(bytes.c_str(), bytes.size());
    if (document.HasParseError() || !document.IsObject())
    {
        problems.push_back(file + " is no JSON object");
        return false;
    }
    const rapidjson::Value* tree = member(document, "widgetTree");
    if (tree == nullptr || !tree->IsObject())
    {
        problems.push_back(file + " has no widget tree");
        return false;
    }
    // The root's parent is the empty name; problems found during the walk leave load returning
    // true, and the tests check problems themselves.
    walk(*tree, "", false, *this);
    return true;
}

const WidgetRecord* LayoutFile::find(const std::string& name) const
{
    // The widget search is depth first, first match: the first record in pre-order.
    for (const WidgetRecord& widget : widgets)
    {
        if (widget.name == name)
        {
            return &widget;
        }
    }
    return nullptr;
}

// Paths come in widget order and in kImageKeys order within a widget; empty paths are skipped,
// duplicates kept, and each path is returned as written in the file, relative to the layer folder.
std::vector<std::string> LayoutFile::imagePaths() const
{
    std::vector<std::string> paths;
    for (const WidgetRecord& widget : widgets)
    {
        for (const char* key : kImageKeys)
        {
            // Each stored record's options was checked to be an object before the record was
            // pushed.
            const rapidjson::Value* ref = member(*widget.options, key);
            const rapidjson::Value* path = ref != nullptr ? member(*ref, "path") : nullptr;
            if (path != nullptr && path->IsString() && path->GetStringLength() > 0)
            {
                paths.push_back(path->GetString());
            }
        }
    }
    return paths;
}

} // namespace assets
