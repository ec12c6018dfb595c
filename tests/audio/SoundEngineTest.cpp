// The OpenAL sound engine: buffer table, loading and unloading, source groups and source
// choice, playback results, gain and mute, the rendered output of a loopback device and the
// silent engine of a machine without a sound device.

#include "audio/SENotificationCenter.h"
#include "audio/SESoundEngine.h"

#include "SoundTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace KilnAudio::platform;
using namespace soundtest;

namespace
{

// Absolute directory of the sound fixtures; loadBuffer is given full paths built from it.
const std::string kSoundFixtures = std::string(ORLUNE_FIXTURES) + "sound/";

// Each test gets a fresh engine from makeEngine that must be working, and TearDown drops the
// test's reference with release rather than delete.
class SoundEngineTest : public testing::Test
{
protected:
    void SetUp() override
    {
        engine = makeEngine();
        ASSERT_TRUE(engine->functioning());
    }
    void TearDown() override { engine->release(); }

    // Plays the sound id looping in a group, so the source stays busy.
    ALuint playLooping(int soundId, int group = 0) { return engine->playSound(soundId, group, 1.0f, 0.0f, 1.0f, true); }

    SESoundEngine* engine = nullptr;
};

// A new engine has 32 sources in a single group, a table of 64 buffer ids with none of them
// loaded, and a master gain of 1.
TEST_F(SoundEngineTest, StartsWithAllSourcesInOneGroup)
{
    EXPECT_EQ(engine->sourceTotal(), 32);
    EXPECT_EQ(engine->sourceGroupTotal(), 1u);
    EXPECT_EQ(engine->bufferTotal(), 64);
    EXPECT_TRUE(engine->getGainWorks());
    EXPECT_FLOAT_EQ(engine->masterGain(), 1.0f);
    EXPECT_NE(engine->openALContext(), nullptr);
    EXPECT_FALSE(engine->validateBufferId(0));
}

// An id to load and the table size expected after loading it.
struct GrowthCase
{
    int soundId;
    int bufferTotal;
};

class BufferTableGrowth : public SoundEngineTest, public testing::WithParamInterface<GrowthCase>
{
};

// The table grows to the smallest multiple of 16 above the id: 63 fits in the first 64 slots, 64
// needs 65 slots and gives 80, 80 gives 96, and 200, needing 201 slots, gives 208; the grown id
// must then load, report its size and play.
TEST_P(BufferTableGrowth, GrowsByMultiplesOf16ToHoldTheId)
{
    ASSERT_TRUE(loadSine(engine, GetParam().soundId, 100));
    EXPECT_EQ(engine->bufferTotal(), GetParam().bufferTotal);
    EXPECT_TRUE(engine->validateBufferId(GetParam().soundId));
    // Two bytes per unit of loadSine's count: 100 here gives 200, just as 1000 gives 2000
    // elsewhere in this file.
    EXPECT_EQ(engine->bufferSizeInBytes(GetParam().soundId), 200);
    EXPECT_NE(playLooping(GetParam().soundId), kSEPlayRefused);
}

INSTANTIATE_TEST_SUITE_P(Table, BufferTableGrowth,
                         testing::Values(GrowthCase{63, 64}, GrowthCase{64, 80}, GrowthCase{80, 96},
                                         GrowthCase{200, 208}));

// Raw buffer data in a given OpenAL format, byte size and rate, with the duration in seconds it
// must report.
struct DurationCase
{
    int format;
    int size;
    int rate;
    float seconds;
};

class BufferDuration : public SoundEngineTest, public testing::WithParamInterface<DurationCase>
{
};

// Duration is the byte count divided by rate, channels and bytes per sample: 88200 / (44100 × 1 ×
// 2) = 1.0 for mono16, and 44100 / (22050 × 2 × 2) = 0.5 for stereo16; the data is all zeros
// because only its size counts.
TEST_P(BufferDuration, FollowsFormatSizeAndRate)
{
    const DurationCase& c = GetParam();
    std::vector<char> data(static_cast<std::size_t>(c.size), 0);
    ASSERT_TRUE(engine->loadBufferFromData(3, data.data(), c.format, c.size, c.rate));
    EXPECT_FLOAT_EQ(engine->bufferDurationInSeconds(3), c.seconds);
    EXPECT_EQ(engine->bufferSizeInBytes(3), c.size);
    EXPECT_EQ(engine->bufferFrequencyInHertz(3), c.rate);
}

INSTANTIATE_TEST_SUITE_P(Table, BufferDuration,
                         testing::Values(DurationCase{AL_FORMAT_MONO16, 88200, 44100, 1.0f},
                                         DurationCase{AL_FORMAT_MONO8, 22050, 22050, 1.0f},
                                         DurationCase{AL_FORMAT_STEREO8, 22050, 22050, 0.5f},
                                         DurationCase{AL_FORMAT_STEREO16, 44100, 22050, 0.5f}));

// -1 lies below the table, 5 lies inside it but was never loaded, 64 is one past the 64 slots and
// 100000 is far beyond; every query answers -1 or false, and every play is refused.
TEST_F(SoundEngineTest, IdsThatAreNotLoadedAnswerMinusOne)
{
    for (int id : {-1, 5, 64, 100000})
    {
        EXPECT_FALSE(engine->validateBufferId(id)) << id;
        EXPECT_EQ(engine->bufferDurationInSeconds(id), -1.0f) << id;
        EXPECT_EQ(engine->bufferSizeInBytes(id), -1) << id;
        EXPECT_EQ(engine->bufferFrequencyInHertz(id), -1) << id;
        EXPECT_EQ(playLooping(id), kSEPlayRefused) << id;
    }
    // Unloading outside the table fails, and neither the queries nor the failed unloads grow the
    // table.
    EXPECT_FALSE(engine->unloadBuffer(-1));
    EXPECT_FALSE(engine->unloadBuffer(engine->bufferTotal()));
    EXPECT_EQ(engine->bufferTotal(), 64);
}

// Each failure leaves its id invalid: null data, a missing file, an Ogg fixture that loadBuffer
// rejects, and a negative id that fails even with valid data.
TEST_F(SoundEngineTest, FailedLoadsLeaveTheBufferFailedAndRefused)
{
    EXPECT_FALSE(engine->loadBufferFromData(0, nullptr, AL_FORMAT_MONO16, 100, 22050));
    EXPECT_FALSE(engine->loadBuffer(1, kSoundFixtures + "no_such_file.wav"));
    EXPECT_FALSE(engine->loadBuffer(2, kSoundFixtures + "three.ogg"));
    EXPECT_FALSE(engine->loadBufferFromData(-1, "x", AL_FORMAT_MONO8, 1, 8000));
    for (int id : {0, 1, 2})
    {
        EXPECT_FALSE(engine->validateBufferId(id));
        // The refusal code is written out as a number here; it is the same value the facade tests
        // call kRefused.
        EXPECT_EQ(playLooping(id), 267312043u);
    }
    // A failed id can be loaded again.
    EXPECT_TRUE(loadSine(engine, 0, 10));
    EXPECT_TRUE(engine->validateBufferId(0));
}

// One fixture for each decoder path: WAV with its size and rate checked, MP3 with its rate
// checked, and Ogg.
TEST_F(SoundEngineTest, LoadsFilesOfEveryPath)
{
    EXPECT_TRUE(engine->loadBuffer(0, kSoundFixtures + "mono16.wav"));
    EXPECT_EQ(engine->bufferSizeInBytes(0), 2000);
    EXPECT_EQ(engine->bufferFrequencyInHertz(0), 22050);
    EXPECT_TRUE(engine->loadBuffer(1, kSoundFixtures + "tone.mp3"));
    EXPECT_EQ(engine->bufferFrequencyInHertz(1), 44100);
    EXPECT_TRUE(engine->loadBuffer(2, kSoundFixtures + "tone.ogg"));
}

// Two looping sources hold id 0 when it is loaded again: both must end up stopped with no buffer
// attached, and the new 300-count sine gives 600 bytes that a fresh play attaches.
TEST_F(SoundEngineTest, ReloadingAnIdStopsAndDetachesItsSourcesFirst)
{
    ASSERT_TRUE(loadSine(engine, 0, 1000));
    const ALuint first = playLooping(0);
    const ALuint second = playLooping(0);
    ASSERT_EQ(sourceState(first), AL_PLAYING);
    ASSERT_TRUE(loadSine(engine, 0, 300));
    for (ALuint source : {first, second})
    {
        EXPECT_EQ(sourceState(source), AL_STOPPED);
        EXPECT_EQ(attachedBufferSize(source), 0) << "the old buffer must be detached";
    }
    EXPECT_EQ(engine->bufferSizeInBytes(0), 600);
    EXPECT_EQ(attachedBufferSize(playLooping(0)), 600);
}

// Unloading stops the source that plays the id and leaves the id invalid and refused, but the id
// can still be loaded again afterwards.
TEST_F(SoundEngineTest, UnloadStopsSourcesAndKeepsAnEmptyId)
{
    ASSERT_TRUE(loadSine(engine, 4, 1000));
    const ALuint source = playLooping(4);
    ASSERT_TRUE(engine->unloadBuffer(4));
    EXPECT_EQ(sourceState(source), AL_STOPPED);
    EXPECT_FALSE(engine->validateBufferId(4));
    EXPECT_EQ(playLooping(4), kSEPlayRefused);
    EXPECT_TRUE(loadSine(engine, 4, 10));
}

// Reusing a paused source must play the new sound: OpenAL refuses a new buffer on a paused
// source and would resume the old sound while the play reported success.
TEST_F(SoundEngineTest, PlayOnAPausedSourcePlaysTheNewSoundFromItsStart)
{
    // A single group of one source, so the second play below has no source to take except the
    // paused one.
    const int onlyOne[] = {1};
    engine->defineSourceGroups(onlyOne, 1);
    ASSERT_TRUE(loadSine(engine, 0, 4000)); // 8000 bytes
    ASSERT_TRUE(loadSine(engine, 1, 1500)); // 3000 bytes
    const ALuint source = playLooping(0);
    // Rendering moves the first sound's play position past its start, so the offset of 0 checked
    // later shows that the new sound started over.
    ASSERT_TRUE(renderHasSound(engine, 1000)); // advance into the first sound
    engine->pauseAllSounds();
    ASSERT_EQ(sourceState(source), AL_PAUSED);

    // A non-looping play of id 1 must get the same source, with the 3000-byte buffer, offset 0,
    // looping off and the state playing.
    const ALuint again = engine->playSound(1, 0, 1.0f, 0.0f, 1.0f, false);
    ASSERT_EQ(again, source);
    EXPECT_EQ(attachedBufferSize(source), 3000) << "the old sound resumed instead of the new one";
    ALint offset = -1;
    alGetSourcei(source, AL_SAMPLE_OFFSET, &offset);
    EXPECT_EQ(offset, 0);
    ALint looping = -1;
    alGetSourcei(source, AL_LOOPING, &looping);
    EXPECT_EQ(looping, AL_FALSE);
    EXPECT_EQ(sourceState(source), AL_PLAYING);
}

// resumeAllSounds restarts a paused source, while resumeSound on a stopped source leaves it
// stopped.
TEST_F(SoundEngineTest, PausedSoundsResumeOnlyWhenPaused)
{
    ASSERT_TRUE(loadSine(engine, 0, 1000));
    const ALuint source = playLooping(0);
    engine->pauseSound(source);
    EXPECT_EQ(sourceState(source), AL_PAUSED);
    engine->resumeAllSounds();
    EXPECT_EQ(sourceState(source), AL_PLAYING);
    engine->stopSound(source);
    engine->resumeSound(source);
    EXPECT_EQ(sourceState(source), AL_STOPPED);
    engine->stopSound(kSEPlayRefused); // a result code passed back in is harmless
}

// Once every source is busy, a new sound cuts the one that started first; a source that has fallen free meanwhile
// is taken before any is cut.
TEST_F(SoundEngineTest, FullInterruptibleGroupCutsTheOldestSound)
{
    ASSERT_TRUE(loadSine(engine, 0, 1000));
    std::vector<ALuint> sources;
    for (int i = 0; i < 32; ++i)
    {
        sources.push_back(playLooping(0));
    }
    EXPECT_EQ(std::set<ALuint>(sources.begin(), sources.end()).size(), 32u);
    // With all 32 sources busy, the 33rd and 34th plays cut sources[0] and sources[1], the two
    // oldest.
    EXPECT_EQ(playLooping(0), sources[0]);
    EXPECT_EQ(playLooping(0), sources[1]);
    // Once stopped, sources[10] is free, so it is taken before any cut; after that the cutting
    // goes on with sources[2] and sources[3].
    engine->stopSound(sources[10]);
    EXPECT_EQ(playLooping(0), sources[10]);
    EXPECT_EQ(playLooping(0), sources[2]);
    EXPECT_EQ(playLooping(0), sources[3]);
}

// A looping hum goes on under any number of short effects, each played to its end: each takes a source that is
// not playing.
TEST_F(SoundEngineTest, InterruptibleGroupTakesASourceThatIsNotPlayingFirst)
{
    ASSERT_TRUE(loadSine(engine, 0, 1000)); // 2000 bytes
    ASSERT_TRUE(loadSine(engine, 1, 100));
    const ALuint hum = playLooping(0);
    ALCdevice* device = alcGetContextsDevice(engine->openALContext());
    std::vector<std::int16_t> out(2048 * 2);
    // The 64 effects are twice the 32 sources, so the choice wraps around the group and must keep
    // skipping the playing hum.
    for (int i = 0; i < 64; ++i)
    {
        const ALuint effect = engine->playSound(1, 0, 1.0f, 0.0f, 1.0f, false);
        ASSERT_NE(effect, kSENoFreeSource);
        EXPECT_NE(effect, hum) << "effect " << i;
        // At most 8 blocks of 2048 frames are rendered, stopping early once the short effect has
        // ended; it must have ended by then.
        for (int render = 0; render < 8 && sourceState(effect) != AL_STOPPED; ++render)
        {
            ASSERT_TRUE(SEOpenALDevice::renderSamples(device, out.data(), 2048));
        }
        ASSERT_EQ(sourceState(effect), AL_STOPPED) << "effect " << i;
    }
    // The hum still plays its own 2000-byte buffer, so no effect was put on its source.
    EXPECT_EQ(sourceState(hum), AL_PLAYING);
    EXPECT_EQ(attachedBufferSize(hum), 2000);
}

TEST_F(SoundEngineTest, FullNonInterruptibleGroupRefusesWithNoFreeSource)
{
    ASSERT_TRUE(loadSine(engine, 0, 1000));
    // A non-interruptible group refuses new plays when it is full instead of cutting a sound.
    engine->setSourceGroupNonInterruptible(0, true);
    std::vector<ALuint> sources;
    for (int i = 0; i < 32; ++i)
    {
        sources.push_back(playLooping(0));
    }
    EXPECT_EQ(playLooping(0), kSENoFreeSource);
    // A stopped source is free again.
    engine->stopSound(sources[5]);
    EXPECT_EQ(playLooping(0), sources[5]);
}

// A group layout, the group to play in, and how many sources that group cycles through.
struct GroupCase
{
    const char* name;
    std::vector<int> counts;
    int group;
    int distinctSources; // sources the group cycles through (0: every play gives kSENoFreeSource)
};

class SourceGroups : public SoundEngineTest, public testing::WithParamInterface<GroupCase>
{
};

// The test plays once more than the group has sources, so the last play must wrap back to the
// first source; a layout that leaves the group no sources must answer kSENoFreeSource on the first
// play.
TEST_P(SourceGroups, GroupsTakeConsecutiveRunsOfSources)
{
    const GroupCase& c = GetParam();
    ASSERT_TRUE(loadSine(engine, 0, 1000));
    engine->defineSourceGroups(c.counts);
    EXPECT_EQ(engine->sourceGroupTotal(), c.counts.size());
    std::vector<ALuint> played;
    for (int i = 0; i < c.distinctSources + 1; ++i)
    {
        played.push_back(playLooping(0, c.group));
    }
    if (c.distinctSources == 0)
    {
        EXPECT_EQ(played[0], kSENoFreeSource);
        return;
    }
    std::set<ALuint> distinct(played.begin(), played.end() - 1);
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(c.distinctSources));
    EXPECT_EQ(played.back(), played.front()) << "round robin wraps to the group's first source";
}

