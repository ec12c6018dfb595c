// The audio component through the real audio facade on loopback devices: music preloaded and
// started, effects preloaded, the descriptions it refuses, and everything stopped on exit.
#include "audio/SEAudioManager.h"
#include "audio/SEAudioSession.h"
#include "audio/SEBufferManager.h"
#include "audio/SELongAudioSource.h"
#include "audio/SENotificationCenter.h"
#include "audio/SimpleAudioEngine.h"
#include "audio/SimpleAudioEnginePlatform.h"
#include "audio/platform/linux/SEOpenALDevice.h"
#include "extensions/Loom/components/KLComAudio.h"
#include "kiln/nodes/KLNode.h"

#include "ComponentTestSupport.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

using namespace kiln;
using namespace kiln::extension;
using kiln::test::serializeJson;
using KilnAudio::platform::SEAudioSession;
using KilnAudio::platform::SEBufferManager;
using KilnAudio::platform::SEMainThreadQueue;
using KilnAudio::platform::SEOpenALDevice;
using PlatformEngine = KilnAudio::platform::SimpleAudioEngine;

namespace
{

// playEffect's return value is compared with this to tell that the effect was accepted before the
// component is attached.
constexpr unsigned int kRefused = 267312043;

std::string resolved(const char* name)
{
    // The component stores full paths, so expected paths go through the same file-utils lookup
    // before comparison.
    return KLFileUtils::sharedFileUtils()->fullPathForFilename(name);
}

bool effectLoaded(const char* name)
{
    // Asks the platform buffer manager for the file's buffer; any result other than kNoBuffer
    // means the effect was preloaded.
    return PlatformEngine::bufferManager()->bufferForFile(resolved(name), false) != SEBufferManager::kNoBuffer;
}

bool musicPlaying()
{
    return PlatformEngine::sharedEngine()->isBackgroundMusicPlaying();
}

class AudioComponentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The output is switched to loopback before the session is reset and before the engine is
        // first created, so the engine opens on the loopback device.
        SEOpenALDevice::setOutput(SEOpenALDevice::kLoopbackDevice);
        SEAudioSession::sharedInstance()->reset();
        kiln::test::findFixturesByName();
        // The engine the facade plays through, on the loopback devices chosen above.
        PlatformEngine::sharedEngine();
    }
    void TearDown() override
    {
        // The pool is popped first so the test's components are released while the engine still
        // exists; then the engine ends, pending main-thread work is drained, and the session and
        // default device are restored so the next test starts from nothing.
        KLPoolManager::sharedPoolManager()->pop();
        PlatformEngine::end();
        SEMainThreadQueue::sharedQueue()->drain();
        SEAudioSession::sharedInstance()->reset();
        SEOpenALDevice::setOutput(SEOpenALDevice::kDefaultDevice);
    }
};

// Expected outcome of one refused description: the serializeJson result and the name left on the
// component.
struct AudioCase
{
    const char* key;
    bool result;
    const char* name;
};

std::ostream& operator<<(std::ostream& out, const AudioCase& c)
{
    return out << c.key;
}

class AudioRefusalTest : public AudioComponentTest, public ::testing::WithParamInterface<AudioCase>
{
};

} // namespace

TEST_F(AudioComponentTest, BackgroundMusicIsPreloadedAndPlaysLoopedOrOnce)
{
    struct Case
    {
        const char* key;
        bool loop;
    };
    // Both fixtures name the same theme file and differ only in the loop flag, which the engine
    // reports as -1 loops when looped and 0 when played once.
    for (const Case& c : {Case{"music", true}, Case{"musicOnce", false}})
    {
        SCOPED_TRACE(c.key);
        KLComAudio* component = KLComAudio::create();
        ASSERT_TRUE(serializeJson(component, c.key));
        EXPECT_STREQ(component->getName(), "theme");
        EXPECT_EQ(component->getFile(), resolved("sound/music_tone.wav"));
        EXPECT_EQ(component->isLoop(), c.loop);
        // Reading the description alone starts the music; nothing else in this loop calls play.
        EXPECT_TRUE(musicPlaying());
        KilnAudio::platform::SELongAudioSource* music = PlatformEngine::audioManager()->backgroundMusic();
        EXPECT_EQ(music->audioSourceFilePath(), resolved("sound/music_tone.wav"));
        EXPECT_EQ(music->numberOfLoops(), c.loop ? -1 : 0);
        // Stopping before the next pass keeps the looped music from counting as playing in the
        // once case.
        KilnAudio::SimpleAudioEngine::sharedEngine()->stopBackgroundMusic(false);
    }
}

