#pragma once
// The touches that are down. A native id is open from its begin until its end or cancel, with
// the position it was last reported at (frame pixels). An open id holds one of the five touch
// slots, and the slot's touch object, when one was free at its begin; one that found none holds
// no slot, and a later begin of the same id tries again. The engine's view keeps its slots
// here and the platform view cancels what is still open from here. Main thread only.

#include "kiln/platform/KLEGLViewProtocol.h"

#include <cstddef>
#include <vector>

namespace kiln
{

class KLTouch;

struct KLOpenTouch
{
    int id;
    // The touch slot, -1 when the id holds none.
    int slot;
    float x;
    float y;
};

class KLTouchTable
{
public:
    KLTouchTable() = default;

    // The id is open from now on. The slot it newly takes (its touch made), or -1 when it
    // holds one already or none is free.
    int began(int id, float x, float y);
    // The slot of an open id, -1 when it holds none or is not open.
    int moved(int id, float x, float y);
    // The id is no longer open. Its touch, when it held a slot, passes to the caller with
    // `*slot`, which is free again; null (and -1) otherwise.
    KLTouch* finished(int id, int* slot);
    KLTouch* touchInSlot(int slot) const { return m_slots[slot]; }

    std::size_t count() const { return m_open.size(); }
    const std::vector<KLOpenTouch>& openTouches() const { return m_open; }

private:
    KLTouchTable(const KLTouchTable&) = delete;
    KLTouchTable& operator=(const KLTouchTable&) = delete;

    std::vector<KLOpenTouch>::iterator find(int id);
    // The open entry of an id, updated to the position; null when the id is not open.
    KLOpenTouch* track(int id, float x, float y);
    // The lowest free slot, or -1.
    int freeSlot() const;

    std::vector<KLOpenTouch> m_open;
    KLTouch* m_slots[kKLMaxTouches] = {};
};

} // namespace kiln
