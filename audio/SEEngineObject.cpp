#include "audio/SEEngineObject.h"

namespace KilnAudio
{
namespace platform
{

namespace
{
// Constant-initialised: the engine's installation may run before any other static of this file.
SEEngineObjectCalls s_calls = {};
bool s_installed = false;
} // namespace

const SEEngineObjectCalls* seEngineObjectCalls()
{
    return s_installed ? &s_calls : nullptr;
}

void seSetEngineObjectCalls(const SEEngineObjectCalls& calls)
{
    s_calls = calls;
    s_installed = true;
}

SEEngineObjectHold::SEEngineObjectHold(kiln::KLObject* object) : m_object(object)
{
    // An object is only ever given where the calls made it known.
    if (m_object != nullptr)
    {
        m_watch = s_calls.watch(m_object);
        s_calls.retain(m_object);
    }
}

SEEngineObjectHold::~SEEngineObjectHold()
{
    if (m_object != nullptr)
    {
        // One kept by value by an owner that went in the call died whatever its count.
        if (s_calls.watched(m_watch) != nullptr)
        {
            s_calls.release(m_object);
        }
        s_calls.unwatch(m_watch);
    }
}

void SEEngineObjectRef::reset(kiln::KLObject* object)
{
    if (m_watch != nullptr)
    {
        s_calls.unwatch(m_watch);
        m_watch = nullptr;
    }
    if (object != nullptr && s_installed)
    {
        m_watch = s_calls.watch(object);
    }
}

kiln::KLObject* SEEngineObjectRef::get() const
{
    return m_watch != nullptr ? s_calls.watched(m_watch) : nullptr;
}

} // namespace platform
} // namespace KilnAudio
