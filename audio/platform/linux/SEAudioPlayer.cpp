/*
 * Plays a sound file by streaming it. libsndfile decodes blocks of 16-bit PCM, and the player
 * queues them on one OpenAL source in a per-kind music context, made current only on the calling
 * thread through the thread-local-context extension. createWithContentsOfFile opens and checks the
 * file, builds the player, hooks it to the session's interruption notifications and starts its
 * thread. From then on streamLoop refills the queue at each interval while playing; the public
 * calls share one mutex and make the context current around each OpenAL step. The queued-buffer
 * arrays map the source's sample offset back to a file frame, and at the end of the data
 * finishLocked rewinds and posts the delegate report to the main-thread queue.
 */
#include "audio/platform/linux/SEAudioPlayer.h"

#include "audio/SEAudioSession.h"
#include "audio/SENotificationCenter.h"
#include "audio/platform/linux/SEAudioFileReader.h"
#include "audio/platform/linux/SEOpenALDevice.h"

#include <AL/alext.h>
#include <sndfile.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace KilnAudio
{
namespace platform
{

namespace
{

// How often a playing player looks for finished blocks; a block lasts about 90 ms at 44.1 kHz.
constexpr std::chrono::milliseconds kRefillInterval(20);

// Holds the two extension entry points; both stay null when the extension is missing.
struct ThreadContextFunctions
{
    PFNALCSETTHREADCONTEXTPROC set = nullptr;
    PFNALCGETTHREADCONTEXTPROC get = nullptr;
};

// The per-thread context of ALC_EXT_thread_local_context lets the music context be current on
// one thread for a moment without touching the process-wide context of the effects engine.
const ThreadContextFunctions& threadContextFunctions()
{
    // Looked up once, on first use, through a thread-safe static initialisation.
    static const ThreadContextFunctions functions = []
    {
        ThreadContextFunctions f;
        if (alcIsExtensionPresent(nullptr, "ALC_EXT_thread_local_context"))
        {
            f.set = reinterpret_cast<PFNALCSETTHREADCONTEXTPROC>(alcGetProcAddress(nullptr, "alcSetThreadContext"));
            f.get = reinterpret_cast<PFNALCGETTHREADCONTEXTPROC>(alcGetProcAddress(nullptr, "alcGetThreadContext"));
        }
        return f;
    }();
    return functions;
}

// Makes the given context current on this thread for the life of the scope and restores the
// previous one afterwards. It is only built in players, which exist only after context() found
// both entry points.
class MusicContextScope
{
public:
    explicit MusicContextScope(ALCcontext* context)
    {
        const ThreadContextFunctions& f = threadContextFunctions();
        m_previous = f.get();
        f.set(context);
    }
    ~MusicContextScope() { threadContextFunctions().set(m_previous); }
    MusicContextScope(const MusicContextScope&) = delete;
    MusicContextScope& operator=(const MusicContextScope&) = delete;

private:
    ALCcontext* m_previous = nullptr;
};

// Allocated and never destroyed, so no static destructor ever runs on it.
std::mutex& outputMutex()
{
    static std::mutex* mutex = new std::mutex();
    return *mutex;
}

// One context per kind of output, opened once and kept for the life of the process: players
// made before a change of output keep playing on theirs.
struct MusicContexts
{
    // Indexed by the SEOpenALDevice output kind. opened records that an attempt was made, so a
    // null context with opened set means that attempt failed.
    bool opened[3] = {false, false, false};
    ALCcontext* context[3] = {nullptr, nullptr, nullptr};
};

MusicContexts& musicContexts()
{
    static MusicContexts* contexts = new MusicContexts();
    return *contexts;
}

} // namespace

// Returns null at once without the thread-context extension, since no player could switch to its
// context. The first call for a kind opens a device and creates a context with that device's
// attributes; a failed context creation closes the device again and leaves the slot null.
ALCcontext* SEMusicOutput::context()
{
    const ThreadContextFunctions& f = threadContextFunctions();
    if (f.set == nullptr || f.get == nullptr)
    {
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(outputMutex());
    const int kind = static_cast<int>(SEOpenALDevice::output());
    // Guards the fixed array of three; an output value outside 0..2 gets no context.
    if (kind < 0 || kind > 2)
    {
        return nullptr;
    }
    MusicContexts& contexts = musicContexts();
    if (!contexts.opened[kind])
    {
        // One attempt per kind: a machine without a sound device stays without music.
        contexts.opened[kind] = true;
        if (ALCdevice* device = SEOpenALDevice::openDevice())
        {
            contexts.context[kind] = alcCreateContext(device, SEOpenALDevice::contextAttributes(device));
            if (contexts.context[kind] == nullptr)
            {
                SEOpenALDevice::closeDevice(device);
            }
        }
    }
    return contexts.context[kind];
}

// The device is read from the context before it is destroyed, because the context is the only
// place it is kept. Clearing opened lets the next context() for each kind try again.
void SEMusicOutput::close()
{
    std::lock_guard<std::mutex> lock(outputMutex());
    MusicContexts& contexts = musicContexts();
    for (int kind = 0; kind < 3; ++kind)
    {
        if (ALCcontext* context = contexts.context[kind])
        {
            ALCdevice* device = alcGetContextsDevice(context);
            alcDestroyContext(context);
            SEOpenALDevice::closeDevice(device);
            contexts.context[kind] = nullptr;
        }
        contexts.opened[kind] = false;
    }
}

// Every failure returns null. Once the player object exists, dropping it lets its destructor close
// both the libsndfile handle and the descriptor. Observers and the thread are set up last, so an
// early failure has nothing else to undo.
std::unique_ptr<SEAudioPlayer> SEAudioPlayer::createWithContentsOfFile(const std::string& path)
{
    ALCcontext* context = SEMusicOutput::context();
    if (context == nullptr || path.empty())
    {
        return nullptr;
    }
    // Only regular files: opening without blocking keeps a FIFO from stalling the caller.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
    {
        return nullptr;
    }
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
    {
        ::close(fd);
        return nullptr;
    }
    SF_INFO info{};
    // The descriptor stays ours (closed after sf_close) whether or not the open succeeds.
    SNDFILE* file = sf_open_fd(fd, SFM_READ, &info, SF_FALSE);
    if (file == nullptr)
    {
        ::close(fd);
        return nullptr;
    }
    // Only mono and stereo map to the 16-bit OpenAL formats used in fillBlock.
    if (info.channels < 1 || info.channels > 2 || info.samplerate <= 0)
    {
        sf_close(file);
        ::close(fd);
        return nullptr;
    }
    // A negative announced frame count is taken as 0, which makes duration 0 and clamps every
    // setCurrentTime to frame 0.
    std::unique_ptr<SEStreamingAudioPlayer> player(
        new SEStreamingAudioPlayer(context, file, fd, info.channels, info.samplerate,
                                   std::max<std::int64_t>(info.frames, 0), seIsFloatSoundFormat(info.format)));
    // A file whose header opens but whose first block does not decode is no playable file.
    if (player->readBlockFrames(0) <= 0 || sf_seek(file, 0, SEEK_SET) != 0)
    {
        // readBlockFrames leaves m_decodeFrame at 0, so rewinding the file with sf_seek is all it
        // takes to hide the test decode from playback.
        return nullptr;
    }
    if (!player->makeSourceAndBuffers())
    {
        return nullptr;
    }
    // The handlers and the thread capture a raw pointer; the destructor removes the observers and
    // joins the thread before any member they use goes away.
    SEStreamingAudioPlayer* raw = player.get();
    SENotificationCenter* center = SENotificationCenter::defaultCenter();
    center->addObserver(raw, kSEN_AudioSessionInterruptionBegan,
                        [raw](const SENotification&) { raw->interruptionBegan(); });
    center->addObserver(raw, kSEN_AudioSessionInterruptionEnded,
                        [raw](const SENotification&) { raw->interruptionEnded(); });
    raw->m_thread = std::thread([raw] { raw->streamLoop(); });
    return player;
}

// m_block holds one block of interleaved samples; for stereo that is 4096 frames × 2 channels =
// 8192 shorts.
SEStreamingAudioPlayer::SEStreamingAudioPlayer(ALCcontext* context, SNDFILE* file, int fd, int channels, int sampleRate,
                                               std::int64_t frames, bool floatData)
    : m_context(context), m_file(file), m_fd(fd), m_channels(channels), m_sampleRate(sampleRate), m_frames(frames),
      m_floatData(floatData), m_block(static_cast<size_t>(kBlockFrames) * static_cast<size_t>(channels)),
      m_lifeToken(std::make_shared<int>(0))
{
}

// The order matters. Observers are removed so no interruption handler enters during teardown. The
// thread is told to quit and joined, so nothing touches the source afterwards. The token is reset
// so end reports already posted do nothing. Detaching the queue with AL_BUFFER 0 before deleting
// the source, and deleting the buffers only then, keeps OpenAL from refusing to delete buffers
// still in use.
SEStreamingAudioPlayer::~SEStreamingAudioPlayer()
{
    SENotificationCenter::defaultCenter()->removeObserver(this);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
    {
        m_thread.join();
    }
    m_lifeToken.reset();
    {
        MusicContextScope scope(m_context);
        if (m_source != 0)
        {
            alSourceStop(m_source);
            alSourcei(m_source, AL_BUFFER, 0);
            alDeleteSources(1, &m_source);
        }
        for (ALuint buffer : m_buffers)
        {
            if (buffer != 0)
            {
                alDeleteBuffers(1, &buffer);
            }
        }
        // Clears any error left by these calls so it cannot be read later as another call's
        // failure on this context.
        alGetError();
    }
    sf_close(m_file);
    ::close(m_fd);
}

// The error state is cleared first so that a stale error does not count as a failure of
// alGenSources. On failure the names are reset to 0, so the destructor skips them.
bool SEStreamingAudioPlayer::makeSourceAndBuffers()
{
    MusicContextScope scope(m_context);
    alGetError();
    alGenSources(1, &m_source);
    if (alGetError() != AL_NO_ERROR)
    {
        m_source = 0;
        return false;
    }
    alGenBuffers(kQueueLength, m_buffers);
    if (alGetError() != AL_NO_ERROR)
    {
        std::fill(std::begin(m_buffers), std::end(m_buffers), 0u);
        return false;
    }
    // Music is not placed in space: the source sits on the listener.
    alSourcei(m_source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(m_source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSourcef(m_source, AL_GAIN, m_volume);
    return alGetError() == AL_NO_ERROR;
}

// Queues the first blocks without starting the source, so a later play starts with data ready.
bool SEStreamingAudioPlayer::prepareToPlay()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    MusicContextScope scope(m_context);
    return primeQueue();
}

// Returns false and stays stopped when nothing can be queued from the current position. The notify
// wakes the thread, which waits without a timeout while not playing.
bool SEStreamingAudioPlayer::play()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_playing)
        {
            return true;
        }
        MusicContextScope scope(m_context);
        if (!primeQueue())
        {
            return false;
        }
        alSourcePlay(m_source);
        alGetError();
        m_playing = true;
        m_interruptedWhilePlaying = false;
    }
    m_wake.notify_all();
    return true;
}

// The source keeps its queue and offset, so play resumes at the same point; the thread just stops
// refilling on its next wake.
void SEStreamingAudioPlayer::pause()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_playing)
    {
        return;
    }
    MusicContextScope scope(m_context);
    alSourcePause(m_source);
    alGetError();
    m_playing = false;
}

