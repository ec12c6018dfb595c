// fuzz-module: kiln_loom
// Bytes of a file in the binary export form: first opened by the container alone, every node's
// kind, name and value read; then loaded as a binary layout file through the UI file reader
// (the tree walk, every widget reader's binary options, the binary action lists). The widgets
// are created for real, entered and left, but nothing is drawn: there is no GL view, so labels
// do not render their text and no texture is made, which would cost far more than the reading.
#include "FuzzSupport.h"
#include "extensions/Loom/action/ActionManager.h"
#include "extensions/Loom/reader/GUIReader.h"
#include "extensions/Loom/reader/LoomLoader.h"
#include "extensions/widgets/Widget.h"

#include <rapidjson/document.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

using namespace kiln;
using namespace kiln::extension;

namespace
{

const std::string& inputPath()
{
    static const std::string path = kiln::fuzz::scratchFolder() + "/layout.csb";
    return path;
}

// Reads every node the loader accepted, the way the readers do; an explicit stack, as the tree
// may be deep.
size_t walk(LoomLoader* loader)
{
    size_t total = 0;
    std::vector<LoomNode*> pending{loader->GetRootLoomNode()};
    while (!pending.empty())
    {
        LoomNode* node = pending.back();
        pending.pop_back();
        total += static_cast<size_t>(node->GetType(loader)) + std::string(node->GetName(loader)).size() +
                 std::string(node->GetValue(loader)).size();
        for (int i = 0; i < node->GetChildCount(); ++i)
        {
            pending.push_back(node->GetChildArray(loader) + i);
        }
    }
    return total;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kiln::fuzz::DrainPoolAfterInput drain;
    {
        // A buffer of exactly the input's size, so that any read past it is seen.
        std::vector<char> buffer(data, data + size);
        LoomLoader loader;
        if (loader.LoadFromBuffer(buffer.data(), buffer.size()))
        {
            volatile size_t sink = walk(&loader);
            (void)sink;
        }
    }

    FILE* file = std::fopen(inputPath().c_str(), "wb");
    if (file == nullptr)
    {
        return 0;
    }
    if (size > 0)
    {
        std::fwrite(data, 1, size, file);
    }
    std::fclose(file);
    ui::Widget* root = GUIReader::sharedReader()->widgetFromBinaryFile(inputPath().c_str());
    if (root != nullptr)
    {
        root->retain();
        root->onEnter();
        root->onExit();
        root->cleanup();
        // The action lists point into the tree: drop them before it goes.
        ActionManager::sharedManager()->loadActionsFromJson(inputPath().c_str(), rapidjson::Value(), nullptr);
        root->release();
    }
    return 0;
}