TEST_F(AudioComponentTest, AnEffectIsPreloadedNotPlayedAndKeepsNoLoop)
{
    KLComAudio* component = KLComAudio::create();
    ASSERT_TRUE(serializeJson(component, "effect"));
    EXPECT_STREQ(component->getName(), "jump");
    EXPECT_FALSE(component->isLoop());
    EXPECT_EQ(component->getFile(), resolved("sound/mono16.wav"));
    // An effect is only preloaded: its buffer exists while background music stays silent.
    EXPECT_TRUE(effectLoaded("sound/mono16.wav"));
    EXPECT_FALSE(musicPlaying());
}

TEST_P(AudioRefusalTest, LoadsNothingAndReportsFailure)
{
    const AudioCase& c = GetParam();
    KLComAudio* component = KLComAudio::create();
    // Besides the reported result, each row checks that no path was stored and nothing was
    // preloaded or started, so a refusal leaves no audio behind.
    EXPECT_EQ(serializeJson(component, c.key), c.result);
    EXPECT_STREQ(component->getName(), c.name);
    EXPECT_STREQ(component->getFile(), "");
    EXPECT_FALSE(effectLoaded("sound/mono16.wav"));
    EXPECT_FALSE(musicPlaying());
}

// The first three rows fail before any name is taken and keep the class name KLComAudio; every row
// reports false.
INSTANTIATE_TEST_SUITE_P(Json, AudioRefusalTest,
                         ::testing::Values(AudioCase{"effectOfTypeOne", false, "KLComAudio"},
                                           AudioCase{"effectWithoutType", false, "KLComAudio"},
                                           AudioCase{"withoutClassName", false, "KLComAudio"},
                                           // Stops after the naming step leave the new name.
                                           AudioCase{"effectEmptyPath", false, "silent"},
                                           AudioCase{"audioOfAnotherClass", false, "other"}));

// The facade copes with a file it cannot find; the component stores what it was given and
// reports success in both forms.
TEST_F(AudioComponentTest, AMissingFileIsLeftToTheFacade)
{
    KLComAudio* effect = KLComAudio::create();
    // Success here means only that the description was read; the buffer check below shows the
    // absent file was not loaded.
    ASSERT_TRUE(serializeJson(effect, "effectMissingFile"));
    EXPECT_STREQ(effect->getName(), "absent");
    EXPECT_EQ(effect->getFile(), resolved("sound/absent.wav"));
    EXPECT_FALSE(effect->isLoop());
    EXPECT_FALSE(effectLoaded("sound/absent.wav"));

    KLComAudio* music = KLComAudio::create();
    ASSERT_TRUE(serializeJson(music, "musicMissingFile"));
    EXPECT_EQ(music->getFile(), resolved("sound/absent.wav"));
    // The music description loops, yet nothing plays because the file cannot be found.
    EXPECT_TRUE(music->isLoop());
    EXPECT_FALSE(musicPlaying());

    kiln::test::BinaryDescription binary("effectMissingFile", kiln::test::audioMemberOrder());
    KLComAudio* fromBinary = KLComAudio::create();
    // The binary form of the same fixture stores the same resolved path and also reports success.
    ASSERT_TRUE(binary.serialize(fromBinary));
    EXPECT_EQ(fromBinary->getFile(), resolved("sound/absent.wav"));
}

