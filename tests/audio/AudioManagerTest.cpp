// The audio manager with its session, music channels and buffer ids, on loopback devices (which
// advance only when a test renders them) and with the session driven from the test.

#include "audio/SEAudioManager.h"
#include "audio/SEAudioSession.h"
#include "audio/SEBufferManager.h"
#include "audio/SENotificationCenter.h"
#include "audio/SESoundEngine.h"
#include "audio/platform/linux/SEAudioPlayer.h"
#include "audio/platform/linux/SEOpenALDevice.h"

#include "SoundTestSupport.h"
#include "tests/common/ChildProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace KilnAudio::platform;
using soundtest::copyFile;

namespace
{

// kOtherMusic only needs to be a different path from kMusic: MusicTransport uses it to make
// playBackgroundMusic replace the player, and expects it to decode to two channels.
const std::string kFixtures = std::string(ORLUNE_FIXTURES) + "sound/";
const std::string kMusic = kFixtures + "music_tone.wav";
const std::string kOtherMusic = kFixtures + "music_tone.mp3";

// Set in the environment of a test program started again for one test.
const char* const kFreshProcessVariable = "ORLUNE_AUDIO_FRESH_PROCESS";

// Runs this test program again in a child process with the gtest argument and the variable
// above set; its output comes back with its exit status.
ChildResult runFreshTestProgram(const std::string& gtestArgument)
{
    // readlink does not write a terminating NUL, so the buffer starts zeroed and readlink gets one
    // byte less than its size, which keeps the path terminated. EXPECT_GT only records a failure,
    // so the code goes on with an empty path if readlink fails.
    char program[4096] = {};
    EXPECT_GT(::readlink("/proc/self/exe", program, sizeof(program) - 1), 0);
    // Everything the child needs is made before the fork: between fork and exec only calls
    // that are safe in a copy of a threaded process run.
    std::vector<std::string> environment = {std::string(kFreshProcessVariable) + "=1"};
    // The variable comes first, then every variable of this process. Each one is copied into a
    // std::string owned by environment, so the pointers built below stay valid until runInChild
    // returns.
    for (char** variable = environ; *variable != nullptr; ++variable)
    {
        environment.emplace_back(*variable);
    }
    // These pointers point into the strings of environment, so environment must not grow after
    // this loop or they would dangle. execve needs the closing nullptr.
    std::vector<char*> envp;
    for (std::string& variable : environment)
    {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);
    // argv needs non-const char*, which the const parameter cannot give, so the argument is copied
    // into a local string first.
    std::string argument = gtestArgument;
    char* const argv[] = {program, argument.data(), nullptr};
    // A successful execve never returns, so the child's exit status is 127 only when execve itself
    // fails.
    return runInChild(makeTempFolder(),
                      [&]
                      {
                          ::execve(program, argv, envp.data());
                          return 127;
                      });
}

// The output is 16-bit stereo, so each frame takes two samples: 4096 frames need 8192 int16
// values. Rendering the loopback device is what moves playback forward. The ASSERT only leaves
// this helper; the test that called it goes on.
void renderMusic(int frames)
{
    ALCdevice* device = alcGetContextsDevice(SEMusicOutput::context());
    std::vector<std::int16_t> samples(static_cast<size_t>(frames) * 2);
    ASSERT_TRUE(SEOpenALDevice::renderSamples(device, samples.data(), frames));
}

// Shared fixture for the manager tests. TearDown ends the manager first, then runs the main-thread
// queue so the work that ending posted still finds a live session, and only then resets the
// session and puts back the default output for later tests.
class AudioManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SEOpenALDevice::setOutput(SEOpenALDevice::kLoopbackDevice);
        SEAudioSession::sharedInstance()->reset();
    }
    void TearDown() override
    {
        SEAudioManager::end();
        SEAudioManager::configure(SEModeMusicIfNoOtherAudio);
        SEMainThreadQueue::sharedQueue()->drain();
        SEAudioSession::sharedInstance()->reset();
        SEOpenALDevice::setOutput(SEOpenALDevice::kDefaultDevice);
    }

    // configure runs before sharedManager, so it sets the mode of the manager that sharedManager
    // creates; the manager ended in TearDown makes the next test's create build a new one.
    SEAudioManager* create(int mode)
    {
        SEAudioManager::configure(mode);
        return SEAudioManager::sharedManager();
    }
};

