#pragma once
// A script of timed touches and application lifecycle events, played into the GL view of a
// run without a window (or beside one). One event a line:
//
//   <frame> began|moved|ended|cancelled <id> <x> <y>
//   <frame> resign|active|background|foreground
//
// <frame> counts the frames of the run from 0; the events of a frame reach the view before
// that frame is drawn, in file order, and frames may not go backwards. <id> is a touch id
// chosen by the script (0 to 1073741823); x and y are window pixels, origin top left.
// Consecutive touch lines of the same frame and phase form one platform event (at most ten
// touches; an eleventh starts the next event). Blank lines and lines starting with '#' are
// ignored. Main thread only.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kiln
{

class EAGLView;

// What the application is told when it leaves or returns to the foreground.
enum class KLLifecycleEvent
{
    // About to stop being the active application (a dialog, focus lost).
    Resign,
    // Active again.
    Active,
    // Moved to the background (minimised).
    Background,
    // Back from the background.
    Foreground,
};

class KLInputScript
{
public:
    enum class Kind
    {
        Began,
        Moved,
        Ended,
        Cancelled,
        Lifecycle,
    };

    struct Event
    {
        std::uint32_t frame;
        Kind kind;
        // Touch events only.
        int id;
        float x;
        float y;
        // Lifecycle events only.
        KLLifecycleEvent lifecycle;
    };

    // The largest touch id a script may use; larger ids belong to the platform's own devices.
    static constexpr int kMaxScriptTouchId = (1 << 30) - 1;

    // Why the last load failed.
    enum class LoadError
    {
        None,
        // The path names nothing.
        Missing,
        // A folder, a device, a pipe: only a regular file is read.
        NotRegularFile,
        // Larger than kMaxFileSize.
        TooLarge,
        // The file is there but could not be read (permissions, an I/O error).
        Unreadable,
        // A line is malformed (see errorLine).
        Malformed,
    };

    // The largest script file read: far beyond any script of timed touches, small enough
    // that a wrong path cannot exhaust memory.
    static constexpr std::size_t kMaxFileSize = 16 * 1024 * 1024;

    // Reads and parses a regular file of at most kMaxFileSize bytes. False when it is not one,
    // cannot be read or a line is malformed (see loadError); the script is then empty.
    bool loadFile(const std::string& path);
    LoadError loadError() const { return m_loadError; }
    // Parses script text. False on the first malformed line (see errorLine); the script is
    // then empty.
    bool parse(const char* text, std::size_t length);

    // The 1-based line of the last parse error; 0 when the last parse succeeded.
    std::size_t errorLine() const { return m_errorLine; }
    // What is wrong with that line ("unknown event \"tapped\""); empty when the last parse
    // succeeded.
    const std::string& errorReason() const { return m_errorReason; }
    const std::vector<Event>& events() const { return m_events; }

    // Hands the events of the next frame to the view and moves on by one frame.
    void playNextFrame(EAGLView& view);
    // The frame playNextFrame plays next.
    std::uint32_t nextFrame() const { return m_nextFrame; }
    // Whether every event has been played.
    bool isFinished() const { return m_nextEvent >= m_events.size(); }

private:
    // False with the reason, or true for a blank line, a comment or an event (added).
    bool parseLine(const char* begin, const char* end);
    bool refuseLine(const char* reason);
    // Delivers the touch events [first, last), which share a frame and a phase.
    void deliverTouches(EAGLView& view, std::size_t first, std::size_t last);

    std::vector<Event> m_events;
    std::size_t m_errorLine = 0;
    std::string m_errorReason;
    LoadError m_loadError = LoadError::None;
    std::size_t m_nextEvent = 0;
    std::uint32_t m_nextFrame = 0;
};

} // namespace kiln
