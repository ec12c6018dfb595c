/*
 * Keeps the open ids in a vector searched linearly and their touch objects in a fixed array
 * indexed by slot. began adds an entry, or fills a slotless one. finished removes the entry and
 * hands the slot's touch to the caller.
 */
#include "kiln/platform/KLTouchTable.h"

#include "kiln/input/KLTouch.h"

#include <algorithm>

namespace kiln
{

std::vector<KLOpenTouch>::iterator KLTouchTable::find(int id)
{
    // Ids stay unique in m_open because began pushes an entry only when track found none.
    return std::find_if(m_open.begin(), m_open.end(), [id](const KLOpenTouch& touch) { return touch.id == id; });
}

KLOpenTouch* KLTouchTable::track(int id, float x, float y)
{
    auto open = find(id);
    if (open == m_open.end())
    {
        return nullptr;
    }
    open->x = x;
    open->y = y;
    return &*open;
}

int KLTouchTable::freeSlot() const
{
    for (int i = 0; i < kKLMaxTouches; ++i)
    {
        if (m_slots[i] == nullptr)
        {
            return i;
        }
    }
    return -1;
}

int KLTouchTable::began(int id, float x, float y)
{
    // A repeated begin of an open id still updates its position before the checks below.
    KLOpenTouch* open = track(id, x, y);
    if (open != nullptr && open->slot >= 0)
    {
        return -1;
    }
    // Example: slots 0 and 2 taken gives 1; all taken gives -1, and the id is still recorded as
    // open with slot -1.
    const int slot = freeSlot();
    if (open == nullptr)
    {
        m_open.push_back(KLOpenTouch{id, slot, x, y});
    }
    else
    {
        open->slot = slot;
    }
    if (slot >= 0)
    {
        // The table keeps this touch until finished passes it out.
        m_slots[slot] = new KLTouch();
    }
    return slot;
}

int KLTouchTable::moved(int id, float x, float y)
{
    const KLOpenTouch* open = track(id, x, y);
    return open != nullptr ? open->slot : -1;
}

KLTouch* KLTouchTable::finished(int id, int* slot)
{
    *slot = -1;
    auto open = find(id);
    if (open == m_open.end())
    {
        return nullptr;
    }
    *slot = open->slot;
    // The entry goes before the slot check, so an id that never held a slot still closes.
    m_open.erase(open);
    if (*slot < 0)
    {
        return nullptr;
    }
    KLTouch* pTouch = m_slots[*slot];
    m_slots[*slot] = nullptr;
    return pTouch;
}

} // namespace kiln
