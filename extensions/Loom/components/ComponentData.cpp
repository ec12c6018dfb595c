#include "extensions/Loom/components/ComponentData.h"

#include "extensions/Loom/reader/JsonValueHelper.h"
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
        members.resourceType = helper->getIntValue(fileData, "resourceType", -1);
    }
    return members;
}

ComponentMembers readLoomMembers(const SerializeData&, int)
{
    return ComponentMembers();
}

const char* loomMemberText(const SerializeData&, int)
{
    return nullptr;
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
    const std::string text(reinterpret_cast<const char*>(bytes.get()), size);
    bytes.reset();
    document.Parse<rapidjson::kParseIterativeFlag>(text.c_str(), text.size());
    return !document.HasParseError();
}

} // namespace extension
} // namespace kiln