// Stopping keeps the position: the frame being heard is read before the queue is cleared, and the
// decoder is moved back to it, so the next play starts there.
void SEStreamingAudioPlayer::stop()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    MusicContextScope scope(m_context);
    const std::int64_t frame = playedFrameLocked();
    clearQueue();
    seekToFrame(frame);
    m_playing = false;
    m_interruptedWhilePlaying = false;
}

bool SEStreamingAudioPlayer::isPlaying() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_playing;
}

float SEStreamingAudioPlayer::volume() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_volume;
}

// The raw value is kept, so volume() returns a negative value just as it was set, while the source
// plays at 0.
void SEStreamingAudioPlayer::setVolume(float volume)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_volume = volume;
    MusicContextScope scope(m_context);
    // OpenAL refuses negative gains (and NaN compares false, so it plays as 0 too).
    alSourcef(m_source, AL_GAIN, volume > 0.0f ? volume : 0.0f);
    alGetError();
}

std::int64_t SEStreamingAudioPlayer::numberOfLoops() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_numberOfLoops;
}

void SEStreamingAudioPlayer::setNumberOfLoops(std::int64_t loops)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_numberOfLoops = loops;
}

// Uses the source's offset, not the decoder position, which can run up to four blocks ahead.
double SEStreamingAudioPlayer::currentTime() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    MusicContextScope scope(m_context);
    return static_cast<double>(playedFrameLocked()) / m_sampleRate;
}

