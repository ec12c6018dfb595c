#pragma once
// The Linux audio player: the file is decoded by libsndfile and streamed in small blocks on a
// thread of its own into an OpenAL source. Every player plays through the music output, an
// OpenAL device and context of its own, so the effects engine's listener gain, its context
// switching and its interruption handling never reach the music.

#include "audio/SEAudioPlayer.h"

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

class SEStreamingAudioPlayer final : public SEAudioPlayer
{
public:
    ~SEStreamingAudioPlayer() override;

    bool prepareToPlay() override;
    bool play() override;
    void pause() override;
    void stop() override;
    bool isPlaying() const override;
    // The player's own thread refills every 20 ms while playing.
    void refillNow() override;

    float volume() const override;
    void setVolume(float volume) override;
    std::int64_t numberOfLoops() const override;
    void setNumberOfLoops(std::int64_t loops) override;
    double currentTime() const override;
    void setCurrentTime(double seconds) override;
    double duration() const override;
    int numberOfChannels() const override { return m_channels; }
    int sampleRate() const override { return m_sampleRate; }

    SEAudioPlayerDelegate* delegate() const override { return m_delegate; }
    void setDelegate(SEAudioPlayerDelegate* delegate) override { m_delegate = delegate; }

private:
    static constexpr int kQueueLength = 4;
    static constexpr int kBlockFrames = 4096;

    friend class SEAudioPlayer;

    SEStreamingAudioPlayer(ALCcontext* context, SNDFILE* file, int fd, int channels, int sampleRate,
                           std::int64_t frames, bool floatData);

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
