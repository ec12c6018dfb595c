// fuzz-module: kiln_loom
// The "animation" section of a layout file (the whole input as JSON) read into the UI action
// manager against a small widget tree on stage; every node is then stepped to a few times,
// played for a few frames of the action manager and stopped.
#include "extensions/Loom/action/ActionManager.h"
#include "extensions/Loom/action/ActionNode.h"
#include "extensions/Loom/action/ActionObject.h"
#include "extensions/widgets/Widget.h"
#include "kiln/actions/KLActionManager.h"
#include "kiln/base/KLArray.h"
#include "kiln/base/KLAutoreleasePool.h"
#include "kiln/core/KLDirector.h"

#include <rapidjson/document.h>

#include <cstddef>
#include <cstdint>
#include <string>

using namespace kiln;
using namespace kiln::extension;

namespace
{

ui::Widget* makeTree()
{
    ui::Widget* root = ui::Widget::create();
    root->retain();
    ui::Widget* parent = root;
    for (int tag = 1; tag <= 3; ++tag)
    {
        ui::Widget* child = ui::Widget::create();
        child->setActionTag(tag);
        parent->addChild(child);
        parent = child;
    }
    root->onEnter();
    return root;
}

void exercise(ActionNode* node)
{
    const float times[] = {-1.0f, 0.0f, 0.05f, 0.5f, 3.0f};
    for (float time : times)
    {
        node->updateToTime(time);
    }
    node->playAction();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    rapidjson::Document document;
    document.Parse(std::string(reinterpret_cast<const char*>(data), size).c_str());
    if (document.HasParseError())
    {
        return 0;
    }
    ui::Widget* root = makeTree();
    ActionManager* manager = ActionManager::sharedManager();
    manager->loadActionsFromJson("fuzz/input.json", document, root);
    KLArray* objects = manager->getActionList("input.json");
    for (unsigned int i = 0; objects != nullptr && i < objects->count(); ++i)
    {
        KLArray* nodes = static_cast<ActionObject*>(objects->objectAtIndex(i))->getActionNodes();
        for (unsigned int j = 0; j < nodes->count(); ++j)
        {
            exercise(static_cast<ActionNode*>(nodes->objectAtIndex(j)));
        }
    }
    KLActionManager* actions = KLDirector::sharedDirector()->getActionManager();
    for (int frame = 0; frame < 4; ++frame)
    {
        actions->update(frame == 0 ? 0.0f : 0.4f);
    }
    for (unsigned int i = 0; objects != nullptr && i < objects->count(); ++i)
    {
        KLArray* nodes = static_cast<ActionObject*>(objects->objectAtIndex(i))->getActionNodes();
        for (unsigned int j = 0; j < nodes->count(); ++j)
        {
            auto* node = static_cast<ActionNode*>(nodes->objectAtIndex(j));
            node->isActionDone();
            node->stopAction();
        }
    }
    // The nodes must not outlive the tree they point into.
    manager->loadActionsFromJson("fuzz/input.json", rapidjson::Value(), nullptr);
    root->onExit();
    root->cleanup();
    root->release();
    KLPoolManager::sharedPoolManager()->pop();
    return 0;
}