// Example at 44100 Hz: 2.5 s gives frame 110250, which is then clamped to the announced length;
// negative, NaN or infinite times give 0. The loop count restarts, and a playing player refills
// and restarts at once, or finishes if nothing can be queued there.
void SEStreamingAudioPlayer::setCurrentTime(double seconds)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    MusicContextScope scope(m_context);
    clearQueue();
    const double frame = std::isfinite(seconds) ? std::max(0.0, seconds) * m_sampleRate : 0.0;
    const double limit = m_frames > 0 ? static_cast<double>(m_frames) : 0.0;
    seekToFrame(static_cast<std::int64_t>(std::min(frame, limit)));
    m_loopsDone = 0;
    if (m_playing)
    {
        if (primeQueue())
        {
            alSourcePlay(m_source);
            alGetError();
        }
        else
        {
            finishLocked();
        }
    }
}

// Needs no lock: both values are const after construction.
double SEStreamingAudioPlayer::duration() const
{
    return static_cast<double>(m_frames) / m_sampleRate;
}

// For callers that refill without waiting for the thread's next wake; does nothing while stopped
// or paused.
void SEStreamingAudioPlayer::refillNow()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_playing)
    {
        return;
    }
    MusicContextScope scope(m_context);
    refill();
}

// The context stays current on this thread for its whole life. Waiting releases the mutex, so
// other calls run between refills. While not playing, the thread sleeps until play or the
// destructor notifies it, and a pause is noticed at the next timeout.
void SEStreamingAudioPlayer::streamLoop()
{
    MusicContextScope scope(m_context);
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_quit)
    {
        if (m_playing)
        {
            refill();
            m_wake.wait_for(lock, kRefillInterval);
        }
        else
        {
            m_wake.wait(lock);
        }
    }
}