TEST_F(AudioComponentTest, LeavingTheOwnerStopsAllSoundWhoeverStartedIt)
{
    KilnAudio::SimpleAudioEngine* facade = KilnAudio::SimpleAudioEngine::sharedEngine();
    // Sound is started straight through the facade, not by the component, so removal is shown to
    // stop sound whatever started it.
    facade->playBackgroundMusic("sound/music_tone.wav", true);
    const unsigned int effect = facade->playEffect("sound/mono16.wav", true);
    ASSERT_NE(effect, kRefused);
    ASSERT_TRUE(musicPlaying());

    KLNode* owner = KLNode::create();
    KLComAudio* component = KLComAudio::create();
    // Attaching the component must not interrupt music that is already playing.
    ASSERT_TRUE(owner->addComponent(component));
    EXPECT_TRUE(musicPlaying());
    ASSERT_TRUE(owner->removeComponent(component));
    EXPECT_FALSE(musicPlaying());
    ALint state = 0;
    // The effect id is used as the OpenAL source name to query its state directly; a looped effect
    // still running would report AL_PLAYING.
    alGetSourcei(effect, AL_SOURCE_STATE, &state);
    EXPECT_NE(state, AL_PLAYING);
}

TEST_F(AudioComponentTest, SettersAndDataInNeitherForm)
{
    KLComAudio* component = KLComAudio::create();
    SerializeData empty;
    EXPECT_FALSE(component->serialize(&empty));
    EXPECT_FALSE(component->serialize(nullptr));
    EXPECT_STREQ(component->getName(), "KLComAudio");
    component->setFile("a.wav");
    component->setLoop(true);
    EXPECT_STREQ(component->getFile(), "a.wav");
    EXPECT_TRUE(component->isLoop());
    // The enabled flag is component state checked next to the audio setters.
    component->setEnabled(false);
    EXPECT_FALSE(component->isEnabled());
}

TEST_F(AudioComponentTest, TheBinaryFormReadsItsPositionsAndReportsAsTheJsonFormDoes)
{
    // The music fixture in the audio member order; it must name, loop and play just as its JSON
    // form does.
    kiln::test::BinaryDescription music("music", kiln::test::audioMemberOrder());
    KLComAudio* component = KLComAudio::create();
    ASSERT_TRUE(music.serialize(component));
    EXPECT_STREQ(component->getName(), "theme");
    EXPECT_TRUE(component->isLoop());
    EXPECT_TRUE(musicPlaying());
    EXPECT_EQ(PlatformEngine::audioManager()->backgroundMusic()->numberOfLoops(), -1);
    KilnAudio::SimpleAudioEngine::sharedEngine()->stopBackgroundMusic(false);

    // Without the loop member (position 5) the music plays once.
    KLComAudio* once = KLComAudio::create();
    // The limit 5 keeps positions 0 to 4 and drops the loop member, so loop is false and the
    // engine shows 0 loops.
    ASSERT_TRUE(music.serialize(once, 5));
    EXPECT_FALSE(once->isLoop());
    EXPECT_EQ(PlatformEngine::audioManager()->backgroundMusic()->numberOfLoops(), 0);
    KilnAudio::SimpleAudioEngine::sharedEngine()->stopBackgroundMusic(false);

    kiln::test::BinaryDescription effect("effect", kiln::test::audioMemberOrder());
    KLComAudio* jump = KLComAudio::create();
    ASSERT_TRUE(effect.serialize(jump));
    EXPECT_TRUE(effectLoaded("sound/mono16.wav"));

    // Nothing preloaded, nothing reported as done.
    for (const char* key : {"effectEmptyPath", "audioOfAnotherClass", "effectOfTypeOne"})
    {
        // Each key refused in JSON must also fail in binary and store no path.
        kiln::test::BinaryDescription refused(key, kiln::test::audioMemberOrder());
        KLComAudio* quiet = KLComAudio::create();
        EXPECT_FALSE(refused.serialize(quiet)) << key;
        EXPECT_STREQ(quiet->getFile(), "") << key;
    }
}
