/*
 * Reads the members that every component description shares, either from a JSON value or from the
 * binary form's contiguous member nodes, and loads a JSON file into a document. readMembers picks
 * the form and prefers JSON. The binary path reaches members by position through a bounds-checked
 * lookup. A member that is present but carries no value comes back as an empty string rather than
 * null.
 */
#include "extensions/Loom/components/ComponentData.h"

#include "extensions/Loom/components/SerializeData.h"
#include "extensions/Loom/reader/JsonValueHelper.h"
#include "extensions/Loom/reader/LoomLoader.h"
#include "extensions/Loom/reader/WidgetReader.h"
#include "kiln/platform/KLFileUtils.h"

#include <memory>
#include <string>

namespace kiln
{
namespace extension
{

ComponentMembers readJsonMembers(const rapidjson::Value& value)
{
    JsonValueHelper* helper = JsonValueHelper::sharedHelper();
    ComponentMembers members;
    members.className = helper->getStringValue(value, "classname", nullptr);
    members.name = helper->getStringValue(value, "name", nullptr);
    const rapidjson::Value& fileData = helper->getSubValue(value, "fileData");
    members.hasFileData = helper->isNotNull(fileData);
    if (members.hasFileData)
    {
        members.path = helper->getStringValue(fileData, "path", nullptr);
        members.plistFile = helper->getStringValue(fileData, "plistFile", nullptr);
        // A file data without "resourceType" also gets −1.
        members.resourceType = helper->getIntValue(fileData, "resourceType", -1);
    }
    return members;
}

namespace
{

LoomNode* loomMember(const SerializeData& data, int position)
{
    // Positions count from the description's first member node. A negative position, one at or
    // past loomMemberCount, or a missing node or loader yields null.
    if (data.loomNode == nullptr || data.loomLoader == nullptr || position < 0 || position >= data.loomMemberCount)
    {
        return nullptr;
    }
    return data.loomNode + position;
}

const char* textOf(LoomNode* node, LoomLoader* loader)
{
    const char* text = node->GetValue(loader);
    return text != nullptr ? text : "";
}

} // namespace

ComponentMembers readLoomMembers(const SerializeData& data, int fileDataPosition)
{
    ComponentMembers members;
    // Position 0 is not read as a shared member.
    members.className = loomMemberText(data, 1);
    members.name = loomMemberText(data, 2);
    LoomNode* fileData = loomMember(data, fileDataPosition);
    members.hasFileData = fileData != nullptr;
    if (fileData == nullptr)
    {
        return members;
    }
    const int count = fileData->GetChildCount();
    LoomNode* children = fileData->GetChildArray(data.loomLoader);
    // Each file-data child is read only when present, so a short list leaves the later members at
    // their defaults (null texts, −1).
    if (count > 0)
    {
        members.path = textOf(&children[0], data.loomLoader);
    }
    if (count > 1)
    {
        members.plistFile = textOf(&children[1], data.loomLoader);
    }
    if (count > 2)
    {
        members.resourceType = WidgetReader::valueToInt(textOf(&children[2], data.loomLoader));
    }
    return members;
}

bool readMembers(const SerializeData* data, int fileDataPosition, ComponentMembers* members)
{
    if (data == nullptr)
    {
        return false;
    }
    // When both forms are set, the JSON value wins.
    if (data->jsonValue != nullptr)
    {
        *members = readJsonMembers(*data->jsonValue);
        return true;
    }
    if (data->loomNode != nullptr)
    {
        *members = readLoomMembers(*data, fileDataPosition);
        return true;
    }
    return false;
}

const char* loomMemberText(const SerializeData& data, int position)
{
    LoomNode* node = loomMember(data, position);
    return node != nullptr ? textOf(node, data.loomLoader) : nullptr;
}

bool readJsonFile(const char* fileName, rapidjson::Document& document)
{
    if (fileName == nullptr)
    {
        return false;
    }
    unsigned long size = 0;
    std::unique_ptr<unsigned char[]> bytes(KLFileUtils::sharedFileUtils()->getFileData(fileName, "r", &size));
    if (bytes == nullptr || size == 0 || bytes[0] == 0)
    {
        return false;
    }
    // The bytes are copied into a string of exactly size characters, and the raw buffer is freed
    // before parsing, so only the copy is alive while the document is built.
    const std::string text(reinterpret_cast<const char*>(bytes.get()), size);
    bytes.reset();
    document.Parse<rapidjson::kParseIterativeFlag>(text.c_str(), text.size());
    // After a parse error the document keeps rapidjson's error state, which the caller can
    // inspect.
    return !document.HasParseError();
}

} // namespace extension
} // namespace kiln
