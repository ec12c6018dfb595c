/*
 * Keeps each layout file's action objects in one dictionary, keyed by the file name's last path
 * component. Both loaders build a fresh autoreleased array of ActionObjects, each read against the
 * file's root widget tree, and store it with setObject, which replaces any list already under that
 * key. Lookups reduce the name in the same way, so a full path and a bare file name both find the
 * list.
 */
#include "extensions/Loom/action/ActionManager.h"

#include "extensions/Loom/action/ActionObject.h"
#include "extensions/Loom/reader/JsonValueHelper.h"
#include "extensions/Loom/reader/LoomLoader.h"
#include "kiln/base/KLArray.h"
#include "kiln/base/KLDictionary.h"

#include <cstring>

namespace kiln
{
namespace extension
{

ActionManager* ActionManager::sharedManager()
{
    // A function-local static is initialised only on the first call (thread-safe since C++11);
    // later calls return the same object.
    static ActionManager* manager = new ActionManager();
    return manager;
}

ActionManager::ActionManager() : m_pActionDic(new KLDictionary()) {}

ActionManager::~ActionManager()
{
    m_pActionDic->removeAllObjects();
    m_pActionDic->release();
}

std::string ActionManager::fileKeyOf(const char* fileName)
{
    const std::string name = fileName != nullptr ? fileName : "";
    // rfind finds the last slash. "layer/start1.json" has its slash at 5, so substr(6) gives
    // "start1.json". A name without a slash is kept whole, and a name ending in "/" gives an empty
    // key.
    const std::string::size_type slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

void ActionManager::loadActionsFromJson(const char* fileName, const rapidjson::Value& animation, KLObject* root)
{
    JsonValueHelper* json = JsonValueHelper::sharedHelper();
    KLArray* objects = KLArray::create();
    // The count is 0 when "actionlist" is absent, which still stores an empty list.
    const int count = json->getArrayCount(animation, "actionlist", 0);
    for (int i = 0; i < count; ++i)
    {
        auto* object = new ActionObject();
        // autorelease balances the new, leaving the array to keep the object.
        object->autorelease();
        object->loadFromJson(json->getArrayItem(animation, "actionlist", i), root);
        objects->addObject(object);
    }
    // This replaces any list stored earlier under the same key.
    m_pActionDic->setObject(objects, fileKeyOf(fileName));
}

void ActionManager::loadActionsFromBinary(const char* fileName, KLObject* root, LoomLoader* loader, LoomNode* animation)
{
    KLArray* objects = KLArray::create();
    // A null animation node gives a count of 0, so an empty list is still stored.
    const int count = animation != nullptr ? animation->GetChildCount() : 0;
    for (int i = 0; i < count; ++i)
    {
        // A node's children sit in one contiguous array; child i lies at offset i.
        LoomNode* list = animation->GetChildArray(loader) + i;
        if (std::strcmp(list->GetName(loader), "actionlist") != 0)
        {
            continue;
        }
        for (int j = 0; j < list->GetChildCount(); ++j)
        {
            auto* object = new ActionObject();
            object->autorelease();
            object->loadFromBinary(loader, list->GetChildArray(loader) + j, root);
            objects->addObject(object);
        }
        // Only the first "actionlist" child is read; any later ones are ignored.
        break;
    }
    m_pActionDic->setObject(objects, fileKeyOf(fileName));
}

KLArray* ActionManager::getActionList(const char* fileName) const
{
    // The cast relies on every stored value being an array, which both loaders keep.
    return static_cast<KLArray*>(m_pActionDic->objectForKey(fileKeyOf(fileName)));
}

ActionObject* ActionManager::getActionByName(const char* fileName, const char* actionName) const
{
    KLArray* objects = getActionList(fileName);
    if (objects == nullptr || actionName == nullptr)
    {
        return nullptr;
    }
    // A linear scan; when two objects share a name, the earlier one in file order wins.
    for (unsigned int i = 0; i < objects->count(); ++i)
    {
        auto* object = static_cast<ActionObject*>(objects->objectAtIndex(i));
        if (std::strcmp(object->getName(), actionName) == 0)
        {
            return object;
        }
    }
    return nullptr;
}

} // namespace extension
} // namespace kiln