// Sources are handed out in order: with {30, 10} group 0 takes 30 and group 1 gets the 2 that are
// left, with {32, 5} nothing is left for group 1, a count of -3 before it still leaves group 1 its
// 2 sources, and group 2 of two groups or group -1 has none; each case is named by its name field.
INSTANTIATE_TEST_SUITE_P(Table, SourceGroups,
                         testing::Values(GroupCase{"first", {4, 8}, 0, 4}, GroupCase{"second", {4, 8}, 1, 8},
                                         GroupCase{"single", {1}, 0, 1}, GroupCase{"undefinedGroup", {4, 8}, 2, 0},
                                         GroupCase{"negativeGroup", {4}, -1, 0}, GroupCase{"emptyGroup", {0, 4}, 0, 0},
                                         // Counts beyond the 32 sources are cut to the sources that exist.
                                         GroupCase{"cutToSourcesMade", {30, 10}, 1, 2},
                                         GroupCase{"nothingLeft", {32, 5}, 1, 0},
                                         GroupCase{"negativeCount", {-3, 2}, 1, 2}),
                         [](const testing::TestParamInfo<GroupCase>& info) { return std::string(info.param.name); });

// Two groups of two sources: no source of group 1 appears among those of group 0.
TEST_F(SoundEngineTest, GroupsDoNotShareSources)
{
    ASSERT_TRUE(loadSine(engine, 0, 1000));
    engine->defineSourceGroups(std::vector<int>{2, 2});
    std::set<ALuint> first{playLooping(0, 0), playLooping(0, 0)};
    std::set<ALuint> second{playLooping(0, 1), playLooping(0, 1)};
    for (ALuint source : second)
    {
        EXPECT_EQ(first.count(source), 0u);
    }
}

