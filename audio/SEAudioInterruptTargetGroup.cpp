#include "audio/SEAudioInterruptTargetGroup.h"

#include <algorithm>

namespace KilnAudio
{
namespace platform
{

namespace
{

// Members are kept alive while listed when they are reference-counted objects.
SEObject* asObject(SEAudioInterruptProtocol* target)
{
    return dynamic_cast<SEObject*>(target);
}

} // namespace

SEAudioInterruptTargetGroup::SEAudioInterruptTargetGroup()
{
    m_children.reserve(32);
}

SEAudioInterruptTargetGroup::~SEAudioInterruptTargetGroup()
{
    for (SEAudioInterruptProtocol* child : m_children)
    {
        if (SEObject* object = asObject(child))
        {
            object->release();
        }
    }
}

void SEAudioInterruptTargetGroup::addAudioInterruptTarget(SEAudioInterruptProtocol* interruptibleTarget)
{
    if (interruptibleTarget == nullptr)
    {
        return;
    }
    interruptibleTarget->setMute(m_mute);
    interruptibleTarget->setEnabled(m_enabled);
    if (SEObject* object = asObject(interruptibleTarget))
    {
        object->retain();
    }
    m_children.push_back(interruptibleTarget);
}

void SEAudioInterruptTargetGroup::removeAudioInterruptTarget(SEAudioInterruptProtocol* interruptibleTarget)
{
    const auto removed = std::remove(m_children.begin(), m_children.end(), interruptibleTarget);
    const auto count = std::distance(removed, m_children.end());
    m_children.erase(removed, m_children.end());
    if (SEObject* object = interruptibleTarget != nullptr ? asObject(interruptibleTarget) : nullptr)
    {
        for (auto i = count; i > 0; --i)
        {
            object->release();
        }
    }
}

void SEAudioInterruptTargetGroup::setMute(bool muteValue)
{
    if (muteValue == m_mute)
    {
        return;
    }
    m_mute = muteValue;
    for (SEAudioInterruptProtocol* child : m_children)
    {
        child->setMute(muteValue);
    }
}

void SEAudioInterruptTargetGroup::setEnabled(bool enabledValue)
{
    if (enabledValue == m_enabled)
    {
        return;
    }
    m_enabled = enabledValue;
    for (SEAudioInterruptProtocol* child : m_children)
    {
        child->setEnabled(enabledValue);
    }
}

} // namespace platform
} // namespace KilnAudio
