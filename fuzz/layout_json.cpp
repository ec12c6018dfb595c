// fuzz-module: kiln_loom
// Layout-file bytes loaded through the UI file reader, as the game loads its screens: both
// JSON generations, every widget reader, the tree walk and the action lists. The widgets are
// created for real, entered and left, but nothing is drawn: there is no GL view, so labels do
// not render their text and no texture is made, which would cost far more than the reading.
#include "FuzzSupport.h"
#include "extensions/Loom/action/ActionManager.h"
#include "extensions/Loom/reader/GUIReader.h"
#include "extensions/widgets/Widget.h"
#include "kiln/base/KLAutoreleasePool.h"

#include <rapidjson/document.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

using namespace kiln;
using namespace kiln::extension;

namespace
{

const std::string& inputPath()
{
    static const std::string path = kiln::fuzz::scratchFolder() + "/layout.json";
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FILE* file = std::fopen(inputPath().c_str(), "wb");
    if (file == nullptr)
    {
        return 0;
    }
    // An empty input comes as a null pointer, which fwrite may not be given.
    if (size > 0)
    {
        std::fwrite(data, 1, size, file);
    }
    std::fclose(file);

    ui::Widget* root = GUIReader::sharedReader()->widgetFromJsonFile(inputPath().c_str());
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
    KLPoolManager::sharedPoolManager()->pop();
    return 0;
}
