/*
 * Provides the shared plumbing of the placeholder services: log and event lines appended to files
 * in the writable folder, a settable screen size, and a main-thread task queue. Services post
 * their answers to the queue and the run loop drains it.
 */
#include "proj.linux/PlatformServices.h"

#include "kiln/platform/KLFileUtils.h"

#include <cstdarg>
#include <cstdio>
#include <string>

void platformLog(const char* format, ...)
{
    char line[1024];
    va_list args;
    va_start(args, format);
    // vsnprintf writes at most 1023 characters plus the terminator, so longer lines are cut; a
    // negative result means formatting failed and the line is dropped.
    const int length = std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    if (length < 0)
    {
        return;
    }
    platformRecordEvent(std::string("system log: ") + line);
}

bool platformAppendLine(const char* fileName, const std::string& line)
{
    // The file name is appended directly to the writable path, which therefore must end in a
    // separator.
    const std::string path = kiln::KLFileUtils::sharedFileUtils()->getWritablePath() + fileName;
    FILE* file = fopen(path.c_str(), "a");
    if (file == nullptr)
    {
        return false;
    }
    const bool written = fprintf(file, "%s\n", line.c_str()) >= 0;
    // Each call opens and closes the file, and a line counts as written only if both fprintf and
    // fclose succeed.
    return fclose(file) == 0 && written;
}

void platformRecordEvent(const std::string& event)
{
    // A failed append is ignored: recording an event never reports an error.
    platformAppendLine("platform-events.log", event);
}

namespace
{
kiln::KLSize s_screenSize(640, 960);
}

kiln::KLSize platformScreenSize()
{
    return s_screenSize;
}

void setPlatformScreenSize(const kiln::KLSize& size)
{
    s_screenSize = size;
}

PlatformTaskQueue* PlatformTaskQueue::sharedQueue()
{
    // Created on first use and never freed, so it stays valid through the end of the process.
    static PlatformTaskQueue* queue = new PlatformTaskQueue();
    return queue;
}

void PlatformTaskQueue::post(std::function<void()> task)
{
    m_tasks.push_back(std::move(task));
}

void PlatformTaskQueue::drain()
{
    // Swapping moves the pending tasks out and leaves m_tasks empty, so anything posted while they
    // run waits for the next drain.
    m_running.swap(m_tasks);
    for (auto& task : m_running)
    {
        task();
    }
    // Cleared after the loop, so m_running is empty for the next swap.
    m_running.clear();
}
