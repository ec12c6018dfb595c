// fuzz-module: kiln_loom
// Layout-file bytes loaded through the UI file reader, as the game loads its screens: both
// JSON generations, every widget reader, the tree walk and the action lists. The widgets are
// created for real, so the headless GL view is made once, as the game makes it.
#include "extensions/Loom/action/ActionManager.h"
#include "extensions/Loom/reader/GUIReader.h"
#include "extensions/widgets/Widget.h"
#include "kiln/base/KLAutoreleasePool.h"
#include "kiln/core/KLDirector.h"
#include "kiln/platform/KLEGLView.h"
#include "kiln/platform/linux/EAGLView.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <rapidjson/document.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

using namespace kiln;
using namespace kiln::extension;

namespace
{

void makeViewOnce()
{
    static const bool made = []
    {
        EAGLView* view = EAGLView::viewWithFrame(KLRect(0, 0, 64, 64), kEAGLColorFormat565, GL_DEPTH24_STENCIL8_OES,
                                                 false, nullptr, false, 0);
        if (view == nullptr)
        {
            return false;
        }
        view->retain();
        KLDirector::sharedDirector()->setOpenGLView(KLEGLView::sharedOpenGLView());
        return true;
    }();
    (void)made;
}

const std::string& inputPath()
{
    static const std::string path = "/tmp/orlune-layout-fuzz-" + std::to_string(getpid()) + ".json";
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    makeViewOnce();
    FILE* file = std::fopen(inputPath().c_str(), "wb");
    if (file == nullptr)
    {
        return 0;
    }
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    ui::Widget* root = GUIReader::sharedReader()->widgetFromJsonFile(inputPath().c_str());
    if (root != nullptr)
    {
        root->retain();
        root->onEnter();
        root->visit();
        root->onExit();
        root->cleanup();
        // The action lists point into the tree: drop them before it goes.
        ActionManager::sharedManager()->loadActionsFromJson(inputPath().c_str(), rapidjson::Value(), nullptr);
        root->release();
    }
    KLPoolManager::sharedPoolManager()->pop();
    return 0;
}
