#include "audio/SELongAudioSource.h"

#include "audio/SEAudioManager.h"
#include "audio/SEUtilities.h"

namespace KilnAudio
{
namespace platform
{

void SELongAudioSourceDelegate::seAudioSourceDidFinishPlaying(SELongAudioSource*) {}

void SELongAudioSourceDelegate::seAudioSourceFileDidChange(SELongAudioSource*) {}

SELongAudioSource::SELongAudioSource() = default;

SELongAudioSource::~SELongAudioSource() = default;

void SELongAudioSource::load(const std::string& filePath)
{
    // The delegate's report may end the manager that owns the channel: the channel holds
    // itself until the load is done.
    retain();
    // The same file again only goes back to its start. A file that failed to open left no
    // player, so it is opened again instead: a passing failure must not silence it for good.
    if (m_state == kStateLoaded && filePath == m_audioSourceFilePath && m_audioSourcePlayer)
    {
        pause();
        rewind();
    }
    else
    {
        m_audioSourcePlayer.reset();
        m_audioSourceFilePath = filePath;
        m_audioSourcePlayer = SEAudioPlayer::createWithContentsOfFile(SEUtilities::fullPathFromRelativePath(filePath));
        if (m_audioSourcePlayer)
        {
            m_audioSourcePlayer->prepareToPlay();
            m_audioSourcePlayer->setDelegate(this);
            if (auto delegate = m_delegate.hold())
            {
                delegate->seAudioSourceFileDidChange(this);
            }
        }
    }
    if (m_audioSourcePlayer)
    {
        m_audioSourcePlayer->setVolume(m_volume);
        m_audioSourcePlayer->setNumberOfLoops(m_numberOfLoops);
    }
    m_state = kStateLoaded;
    release();
}

void SELongAudioSource::play()
{
    if (!m_enabled)
    {
        return;
    }
    m_systemPaused = false;
    m_paused = false;
    if (m_audioSourcePlayer)
    {
        m_audioSourcePlayer->play();
    }
}

void SELongAudioSource::stop()
{
    m_paused = false;
    if (m_audioSourcePlayer)
    {
        m_audioSourcePlayer->stop();
    }
}

void SELongAudioSource::pause()
{
    m_paused = true;
    if (m_audioSourcePlayer)
    {
        m_audioSourcePlayer->pause();
    }
}

void SELongAudioSource::rewind()
{
    m_paused = false;
    if (m_audioSourcePlayer)
    {
        m_audioSourcePlayer->setCurrentTime(0.0);
    }
}

void SELongAudioSource::resume()
{
    m_paused = false;
    if (m_audioSourcePlayer)
    {
        m_audioSourcePlayer->play();
    }
}

bool SELongAudioSource::isPlaying()
{
    if (m_state == kStateNotLoaded || !m_audioSourcePlayer)
    {
        return false;
    }
    return m_audioSourcePlayer->isPlaying();
}

void SELongAudioSource::setVolume(float newVolume)
{
    m_volume = newVolume;
    if (m_state == kStateLoaded && !m_mute && m_audioSourcePlayer)
    {
        m_audioSourcePlayer->setVolume(newVolume);
    }
}

void SELongAudioSource::setNumberOfLoops(std::int64_t loops)
{
    if (m_audioSourcePlayer)
    {
        m_audioSourcePlayer->setNumberOfLoops(loops);
    }
    m_numberOfLoops = loops;
}

void SELongAudioSource::setMute(bool muteValue)
{
    if (muteValue == m_mute)
    {
        return;
    }
    if (m_audioSourcePlayer)
    {
        m_audioSourcePlayer->setVolume(muteValue ? 0.0f : m_volume);
    }
    m_mute = muteValue;
}

void SELongAudioSource::setEnabled(bool enabledValue)
{
    if (enabledValue == m_enabled)
    {
        return;
    }
    m_enabled = enabledValue;
    if (!enabledValue)
    {
        pause();
        rewind();
    }
}

void SELongAudioSource::audioPlayerDidFinishPlaying(SEAudioPlayer*, bool)
{
    // The delegate may end this channel: nothing of it is read after the call.
    if (auto delegate = m_delegate.hold())
    {
        delegate->seAudioSourceDidFinishPlaying(this);
    }
}

void SELongAudioSource::audioPlayerBeginInterruption(SEAudioPlayer*) {}

void SELongAudioSource::audioPlayerEndInterruption(SEAudioPlayer* player)
{
    if (m_backgroundMusic && !SEAudioManager::sharedManager()->willPlayBackgroundMusic())
    {
        return;
    }
    player->play();
}

} // namespace platform
} // namespace KilnAudio