// One row of the category table: the mode and whether other audio is playing when the manager is
// made, with the session category and the music permission expected as a result.
struct CategoryCase
{
    int mode;
    bool otherAudioPlaying;
    const char* category;
    bool musicAllowed;
};

// gtest calls this to print a parameter in failure messages.
void PrintTo(const CategoryCase& c, std::ostream* out)
{
    *out << "mode " << c.mode << (c.otherAudioPlaying ? " with other audio" : " alone");
}

class AudioManagerCategoryTest : public AudioManagerTest, public ::testing::WithParamInterface<CategoryCase>
{
};

// The category is decided when the manager is made. After that, flipping other audio changes
// neither willPlayBackgroundMusic nor the number of category requests, which stays at 1.
TEST_P(AudioManagerCategoryTest, ModeAndOtherAudioChooseTheCategoryOnce)
{
    const CategoryCase& c = GetParam();
    SEAudioSession* session = SEAudioSession::sharedInstance();
    session->setOtherAudioPlaying(c.otherAudioPlaying);
    SEAudioManager* manager = create(c.mode);

    EXPECT_EQ(manager->audioSessionCategory(), c.category);
    EXPECT_EQ(session->category(), c.category);
    EXPECT_EQ(manager->willPlayBackgroundMusic(), c.musicAllowed);

    // The choice is not made again when the other audio starts or stops later.
    session->setOtherAudioPlaying(!c.otherAudioPlaying);
    EXPECT_EQ(SEAudioManager::sharedManager()->willPlayBackgroundMusic(), c.musicAllowed);
    EXPECT_EQ(session->categoryRequests(), 1);
}

// Example: MusicIfNoOtherAudio alone gives SoloAmbient with music, but with other audio playing it
// gives Ambient without music. The last row passes the raw value 7 and expects the same result as
// effects-only. Test names join the mode number and the flag, so no mode/flag pair may appear
// twice.
INSTANTIATE_TEST_SUITE_P(
    Modes, AudioManagerCategoryTest,
    ::testing::Values(CategoryCase{SEModeMusicIfNoOtherAudio, false, AVAudioSessionCategorySoloAmbient, true},
                      CategoryCase{SEModeMusicIfNoOtherAudio, true, AVAudioSessionCategoryAmbient, false},
                      CategoryCase{SEModeEffectsOnly, false, AVAudioSessionCategoryAmbient, false},
                      CategoryCase{SEModeExclusiveMusic, true, AVAudioSessionCategorySoloAmbient, true},
                      CategoryCase{SEModePlayback, true, AVAudioSessionCategoryPlayback, true},
                      CategoryCase{SEModePlayAndRecord, false, AVAudioSessionCategoryPlayAndRecord, true},
                      CategoryCase{7, true, AVAudioSessionCategoryAmbient, false}),
    [](const ::testing::TestParamInfo<CategoryCase>& info)
    { return "Mode" + std::to_string(info.param.mode) + (info.param.otherAudioPlaying ? "WithOtherAudio" : "Alone"); });

// The observer is keyed by this and removed at the end. Channel 0 is the background music and
// channel 1 is an ordinary channel; 2 and -1 give nullptr, so only those two channels exist.
TEST_F(AudioManagerTest, CreationIsAnnouncedAndStateful)
{
    int announced = 0;
    SENotificationCenter::defaultCenter()->addObserver(this, kSEN_AudioManagerInitialised,
                                                       [&announced](const SENotification&) { ++announced; });
    SEAudioManager* manager = SEAudioManager::sharedManager();
    EXPECT_EQ(SEAudioManager::sharedManager(), manager);
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(SEAudioManager::sharedManagerState(), SEManagerCreated);
    EXPECT_EQ(manager->backgroundMusic(), manager->audioSourceForChannel(0));
    EXPECT_TRUE(manager->backgroundMusic()->backgroundMusic());
    EXPECT_FALSE(manager->audioSourceForChannel(1)->backgroundMusic());
    EXPECT_EQ(manager->audioSourceForChannel(2), nullptr);
    EXPECT_EQ(manager->audioSourceForChannel(-1), nullptr);
    EXPECT_TRUE(manager->soundEngine()->functioning());
    SENotificationCenter::defaultCenter()->removeObserver(this);
}

