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
    // SEObject) at the end of the list.
    void addAudioInterruptTarget(SEAudioInterruptProtocol* interruptibleTarget);
    // Removes every entry identical to the object.
    void removeAudioInterruptTarget(SEAudioInterruptProtocol* interruptibleTarget);

    bool mute() override { return m_mute; }
    void setMute(bool muteValue) override;
    bool enabled() override { return m_enabled; }
    void setEnabled(bool enabledValue) override;

protected:
    ~SEAudioInterruptTargetGroup() override;

private:
    bool m_mute = false;
    bool m_enabled = true;
    std::vector<SEAudioInterruptProtocol*> m_children;
};

} // namespace platform
} // namespace KilnAudio
