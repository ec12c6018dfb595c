#pragma once
// The registry of the objects that want the back key and the menu key. The platform delivers
// no key events, so nothing is dispatched: the registry records who is registered and keeps
// those objects alive while they are. Main thread only.

#include "kiln/base/KLObject.h"

namespace kiln
{

class KLArray;
class KLKeypadDelegate;
struct klCArray;

class KLKeypadDispatcher : public KLObject
{
public:
    KLKeypadDispatcher();
    ~KLKeypadDispatcher() override;

    // Every call adds a registration, even for a delegate that is registered already.
    void addDelegate(KLKeypadDelegate* pDelegate);
    // Removes one registration of the delegate, the oldest; nothing when there is none.
    void removeDelegate(KLKeypadDelegate* pDelegate);

protected:
    KLArray* m_pDelegates;
    // The queues below hold changes made while locked. Nothing locks the registry, so they
    // stay empty; they take raw delegate pointers.
    bool m_bLocked;
    bool m_bToAdd;
    bool m_bToRemove;
    klCArray* m_pHandlersToAdd;
    klCArray* m_pHandlersToRemove;

private:
    KLKeypadDispatcher(const KLKeypadDispatcher&) = delete;
    KLKeypadDispatcher& operator=(const KLKeypadDispatcher&) = delete;
};

} // namespace kiln
