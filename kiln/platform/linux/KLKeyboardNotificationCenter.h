#pragma once
// The keyboard's notifications and the centre that delivers them. The soft keyboard posts one
// when it starts and when it ends moving in or out; observers hear every notification, at
// once, in the order they registered. A record carries the keyboard's frames in screen points
// (origin top left) and the animation's length. Main thread only.

#include "kiln/base/KLGeometry.h"

#include <vector>

namespace kiln
{

enum class KLKeyboardNotificationName
{
    WillShow,
    DidShow,
    WillHide,
    DidHide,
};

struct KLKeyboardNotification
{
    KLKeyboardNotificationName name;
    // Absent entries read as zero rectangles and a zero duration.
    KLRect beginFrame;
    KLRect endFrame;
    double duration;
};

class KLKeyboardNotificationCenter
{
public:
    using Handler = void (*)(void* observer, const KLKeyboardNotification& notification);

    // The one centre of the process, never deleted.
    static KLKeyboardNotificationCenter* defaultCenter();

    // An observer is registered once: adding it again only replaces its handler. Not kept alive:
    // an observer removes itself before it goes (the view does in its destructor).
    void addObserver(void* observer, Handler handler);
    void removeObserver(void* observer);
    bool isObserver(const void* observer) const;

    // Delivers to the observers registered when the post starts that are still registered.
    void postNotification(const KLKeyboardNotification& notification);

private:
    struct Entry
    {
        void* observer;
        Handler handler;
    };

    KLKeyboardNotificationCenter() = default;
    KLKeyboardNotificationCenter(const KLKeyboardNotificationCenter&) = delete;
    KLKeyboardNotificationCenter& operator=(const KLKeyboardNotificationCenter&) = delete;

    std::vector<Entry> m_entries;
};

} // namespace kiln