// Setting group 0's flag to true stops only group 0's playing source and makes its plays refused;
// group 1 keeps playing, an undefined group reads false, and setting the flag to false lifts the
// refusal.
TEST_F(SoundEngineTest, RefusingGroupStopsItsSourcesAndRefusesPlayback)
{
    ASSERT_TRUE(loadSine(engine, 0, 1000));
    engine->defineSourceGroups(std::vector<int>{2, 2});
    const ALuint inGroup0 = playLooping(0, 0);
    const ALuint inGroup1 = playLooping(0, 1);
    engine->setSourceGroupEnabled(0, true);
    EXPECT_TRUE(engine->sourceGroupEnabled(0));
    EXPECT_FALSE(engine->sourceGroupEnabled(1));
    EXPECT_FALSE(engine->sourceGroupEnabled(7));
    EXPECT_EQ(sourceState(inGroup0), AL_STOPPED);
    EXPECT_EQ(sourceState(inGroup1), AL_PLAYING);
    EXPECT_EQ(playLooping(0, 0), 267312043u);
    EXPECT_NE(playLooping(0, 1), kSEPlayRefused);
    engine->setSourceGroupEnabled(0, false);
    EXPECT_FALSE(engine->sourceGroupEnabled(0));
    EXPECT_NE(playLooping(0, 0), kSEPlayRefused);
}

