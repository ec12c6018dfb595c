/*
 * Keeps (observer, handler) pairs in registration order and calls every handler when a keyboard
 * notification is posted. There is a single instance, created on first use and never freed.
 * Observers are identified by pointer alone, and an observer's lifetime is its own concern.
 */
#include "kiln/platform/linux/KLKeyboardNotificationCenter.h"

#include <algorithm>

namespace kiln
{

KLKeyboardNotificationCenter* KLKeyboardNotificationCenter::defaultCenter()
{
    // Created on the first call; since it is never deleted, no destructor runs for it at exit.
    static KLKeyboardNotificationCenter* s_pCenter = new KLKeyboardNotificationCenter();
    return s_pCenter;
}

void KLKeyboardNotificationCenter::addObserver(void* observer, Handler handler)
{
    // A null observer or handler is ignored without any report.
    if (observer == nullptr || handler == nullptr)
    {
        return;
    }
    for (Entry& entry : m_entries)
    {
        // Re-adding an observer replaces its handler but keeps its original place in the delivery
        // order.
        if (entry.observer == observer)
        {
            entry.handler = handler;
            return;
        }
    }
    m_entries.push_back(Entry{observer, handler});
}

void KLKeyboardNotificationCenter::removeObserver(void* observer)
{
    // Removing an observer that was never added does nothing.
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [observer](const Entry& entry) { return entry.observer == observer; }),
                    m_entries.end());
}

bool KLKeyboardNotificationCenter::isObserver(const void* observer) const
{
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [observer](const Entry& entry) { return entry.observer == observer; });
}

void KLKeyboardNotificationCenter::postNotification(const KLKeyboardNotification& notification)
{
    // A handler may register or remove observers (a view may even be destroyed): the walk
    // runs over a copy and asks again before each delivery.
    const std::vector<Entry> entries = m_entries;
    for (const Entry& entry : entries)
    {
        // Only presence is checked, so if a handler removes an observer and adds it back with a
        // new handler during a post, this post still calls the old handler from the copy. The
        // repeated check makes a post quadratic in the number of observers.
        if (isObserver(entry.observer))
        {
            entry.handler(entry.observer, notification);
        }
    }
}

} // namespace kiln
