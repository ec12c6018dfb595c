#pragma once
// The "actionTag" of a widget read through a widget reader's JSON entry, kept as the widget's
// user object.

#include "kiln/base/KLObject.h"

namespace kiln
{
namespace loom
{
namespace timeline
{

class TimelineActionData : public KLObject
{
public:
    // A new data object holding the tag, autoreleased; null when init fails.
    static TimelineActionData* create(int actionTag);

    virtual void setActionTag(int actionTag);
    virtual int getActionTag() const;
    virtual bool init(int actionTag);

private:
    int m_actionTag = 0;
};

} // namespace timeline
} // namespace loom
} // namespace kiln
