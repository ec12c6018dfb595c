/*
 * Holds one integer action tag in a KLObject. create constructs it, runs init and returns it
 * autoreleased, deleting it and returning null if init fails.
 */
#include "extensions/Loom/reader/TimelineActionData.h"

namespace kiln
{
namespace loom
{
namespace timeline
{

TimelineActionData* TimelineActionData::create(int actionTag)
{
    auto* data = new TimelineActionData();
    if (!data->init(actionTag))
    {
        delete data;
        return nullptr;
    }
    data->autorelease();
    return data;
}

void TimelineActionData::setActionTag(int actionTag)
{
    m_actionTag = actionTag;
}

int TimelineActionData::getActionTag() const
{
    return m_actionTag;
}

bool TimelineActionData::init(int actionTag)
{
    m_actionTag = actionTag;
    return true;
}

} // namespace timeline
} // namespace loom
} // namespace kiln
