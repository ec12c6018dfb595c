#pragma once
// The game's layout files as the UI-file reader will see them: the JSON tree walked with the
// reader's rules (current format from version 250 on, widget entries with "classname",
// "options" and "children", strict value kinds per option key), flattened into one record per
// widget. Test support for the resource checks.

#include <rapidjson/document.h>

#include <map>
#include <string>
#include <vector>

namespace assets
{

// The resource root of the game, with a trailing "/".
std::string resourceRoot();

// The reader's version integer of a "a.b.c.d" text (0 when shorter than 7 characters).
int versionInteger(const std::string& text);

struct WidgetRecord
{
    std::string name;
    std::string classname;
    std::string parent; // empty for the root
    const rapidjson::Value* options = nullptr;
    bool touchable = false;    // "touchAble"
    bool hiddenInFile = false; // the widget or one of its ancestors has "visible": false
    bool selfHidden = false;
    bool percentPosition = false;
};

struct LayoutFile
{
    std::string file;   // "layer/start1.json"
    std::string screen; // "start"
    int layout = 0;     // 1, 2 or 3
    rapidjson::Document document;
    std::vector<WidgetRecord> widgets; // pre-order, the root first
    std::vector<std::string> problems; // rule breaks found while walking

    // Loads and walks the file; false (with problems) when it does not parse.
    bool load(const std::string& screenName, int layoutNumber);
    const WidgetRecord* find(const std::string& name) const;
    // Resource paths (resourceType 0, non-empty) of every image key, relative to the root.
    std::vector<std::string> imagePaths() const;
};

// The layout classes: width, smallest and tallest height.
struct LayoutClass
{
    float width;
    float minHeight;
    float maxHeight;
};
LayoutClass layoutClass(int layout);

} // namespace assets
