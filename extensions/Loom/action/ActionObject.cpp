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

    // Spans are taken in 64 bits: the indices come from the file.
    std::int64_t longestSpan = 0;
    const int count = json->getArrayCount(dic, "actionnodelist", 0);
    for (int i = 0; i < count; ++i)
    {
        auto* node = new ActionNode();
        node->autorelease();
        node->loadFromJson(json->getArrayItem(dic, "actionnodelist", i), root);
        appendNode(node, &longestSpan);
    }
    m_fTotalTime = static_cast<float>(longestSpan) * m_fUnitTime;
}

void ActionObject::appendNode(ActionNode* node, std::int64_t* longestSpan)
{
    node->setUnitTime(getUnitTime());
    m_pActionNodes->addObject(node);
    const std::int64_t span = static_cast<std::int64_t>(node->getLastFrameIndex()) - node->getFirstFrameIndex();
    if (span > *longestSpan)
    {
        *longestSpan = span;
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
            setLoop(WidgetReader::valueToInt(value) == 1);
        }
        else if (key == "unittime")
        {
            setUnitTime(WidgetReader::valueToFloat(value));
        }
        else if (key == "actionnodelist")
        {
            nodeList = child;
        }
    }
    if (nodeList == nullptr)
    {
        return;
    }
    std::int64_t longestSpan = 0;
    for (int i = 0; i < nodeList->GetChildCount(); ++i)
    {
        auto* actionNode = new ActionNode();
        actionNode->autorelease();
        actionNode->loadFromBinary(loader, nodeList->GetChildArray(loader) + i, root);
        appendNode(actionNode, &longestSpan);
    }
    m_fTotalTime = static_cast<float>(longestSpan) * m_fUnitTime;
}

} // namespace extension
} // namespace kiln
