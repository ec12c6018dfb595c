#pragma once
// Input handlers keep their delegate alive through the delegate's KLObject side; the delegate
// interfaces themselves are not reference counted.

#include "kiln/base/KLObject.h"

namespace kiln
{

template <typename Delegate> void klReleaseHandlerDelegate(Delegate* pDelegate)
{
    if (pDelegate != nullptr)
    {
        dynamic_cast<KLObject*>(pDelegate)->release();
    }
}

// Retains pDelegate, then lets go of the one held in slot. False, and slot untouched, for a null
// delegate or one that is not a KLObject and so could not be kept alive.
template <typename Delegate> bool klRetainHandlerDelegate(Delegate*& slot, Delegate* pDelegate)
{
    KLObject* pObject = dynamic_cast<KLObject*>(pDelegate);
    if (pObject == nullptr)
    {
        return false;
    }
    pObject->retain();
    klReleaseHandlerDelegate(slot);
    slot = pDelegate;
    return true;
}

} // namespace kiln
