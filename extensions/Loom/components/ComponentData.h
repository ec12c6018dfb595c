#pragma once
// What the scene components share in reading their descriptions: the members that every
// description holds (class name, component name, file data), from the JSON object or from the
// binary form's member nodes, and the reading of a JSON file into a document.

#include <rapidjson/document.h>

namespace kiln
{
namespace extension
{

struct SerializeData;

// The shared members of one component description. A text is null when the description lacks
// it; the resource type is -1 when it is missing.
struct ComponentMembers
{
    const char* className = nullptr;
    const char* name = nullptr;
    bool hasFileData = false;
    const char* path = nullptr;
    const char* plistFile = nullptr;
    int resourceType = -1;
};

// The JSON form: "classname", "name" and "fileData" with its "path", "plistFile" and
// "resourceType". The texts point into the caller's document.
ComponentMembers readJsonMembers(const rapidjson::Value& value);

// The binary form: the class name at position 1, the component name at position 2 and the file
// data at fileDataPosition (its children: 0 path, 1 property list, 2 resource type as decimal
// text). A member past the end of the description, or a file-data child past the end of the file
// data, counts as absent.
ComponentMembers readLoomMembers(const SerializeData& data, int fileDataPosition);

// The members of the description in whichever form it came (JSON first); false, and members
// untouched, when the data is null or in neither form.
bool readMembers(const SerializeData* data, int fileDataPosition, ComponentMembers* members);

// The text of the member node at the position; null when the description has fewer members.
const char* loomMemberText(const SerializeData& data, int position);

// Reads the whole file (the name goes to the file utilities as it stands, which resolve it) and
// parses it into the document. False for an unreadable or empty file, text that begins with a
// zero byte, or a parse error. The parse is iterative, so a deeply nested file cannot exhaust
// the stack.
bool readJsonFile(const char* fileName, rapidjson::Document& document);

} // namespace extension
} // namespace kiln
