/*
 * Reads a line-based script of touches and lifecycle events into an ordered vector, then plays it
 * into an EAGLView one frame at a time. loadFile reads a capped regular file and hands the text to
 * parse, which runs parseLine on each line. The first bad line empties the vector and records its
 * number and reason. playNextFrame, called once per drawn frame, keeps two cursors: m_nextFrame
 * and m_nextEvent. It delivers lifecycle events one by one, and passes runs of same-phase touches,
 * up to ten at a time, to deliverTouches. Loading or parsing resets both cursors, so playback
 * restarts at frame 0.
 */
#include "kiln/platform/linux/KLInputScript.h"

#include "kiln/platform/KLCommon.h"
#include "kiln/platform/linux/EAGLView.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>
#include <system_error>

namespace kiln
{

namespace
{

// Touches of one platform event at most, as a touch screen reports them.
constexpr std::size_t kMaxTouchesPerEvent = 10;

// '\n' is absent because parse has already cut the text at newlines. '\r' counts as blank, so
// files with CRLF line endings parse.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

// Splits [begin, end) at blanks into at most `max` fields; false when there are more.
bool splitFields(const char* begin, const char* end, std::string_view* fields, std::size_t max, std::size_t* count)
{
    *count = 0;
    const char* p = begin;
    while (true)
    {
        while (p < end && isBlank(*p))
        {
            ++p;
        }
        if (p == end)
        {
            return true;
        }
        const char* start = p;
        while (p < end && !isBlank(*p))
        {
            ++p;
        }
        // The overflow is only noticed once another non-blank field has been found, so blanks
        // after exactly `max` fields are accepted. For example, "1 began 2 3 4 5" with max 5 fails
        // when the sixth field starts.
        if (*count == max)
        {
            return false;
        }
        fields[(*count)++] = std::string_view(start, static_cast<std::size_t>(p - start));
    }
}

// The whole field must be consumed, so "12x" fails. from_chars also rejects a leading '+', rejects
// '-' for unsigned types, and reports out-of-range values as an error. This is why a frame of
// "4294967296" or "-1" is refused.
template <typename T> bool parseNumber(std::string_view field, T* value)
{
    const char* first = field.data();
    const char* last = first + field.size();
    const std::from_chars_result result = std::from_chars(first, last, *value);
    return result.ec == std::errc() && result.ptr == last;
}

bool parseCoordinate(std::string_view field, float* value)
{
    // from_chars accepts "inf" and "nan" for floats, so finiteness is checked separately.
    return parseNumber(field, value) && std::isfinite(*value);
}

// A field of the script quoted for a message that goes to a terminal: control bytes become
// '?', and a long field is cut short.
void appendQuoted(std::string* text, std::string_view field)
{
    // Bytes of 0x80 and above pass through unchanged. A 50-byte field is shown as its first 40
    // bytes followed by "...".
    constexpr std::size_t kMaxQuoted = 40;
    *text += '"';
    for (std::size_t i = 0; i < field.size() && i < kMaxQuoted; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(field[i]);
        *text += c < 0x20 || c == 0x7f ? '?' : static_cast<char>(c);
    }
    if (field.size() > kMaxQuoted)
    {
        *text += "...";
    }
    *text += '"';
}

} // namespace

bool KLInputScript::loadFile(const std::string& path)
{
    // Everything is reset first, so every failing path below leaves an empty script with the
    // reason in m_loadError.
    m_events.clear();
    m_errorLine = 0;
    m_errorReason.clear();
    m_nextEvent = 0;
    m_nextFrame = 0;
    m_loadError = LoadError::None;
    // Opened without blocking, so that a named pipe with no writer cannot hold the run; the
    // checks then look at what was opened, not at what the path named a moment earlier.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
    {
        // Only a missing path or a missing folder on the way counts as Missing. Every other open
        // failure, such as a permission error, is Unreadable.
        m_loadError = errno == ENOENT || errno == ENOTDIR ? LoadError::Missing : LoadError::Unreadable;
        return false;
    }
    struct stat info;
    std::string text;
    if (fstat(fd, &info) != 0)
    {
        m_loadError = LoadError::Unreadable;
    }
    else if (!S_ISREG(info.st_mode))
    {
        m_loadError = LoadError::NotRegularFile;
    }
    else if (static_cast<std::uint64_t>(info.st_size) > kMaxFileSize)
    {
        m_loadError = LoadError::TooLarge;
    }
    else
    {
        // The file may grow while it is read: never more than the cap and one byte.
        text.resize(static_cast<std::size_t>(info.st_size) + 1);
        std::size_t length = 0;
        while (true)
        {
            // The buffer starts one byte larger than the size fstat reported. When the file has
            // not grown, the last read returns 0 into that spare byte. When it has grown, the byte
            // fills up and the buffer doubles, up to kMaxFileSize + 1. For example, if stat says
            // 100, the buffer is 101; after a 101st byte it becomes 202. Reading one byte past the
            // cap is what proves the file is too large.
            if (length == text.size())
            {
                if (length > kMaxFileSize)
                {
                    break;
                }
                text.resize(std::min(text.size() * 2, kMaxFileSize + 1));
            }
            // A read interrupted by a signal is retried. Any other error ends the loop as
            // Unreadable.
            const ssize_t got = read(fd, &text[length], text.size() - length);
            if (got < 0 && errno == EINTR)
            {
                continue;
            }
            if (got < 0)
            {
                m_loadError = LoadError::Unreadable;
                break;
            }
            if (got == 0)
            {
                break;
            }
            length += static_cast<std::size_t>(got);
        }
        // A read error takes precedence over the size check.
        if (m_loadError == LoadError::None && length > kMaxFileSize)
        {
            m_loadError = LoadError::TooLarge;
        }
        text.resize(length);
    }
    // Reached on every path after a successful open, so the descriptor is always closed.
    close(fd);
    if (m_loadError != LoadError::None)
    {
        return false;
    }
    // parse records the line and reason itself; only the load error is set here.
    if (!parse(text.data(), text.size()))
    {
        m_loadError = LoadError::Malformed;
        return false;
    }
    return true;
}

// Cursors and errors are reset here as well, so parse can be called directly without loadFile.
// Empty text succeeds with no events.
bool KLInputScript::parse(const char* text, std::size_t length)
{
    m_events.clear();
    m_errorLine = 0;
    m_errorReason.clear();
    m_nextEvent = 0;
    m_nextFrame = 0;

    const char* p = text;
    const char* end = text + length;
    std::size_t line = 0;
    while (p < end)
    {
        ++line;
        // The last line may lack a newline and is still parsed. Line numbers count from 1 and
        // include blank and comment lines, so errorLine matches an editor's numbering.
        const char* lineEnd = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        if (lineEnd == nullptr)
        {
            lineEnd = end;
        }
        if (!parseLine(p, lineEnd))
        {
            // Events added by earlier lines are dropped, so a half-parsed script never plays.
            m_events.clear();
            m_errorLine = line;
            return false;
        }
        // A trailing '\n' ends the loop without counting an extra empty line.
        p = lineEnd < end ? lineEnd + 1 : end;
    }
    return true;
}

bool KLInputScript::refuseLine(const char* reason)
{
    m_errorReason = reason;
    return false;
}

bool KLInputScript::parseLine(const char* begin, const char* end)
{
    const char* first = begin;
    while (first < end && isBlank(*first))
    {
        ++first;
    }
    // Only a '#' at the first non-blank position starts a comment. A '#' later in a line becomes
    // an ordinary field and fails as one.
    if (first == end || *first == '#')
    {
        return true;
    }
    std::string_view fields[5];
    std::size_t count = 0;
    if (!splitFields(first, end, fields, 5, &count))
    {
        return refuseLine("more than 5 fields");
    }

    Event event{};
    if (!parseNumber(fields[0], &event.frame))
    {
        m_errorReason = "the frame ";
        appendQuoted(&m_errorReason, fields[0]);
        m_errorReason += " is not a whole number 0-4294967295";
        return false;
    }
    // Equal frames are allowed. The comparison is with the last event added, so blank and comment
    // lines do not affect it.
    if (!m_events.empty() && event.frame < m_events.back().frame)
    {
        return refuseLine("the frame goes back before the frame of an earlier line");
    }
    if (count < 2)
    {
        return refuseLine("no event after the frame");
    }

    static const struct
    {
        const char* name;
        KLLifecycleEvent event;
    } kLifecycleNames[] = {
        {"resign", KLLifecycleEvent::Resign},
        {"active", KLLifecycleEvent::Active},
        {"background", KLLifecycleEvent::Background},
        {"foreground", KLLifecycleEvent::Foreground},
    };
    // Names match exactly and case-sensitively; "Resign" is an unknown event.
    for (const auto& entry : kLifecycleNames)
    {
        if (fields[1] == entry.name)
        {
            if (count != 2)
            {
                return refuseLine("an application event takes nothing after its name");
            }
            event.kind = Kind::Lifecycle;
            event.lifecycle = entry.event;
            m_events.push_back(event);
            return true;
        }
    }

    static const struct
    {
        const char* name;
        Kind kind;
    } kPhaseNames[] = {
        {"began", Kind::Began},
        {"moved", Kind::Moved},
        {"ended", Kind::Ended},
        {"cancelled", Kind::Cancelled},
    };
    for (const auto& entry : kPhaseNames)
    {
        if (fields[1] == entry.name)
        {
            if (count != 5)
            {
                return refuseLine("a touch takes an id, x and y after its phase");
            }
            // Parsed as an int, so "-1" reaches the range check and is refused there, while an id
            // beyond int's range already fails in from_chars.
            if (!parseNumber(fields[2], &event.id) || event.id < 0 || event.id > kMaxScriptTouchId)
            {
                return refuseLine("the touch id is not a whole number 0-1073741823");
            }
            if (!parseCoordinate(fields[3], &event.x) || !parseCoordinate(fields[4], &event.y))
            {
                return refuseLine("x and y are not both finite numbers");
            }
            event.kind = entry.kind;
            m_events.push_back(event);
            return true;
        }
    }
    // Any second field that is neither a lifecycle name nor a phase ends up here.
    m_errorReason = "unknown event ";
    appendQuoted(&m_errorReason, fields[1]);
    return false;
}

// The caller guarantees first < last, that the count is at most kMaxTouchesPerEvent, and that all
// events in the range share one touch phase. That is why the array is fixed-size and the kind is
// read from the first event only. For example, at scale 2 a script x of 300 pixels reaches the
// view as 150 points.
void KLInputScript::deliverTouches(EAGLView& view, std::size_t first, std::size_t last)
{
    EAGLTouch touches[kMaxTouchesPerEvent];
    const float scale = view.contentScaleFactor();
    const int count = static_cast<int>(last - first);
    for (int i = 0; i < count; ++i)
    {
        const Event& event = m_events[first + static_cast<std::size_t>(i)];
        // Script positions are pixels; the view reports touches in its own points.
        touches[i] = EAGLTouch{event.id, event.x / scale, event.y / scale};
    }
    // Made at the time of the frame the line names: the pass that plays it.
    const std::int64_t madeAt = runClockMicroseconds();
    switch (m_events[first].kind)
    {
    case Kind::Began:
        view.touchesBegan(touches, count, madeAt);
        break;
    case Kind::Moved:
        view.touchesMoved(touches, count, madeAt);
        break;
    case Kind::Ended:
        view.touchesEnded(touches, count, madeAt);
        break;
    case Kind::Cancelled:
        view.touchesCancelled(touches, count, madeAt);
        break;
    // playNextFrame delivers lifecycle events itself and never passes them here.
    case Kind::Lifecycle:
        break;
    }
}

void KLInputScript::playNextFrame(EAGLView& view)
{
    // The frame is captured before the increment, so each call plays exactly one frame number.
    // With events at frames 0, 0 and 2, the first call plays both frame-0 events, the second plays
    // nothing, and the third plays frame 2.
    const std::uint32_t frame = m_nextFrame;
    // The last frame number stays put: nothing can be scheduled after it anyway.
    if (m_nextFrame < std::numeric_limits<std::uint32_t>::max())
    {
        ++m_nextFrame;
    }
    while (m_nextEvent < m_events.size() && m_events[m_nextEvent].frame == frame)
    {
        const Event& event = m_events[m_nextEvent];
        if (event.kind == Kind::Lifecycle)
        {
            // The cursor moves past the event before the view hears of it, so during delivery it
            // already points at the next event.
            ++m_nextEvent;
            view.deliverLifecycleEvent(event.lifecycle);
            continue;
        }
        std::size_t last = m_nextEvent + 1;
        // A run ends at a different frame, a different phase (a lifecycle event included) or the
        // tenth touch. For example, twelve "began" lines in one frame become events of 10 and 2
        // touches, and a "moved" between two "began" lines splits them into three events.
        while (last < m_events.size() && last - m_nextEvent < kMaxTouchesPerEvent && m_events[last].frame == frame &&
               m_events[last].kind == event.kind)
        {
            ++last;
        }
        const std::size_t first = m_nextEvent;
        m_nextEvent = last;
        deliverTouches(view, first, last);
    }
}

} // namespace kiln
