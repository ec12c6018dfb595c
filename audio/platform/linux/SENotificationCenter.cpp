/*
 * Delivers named notifications to registered handlers and runs tasks posted for the main thread.
 * Registrations live in one list under a recursive mutex, so a handler may post, add or remove
 * while a post is in progress. Each registration gets an increasing id, which postNotification
 * uses to skip entries removed in the meantime. The main-thread queue gathers tasks from any
 * thread and runs them only when drain is called.
 */
#include "audio/SENotificationCenter.h"

#include <algorithm>
#include <utility>

namespace KilnAudio
{
namespace platform
{

// Created on first use and never destroyed.
SENotificationCenter* SENotificationCenter::defaultCenter()
{
    static SENotificationCenter* center = new SENotificationCenter();
    return center;
}

// A non-null object limits delivery to posts naming that object; a null one accepts any.
void SENotificationCenter::addObserver(const void* observer, const std::string& name, Handler handler,
                                       const void* object)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_registrations.push_back(Registration{m_nextId++, observer, name, object, std::move(handler)});
}

// Removes every registration of this observer, whatever its name.
void SENotificationCenter::removeObserver(const void* observer)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_registrations.erase(std::remove_if(m_registrations.begin(), m_registrations.end(),
                                         [observer](const Registration& r) { return r.observer == observer; }),
                          m_registrations.end());
}

void SENotificationCenter::removeObserver(const void* observer, const std::string& name)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_registrations.erase(std::remove_if(m_registrations.begin(), m_registrations.end(),
                                         [&](const Registration& r)
                                         { return r.observer == observer && r.name == name; }),
                          m_registrations.end());
}

// Takes no lock; its only caller, postNotification, already holds the mutex.
bool SENotificationCenter::isRegistered(std::uint64_t id) const
{
    return std::any_of(m_registrations.begin(), m_registrations.end(),
                       [id](const Registration& r) { return r.id == id; });
}

void SENotificationCenter::postNotification(const std::string& name, const void* object)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // A snapshot, because handlers may change the registrations; each entry is checked again
    // before its call so that one removed by an earlier handler is skipped.
    std::vector<std::pair<std::uint64_t, Handler>> matching;
    for (const Registration& r : m_registrations)
    {
        if (r.name == name && (r.object == nullptr || r.object == object))
        {
            matching.emplace_back(r.id, r.handler);
        }
    }
    const SENotification notification{name, object};
    for (auto& entry : matching)
    {
        if (isRegistered(entry.first))
        {
            entry.second(notification);
        }
    }
}

SEMainThreadQueue* SEMainThreadQueue::sharedQueue()
{
    static SEMainThreadQueue* queue = new SEMainThreadQueue();
    return queue;
}

// Callable from any thread; the task waits for the next drain.
void SEMainThreadQueue::post(std::function<void()> task)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_tasks.push_back(std::move(task));
}

// Swaps the tasks out under the lock and runs them without it, so a task can post again; those
// tasks wait for the next drain. Returns how many ran.
int SEMainThreadQueue::drain()
{
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        batch.swap(m_tasks);
    }
    for (auto& task : batch)
    {
        task();
    }
    return static_cast<int>(batch.size());
}

} // namespace platform
} // namespace KilnAudio
