#pragma once
// The platform's audio player for long tracks (background music): it plays one sound file,
// streamed from disk in small blocks on a thread of its own, with volume, pause, resume,
// stop, seek and a number of loops. Every player plays through the music output, an OpenAL
// device and context of its own, so the effects engine's listener gain, its context
// switching and its interruption handling never reach the music.
//
// The end of playback is reported to the delegate on the main thread (through
// SEMainThreadQueue). An interruption of the audio session pauses a playing player and tells
// its delegate; at the end of the interruption the delegate decides whether to play again.

#include <AL/al.h>
#include <AL/alc.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

typedef struct sf_private_tag SNDFILE;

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

// The device and context the players share, separate from the effects engine's. The device
// follows the output chosen with SEOpenALDevice: the default device, a loopback device (a test
// renders it to see the music's samples) or none.
class SEMusicOutput
{
public:
    // The music context for the output chosen now, opened on first use; null when there is no
    // device (the machine then plays no music: no player can be made).
    static ALCcontext* context();
    // Destroys the music contexts and closes their devices, for a quiet end of the process once
    // no player exists any more. A later context() opens them again.
    static void close();
};

class SEAudioPlayer
{
public:
    // The player for the sound file at path (any format libsndfile reads, one or two
    // channels); null when the file cannot be opened or decoded or there is no music output.
    static std::unique_ptr<SEAudioPlayer> createWithContentsOfFile(const std::string& path);
    ~SEAudioPlayer();

    SEAudioPlayer(const SEAudioPlayer&) = delete;
    SEAudioPlayer& operator=(const SEAudioPlayer&) = delete;

    // Fills the queue so that play starts at once.
    bool prepareToPlay();
    // Starts, or continues where pause or stop left off. False when nothing could be queued.
    bool play();
    // Pause and stop both keep the position; play continues from there.
    void pause();
    void stop();
    bool isPlaying() const;
    // One refill of the stream queue on the calling thread, the step the player's own thread
    // takes every 20 ms while playing: played blocks make room for the next ones, and the end
    // of the file finishes playback. Lets a caller that renders the output itself (a loopback
    // device) keep the queue fed without depending on when that thread runs.
    void refillNow();

    // The gain of the player's source (values below 0 play as 0).
    float volume() const;
    void setVolume(float volume);
    // -1 (any negative value) loops for ever; n plays the file n + 1 times.
    std::int64_t numberOfLoops() const;
    void setNumberOfLoops(std::int64_t loops);
    // Seconds from the start of the file; setting it seeks (clamped to the file).
    double currentTime() const;
    void setCurrentTime(double seconds);
    double duration() const;
    int numberOfChannels() const { return m_channels; }
    int sampleRate() const { return m_sampleRate; }

    SEAudioPlayerDelegate* delegate() const { return m_delegate; }
    void setDelegate(SEAudioPlayerDelegate* delegate) { m_delegate = delegate; }

private:
    static constexpr int kQueueLength = 4;
    static constexpr int kBlockFrames = 4096;

    SEAudioPlayer(ALCcontext* context, SNDFILE* file, int fd, int channels, int sampleRate, std::int64_t frames,
                  bool floatData);

    bool makeSourceAndBuffers();
    void streamLoop();
    // The rest run with the mutex held and the music context current on the calling thread.
    bool primeQueue();
    // Decodes into the block from frame `from` to its end: the number of frames read, 0 at the end.
    std::int64_t readBlockFrames(std::int64_t from);
    bool fillBlock(ALuint buffer);
    void refill();
    void clearQueue();
    void seekToFrame(std::int64_t frame);
    std::int64_t playedFrameLocked() const;
    void finishLocked();
    void interruptionBegan();
    void interruptionEnded();

    ALCcontext* m_context;
    SNDFILE* m_file;
    const int m_fd;
    const int m_channels;
    const int m_sampleRate;
    const std::int64_t m_frames; // as the file announces it (compressed formats: an estimate)
    const bool m_floatData;      // samples stored as floating point, scaled to 16 bits by us
    ALuint m_source = 0;
    ALuint m_buffers[kQueueLength] = {};
    // The queued buffers in play order with the file frame each one starts at.
    ALuint m_queued[kQueueLength] = {};
    std::int64_t m_queuedStart[kQueueLength] = {};
    std::int64_t m_queuedFrames[kQueueLength] = {};
    int m_queuedCount = 0;
    std::vector<short> m_block;

    std::int64_t m_decodeFrame = 0; // next frame the decoder delivers
    std::int64_t m_loopsDone = 0;
    bool m_endOfStream = false;
    bool m_playing = false;
    bool m_interruptedWhilePlaying = false;
    float m_volume = 1.0f;
    std::int64_t m_numberOfLoops = 0;
    SEAudioPlayerDelegate* m_delegate = nullptr;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_quit = false;
    std::thread m_thread;
    // Lets a queued end-of-playback report see that its player is gone.
    std::shared_ptr<int> m_lifeToken;
};

} // namespace platform
} // namespace KilnAudio
