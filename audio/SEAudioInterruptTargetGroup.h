#pragma once
// A list of objects that follow one mute switch and one enabled switch.

#include "audio/SEAudioTypes.h"

#include <vector>

namespace KilnAudio
{
namespace platform
{

class SEAudioInterruptTargetGroup : public SEObject, public SEAudioInterruptProtocol
{
public:
    SEAudioInterruptTargetGroup();

    // Gives the object the group's current values, then keeps it (retained when it is an
    // SEObject) at the end of the list; any other object must be removed before it goes.
    void addAudioInterruptTarget(SEAudioInterruptProtocol* interruptibleTarget);
    // Removes every entry identical to the object. A member removed while the group passes a
    // switch on is not called after its removal.
    void removeAudioInterruptTarget(SEAudioInterruptProtocol* interruptibleTarget);

    bool mute() override { return m_mute; }
    void setMute(bool muteValue) override;
    bool enabled() override { return m_enabled; }
    void setEnabled(bool enabledValue) override;

protected:
    ~SEAudioInterruptTargetGroup() override;

private:
    // Calls each member listed when the walk began, while the switch still holds the value
    // being passed on.
    template <typename Switch> void passToMembers(bool value, const bool& current, Switch pass);
    // Closes the gaps that removals during walks left.
    void sweepRemovedMembers();

    bool m_mute = false;
    bool m_enabled = true;
    std::vector<SEAudioInterruptProtocol*> m_children;
    // How many walks over the members are running; while any is, removal clears entries.
    int m_walkDepth = 0;
};

} // namespace platform
} // namespace KilnAudio