// The creation state never goes back to "not created", so this runs in a fresh test program of
// its own (this program started again for this one test), whatever ran in this process before.
TEST_F(AudioManagerTest, AsynchronousCreationMakesTheSharedManagerOnWorkerThread)
{
    // In the parent, the filter names only this test, and the parent checks both the exit status
    // and gtest's summary line. A filter that matched nothing would exit 0 without printing "1
    // test", so that case fails too.
    if (std::getenv(kFreshProcessVariable) == nullptr)
    {
        const std::string filter = std::string("--gtest_filter=") +
                                   ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + "." +
                                   ::testing::UnitTest::GetInstance()->current_test_info()->name();
        const ChildResult result = runFreshTestProgram(filter);
        EXPECT_EQ(result.exitCode, 0) << result.output;
        EXPECT_NE(result.output.find("[  PASSED  ] 1 test"), std::string::npos) << result.output;
        return;
    }
    ASSERT_EQ(SEAudioManager::sharedManagerState(), SEManagerNotCreated);
    SEAudioManager::initAsynchronously(SEModeEffectsOnly);
    // The worker ends the creation; asking for the manager before that would make it here.
    bool created = false;
    // Polls up to 500 times, 10 ms apart, which is about five seconds in all. Asking for
    // sharedManager inside the loop would create the manager on this thread.
    for (int i = 0; i < 500 && !created; ++i)
    {
        created = SEAudioManager::sharedManagerState() == SEManagerCreated;
        if (!created)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ASSERT_TRUE(created);
    // The second initAsynchronously is ignored because a manager exists, so the mode stays
    // effects-only.
    SEAudioManager* manager = SEAudioManager::sharedManager();
    EXPECT_EQ(manager->mode(), SEModeEffectsOnly);
    SEAudioManager::initAsynchronously(SEModePlayback); // only while none exists or is being made
    EXPECT_EQ(SEAudioManager::sharedManager(), manager);
    EXPECT_EQ(manager->mode(), SEModeEffectsOnly);
}

// In this mode, other audio playing means music is not allowed. The player is still created, but
// play, pause and resume all leave it silent.
TEST_F(AudioManagerTest, WithOtherAudioPlayingTheMusicLoadsButStaysSilent)
{
    SEAudioSession::sharedInstance()->setOtherAudioPlaying(true);
    SEAudioManager* manager = create(SEModeMusicIfNoOtherAudio);
    manager->playBackgroundMusic(kMusic, true);
    ASSERT_NE(manager->backgroundMusic()->audioSourcePlayer(), nullptr);
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
    manager->pauseBackgroundMusic();
    manager->resumeBackgroundMusic();
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
}

// A looping play sets numberOfLoops to -1 and a single play sets it to 0. The 4096 rendered frames
// move currentTime past 0, which lets the test see that replaying the same file goes back to the
// start.
TEST_F(AudioManagerTest, MusicTransport)
{
    SEAudioManager* manager = create(SEModeMusicIfNoOtherAudio);
    SELongAudioSource* music = manager->backgroundMusic();
    manager->playBackgroundMusic(kMusic, true);
    SEAudioPlayer* player = music->audioSourcePlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(manager->isBackgroundMusicPlaying());
    EXPECT_EQ(player->numberOfLoops(), -1);

    // The same file again starts it over from the beginning, on the same player.
    renderMusic(4096);
    EXPECT_GT(player->currentTime(), 0.0);
    manager->playBackgroundMusic(kMusic, false);
    EXPECT_EQ(music->audioSourcePlayer(), player);
    EXPECT_DOUBLE_EQ(player->currentTime(), 0.0);
    EXPECT_TRUE(manager->isBackgroundMusicPlaying());
    EXPECT_EQ(player->numberOfLoops(), 0);

    // Resume continues a pause, not a stop.
    manager->stopBackgroundMusic();
    manager->resumeBackgroundMusic();
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
    manager->playBackgroundMusic(kMusic, true);
    manager->pauseBackgroundMusic();
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
    manager->resumeBackgroundMusic();
    EXPECT_TRUE(manager->isBackgroundMusicPlaying());

    // Another file replaces the player and keeps the channel's volume.
    music->setVolume(0.25f);
    manager->playBackgroundMusic(kOtherMusic, true);
    ASSERT_NE(music->audioSourcePlayer(), nullptr);
    EXPECT_EQ(music->audioSourcePlayer()->numberOfChannels(), 2);
    EXPECT_FLOAT_EQ(music->audioSourcePlayer()->volume(), 0.25f);
    EXPECT_TRUE(manager->isBackgroundMusicPlaying());
}

// The listener gain is read from the current OpenAL context. Its starting value is -1 so that a
// failed read cannot pass for 0. Unmuting restores the channel volume (0.75) and the master gain
// (0.5) that were set before muting.
TEST_F(AudioManagerTest, MuteSilencesMusicAndEffectsAndUnmuteRestoresBoth)
{
    SEAudioManager* manager = create(SEModeMusicIfNoOtherAudio);
    SESoundEngine* engine = manager->soundEngine();
    engine->setMasterGain(0.5f);
    manager->backgroundMusic()->setVolume(0.75f);
    manager->playBackgroundMusic(kMusic, true);
    SEAudioPlayer* player = manager->backgroundMusic()->audioSourcePlayer();
    ASSERT_NE(player, nullptr);

    auto listenerGain = []
    {
        float gain = -1.0f;
        alGetListenerf(AL_GAIN, &gain);
        return gain;
    };
    manager->setMute(true);
    EXPECT_FLOAT_EQ(player->volume(), 0.0f);
    EXPECT_FLOAT_EQ(listenerGain(), 0.0f);
    // Muted: new music stays silent and resume does nothing.
    manager->pauseBackgroundMusic();
    manager->resumeBackgroundMusic();
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());

    manager->setMute(false);
    EXPECT_FLOAT_EQ(player->volume(), 0.75f);
    EXPECT_FLOAT_EQ(listenerGain(), 0.5f);
}

