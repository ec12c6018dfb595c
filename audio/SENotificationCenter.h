#pragma once
// Named notifications for the audio layer. Observers register a handler under a name
// (optionally only for one sender object); posting calls every matching handler on the
// posting thread, in registration order. Work that must run on the main thread goes
// through SEMainThreadQueue instead.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace KilnAudio
{
namespace platform
{

struct SENotification
{
    std::string name;
    const void* object; // the sender, or null
};

class SENotificationCenter
{
public:
    using Handler = std::function<void(const SENotification&)>;

    // The process-wide centre; created on first use and never deleted.
    static SENotificationCenter* defaultCenter();

    // Registers handler for notifications called name. With a non-null object only
    // notifications posted by that object reach it. observer is the key for removal, not kept
    // alive: an observer removes itself before it goes (the players and the manager do in their destructors).
    void addObserver(const void* observer, const std::string& name, Handler handler, const void* object = nullptr);
    // Every registration of observer, or only those for name. Once this returns the
    // removed handlers are not running and will not be called again, except when called
    // from inside one of them on the posting thread.
    void removeObserver(const void* observer);
    void removeObserver(const void* observer, const std::string& name);

    void postNotification(const std::string& name, const void* object = nullptr);

    SENotificationCenter() = default;
    SENotificationCenter(const SENotificationCenter&) = delete;
    SENotificationCenter& operator=(const SENotificationCenter&) = delete;

private:
    struct Registration
    {
        std::uint64_t id;
        const void* observer;
        std::string name;
        const void* object;
        Handler handler;
    };

    bool isRegistered(std::uint64_t id) const;

    // Held while handlers run, so removal from another thread waits for them; recursive so a
    // handler may add or remove observers and post again.
    mutable std::recursive_mutex m_mutex;
    std::vector<Registration> m_registrations;
    std::uint64_t m_nextId = 1;
};

// A lock-guarded queue of tasks that the main thread runs when it drains the queue (the
// frame loop does so once a frame). Worker threads use it to hand results back, as the
// music player does with the end of playback.
class SEMainThreadQueue
{
public:
    static SEMainThreadQueue* sharedQueue();

    void post(std::function<void()> task);
    // Runs the tasks queued so far, in order; tasks they queue run on the next drain.
    // Answers how many ran.
    int drain();

    SEMainThreadQueue() = default;
    SEMainThreadQueue(const SEMainThreadQueue&) = delete;
    SEMainThreadQueue& operator=(const SEMainThreadQueue&) = delete;

private:
    std::mutex m_mutex;
    std::vector<std::function<void()>> m_tasks;
};

} // namespace platform
} // namespace KilnAudio
