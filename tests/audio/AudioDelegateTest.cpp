// Screens that the audio engine calls: a voice-over screen that plays its line on a music
// channel of the real manager, one that watches the audio session, and one that listens for the
// end of the background music. A screen closed without clearing what it set hears nothing
// more; a screen that closes itself on the event finishes its call and goes afterwards. The
// screens are engine objects, as the game's are; the audio engine itself knows nothing of them
// and holds them through the calls the engine gives it.

#include "audio/SEAudioManager.h"
#include "audio/SEAudioSession.h"
#include "audio/SELongAudioSource.h"
#include "audio/SENotificationCenter.h"
#include "audio/platform/linux/SEAudioPlayer.h"
#include "audio/platform/linux/SEOpenALDevice.h"
#include "kiln/base/KLWeakRef.h"
#include "kiln/nodes/KLLayer.h"

#include "SoundTestSupport.h"
#include "tests/common/ScribblingArena.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

using namespace KilnAudio::platform;

namespace
{

const std::string kLine = std::string(ORLUNE_FIXTURES) + "sound/music_tone.wav";

// Calls that reached a screen; kept outside it, since it may have gone.
int s_calls = 0;

// What hears a line end on channel 1, the session's interruptions, and maybe the end of the
// background music.
class Voice : public SELongAudioSourceDelegate, public SEAudioSessionDelegate
{
public:
    void seAudioSourceDidFinishPlaying(SELongAudioSource*) override { hear(); }
    void beginInterruption() override { hear(); }
    void endInterruption() override { hear(); }
    virtual void hear() = 0;
};

// A voice-over screen, its own voice.
class VoiceOverScreen : public kiln::KLLayer, public Voice
{
public:
    // A screen that shows one line closes itself when it hears the event, then notes it.
    void hear() override
    {
        ++s_calls;
        if (closesOnEvent)
        {
            removeFromParent();
        }
        ++m_eventsHeard;
    }

    bool closesOnEvent = false;

private:
    int m_eventsHeard = 0;
};

// A voice-over panel that owns its voice by value, ordinary composition, in memory that shows a
// write made to it after it went. The voice closes the panel when it hears the event, and touches
// nothing of itself afterwards.
class VoiceOverPanel : public kiln::KLLayer
{
public:
    static void* operator new(std::size_t size) { return kiln::test::ScribblingArena::allocate(size); }
    static void operator delete(void* pPanel) { kiln::test::ScribblingArena::free(pPanel); }

    VoiceOverPanel() { m_voice.panel = this; }
    kiln::KLObject* voice() { return &m_voice; }

private:
    struct PanelVoice : kiln::KLObject, Voice
    {
        void hear() override
        {
            ++s_calls;
            panel->removeFromParent();
        }
        VoiceOverPanel* panel = nullptr;
    };

