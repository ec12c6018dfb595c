#pragma once
// What the stand-ins of the phone's services share: the system log and the event record of
// every service call, both in <writable>/platform-events.log, appending to files of the
// writable folder, the screen's size in points, and the queue that hands the services' results
// to the main thread at a later frame, as the real services answer asynchronously.

#include "kiln/base/KLGeometry.h"

#include <functional>
#include <string>
#include <vector>

// One line of the platform's system log: recorded as "system log: <line>" among the events
// (a phone's system log is not the player's terminal either). Lines are cut at 1023 bytes.
void platformLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Appends the line and a newline to the file in the writable folder. False when it cannot.
bool platformAppendLine(const char* fileName, const std::string& line);

// Records one service event in platform-events.log.
void platformRecordEvent(const std::string& event);

// The main screen's bounds in points (the window's size); 640 x 960 until set.
kiln::KLSize platformScreenSize();
void setPlatformScreenSize(const kiln::KLSize& size);

// Work the services post for the main thread. drain() runs what was posted before it began,
// so a task that posts again (a banner that retries at once) runs at the next frame.
class PlatformTaskQueue
{
public:
    static PlatformTaskQueue* sharedQueue();

    void post(std::function<void()> task);
    void drain();
    bool empty() const { return m_tasks.empty(); }

private:
    std::vector<std::function<void()>> m_tasks;
    std::vector<std::function<void()>> m_running;
};
