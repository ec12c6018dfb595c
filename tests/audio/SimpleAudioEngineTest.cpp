// The audio facade, end to end: names resolved through the file utilities, effects and music
// rendered on loopback devices, volumes clamped, the result codes of effect playback.

#include "audio/SimpleAudioEngine.h"

#include "audio/SEAudioManager.h"
#include "audio/SEAudioSession.h"
#include "audio/SEBufferManager.h"
#include "audio/SENotificationCenter.h"
#include "audio/SESoundEngine.h"
#include "audio/SimpleAudioEnginePlatform.h"
#include "audio/platform/linux/SEAudioPlayer.h"
#include "audio/platform/linux/SEOpenALDevice.h"
#include "kiln/platform/KLFileUtils.h"

#include "SoundTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <typeinfo>
#include <unistd.h>
#include <vector>

using Facade = KilnAudio::SimpleAudioEngine;
using namespace KilnAudio::platform;
using soundtest::copyFile;
using soundtest::kAudible;
using soundtest::kSilence;
using soundtest::renderedPeak;
using PlatformEngine = KilnAudio::platform::SimpleAudioEngine;

namespace
{

// Absolute directory of the sound fixtures, for tests that need a real file path to copy from or
// to check against, rather than a name found through the search path that SetUp adds.
const std::string kFixtures = std::string(ORLUNE_FIXTURES) + "sound/";
// The playEffect result for an effect that will not play: the tests below get it for a missing
// file, for an unloaded effect whose file is gone, and for every play without a device.
constexpr unsigned int kRefused = 267312043;
// The playEffect result when no source can be had; a play counts as successful when its result
// differs from both this and kRefused.
constexpr unsigned int kNoFreeSource = 267313068;
// Each test gets the shared facade on a loopback device, a reset audio session and a temporary
// directory whose files, handed out by tempPath, are deleted after the test.
class SimpleAudioEngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The output is chosen before the shared engine is fetched below, so an engine made by
        // that call opens the loopback device and its rendered samples can be measured instead of
        // going to a sound card.
        SEOpenALDevice::setOutput(SEOpenALDevice::kLoopbackDevice);
        SEAudioSession::sharedInstance()->reset();
        kiln::KLFileUtils::sharedFileUtils()->addSearchPath(ORLUNE_FIXTURES);
        facade = Facade::sharedEngine();
        char pattern[] = "/tmp/orlune-facade-XXXXXX";
        // mkdtemp fills in the six X characters in place, so the pattern has to be a writable
        // array; a null result means no directory was made, and the test stops here.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        tempDir = pattern;
    }
    void TearDown() override
    {
        // The platform engine is ended first, then the main-thread queue is drained so that work
        // the engine posted runs before the session is reset and the default output is restored.
        PlatformEngine::end();
        SEMainThreadQueue::sharedQueue()->drain();
        SEAudioSession::sharedInstance()->reset();
        SEOpenALDevice::setOutput(SEOpenALDevice::kDefaultDevice);
        for (const std::string& file : tempFiles)
        {
            std::remove(file.c_str());
        }
        // rmdir only removes an empty directory, so it runs after every file handed out by
        // tempPath is removed; a file created there by other means would leave the directory
        // behind.
        rmdir(tempDir.c_str());
    }

    // The path is recorded before any file exists, so TearDown also tries to remove paths that
    // were never created, where std::remove just returns an error that is ignored.
    std::string tempPath(const char* name)
    {
        tempFiles.push_back(tempDir + "/" + name);
        return tempFiles.back();
    }

    Facade* facade = nullptr;
    std::string tempDir;
    std::vector<std::string> tempFiles;
};

// Both channels clamp the same way, and NaN goes to full volume rather than to 0: 1.5 gives 1.0,
// -0.2 gives 0.0 and NaN gives 1.0.
TEST_F(SimpleAudioEngineTest, VolumesAreClampedToTheUnitRange)
{
    struct Case
    {
        float given;
        float expected;
    };
    const Case cases[] = {
        {1.5f, 1.0f}, {0.5f, 0.5f}, {0.0f, 0.0f}, {-0.2f, 0.0f}, {std::numeric_limits<float>::quiet_NaN(), 1.0f},
    };
    for (const Case& c : cases)
    {
        facade->setEffectsVolume(c.given);
        facade->setBackgroundMusicVolume(c.given);
        // The effects volume is read back from the platform engine, and each failure message
        // carries the value that was given.
        EXPECT_FLOAT_EQ(PlatformEngine::sharedEngine()->effectsVolume(), c.expected) << c.given;
        EXPECT_FLOAT_EQ(facade->getBackgroundMusicVolume(), c.expected) << c.given;
    }
}

