// fuzz-module: kiln_armature
// Scene-component descriptions and the files they name. An input holds a component description
// (a JSON object, or the binary export form of a document whose root member holds the
// component's member nodes) and the bytes of the one file the description may name. Every file
// the description names is that file, written in a private temporary folder with the extension
// the description gave, so no other file is opened by name. The render, attribute and audio
// components each serialize the description, and the render component enters and leaves a node.
// The loaders read a property list by its file name with the reader's usual least expansion, so a
// file that is a binary list expanding past the fuzz targets' least is left out, as the list
// target refuses it: a few hundred bytes of one could build millions of values. A damaged list
// goes to the loaders like any other file.
#include "audio/platform/linux/SEOpenALDevice.h"
#include "extensions/Loom/Armature/utils/KLArmatureDataManager.h"
#include "extensions/Loom/components/KLComAttribute.h"
#include "extensions/Loom/components/KLComAudio.h"
#include "extensions/Loom/components/KLComRender.h"
#include "extensions/Loom/components/SerializeData.h"
#include "extensions/Loom/reader/LoomLoader.h"
#include "kiln/base/KLAutoreleasePool.h"
#include "kiln/nodes/KLNode.h"
#include "kiln/platform/KLFileUtils.h"
#include "kiln/sprites/KLSpriteFrameCache.h"
#include "kiln/textures/KLTextureCache.h"

#include "FuzzSupport.h"
#include "FuzzView.h"
#include "PropertyListFuzzSupport.h"

#include <rapidjson/document.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace kiln;
using namespace kiln::extension;

namespace
{

const std::string& folder()
{
    static const std::string path = kiln::fuzz::scratchFolder();
    return path;
}

void setUpOnce()
{
    static const bool done = []
    {
        // No sound device: the audio component still goes through the whole facade.
        KilnAudio::platform::SEOpenALDevice::setOutput(KilnAudio::platform::SEOpenALDevice::kNoDevice);
        kiln::fuzz::makeFuzzView();
        // Relative names (the binary form's) resolve in the private folder only.
        KLFileUtils::sharedFileUtils()->setSearchPaths({folder() + "/"});
        return true;
    }();
    (void)done;
}

// The file path standing in for a name: the private folder, "file", and the name's extension
// (from its last "."), kept only when it holds no "/".
std::string standIn(const char* name)
{
    const char* dot = std::strrchr(name, '.');
    std::string extension = dot != nullptr ? dot : "";
    if (extension.find('/') != std::string::npos)
    {
        extension.clear();
    }
    return folder() + "/file" + extension;
}

void writeFile(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
    {
        return;
    }
    if (size > 0)
    {
        std::fwrite(data, 1, size, file);
    }
    std::fclose(file);
}

struct FileContent
{
    const uint8_t* data;
    size_t size;
    std::vector<std::string> written;

    void provide(const std::string& path)
    {
        writeFile(path, data, size);
        written.push_back(path);
    }
    ~FileContent()
    {
        for (const std::string& path : written)
        {
            std::remove(path.c_str());
        }
    }
};

// Points the JSON description's file names at the input's file.
void redirectJsonFiles(rapidjson::Document& description, FileContent& content)
{
    if (!description.IsObject())
    {
        return;
    }
    rapidjson::Value::MemberIterator fileData = description.FindMember("fileData");
    if (fileData == description.MemberEnd() || !fileData->value.IsObject())
    {
        return;
    }
    for (const char* key : {"path", "plistFile"})
    {
        rapidjson::Value::MemberIterator name = fileData->value.FindMember(key);
        if (name != fileData->value.MemberEnd() && name->value.IsString())
        {
            const std::string path = standIn(name->value.GetString());
            content.provide(path);
            name->value.SetString(path.c_str(), static_cast<rapidjson::SizeType>(path.size()),
                                  description.GetAllocator());
        }
    }
}

void exercise(SerializeData& data)
{
    KLComRender* render = KLComRender::create();
    render->serialize(&data);
    KLNode* owner = KLNode::create();
    owner->addComponent(render);
    owner->removeComponent(render);
    KLComAttribute::create()->serialize(&data);
    KLComAudio::create()->serialize(&data);
}

// The binary form: the root's first member is an object whose children are the component's
// members. Its texts stay as they are, so an input runs only when every name in a file data's
// path or property list (children 0 and 1 of positions 3 and 4) is "file" with an extension of
// its own; those files are then provided in the private folder, the only search path.
void runBinary(std::vector<char>& bytes, FileContent& content)
{
    LoomLoader loader;
    if (!loader.LoadFromBuffer(bytes.data(), bytes.size()))
    {
        return;
    }
    LoomNode* root = loader.GetRootLoomNode();
    if (root->GetChildCount() < 1)
    {
        return;
    }
    LoomNode* component = root->GetChildArray(&loader);
    const int count = component->GetChildCount();
    LoomNode* members = component->GetChildArray(&loader);
    std::vector<std::string> names;
    for (int position = 3; position <= 4 && position < count; ++position)
    {
        LoomNode* files = members[position].GetChildArray(&loader);
        for (int i = 0; i < members[position].GetChildCount() && i < 2; ++i)
        {
            const std::string name = files[i].GetValue(&loader);
            if (name.empty())
            {
                continue;
            }
            if (name.compare(0, 4, "file") != 0 || name.find('/') != std::string::npos ||
                (name.size() > 4 && name[4] != '.'))
            {
                return;
            }
            names.push_back(name);
        }
    }
    for (const std::string& name : names)
    {
        content.provide(folder() + "/" + name);
    }
    SerializeData data;
    data.loomNode = members;
    data.loomLoader = &loader;
    data.loomMemberCount = count;
    exercise(data);
}

void runJson(const char* text, size_t size, FileContent& content)
{
    rapidjson::Document description;
    description.Parse<rapidjson::kParseIterativeFlag>(text, size);
    if (description.HasParseError())
    {
        return;
    }
    redirectJsonFiles(description, content);
    SerializeData data;
    data.jsonValue = &description;
    exercise(data);
}

} // namespace

// An input: "B", the container's size as four bytes (little-endian), the container, then the
// file; or the JSON description, a zero byte, then the file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    setUpOnce();
    kiln::fuzz::DrainPoolAfterInput drain;
    if (size > 5 && data[0] == 'B')
    {
        const size_t length = static_cast<size_t>(data[1]) | static_cast<size_t>(data[2]) << 8 |
                              static_cast<size_t>(data[3]) << 16 | static_cast<size_t>(data[4]) << 24;
        if (length <= size - 5)
        {
            std::vector<char> bytes(data + 5, data + 5 + length);
            FileContent content{data + 5 + length, size - 5 - length, {}};
            if (kiln::fuzz::withinFuzzLeastExpansion(content.data, content.size))
            {
                runBinary(bytes, content);
            }
        }
    }
    else if (size > 0)
    {
        const uint8_t* split = static_cast<const uint8_t*>(std::memchr(data, 0, size));
        const size_t descriptionSize = split != nullptr ? static_cast<size_t>(split - data) : size;
        FileContent content{data + descriptionSize + (split != nullptr ? 1 : 0),
                            size - descriptionSize - (split != nullptr ? 1 : 0),
                            {}};
        if (kiln::fuzz::withinFuzzLeastExpansion(content.data, content.size))
        {
            runJson(reinterpret_cast<const char*>(data), descriptionSize, content);
        }
    }
    KLPoolManager::sharedPoolManager()->pop();
    KLArmatureDataManager::purge();
    KLSpriteFrameCache::purgeSharedSpriteFrameCache();
    KLTextureCache::purgeSharedTextureCache();
    return 0;
}