// Disabling the engine stops whatever plays and refuses new plays until the engine is enabled
// again.
TEST_F(SoundEngineTest, DisabledEngineStopsAndRefuses)
{
    ASSERT_TRUE(loadSine(engine, 0, 1000));
    const ALuint source = playLooping(0);
    engine->setEnabled(false);
    EXPECT_FALSE(engine->enabled());
    EXPECT_EQ(sourceState(source), AL_STOPPED);
    EXPECT_EQ(playLooping(0), kSEPlayRefused);
    engine->setEnabled(true);
    EXPECT_NE(playLooping(0), kSEPlayRefused);
}

// One step of a gain sequence, with the listener gain and master gain expected after it.
struct GainStep
{
    enum Kind
    {
        kSetGain,
        kMute,
        kUnmute
    } kind;
    float value;        // for kSetGain
    float listenerGain; // expected OpenAL listener gain after the step
    float masterGain;   // expected masterGain() after the step
};

class MasterGainAndMute : public SoundEngineTest, public testing::WithParamInterface<std::vector<GainStep>>
{
};

// After each step the listener gain is read from OpenAL itself, while masterGain reports the
// remembered gain, which muting leaves alone.
TEST_P(MasterGainAndMute, RemembersTheGainWhileMuted)
{
    int step = 0;
    for (const GainStep& s : GetParam())
    {
        switch (s.kind)
        {
        case GainStep::kSetGain:
            engine->setMasterGain(s.value);
            break;
        case GainStep::kMute:
            engine->setMute(true);
            break;
        case GainStep::kUnmute:
            engine->setMute(false);
            break;
        }
        ALfloat listener = -1.0f;
        alGetListenerf(AL_GAIN, &listener);
        EXPECT_FLOAT_EQ(listener, s.listenerGain) << "step " << step;
        EXPECT_FLOAT_EQ(engine->masterGain(), s.masterGain) << "step " << step;
        ++step;
    }
}