// While fewer than kQueueLength buffers are queued, one of the kQueueLength generated buffers is
// always free, so the search always finds one. The result is false only when the queue is empty
// and no block could be filled.
bool SEStreamingAudioPlayer::primeQueue()
{
    while (m_queuedCount < kQueueLength && !m_endOfStream)
    {
        // The free buffers are those not in the queue.
        ALuint freeBuffer = 0;
        for (ALuint buffer : m_buffers)
        {
            if (std::find(m_queued, m_queued + m_queuedCount, buffer) == m_queued + m_queuedCount)
            {
                freeBuffer = buffer;
                break;
            }
        }
        if (!fillBlock(freeBuffer))
        {
            break;
        }
    }
    return m_queuedCount > 0;
}

// from is a frame index, so the write starts from*m_channels samples into the block.
std::int64_t SEStreamingAudioPlayer::readBlockFrames(std::int64_t from)
{
    return seReadFramesAsPcm16(m_file, m_channels, m_floatData, m_block.data() + from * m_channels,
                               kBlockFrames - from);
}

// Fills one block, going on across the end of the file while loops remain, then uploads it and
// appends it to the queue with the file frame it began at. Example: numberOfLoops 2 keeps
// loopAgain true while m_loopsDone is 0 or 1, so the file plays three times; a negative count
// loops without end.
bool SEStreamingAudioPlayer::fillBlock(ALuint buffer)
{
    const std::int64_t start = m_decodeFrame;
    sf_count_t got = 0;
    while (got < kBlockFrames)
    {
        const std::int64_t n = readBlockFrames(got);
        if (n > 0)
        {
            got += n;
            m_decodeFrame += n;
            continue;
        }
        const bool loopAgain = m_numberOfLoops < 0 || m_loopsDone < m_numberOfLoops;
        // A pass that delivered nothing since the start would loop for ever.
        if (!loopAgain || m_decodeFrame == 0 || sf_seek(m_file, 0, SEEK_SET) != 0)
        {
            m_endOfStream = true;
            break;
        }
        ++m_loopsDone;
        m_decodeFrame = 0;
    }
    // Reached only after the end flag was set above, which keeps primeQueue from trying again; an
    // empty block is not queued.
    if (got == 0)
    {
        return false;
    }
    const ALenum format = m_channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    // The size is in bytes: 4096 stereo frames make 4096 × 2 × 2 = 16384 bytes.
    alBufferData(buffer, format, m_block.data(), static_cast<ALsizei>(got * m_channels * sizeof(short)), m_sampleRate);
    alSourceQueueBuffers(m_source, 1, &buffer);
    // On an error the buffer is not recorded, which keeps the bookkeeping in step with what the
    // source holds.
    if (alGetError() != AL_NO_ERROR)
    {
        return false;
    }
    m_queued[m_queuedCount] = buffer;
    m_queuedStart[m_queuedCount] = start;
    m_queuedFrames[m_queuedCount] = got;
    ++m_queuedCount;
    return true;
}

