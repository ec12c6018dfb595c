// Installs what the audio engine reaches the engine through: it holds a delegate or listener
// that is an engine object for each call, as the engine holds its own delegates. The audio
// engine includes nothing of the engine but the file utilities, and the engine's layers never
// include the audio engine; this file, which sees both, is built into the audio engine's
// library, and the installation runs before main in every program that links it: the library's
// link interface names this file's anchor, so the linker never drops the file from the archive.

#include "audio/SEDelegate.h"
#include "audio/SEEngineObject.h"
#include "kiln/base/KLWeakRef.h"

namespace kiln
{

namespace
{
using KilnAudio::platform::SEDelegate;

KLObject* objectOfDelegate(SEDelegate* delegate)
{
    return dynamic_cast<KLObject*>(delegate);
}

void* watch(KLObject* object)
{
    return new KLWeakRef<KLObject>(object);
}

void unwatch(void* watch)
{
    delete static_cast<KLWeakRef<KLObject>*>(watch);
}

KLObject* watched(void* watch)
{
    return static_cast<KLWeakRef<KLObject>*>(watch)->get();
}

void retain(KLObject* object)
{
    object->retain();
}

void release(KLObject* object)
{
    object->release();
}

[[maybe_unused]] const bool s_installed =
    (KilnAudio::platform::seSetEngineObjectCalls({objectOfDelegate, watch, unwatch, watched, retain, release}), true);
} // namespace

} // namespace kiln

extern "C" void kilnAudioCallsAnchor() {}