// Second sequence: muting at gain 1 gives a listener gain of 0 with master 1; setting 0.8 while
// muted changes only the master and keeps the listener at 0; a repeated mute and a repeated unmute
// change nothing, and the first unmute restores 0.8.
INSTANTIATE_TEST_SUITE_P(Table, MasterGainAndMute,
                         testing::Values(std::vector<GainStep>{{GainStep::kSetGain, 0.5f, 0.5f, 0.5f},
                                                               {GainStep::kMute, 0, 0.0f, 0.5f},
                                                               {GainStep::kUnmute, 0, 0.5f, 0.5f}},
                                         std::vector<GainStep>{
                                             {GainStep::kMute, 0, 0.0f, 1.0f},
                                             {GainStep::kSetGain, 0.8f, 0.0f, 0.8f},
                                             {GainStep::kMute, 0, 0.0f, 0.8f}, // unchanged value: nothing happens
                                             {GainStep::kUnmute, 0, 0.8f, 0.8f},
                                             {GainStep::kUnmute, 0, 0.8f, 0.8f}}));

TEST_F(SoundEngineTest, PlayingProducesSamplesAndMuteSilencesThem)
{
    // Before anything is loaded the rendered output is silent.
    EXPECT_FALSE(renderHasSound(engine, 2048)) << "nothing plays yet";
    ASSERT_TRUE(engine->loadBuffer(0, kSoundFixtures + "mono16.wav"));
    ASSERT_NE(playLooping(0), kSENoFreeSource);
    EXPECT_TRUE(renderHasSound(engine, 4410));
    engine->setMute(true);
    renderHasSound(engine, 4410); // let the gain change settle (a ramp over a few updates)
    EXPECT_FALSE(renderHasSound(engine, 4410));
    engine->setMute(false);
    renderHasSound(engine, 4410);
    EXPECT_TRUE(renderHasSound(engine, 4410));
}

