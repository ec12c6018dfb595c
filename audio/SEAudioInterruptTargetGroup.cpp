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
    std::vector<SEAudioInterruptProtocol*> children;
    children.swap(m_children);
    // Safe: a member leaving the group from its destructor finds the list already empty.
    for (SEAudioInterruptProtocol* child : children)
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
    // The new member's setters may let the group's last owner go.
    retain();
    interruptibleTarget->setMute(m_mute);
    interruptibleTarget->setEnabled(m_enabled);
    if (SEObject* object = asObject(interruptibleTarget))
    {
        object->retain();
    }
    m_children.push_back(interruptibleTarget);
    release();
}

void SEAudioInterruptTargetGroup::removeAudioInterruptTarget(SEAudioInterruptProtocol* interruptibleTarget)
{
    if (interruptibleTarget == nullptr)
    {
        return;
    }
    std::ptrdiff_t count = 0;
    if (m_walkDepth > 0)
    {
        // A walk reads the list by index: the entries stay, emptied, until it ends.
        for (SEAudioInterruptProtocol*& child : m_children)
        {
            if (child == interruptibleTarget)
            {
                child = nullptr;
                ++count;
            }
        }
    }
    else
    {
        const auto removed = std::remove(m_children.begin(), m_children.end(), interruptibleTarget);
        count = std::distance(removed, m_children.end());
        m_children.erase(removed, m_children.end());
    }
    // Last, so that a member destroyed here finds the list consistent.
    if (SEObject* object = asObject(interruptibleTarget))
    {
        for (auto i = count; i > 0; --i)
        {
            object->release();
        }
    }
}

template <typename Switch> void SEAudioInterruptTargetGroup::passToMembers(bool value, const bool& current, Switch pass)
{
    // Safe: group and callee held, removals only empty entries, joiners took the value, a newer value ends the walk.
    retain();
    ++m_walkDepth;
    const std::size_t count = m_children.size();
    for (std::size_t i = 0; i < count && current == value; ++i)
    {
        SEAudioInterruptProtocol* child = m_children[i];
        if (child == nullptr)
        {
            continue;
        }
        SEObject* object = asObject(child);
        if (object != nullptr)
        {
            object->retain();
        }
        pass(child, value);
        if (object != nullptr)
        {
            object->release();
        }
    }
    if (--m_walkDepth == 0)
    {
        sweepRemovedMembers();
    }
    release();
}

void SEAudioInterruptTargetGroup::sweepRemovedMembers()
{
    m_children.erase(std::remove(m_children.begin(), m_children.end(), nullptr), m_children.end());
}

void SEAudioInterruptTargetGroup::setMute(bool muteValue)
{
    if (muteValue == m_mute)
    {
        return;
    }
    m_mute = muteValue;
    passToMembers(muteValue, m_mute, [](SEAudioInterruptProtocol* child, bool value) { child->setMute(value); });
}

void SEAudioInterruptTargetGroup::setEnabled(bool enabledValue)
{
    if (enabledValue == m_enabled)
    {
        return;
    }
    m_enabled = enabledValue;
    passToMembers(enabledValue, m_enabled,
                  [](SEAudioInterruptProtocol* child, bool value) { child->setEnabled(value); });
}

} // namespace platform
} // namespace KilnAudio