// mkdtemp gives a unique folder, and the file does not exist at first, so the load fails with a
// null player. The transport calls must then do nothing. After the copy, the same path loads, so
// the failed load was not remembered. The manager is ended before the file is removed.
TEST_F(AudioManagerTest, AMusicFileThatFailedToLoadCanBeLoadedAgain)
{
    char dir[] = "/tmp/orlune-music-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/late.wav";

    SEAudioManager* manager = create(SEModeMusicIfNoOtherAudio);
    manager->playBackgroundMusic(path, true);
    EXPECT_EQ(manager->backgroundMusic()->audioSourcePlayer(), nullptr);
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
    manager->pauseBackgroundMusic();
    manager->resumeBackgroundMusic();
    manager->stopBackgroundMusic();

    copyFile(kMusic, path);
    manager->playBackgroundMusic(path, true);
    EXPECT_NE(manager->backgroundMusic()->audioSourcePlayer(), nullptr);
    EXPECT_TRUE(manager->isBackgroundMusicPlaying());

    SEAudioManager::end();
    std::remove(path.c_str());
    rmdir(dir);
}

// A channel's delegate that ends the manager when the channel's file changes: the manager
// releases the channel in the middle of its load.
class EndingDelegate : public SELongAudioSourceDelegate
{
public:
    // The manager is ended while it is still inside audioSourceLoad. Reading the path afterwards
    // checks that the channel is still usable until the load returns.
    void seAudioSourceFileDidChange(SELongAudioSource* audioSource) override
    {
        SEAudioManager::end();
        // The channel is still whole until its load returns.
        heardPath = audioSource->audioSourceFilePath();
    }
    std::string heardPath;
};

// The delegate lives on the stack for the whole call; heardPath equal to kMusic shows the delegate
// ran after the file changed.
TEST_F(AudioManagerTest, AChannelsDelegateMayEndTheManagerWhenTheFileChanges)
{
    SEAudioManager* manager = create(SEModeMusicIfNoOtherAudio);
    EndingDelegate delegate;
    manager->audioSourceForChannel(1)->setDelegate(&delegate);
    manager->audioSourceLoad(kMusic, 1);
    EXPECT_EQ(delegate.heardPath, kMusic);
}