// With no current OpenAL context, a play yields kSENoFreeSource and posts one bad-context
// notification; once the engine's context is current again, plays work and no further notification
// is posted.
TEST_F(SoundEngineTest, PlayWithoutCurrentContextPostsBadContext)
{
    ASSERT_TRUE(loadSine(engine, 0, 1000));
    std::atomic<int> posted{0};
    int observer = 0;
    // The local variable's address is the observer key, which is used again to remove the
    // observer.
    SENotificationCenter::defaultCenter()->addObserver(&observer, kSEN_BadAlContext,
                                                       [&](const SENotification&) { ++posted; });
    alcMakeContextCurrent(nullptr);
    EXPECT_EQ(playLooping(0), kSENoFreeSource);
    EXPECT_EQ(posted.load(), 1);
    alcMakeContextCurrent(engine->openALContext());
    EXPECT_NE(playLooping(0), kSENoFreeSource);
    EXPECT_EQ(posted.load(), 1);
    SENotificationCenter::defaultCenter()->removeObserver(&observer);
}

// Three requests load on another thread: a good file, a missing one, and id 70, which grows the
// table from 64 to 80.
TEST_F(SoundEngineTest, AsynchronousLoadLoadsEveryRequestAndReportsCompletion)
{
    std::atomic<bool> complete{false};
    int observer = 0;
    SENotificationCenter::defaultCenter()->addObserver(&observer, kSEN_AsynchLoadComplete,
                                                       [&](const SENotification&) { complete = true; });
    auto* good = new SEBufferLoadRequest(0, kSoundFixtures + "mono16.wav");
    auto* missing = new SEBufferLoadRequest(1, kSoundFixtures + "no_such_file.wav");
    auto* grown = new SEBufferLoadRequest(70, kSoundFixtures + "tone.ogg");
    engine->loadBuffersAsynchronously({good, missing, grown});
    // The test drops its own references right after handing the requests over.
    good->release();
    missing->release();
    grown->release();
    // Polls up to 1000 times at 5 ms, about 5 seconds, for the completion notification, and checks
    // on each turn that a play of an unloaded id is refused while the loader works.
    for (int i = 0; i < 1000 && !complete; ++i)
    {
        EXPECT_EQ(playLooping(5), kSEPlayRefused); // readers stay safe during the load
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    SENotificationCenter::defaultCenter()->removeObserver(&observer);
    ASSERT_TRUE(complete.load());
    // The loader gives the engine back when its thread ends, just after the report.
    for (int i = 0; i < 1000 && engine->retainCount() > 1; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Only the test's own reference remains, so TearDown's release is the last one.
    ASSERT_EQ(engine->retainCount(), 1);
    EXPECT_FLOAT_EQ(engine->asynchLoadProgress(), 1.0f);
    EXPECT_TRUE(engine->validateBufferId(0));
    // The missing file's id stays invalid while the other two load.
    EXPECT_FALSE(engine->validateBufferId(1));
    EXPECT_TRUE(engine->validateBufferId(70));
    EXPECT_EQ(engine->bufferTotal(), 80);
}

// Skipped unless ALSOFT_DRIVERS is set, which lets the default device open on a machine without a
// sound card.
TEST(SoundEngineDefaultDevice, StartsOnTheSystemDevice)
{
    if (std::getenv("ALSOFT_DRIVERS") == nullptr)
    {
        GTEST_SKIP() << "needs ALSOFT_DRIVERS (set by ctest) for a device without a sound card";
    }
    SESoundEngine* engine = makeEngine(SEOpenALDevice::kDefaultDevice);
    EXPECT_TRUE(engine->functioning());
    EXPECT_EQ(engine->sourceTotal(), 32);
    ASSERT_TRUE(loadSine(engine, 0, 1000));
    EXPECT_NE(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), kSEPlayRefused);
    engine->release();
}

// A machine without a sound device: everything answers its failure result or does nothing.
TEST(SoundEngineWithoutDevice, RunsSilent)
{
    SESoundEngine* engine = makeEngine(SEOpenALDevice::kNoDevice);
    EXPECT_FALSE(engine->functioning());
    EXPECT_EQ(engine->openALContext(), nullptr);
    EXPECT_EQ(engine->sourceTotal(), 0);
    EXPECT_FALSE(loadSine(engine, 0, 100));
    EXPECT_FALSE(engine->loadBuffer(0, kSoundFixtures + "mono16.wav"));
    EXPECT_FALSE(engine->validateBufferId(0));
    EXPECT_FALSE(engine->unloadBuffer(0));
    EXPECT_EQ(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), kSEPlayRefused);
    EXPECT_EQ(engine->soundSourceForSound(0, 0), nullptr);
    engine->stopSound(1);
    engine->pauseSound(1);
    engine->resumeSound(1);
    engine->stopAllSounds();
    engine->pauseAllSounds();
    engine->resumeAllSounds();
    engine->defineSourceGroups(std::vector<int>{4, 4});
    engine->setSourceGroupEnabled(0, true);
    engine->stopSourceGroup(0);
    EXPECT_EQ(engine->playSound(0, 1, 1.0f, 0.0f, 1.0f, false), kSEPlayRefused);
    // The master gain is still stored without a device, and muting leaves the stored value
    // unchanged.
    engine->setMasterGain(0.4f);
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.4f);
    engine->setMute(true);
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.4f);
    engine->setMute(false);
    engine->setEnabled(false);
    engine->release();
}

} // namespace