TEST_F(SimpleAudioEngineTest, AMissingEffectIsRefusedAndLoadedOnceItExists)
{
    const std::string path = tempPath("late.wav");
    // Before the file exists the play is refused, and the next check shows that no buffer is kept
    // for the path.
    EXPECT_EQ(facade->playEffect(path.c_str(), false), kRefused);
    EXPECT_EQ(PlatformEngine::bufferManager()->bufferForFile(path, false), SEBufferManager::kNoBuffer);
    // Unloading a name that never loaded is part of the sequence; the play after the copy must
    // still load the file and play it.
    facade->unloadEffect(path.c_str());

    copyFile(kFixtures + "music_tone.wav", path);
    const unsigned int source = facade->playEffect(path.c_str(), false);
    EXPECT_NE(source, kRefused);
    EXPECT_NE(source, kNoFreeSource);
    EXPECT_NE(PlatformEngine::bufferManager()->bufferForFile(path, false), SEBufferManager::kNoBuffer);
}

TEST_F(SimpleAudioEngineTest, APreloadedEffectPlaysOnFreshSourcesUntilUnloaded)
{
    const std::string path = tempPath("jump.wav");
    copyFile(kFixtures + "music_tone.wav", path);
    facade->preloadEffect(path.c_str());
    // With the file gone, only the buffer loaded by the preload can play.
    std::remove(path.c_str());

    // The first play does not loop and the second does, yet both must get a source, and different
    // ones.
    const unsigned int first = facade->playEffect(path.c_str(), false);
    const unsigned int second = facade->playEffect(path.c_str(), true);
    for (unsigned int source : {first, second})
    {
        EXPECT_NE(source, kRefused);
        EXPECT_NE(source, kNoFreeSource);
    }
    EXPECT_NE(first, second);

    facade->unloadEffect(path.c_str());
    // After the unload both the buffer and the file are gone, so nothing can be loaded again and
    // the play is refused.
    EXPECT_EQ(facade->playEffect(path.c_str(), false), kRefused);
}

// Run with both flag values: stop halts the music but keeps its player either way, and a resume
// after a stop does not start it again.
TEST_F(SimpleAudioEngineTest, StoppingTheMusicKeepsItLoadedWhateverTheFlag)
{
    for (bool releaseData : {false, true})
    {
        facade->playBackgroundMusic("sound/music_tone.wav", true);
        ASSERT_TRUE(PlatformEngine::sharedEngine()->isBackgroundMusicPlaying());
        facade->stopBackgroundMusic(releaseData);
        EXPECT_FALSE(PlatformEngine::sharedEngine()->isBackgroundMusicPlaying()) << releaseData;
        EXPECT_NE(PlatformEngine::audioManager()->backgroundMusic()->audioSourcePlayer(), nullptr) << releaseData;
        facade->resumeBackgroundMusic();
        EXPECT_FALSE(PlatformEngine::sharedEngine()->isBackgroundMusicPlaying()) << releaseData;
    }
}

// The typeid name is pinned first, so a changed value below can be told apart from a change in the
// name the compiler gives the type; the repeated call checks that the value is stable, and the
// last check that sharedEngine still returns the same instance.
TEST_F(SimpleAudioEngineTest, ClassTypeInfoHashesTheTypeName)
{
    EXPECT_STREQ(typeid(Facade).name(), "N9KilnAudio17SimpleAudioEngineE");
    EXPECT_EQ(facade->getClassTypeInfo(), 1582535646L);
    EXPECT_EQ(facade->getClassTypeInfo(), 1582535646L);
    EXPECT_EQ(Facade::sharedEngine(), facade);
}

// The platform engine passes mute and enabled on to the manager only when the value differs from
// the one it stored itself, so a value set directly on the manager survives a call that repeats
// the engine's value.
TEST_F(SimpleAudioEngineTest, PlatformSwitchesPassOnlyChanges)
{
    PlatformEngine* engine = PlatformEngine::sharedEngine();
    SEAudioManager* manager = PlatformEngine::audioManager();
    manager->setMute(true);
    engine->setMute(false); // the stored value: the manager stays muted
    EXPECT_TRUE(manager->mute());
    // A real change to true and back again reaches the manager, which then reads false.
    engine->setMute(true);
    engine->setMute(false);
    EXPECT_FALSE(manager->mute());

    manager->setEnabled(false);
    // The engine's stored value is already true, so this call is dropped and the manager stays
    // disabled.
    engine->setEnabled(true);
    EXPECT_FALSE(manager->enabled());
}