// With no device, each call must return without doing anything. The volume is still stored on the
// channel even though it has no player, and no OpenAL context becomes current.
TEST_F(AudioManagerTest, WithoutADeviceEverythingIsQuiet)
{
    SEOpenALDevice::setOutput(SEOpenALDevice::kNoDevice);
    SEAudioManager* manager = create(SEModeMusicIfNoOtherAudio);
    EXPECT_FALSE(manager->soundEngine()->functioning());
    manager->preloadBackgroundMusic(kMusic);
    manager->playBackgroundMusic(kMusic, true);
    EXPECT_EQ(manager->backgroundMusic()->audioSourcePlayer(), nullptr);
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
    manager->pauseBackgroundMusic();
    manager->resumeBackgroundMusic();
    manager->rewindBackgroundMusic();
    manager->stopBackgroundMusic();
    manager->setMute(true);
    manager->setEnabled(false);
    manager->backgroundMusic()->setVolume(0.5f);
    EXPECT_FLOAT_EQ(manager->backgroundMusic()->volume(), 0.5f);
    SEAudioSession::sharedInstance()->beginInterruption();
    SEAudioSession::sharedInstance()->endInterruption();
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
}

// The retry wait is replaced by a recorder, so the test never sleeps. failActivations(-1) makes
// every attempt fail: 11 attempts with 10 waits between them, the first wait 500 ms.
// failActivations(2) gives two failures and then a success, which is 3 attempts.
TEST_F(AudioManagerTest, InterruptionDetachesTheEffectsAndTheEndRetriesActivation)
{
    SEAudioSession* session = SEAudioSession::sharedInstance();
    SEAudioManager* manager = create(SEModeMusicIfNoOtherAudio);
    std::vector<std::chrono::milliseconds> waits;
    manager->setActivationRetryWait([&waits](std::chrono::milliseconds wait) { waits.push_back(wait); });
    manager->playBackgroundMusic(kMusic, true);
    ALCcontext* effects = manager->soundEngine()->openALContext();
    ASSERT_NE(effects, nullptr);
    ASSERT_EQ(alcGetCurrentContext(), effects);

    session->beginInterruption();
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    EXPECT_FALSE(session->isActive());
    EXPECT_FALSE(manager->isBackgroundMusicPlaying()) << "the player pauses while interrupted";

    // Activation keeps failing: eleven attempts half a second apart, then the effects come
    // back anyway.
    session->failActivations(-1);
    session->endInterruption();
    EXPECT_EQ(session->activationAttempts(), 11);
    ASSERT_EQ(waits.size(), 10u);
    EXPECT_EQ(waits.front(), std::chrono::milliseconds(500));
    EXPECT_FALSE(session->isActive());
    EXPECT_EQ(alcGetCurrentContext(), effects);
    EXPECT_TRUE(manager->isBackgroundMusicPlaying()) << "music is allowed, so it plays on";

    // Activation that succeeds on the third attempt stops retrying there.
    session->beginInterruption();
    session->failActivations(2);
    const int before = session->activationAttempts();
    session->endInterruption();
    EXPECT_EQ(session->activationAttempts() - before, 3);
    EXPECT_TRUE(session->isActive());
}

// The wait is a no-op so the retries return at once. In effects-only mode the end of the
// interruption leaves the background channel paused, but resumes channel 1.
TEST_F(AudioManagerTest, MusicThatMayNotPlayStaysPausedAfterAnInterruption)
{
    SEAudioManager* manager = create(SEModeEffectsOnly);
    manager->setActivationRetryWait([](std::chrono::milliseconds) {});
    SELongAudioSource* music = manager->backgroundMusic();
    SELongAudioSource* other = manager->audioSourceForChannel(1);
    music->load(kMusic);
    music->play(); // the channel itself does not ask whether music is allowed
    other->load(kOtherMusic);
    other->play();
    ASSERT_TRUE(music->isPlaying());

    SEAudioSession::sharedInstance()->beginInterruption();
    SEAudioSession::sharedInstance()->endInterruption();
    EXPECT_FALSE(music->isPlaying());
    EXPECT_TRUE(other->isPlaying());
}

// The lost-context notification during the interruption makes the effects context current again
// and activates the session, before any end of interruption.
TEST_F(AudioManagerTest, ALostContextDuringAnInterruptionIsRestored)
{
    SEAudioManager* manager = create(SEModeMusicIfNoOtherAudio);
    manager->setActivationRetryWait([](std::chrono::milliseconds) {});
    SEAudioSession::sharedInstance()->beginInterruption();
    ASSERT_EQ(alcGetCurrentContext(), nullptr);
    SENotificationCenter::defaultCenter()->postNotification(kSEN_BadAlContext);
    EXPECT_EQ(alcGetCurrentContext(), manager->soundEngine()->openALContext());
    EXPECT_TRUE(SEAudioSession::sharedInstance()->isActive());
}

