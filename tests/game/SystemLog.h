#pragma once
// The platform's system log as the service stand-ins write it: "system log: " lines of the
// event record in the writable folder. A test marks where it starts looking and reads the
// lines written since, without the prefix, each ending in a newline.

#include "kiln/platform/KLFileUtils.h"
#include "tests/common/ChildProcess.h"

#include <string>

inline std::string systemLogRecordPath()
{
    return kiln::KLFileUtils::sharedFileUtils()->getWritablePath() + "platform-events.log";
}

inline std::size_t& systemLogMark()
{
    static std::size_t mark = 0;
    return mark;
}

inline void markSystemLog()
{
    systemLogMark() = readWholeFile(systemLogRecordPath()).size();
}

inline std::string systemLogSinceMark()
{
    const std::string record = readWholeFile(systemLogRecordPath());
    const std::string prefix = "system log: ";
    std::string lines;
    std::size_t at = std::min(systemLogMark(), record.size());
    while (at < record.size())
    {
        std::size_t end = record.find('\n', at);
        end = end == std::string::npos ? record.size() : end + 1;
        if (record.compare(at, prefix.size(), prefix) == 0)
        {
            lines += record.substr(at + prefix.size(), end - at - prefix.size());
        }
        at = end;
    }
    return lines;
}