// Each check renders the effects context on the loopback device and compares its peak with the
// audible and silent thresholds, so volume, pause, resume and stop are judged by the samples they
// leave.
TEST_F(SimpleAudioEngineTest, HeadlessRunMakesSoundThroughTheFacade)
{
    facade->preloadEffect("sound/music_tone.wav");
    const unsigned int source = facade->playEffect("sound/music_tone.wav", true);
    ASSERT_NE(source, kRefused);
    ASSERT_NE(source, kNoFreeSource);
    ALCcontext* effects = PlatformEngine::soundEngine()->openALContext();
    EXPECT_GT(renderedPeak(effects), kAudible);
    // Volume 0 silences the effect that is still looping, and volume 1 brings it back.
    facade->setEffectsVolume(0.0f);
    EXPECT_LE(renderedPeak(effects), kSilence);
    facade->setEffectsVolume(1.0f);
    EXPECT_GT(renderedPeak(effects), kAudible);
    facade->pauseAllEffects();
    EXPECT_LE(renderedPeak(effects), kSilence);
    // Effects are resumed through the platform engine directly, not through the facade.
    PlatformEngine::sharedEngine()->resumeAllEffects();
    EXPECT_GT(renderedPeak(effects), kAudible);
    facade->stopAllEffects();
    EXPECT_LE(renderedPeak(effects), kSilence);

    // The music has a device of its own: the effects volume does not reach it.
    facade->playBackgroundMusic("sound/music_tone.mp3", true);
    ALCcontext* music = SEMusicOutput::context();
    ASSERT_NE(music, effects);
    facade->setEffectsVolume(0.0f);
    EXPECT_GT(renderedPeak(music), kAudible);
    facade->pauseBackgroundMusic();
    EXPECT_LE(renderedPeak(music), kSilence);
    facade->resumeBackgroundMusic();
    EXPECT_GT(renderedPeak(music), kAudible);
    // Only the music volume silences the music, and its getter returns the value that was set.
    facade->setBackgroundMusicVolume(0.0f);
    EXPECT_LE(renderedPeak(music), kSilence);
    EXPECT_FLOAT_EQ(facade->getBackgroundMusicVolume(), 0.0f);
}

// With no device selected every call still returns normally: effects are refused, volumes are
// stored and clamped, music never plays, nothing is written to stdout or stderr, and the current
// OpenAL context is left as it was.
TEST_F(SimpleAudioEngineTest, WithoutADeviceEveryCallIsQuiet)
{
    SEOpenALDevice::setOutput(SEOpenALDevice::kNoDevice);
    // Taken before any call, so the check at the end can tell whether some call made a context
    // current.
    ALCcontext* const currentBefore = alcGetCurrentContext();
    // Both streams stay captured until the Get calls at the end, which also end the capture.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();

    facade->preloadEffect("sound/music_tone.wav");
    EXPECT_EQ(facade->playEffect("sound/music_tone.wav", false), kRefused);
    facade->pauseAllEffects();
    facade->stopAllEffects();
    EXPECT_EQ(facade->playEffect("sound/music_tone.wav", true), kRefused) << "after pause and stop too";
    facade->unloadEffect("sound/music_tone.wav");
    // No source is held for the fixture's full path.
    EXPECT_EQ(PlatformEngine::sharedEngine()->soundSourceForFile(kFixtures + "music_tone.wav"), nullptr);
    // With no listener the effects gain is only remembered, clamped as always.
    facade->setEffectsVolume(0.5f);
    EXPECT_FLOAT_EQ(PlatformEngine::sharedEngine()->effectsVolume(), 0.5f);
    facade->setEffectsVolume(3.0f);
    EXPECT_FLOAT_EQ(PlatformEngine::sharedEngine()->effectsVolume(), 1.0f);

    // Music acts as a channel without a player: nothing ever plays, whatever the transport does.
    facade->preloadBackgroundMusic("sound/music_tone.wav");
    facade->playBackgroundMusic("sound/music_tone.wav", true);
    EXPECT_FALSE(PlatformEngine::sharedEngine()->isBackgroundMusicPlaying());
    facade->pauseBackgroundMusic();
    facade->resumeBackgroundMusic();
    EXPECT_FALSE(PlatformEngine::sharedEngine()->isBackgroundMusicPlaying()) << "resume starts nothing";
    facade->stopBackgroundMusic(false);
    EXPECT_FALSE(PlatformEngine::sharedEngine()->isBackgroundMusicPlaying());
    facade->setBackgroundMusicVolume(0.5f);
    EXPECT_FLOAT_EQ(facade->getBackgroundMusicVolume(), 0.5f);

    // Nothing is printed, and no OpenAL context was made current on the way.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(alcGetCurrentContext(), currentBefore);
}

} // namespace