// Resigning pauses only the background channel, with systemPaused set, and switches the category
// to Ambient. Becoming active undoes both. Terminating stops the music.
TEST_F(AudioManagerTest, ResigningStopsAndBecomingActiveResumes)
{
    SEAudioManager* manager = create(SEModeMusicIfNoOtherAudio);
    manager->setResignBehavior(SEResignStopAndResume, true);
    manager->playBackgroundMusic(kMusic, true);
    SENotificationCenter* center = SENotificationCenter::defaultCenter();

    center->postNotification("UIApplicationWillResignActiveNotification");
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
    EXPECT_TRUE(manager->backgroundMusic()->systemPaused());
    EXPECT_FALSE(manager->audioSourceForChannel(1)->systemPaused());
    EXPECT_EQ(SEAudioSession::sharedInstance()->category(), AVAudioSessionCategoryAmbient);

    center->postNotification("UIApplicationDidBecomeActiveNotification");
    EXPECT_TRUE(manager->isBackgroundMusicPlaying());
    EXPECT_FALSE(manager->backgroundMusic()->systemPaused());
    EXPECT_EQ(SEAudioSession::sharedInstance()->category(), AVAudioSessionCategorySoloAmbient);

    center->postNotification("UIApplicationWillTerminateNotification");
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
}

// The finish callback is called directly, with an int as the listener object, so no rendering is
// needed.
TEST_F(AudioManagerTest, FinishedMusicCallsTheCompletionListener)
{
    SEAudioManager* manager = create(SEModeMusicIfNoOtherAudio);
    int calls = 0;
    manager->setBackgroundMusicCompletionListener(&calls, [](void* listener) { ++*static_cast<int*>(listener); });
    manager->seAudioSourceDidFinishPlaying(manager->backgroundMusic());
    EXPECT_EQ(calls, 1);
}

// Trace: three new files get 0, 1 and 2, and files[0] asked again keeps 0. files[3] asked with
// false is not loaded. Releasing 0 and then 1 frees both, with 1 the most recent. The missing file
// takes 1, fails and gives it back, so files[3] gets 1, files[4] gets 0, and files[5] gets the
// next new id, 3. The buffer manager is made with new and ended with release().
TEST_F(AudioManagerTest, BufferIdsAreDenseAndTheMostRecentlyFreedIsReusedFirst)
{
    SEAudioManager* manager = create(SEModeMusicIfNoOtherAudio);
    SEBufferManager* buffers = new SEBufferManager(manager->soundEngine());
    // Six names for one file: the table is keyed by the path text.
    std::vector<std::string> files;
    std::string prefix = kFixtures;
    for (int i = 0; i < 6; ++i)
    {
        files.push_back(prefix + "music_tone.wav");
        prefix += "./";
    }
    const std::string missing = kFixtures + "music_missing.wav";

    EXPECT_EQ(buffers->bufferForFile(files[0], true), 0);
    EXPECT_EQ(buffers->bufferForFile(files[1], true), 1);
    EXPECT_EQ(buffers->bufferForFile(files[2], true), 2);
    EXPECT_EQ(buffers->bufferForFile(files[0], true), 0) << "a loaded file keeps its id";
    EXPECT_EQ(buffers->bufferForFile(files[3], false), SEBufferManager::kNoBuffer);

    buffers->releaseBufferForFile(files[0]);
    buffers->releaseBufferForFile(files[1]);
    buffers->releaseBufferForFile(files[1]); // no longer known: nothing happens
    EXPECT_FALSE(manager->soundEngine()->validateBufferId(0));
    EXPECT_EQ(buffers->bufferForFile(missing, true), SEBufferManager::kNoBuffer);
    EXPECT_EQ(buffers->bufferForFile(files[3], true), 1) << "the failed load gave its id back";
    EXPECT_EQ(buffers->bufferForFile(files[4], true), 0);
    EXPECT_EQ(buffers->bufferForFile(files[5], true), 3);
    EXPECT_TRUE(manager->soundEngine()->validateBufferId(3));
    buffers->release();
}

} // namespace
