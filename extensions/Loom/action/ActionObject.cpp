/*
 * Builds an action list from a layout description, in JSON or binary form. The name, loop flag and
 * unit time are set first. Each item of "actionnodelist" then becomes an ActionNode that loads its
 * frames, binds its widget from `root`, takes the object's unit time and is appended in file
 * order. While appending, the largest last frame index is kept, and the total time is that index
 * times the unit time.
 */
#include "extensions/Loom/action/ActionObject.h"

#include "extensions/Loom/action/ActionNode.h"
#include "extensions/Loom/reader/JsonValueHelper.h"
#include "extensions/Loom/reader/LoomLoader.h"
#include "extensions/Loom/reader/WidgetReader.h"
#include "kiln/base/KLArray.h"
#include "kiln/core/KLDirector.h"
#include "kiln/core/KLScheduler.h"

#include <cstdint>
#include <string>

namespace kiln
{
namespace extension
{

// The unit time starts at 0.1, and only the binary reader keeps that value when the key is absent;
// the JSON reader passes 0 as its default.
ActionObject::ActionObject()
    : m_pActionNodes(new KLArray()), m_bLoop(false), m_fUnitTime(0.1f),
      m_pScheduler(KLDirector::sharedDirector()->getScheduler()), m_fTotalTime(0.0f)
{
    if (m_pScheduler != nullptr)
    {
        m_pScheduler->retain();
    }
}

ActionObject::~ActionObject()
{
    m_pActionNodes->release();
    if (m_pScheduler != nullptr)
    {
        m_pScheduler->release();
    }
}

void ActionObject::setName(const char* name)
{
    m_name = name != nullptr ? name : "";
}

void ActionObject::setUnitTime(float unitTime)
{
    m_fUnitTime = unitTime;
    // Every node already held gets the new value; nodes appended later take it in appendNode.
    for (unsigned int i = 0; i < m_pActionNodes->count(); ++i)
    {
        static_cast<ActionNode*>(m_pActionNodes->objectAtIndex(i))->setUnitTime(m_fUnitTime);
    }
}

void ActionObject::loadFromJson(const rapidjson::Value& dic, KLObject* root)
{
    JsonValueHelper* json = JsonValueHelper::sharedHelper();
    setName(json->getStringValue(dic, "name"));
    setLoop(json->getBoolValue(dic, "loop", false));
    setUnitTime(json->getFloatValue(dic, "unittime", 0.0f));

    // Frame indices come from the file; the latest is kept in 64 bits.
    std::int64_t lastFrame = 0;
    const int count = json->getArrayCount(dic, "actionnodelist", 0);
    for (int i = 0; i < count; ++i)
    {
        auto* node = new ActionNode();
        node->autorelease();
        node->loadFromJson(json->getArrayItem(dic, "actionnodelist", i), root);
        appendNode(node, &lastFrame);
    }
    // Example: unit time 0.1 and nodes ending at frames 12 and 30 give 30 × 0.1 = 3 seconds; with
    // no nodes the total time is 0.
    m_fTotalTime = static_cast<float>(lastFrame) * m_fUnitTime;
}

void ActionObject::appendNode(ActionNode* node, std::int64_t* lastFrame)
{
    node->setUnitTime(getUnitTime());
    m_pActionNodes->addObject(node);
    // Every track waits for its first key frame, so the object plays until the latest last frame.
    const std::int64_t last = node->getLastFrameIndex();
    // lastFrame starts at 0, so a node whose last index is 0 or below leaves it unchanged.
    if (last > *lastFrame)
    {
        *lastFrame = last;
    }
}

void ActionObject::loadFromBinary(LoomLoader* loader, LoomNode* node, KLObject* root)
{
    LoomNode* nodeList = nullptr;
    for (int i = 0; i < node->GetChildCount(); ++i)
    {
        LoomNode* child = node->GetChildArray(loader) + i;
        const std::string key = child->GetName(loader);
        const char* value = child->GetValue(loader);
        if (key == "name")
        {
            setName(value);
        }
        else if (key == "loop")
        {
            // Only a value reading as 1 turns looping on; 0, 2 or any other number leaves it off.
            setLoop(WidgetReader::valueToInt(value) == 1);
        }
        else if (key == "unittime")
        {
            setUnitTime(WidgetReader::valueToFloat(value));
        }
        else if (key == "actionnodelist")
        {
            // The list is only noted here and read after the loop, so the nodes take the final
            // unit time whatever the key order.
            nodeList = child;
        }
    }
    if (nodeList == nullptr)
    {
        // Without a node list, the name, loop and unit time stay set, but the nodes and the total
        // time are left as they were.
        return;
    }
    std::int64_t lastFrame = 0;
    for (int i = 0; i < nodeList->GetChildCount(); ++i)
    {
        auto* actionNode = new ActionNode();
        actionNode->autorelease();
        actionNode->loadFromBinary(loader, nodeList->GetChildArray(loader) + i, root);
        appendNode(actionNode, &lastFrame);
    }
    m_fTotalTime = static_cast<float>(lastFrame) * m_fUnitTime;
}

} // namespace extension
} // namespace kiln