// Processed buffers leave the queue from the front, so each unqueue drops the first entry of the
// three parallel arrays, keeping them in play order. If refilling then queues nothing, playback is
// over.
void SEStreamingAudioPlayer::refill()
{
    ALint processed = 0;
    alGetSourcei(m_source, AL_BUFFERS_PROCESSED, &processed);
    for (ALint i = 0; i < processed && m_queuedCount > 0; ++i)
    {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(m_source, 1, &buffer);
        std::move(m_queued + 1, m_queued + m_queuedCount, m_queued);
        std::move(m_queuedStart + 1, m_queuedStart + m_queuedCount, m_queuedStart);
        std::move(m_queuedFrames + 1, m_queuedFrames + m_queuedCount, m_queuedFrames);
        --m_queuedCount;
    }
    primeQueue();
    if (m_queuedCount == 0)
    {
        finishLocked();
        return;
    }
    ALint state = AL_STOPPED;
    alGetSourcei(m_source, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING)
    {
        // The queue ran dry before this refill: start again with what is queued now.
        alSourcePlay(m_source);
    }
    alGetError();
}

// Setting AL_BUFFER to 0 on the stopped source drops its whole queue, matching m_queuedCount 0;
// the buffers stay allocated for reuse.
void SEStreamingAudioPlayer::clearQueue()
{
    alSourceStop(m_source);
    alSourcei(m_source, AL_BUFFER, 0);
    alGetError();
    m_queuedCount = 0;
}

// On a failed seek the decoder goes back to frame 0, or keeps its old position if even that fails.
// The end flag is cleared either way, so decoding is tried again.
void SEStreamingAudioPlayer::seekToFrame(std::int64_t frame)
{
    const sf_count_t reached = sf_seek(m_file, frame, SEEK_SET);
    if (reached >= 0)
    {
        m_decodeFrame = reached;
    }
    else
    {
        m_decodeFrame = sf_seek(m_file, 0, SEEK_SET) == 0 ? 0 : m_decodeFrame;
    }
    m_endOfStream = false;
}

// The sample offset counts from the first buffer still queued, processed ones included, and refill
// keeps those in the arrays until it unqueues them. Example: with blocks of 4096 frames starting
// at 8192 and 12288 and an offset of 5000, the first block takes 4096, leaving 904, so the frame
// is 12288 + 904 = 13192. An offset past every block gives the decoder position.
std::int64_t SEStreamingAudioPlayer::playedFrameLocked() const
{
    if (m_queuedCount == 0)
    {
        return m_decodeFrame;
    }
    ALint offset = 0;
    alGetSourcei(m_source, AL_SAMPLE_OFFSET, &offset);
    alGetError();
    std::int64_t remaining = std::max<ALint>(offset, 0);
    for (int i = 0; i < m_queuedCount; ++i)
    {
        if (remaining < m_queuedFrames[i])
        {
            return m_queuedStart[i] + remaining;
        }
        remaining -= m_queuedFrames[i];
    }
    return m_decodeFrame;
}

// Rewinds to the start so the next play begins again. The report runs later on the main-thread
// queue; the weak token tells it whether the player still exists, because the destructor resets
// the strong one.
void SEStreamingAudioPlayer::finishLocked()
{
    clearQueue();
    seekToFrame(0);
    m_loopsDone = 0;
    m_playing = false;
    std::weak_ptr<int> token = m_lifeToken;
    SEStreamingAudioPlayer* self = this;
    SEMainThreadQueue::sharedQueue()->post(
        [token, self]
        {
            if (token.lock() && self->m_delegate != nullptr)
            {
                self->m_delegate->audioPlayerDidFinishPlaying(self, true);
            }
        });
}

// The delegate is called after the lock is released, so it may call back into the player.
void SEStreamingAudioPlayer::interruptionBegan()
{
    bool wasPlaying = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_playing)
        {
            MusicContextScope scope(m_context);
            alSourcePause(m_source);
            alGetError();
            m_playing = false;
            m_interruptedWhilePlaying = true;
            wasPlaying = true;
        }
    }
    if (wasPlaying && m_delegate != nullptr)
    {
        m_delegate->audioPlayerBeginInterruption(this);
    }
}

// Only reports the end; playback does not restart here and is left to the delegate.
void SEStreamingAudioPlayer::interruptionEnded()
{
    bool wasInterrupted = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        wasInterrupted = m_interruptedWhilePlaying;
        m_interruptedWhilePlaying = false;
    }
    if (wasInterrupted && m_delegate != nullptr)
    {
        m_delegate->audioPlayerEndInterruption(this);
    }
}

} // namespace platform
} // namespace KilnAudio