    PanelVoice m_voice;
};

// Renders the music output in steps of 50 ms, refilling the player's queue after each as its
// own thread would, until the line has played out; then runs the main thread's queue.
void playLineOut(SELongAudioSource* channel)
{
    ALCdevice* device = alcGetContextsDevice(SEMusicOutput::context());
    std::vector<std::int16_t> samples(2205 * 2);
    for (int step = 0; step < 40 && channel->isPlaying(); ++step)
    {
        ASSERT_TRUE(SEOpenALDevice::renderSamples(device, samples.data(), 2205));
        channel->audioSourcePlayer()->refillNow();
    }
    ASSERT_FALSE(channel->isPlaying());
    SEMainThreadQueue::sharedQueue()->drain();
}

// One holder: gives it the screen, makes the audio engine call its delegate from a real event,
// and leaves it as it found it.
struct GoneAudioCase
{
    const char* name;
    // Gives the holder an engine object that is a voice.
    void (*set)(kiln::KLObject* voice);
    void (*event)();
};

void PrintTo(const GoneAudioCase& c, std::ostream* os)
{
    *os << c.name;
}

SELongAudioSource* lineChannel()
{
    return SEAudioManager::sharedManager()->audioSourceForChannel(1);
}

const GoneAudioCase kGoneAudioCases[] = {
    {"LineEndsOnAMusicChannel",
     [](kiln::KLObject* voice)
     {
         SELongAudioSource* channel = SEAudioManager::sharedManager()->audioSourceLoad(kLine, 1);
         ASSERT_NE(channel, nullptr);
         ASSERT_NE(channel->audioSourcePlayer(), nullptr);
         channel->setDelegate(dynamic_cast<Voice*>(voice));
         channel->play();
         ASSERT_TRUE(channel->isPlaying());
     },
     [] { playLineOut(lineChannel()); }},
    {"SessionInterruption",
     [](kiln::KLObject* voice) { SEAudioSession::sharedInstance()->setDelegate(dynamic_cast<Voice*>(voice)); },
     []
     {
         SEAudioSession::sharedInstance()->beginInterruption();
         SEAudioSession::sharedInstance()->endInterruption();
     }},
    {"MusicEndsWithACompletionListener",
     [](kiln::KLObject* voice)
     {
         SEAudioManager* manager = SEAudioManager::sharedManager();
         manager->setBackgroundMusicCompletionListener(
             voice, [](void* listener) { dynamic_cast<Voice*>(static_cast<kiln::KLObject*>(listener))->hear(); });
         manager->playBackgroundMusic(kLine, false);
         ASSERT_TRUE(manager->isBackgroundMusicPlaying());
     },
     [] { playLineOut(SEAudioManager::sharedManager()->backgroundMusic()); }},
};

class GoneAudioDelegateTest : public ::testing::TestWithParam<GoneAudioCase>
{
protected:
    void SetUp() override
    {
        s_calls = 0;
        SEOpenALDevice::setOutput(SEOpenALDevice::kLoopbackDevice);
        SEAudioSession::sharedInstance()->reset();
        SEAudioManager::sharedManager();
        screen = new VoiceOverScreen();
        ASSERT_TRUE(screen->init());
        stage->addChild(screen);
        screen->release();
    }
    void TearDown() override
    {
        stage->release();
        SEAudioManager::end();
        SEMainThreadQueue::sharedQueue()->drain();
        SEAudioSession::sharedInstance()->reset();
        SEOpenALDevice::setOutput(SEOpenALDevice::kDefaultDevice);
    }

    kiln::KLNode* stage = new kiln::KLNode();
    VoiceOverScreen* screen = nullptr;
};

TEST_P(GoneAudioDelegateTest, AScreenClosedWithoutClearingTheDelegateHearsNothing)
{
    const GoneAudioCase& c = GetParam();
    c.set(screen);
    ASSERT_FALSE(HasFatalFailure());
    // The screen closes: the stage held its last reference.
    screen->removeFromParent();
    c.event();
    EXPECT_EQ(s_calls, 0);
}

TEST_P(GoneAudioDelegateTest, AScreenStillOpenHearsTheEvent)
{
    const GoneAudioCase& c = GetParam();
    c.set(screen);
    ASSERT_FALSE(HasFatalFailure());
    c.event();
    EXPECT_GE(s_calls, 1);
}

TEST_P(GoneAudioDelegateTest, AScreenThatClosesItselfOnTheEventFinishesItsCallAndGoes)
{
    const GoneAudioCase& c = GetParam();
    c.set(screen);
    ASSERT_FALSE(HasFatalFailure());
    screen->closesOnEvent = true;
    kiln::KLWeakRef<VoiceOverScreen> closed(screen);
    c.event();
    // Heard once: the rest of the event (the end of the interruption) reaches nothing.
    EXPECT_EQ(s_calls, 1);
    EXPECT_EQ(closed.get(), nullptr);
}

// The voice went with its panel in its own call: the audio engine's hold does not touch it
// afterwards (a release would lower the count in the freed panel), and the rest of the event
// reaches nothing.
TEST_P(GoneAudioDelegateTest, APanelClosedByTheVoiceItOwnsIsNotTouchedAfterTheCall)
{
    auto* panel = new VoiceOverPanel();
    ASSERT_TRUE(panel->init());
    stage->addChild(panel);
    panel->release();
    const GoneAudioCase& c = GetParam();
    c.set(panel->voice());
    ASSERT_FALSE(HasFatalFailure());
    c.event();
    EXPECT_EQ(s_calls, 1);
    EXPECT_TRUE(kiln::test::ScribblingArena::freedAndUntouched());
}

INSTANTIATE_TEST_SUITE_P(Holders, GoneAudioDelegateTest, ::testing::ValuesIn(kGoneAudioCases),
                         [](const ::testing::TestParamInfo<GoneAudioCase>& info) { return info.param.name; });

} // namespace
