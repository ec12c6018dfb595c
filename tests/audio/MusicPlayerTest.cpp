// The music player on a loopback device: what it renders is what a listener would hear.

#include "audio/SEAudioSession.h"
#include "audio/SENotificationCenter.h"
#include "audio/platform/linux/SEAudioPlayer.h"
#include "audio/platform/linux/SEOpenALDevice.h"

#include "SoundTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

using namespace KilnAudio::platform;
using soundtest::kAudible;
using soundtest::kSilence;
using soundtest::renderedPeak;

namespace
{

const std::string kFixtures = std::string(ORLUNE_FIXTURES) + "sound/";

// Counts each delegate callback it receives, so a test can check how many reports arrived and
// when; the arguments are ignored.
struct RecordingDelegate : SEAudioPlayerDelegate
{
    int finished = 0;
    int began = 0;
    int ended = 0;
    void audioPlayerDidFinishPlaying(SEAudioPlayer*, bool) override { ++finished; }
    void audioPlayerBeginInterruption(SEAudioPlayer*) override { ++began; }
    void audioPlayerEndInterruption(SEAudioPlayer*) override { ++ended; }
};

class MusicPlayerTest : public ::testing::Test
{
protected:
    // The loopback output is selected before the session is reset and the main-thread queue is
    // drained, so reports left over from an earlier test are delivered before this one starts.
    void SetUp() override
    {
        SEOpenALDevice::setOutput(SEOpenALDevice::kLoopbackDevice);
        SEAudioSession::sharedInstance()->reset();
        SEMainThreadQueue::sharedQueue()->drain();
        // The device is taken from the music context, so renderedPeak renders exactly the mix that
        // players on that context produce.
        ASSERT_NE(SEMusicOutput::context(), nullptr);
        device = alcGetContextsDevice(SEMusicOutput::context());
    }
    // The queue is drained before the session reset so pending reports run while this test's state
    // still exists; the default output is then restored for whatever runs next.
    void TearDown() override
    {
        SEMainThreadQueue::sharedQueue()->drain();
        SEAudioSession::sharedInstance()->reset();
        SEOpenALDevice::setOutput(SEOpenALDevice::kDefaultDevice);
    }

    ALCdevice* device = nullptr;
};

// A single player goes through play, volume, pause, play, stop and seek, and each state is checked
// both through the player's own accessors and through the peak rendered on the loopback device.
TEST_F(MusicPlayerTest, TransportAndVolumeShapeTheRenderedSound)
{
    auto player = SEAudioPlayer::createWithContentsOfFile(kFixtures + "music_tone.wav");
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->numberOfChannels(), 1);
    EXPECT_EQ(player->sampleRate(), 22050);
    EXPECT_NEAR(player->duration(), 0.4, 0.001);
    EXPECT_LE(renderedPeak(device), kSilence) << "nothing plays before play";

    ASSERT_TRUE(player->play());
    EXPECT_TRUE(player->isPlaying());
    EXPECT_GT(renderedPeak(device), kAudible);

    player->setVolume(0.0f);
    EXPECT_LE(renderedPeak(device), kSilence);
    player->setVolume(1.0f);
    EXPECT_GT(renderedPeak(device), kAudible);

    player->pause();
    EXPECT_FALSE(player->isPlaying());
    // Recorded while paused so the later stop can be shown to leave the position past this point
    // instead of rewinding it.
    const double pausedAt = player->currentTime();
    EXPECT_GT(pausedAt, 0.05);
    EXPECT_LE(renderedPeak(device), kSilence);
    EXPECT_DOUBLE_EQ(player->currentTime(), pausedAt) << "a paused player keeps its place";

    ASSERT_TRUE(player->play());
    EXPECT_GT(renderedPeak(device), kAudible);

    player->stop();
    EXPECT_FALSE(player->isPlaying());
    EXPECT_LE(renderedPeak(device), kSilence);
    EXPECT_GT(player->currentTime(), pausedAt) << "stop keeps the position too";

    player->setCurrentTime(0.0);
    EXPECT_DOUBLE_EQ(player->currentTime(), 0.0);
    ASSERT_TRUE(player->play());
    EXPECT_GT(renderedPeak(device), kAudible);
}

TEST_F(MusicPlayerTest, DecodesCompressedMusic)
{
    auto player = SEAudioPlayer::createWithContentsOfFile(kFixtures + "music_tone.mp3");
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->numberOfChannels(), 2);
    EXPECT_EQ(player->sampleRate(), 44100);
    ASSERT_TRUE(player->play());
    EXPECT_GT(renderedPeak(device), kAudible);
}

TEST_F(MusicPlayerTest, FloatingPointMusicPlaysAsLoudAsItsIntegerForm)
{
    // One sine stored three ways; the player must not turn float samples into near-silence.
    const std::vector<double> sine = soundtest::sineWave(22050, 0.5);
    // The same 0.5-amplitude sine is written as 16-bit integer WAV, 32-bit float WAV and 64-bit
    // float CAF.
    const int formats[] = {SF_FORMAT_WAV | SF_FORMAT_PCM_16, SF_FORMAT_WAV | SF_FORMAT_FLOAT,
                           SF_FORMAT_CAF | SF_FORMAT_DOUBLE};
    int peaks[3] = {};
    for (int i = 0; i < 3; ++i)
    {
        const std::string path = soundtest::writeSoundFile("music" + std::to_string(i) + ".snd", formats[i], sine);
        ASSERT_FALSE(path.empty());
        auto player = SEAudioPlayer::createWithContentsOfFile(path);
        ASSERT_NE(player, nullptr);
        ASSERT_TRUE(player->play());
        peaks[i] = renderedPeak(device);
        // Each player is released before the next file is written and played, so only one player
        // is sounding on the device when its peak is rendered.
        player.reset();
        std::remove(path.c_str());
    }
    EXPECT_GT(peaks[0], kAudible);
    // The float forms must come within 2% of the integer form's peak; for example, with an integer
    // peak of 16000 the allowed difference is 320.
    EXPECT_NEAR(peaks[1], peaks[0], peaks[0] / 50) << "32-bit float";
    EXPECT_NEAR(peaks[2], peaks[0], peaks[0] / 50) << "64-bit float";
}

