#pragma once
// The platform's audio player for long tracks (background music): it plays one sound file,
// streamed from disk, with volume, pause, resume, stop, seek and a number of loops. The
// platform layer makes the players; this is what the music channels use of them.
//
// The end of playback is reported to the delegate on the main thread (through
// SEMainThreadQueue). An interruption of the audio session pauses a playing player and tells
// its delegate; at the end of the interruption the delegate decides whether to play again.

#include <cstdint>
#include <memory>
#include <string>

namespace KilnAudio
{
namespace platform
{

class SEAudioPlayer;

class SEAudioPlayerDelegate
{
public:
    virtual void audioPlayerDidFinishPlaying(SEAudioPlayer* player, bool successfully) = 0;
    virtual void audioPlayerBeginInterruption(SEAudioPlayer* player) = 0;
    virtual void audioPlayerEndInterruption(SEAudioPlayer* player) = 0;

protected:
    ~SEAudioPlayerDelegate() = default;
};

class SEAudioPlayer
{
public:
    // The player for the sound file at path (one or two channels, any format the platform
    // decodes); null when the file cannot be opened or decoded or there is no music output.
    static std::unique_ptr<SEAudioPlayer> createWithContentsOfFile(const std::string& path);
    virtual ~SEAudioPlayer() = default;

    SEAudioPlayer(const SEAudioPlayer&) = delete;
    SEAudioPlayer& operator=(const SEAudioPlayer&) = delete;

    // Fills the queue so that play starts at once.
    virtual bool prepareToPlay() = 0;
    // Starts, or continues where pause or stop left off. False when nothing could be queued.
    virtual bool play() = 0;
    // Pause and stop both keep the position; play continues from there.
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual bool isPlaying() const = 0;
    // One refill of the stream queue on the calling thread, the step the player's own thread
    // takes regularly while playing: played blocks make room for the next ones, and the end
    // of the file finishes playback. Lets a caller that renders the output itself (a loopback
    // device) keep the queue fed without depending on when that thread runs.
    virtual void refillNow() = 0;

    // The gain of the player's output (values below 0 play as 0).
    virtual float volume() const = 0;
    virtual void setVolume(float volume) = 0;
    // -1 (any negative value) loops for ever; n plays the file n + 1 times.
    virtual std::int64_t numberOfLoops() const = 0;
    virtual void setNumberOfLoops(std::int64_t loops) = 0;
    // Seconds from the start of the file; setting it seeks (clamped to the file).
    virtual double currentTime() const = 0;
    virtual void setCurrentTime(double seconds) = 0;
    virtual double duration() const = 0;
    virtual int numberOfChannels() const = 0;
    virtual int sampleRate() const = 0;

    virtual SEAudioPlayerDelegate* delegate() const = 0;
    // Not owned: the channel that owns the player; any other delegate must be cleared before it goes.
    virtual void setDelegate(SEAudioPlayerDelegate* delegate) = 0;

protected:
    SEAudioPlayer() = default;
};

} // namespace platform
} // namespace KilnAudio
