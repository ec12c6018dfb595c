#pragma once
// Input handlers keep their delegate alive through the delegate's KLObject side; the delegate
// interfaces themselves are not reference counted. A delegate kept by value goes with its owner
// whatever its count, maybe while its removal waits for a dispatch to end: the handler then lets
// nothing go of it.

#include "kiln/base/KLLifeRef.h"

namespace kiln
{

// Holds pDelegate in place of what `hold` held, and names it in slot. False, and both untouched,
// for a null delegate or one that is not a KLObject and so could not be kept alive.
template <typename Delegate> bool klHoldHandlerDelegate(KLLifeHold& hold, Delegate*& slot, Delegate* pDelegate)
{
    KLObject* pObject = dynamic_cast<KLObject*>(pDelegate);
    if (pObject == nullptr)
    {
        return false;
    }
    hold = KLLifeHold(pObject);
    slot = pDelegate;
    return true;
}

} // namespace kiln