TEST_F(MusicPlayerTest, FilesThatDoNotPlayGiveNoPlayer)
{
    // The cases cover an empty path, a missing file, a file whose content is not audio, and a
    // directory.
    const std::string cases[] = {
        "", kFixtures + "music_missing.mp3", kFixtures + "music_not_audio.mp3",
        kFixtures, // a directory
    };
    for (const std::string& path : cases)
    {
        EXPECT_EQ(SEAudioPlayer::createWithContentsOfFile(path), nullptr) << path;
    }
}

TEST_F(MusicPlayerTest, WithoutADeviceNoPlayerIsMade)
{
    // With no output device the music context is null, and creating a player then fails.
    SEOpenALDevice::setOutput(SEOpenALDevice::kNoDevice);
    EXPECT_EQ(SEMusicOutput::context(), nullptr);
    EXPECT_EQ(SEAudioPlayer::createWithContentsOfFile(kFixtures + "music_tone.wav"), nullptr);
}

// Renders the output in steps of 50 ms (each rendered three times by renderedPeak), refilling
// the player's queue after each as its own thread would: what plays does not depend on when
// that thread runs.
void renderSeconds(SEAudioPlayer& player, ALCdevice* device, double seconds, int* lastPeak)
{
    // The step is 2205 frames, which is 50 ms at 44100 Hz, and each pass renders it three times,
    // so done advances by 6615 frames. For 1.2 s (52920 frames) the loop runs 8 times; for 2.0 s
    // (88200 frames) it runs 14 times, about 2.1 s.
    const int step = 2205;
    for (int done = 0; done < static_cast<int>(seconds * 44100); done += 3 * step)
    {
        *lastPeak = renderedPeak(device, step);
        player.refillNow();
    }
}

TEST_F(MusicPlayerTest, LoopingKeepsPlayingAndAFinishedTrackIsReportedOnTheMainThread)
{
    RecordingDelegate delegate;
    auto player = SEAudioPlayer::createWithContentsOfFile(kFixtures + "music_tone.wav");
    ASSERT_NE(player, nullptr);
    player->setDelegate(&delegate);

    // A loop count of -1 makes the track repeat without end until the count is changed.
    player->setNumberOfLoops(-1);
    ASSERT_TRUE(player->play());
    int peak = 0;
    renderSeconds(*player, device, 1.2, &peak); // three passes of the 0.4 s file
    EXPECT_TRUE(player->isPlaying());
    EXPECT_GT(peak, kAudible);

    // What is queued and the rest of the pass play out, then no further loop.
    player->setNumberOfLoops(0);
    // Lowering the count to 0 mid-play lets the current pass finish, and 2 s is well beyond the
    // 0.4 s file.
    renderSeconds(*player, device, 2.0, &peak);
    ASSERT_FALSE(player->isPlaying());
    EXPECT_LE(renderedPeak(device), kSilence);
    EXPECT_DOUBLE_EQ(player->currentTime(), 0.0) << "a finished track goes back to its start";

    EXPECT_EQ(delegate.finished, 0) << "the report waits for the main thread";
    // The finish report is only delivered here, when the queued main-thread work is run.
    SEMainThreadQueue::sharedQueue()->drain();
    EXPECT_EQ(delegate.finished, 1);
}

TEST_F(MusicPlayerTest, ASessionInterruptionPausesOnlyPlayingPlayers)
{
    RecordingDelegate playingDelegate;
    RecordingDelegate idleDelegate;
    auto playing = SEAudioPlayer::createWithContentsOfFile(kFixtures + "music_tone.wav");
    auto idle = SEAudioPlayer::createWithContentsOfFile(kFixtures + "music_tone.mp3");
    ASSERT_NE(playing, nullptr);
    ASSERT_NE(idle, nullptr);
    playing->setDelegate(&playingDelegate);
    idle->setDelegate(&idleDelegate);
    // The playing player loops forever, so it is certain to still be playing when the interruption
    // begins.
    playing->setNumberOfLoops(-1);
    ASSERT_TRUE(playing->play());

    SEAudioSession::sharedInstance()->beginInterruption();
    EXPECT_FALSE(playing->isPlaying());
    EXPECT_LE(renderedPeak(device), kSilence);
    SEAudioSession::sharedInstance()->endInterruption();

    EXPECT_EQ(playingDelegate.began, 1);
    EXPECT_EQ(playingDelegate.ended, 1);
    // The idle player never played, so it receives neither interruption callback.
    EXPECT_EQ(idleDelegate.began + idleDelegate.ended, 0);
    EXPECT_FALSE(playing->isPlaying()) << "whether to play again is the delegate's choice";
}

} // namespace
