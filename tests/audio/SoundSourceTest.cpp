// Sound sources reserved from the engine, interrupt target groups, interpolation and the
// property modifiers that fade a source, the engine or a music channel.

#include "audio/SEAudioInterruptTargetGroup.h"
#include "audio/SELongAudioSource.h"
#include "audio/SEPropertyModifier.h"
#include "audio/SESoundEngine.h"
#include "audio/SESoundSource.h"

#include "SoundTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

using namespace KilnAudio::platform;
using namespace soundtest;

namespace
{

class SoundSourceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // makeEngine opens the engine on the loopback device, where sources stay playing until
        // samples are rendered. Sound 0 gets 1000 frames and sound 1 gets 300 frames, both at
        // 22050 Hz. The tests below rely on those lengths, and an ASSERT failure here ends the
        // test before its body runs.
        engine = makeEngine();
        ASSERT_TRUE(loadSine(engine, 0, 1000));
        ASSERT_TRUE(loadSine(engine, 1, 300));
    }
    // Each test starts from its own engine, so released sources, source groups and master gain
    // never carry from one test to the next.
    void TearDown() override { engine->release(); }

    // Reads the gain OpenAL itself holds for a source name, bypassing the source object, so a
    // muted source can be told apart from its stored gain.
    float openALGain(ALuint source)
    {
        // The -1 start value cannot be a real gain, so a read that fails shows up as -1 instead of
        // passing for 0.
        ALfloat gain = -1.0f;
        alGetSourcef(source, AL_GAIN, &gain);
        return gain;
    }

    // Created in SetUp and released in TearDown. Tests only borrow it and never release it
    // themselves.
    SESoundEngine* engine = nullptr;
};

TEST_F(SoundSourceTest, StartsWithNeutralSettingsOnTheRequestedSound)
{
    SESoundSource* source = engine->soundSourceForSound(0, 0);
    ASSERT_NE(source, nullptr);
    EXPECT_FLOAT_EQ(source->pitch(), 1.0f);
    EXPECT_FLOAT_EQ(source->pan(), 0.0f);
    EXPECT_FLOAT_EQ(source->gain(), 1.0f);
    EXPECT_FALSE(source->looping());
    EXPECT_EQ(source->soundId(), 0);
    // Duration comes from the loaded frames and rate: 1000 frames at 22050 Hz is about 0.0454
    // seconds.
    EXPECT_FLOAT_EQ(source->durationInSeconds(), 1000.0f / 22050.0f);
    EXPECT_TRUE(source->enabled());
    EXPECT_FALSE(source->mute());
    source->release();

    // The second argument selects the group. A group index the engine was not given, and a sound
    // id past the table, both give null rather than a source.
    EXPECT_EQ(engine->soundSourceForSound(0, 9), nullptr);
    EXPECT_EQ(engine->soundSourceForSound(500, 0), nullptr) << "a sound id outside the table";
}

TEST_F(SoundSourceTest, HeldSourceIsSkippedByPlaybackUntilReleased)
{
    SESoundSource* held = engine->soundSourceForSound(0, 0);
    ASSERT_NE(held, nullptr);
    std::set<ALuint> played;
    // 62 plays with one source held give 31 distinct names. Playback reuses sources instead of
    // failing, never returns kSENoFreeSource and never hands out the held one. So the default
    // group has 32 sources.
    for (int i = 0; i < 62; ++i)
    {
        played.insert(engine->playSound(1, 0, 1.0f, 0.0f, 1.0f, true));
    }
    EXPECT_EQ(played.size(), 31u);
    EXPECT_EQ(played.count(kSENoFreeSource), 0u);
    held->release();
    std::set<ALuint> afterRelease;
    // After the release, 32 plays reach 32 distinct names, which shows the held source has joined
    // the others again.
    for (int i = 0; i < 32; ++i)
    {
        afterRelease.insert(engine->playSound(1, 0, 1.0f, 0.0f, 1.0f, true));
    }
    EXPECT_EQ(afterRelease.size(), 32u) << "released sources are free again";
}

TEST_F(SoundSourceTest, GroupWithEverySourceHeldHasNoSource)
{
    // One group of two sources. Two reservations take both, so a third reservation, and even
    // playback, find nothing free.
    engine->defineSourceGroups(std::vector<int>{2});
    SESoundSource* a = engine->soundSourceForSound(0, 0);
    SESoundSource* b = engine->soundSourceForSound(0, 0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(engine->soundSourceForSound(0, 0), nullptr);
    EXPECT_EQ(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), kSENoFreeSource);
    a->release();
    b->release();
}

TEST_F(SoundSourceTest, TransportFollowsOpenAL)
{
    SESoundSource* source = engine->soundSourceForSound(0, 0);
    ASSERT_NE(source, nullptr);
    source->setLooping(true);
    EXPECT_TRUE(source->looping());
    EXPECT_TRUE(source->play());
    EXPECT_TRUE(source->isPlaying());
    EXPECT_TRUE(source->pause());
    EXPECT_FALSE(source->isPlaying());
    EXPECT_TRUE(source->play());
    EXPECT_TRUE(source->stop());
    EXPECT_FALSE(source->isPlaying());
    // rewind on a stopped source still succeeds, and lastError reports AL_NO_ERROR after this
    // whole sequence.
    EXPECT_TRUE(source->rewind());
    EXPECT_EQ(source->lastError(), AL_NO_ERROR);

    EXPECT_TRUE(source->play());
    // Disabling a playing source stops it, and play keeps returning false until the source is
    // enabled again.
    source->setEnabled(false);
    EXPECT_FALSE(source->isPlaying()) << "disabling stops";
    EXPECT_FALSE(source->play()) << "a disabled source refuses to play";
    source->setEnabled(true);
    EXPECT_TRUE(source->play());
    source->release();
}

TEST_F(SoundSourceTest, SettersReachOpenAL)
{
    SESoundSource* source = engine->soundSourceForSound(0, 0);
    ASSERT_NE(source, nullptr);
    source->setPitch(1.5f);
    source->setPan(-0.25f);
    source->setGain(0.3f);
    EXPECT_FLOAT_EQ(source->pitch(), 1.5f);
    EXPECT_FLOAT_EQ(source->pan(), -0.25f);
    EXPECT_FLOAT_EQ(source->gain(), 0.3f);
    source->setPitch(-1.0f); // OpenAL refuses a negative pitch
    EXPECT_EQ(source->lastError(), AL_INVALID_VALUE);
    // The refused pitch leaves the old value in place. The second lastError read gives
    // AL_NO_ERROR, so reading the error clears it, as alGetError does.
    EXPECT_FLOAT_EQ(source->pitch(), 1.5f);
    EXPECT_EQ(source->lastError(), AL_NO_ERROR);
    source->release();
}

TEST_F(SoundSourceTest, MutedSourceRemembersItsGain)
{
    // With a group of one source, playback names the source the sound source will hold.
    engine->defineSourceGroups(std::vector<int>{1});
    // The source is playing but not held, so soundSourceForSound can still reserve it. The
    // returned name lets the test read the OpenAL gain directly.
    const ALuint name = engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false);
    SESoundSource* source = engine->soundSourceForSound(0, 0);
    ASSERT_NE(source, nullptr);
    source->setGain(0.6f);
    source->setMute(true);
    EXPECT_TRUE(source->mute());
    // Muting sets the OpenAL gain to 0 while gain() keeps reporting 0.6. A gain set while muted is
    // only stored, and unmuting applies the stored 0.7.
    EXPECT_FLOAT_EQ(openALGain(name), 0.0f);
    EXPECT_FLOAT_EQ(source->gain(), 0.6f);
    source->setGain(0.7f);
    EXPECT_FLOAT_EQ(openALGain(name), 0.0f);
    EXPECT_FLOAT_EQ(source->gain(), 0.7f);
    source->setMute(false);
    EXPECT_FLOAT_EQ(openALGain(name), 0.7f);
    EXPECT_FLOAT_EQ(source->gain(), 0.7f);
    source->release();
}

// setSoundId on a paused source must attach the new buffer (a paused source refuses one).
TEST_F(SoundSourceTest, ChangingTheSoundOfAPausedSourceAttachesIt)
{
    SESoundSource* source = engine->soundSourceForSound(0, 0);
    ASSERT_NE(source, nullptr);
    ASSERT_TRUE(source->play());
    ASSERT_TRUE(source->pause());
    // The new sound's duration follows from its frames: 300 frames at 22050 Hz.
    source->setSoundId(1);
    EXPECT_EQ(source->soundId(), 1);
    EXPECT_FLOAT_EQ(source->durationInSeconds(), 300.0f / 22050.0f);
    EXPECT_TRUE(source->play());
    // A render of 256 frames with audible samples shows the new buffer really reached the source,
    // not just the soundId field.
    EXPECT_TRUE(renderHasSound(engine, 256));
    source->setSoundId(999); // outside the table: refused, nothing changes
    EXPECT_EQ(source->soundId(), 1);
    source->release();
}

// --- Interpolation ----------------------------------------------------------------------

struct InterpolationCase
{
    int type;
    float start;
    float end;
    // Positions past 1, such as 1.5, are part of the table to check clamping.
    float t;
    float expected;
};

class Interpolation : public testing::TestWithParam<InterpolationCase>
{
};

TEST_P(Interpolation, FollowsItsCurve)
{
    const InterpolationCase& c = GetParam();
    auto* interpolator = new SEFloatInterpolator(c.type, c.start, c.end);
    // The 1e-6 tolerance is tight enough that the small negative dip of the exponential curve near
    // t = 0 stays distinguishable from 0.
    EXPECT_NEAR(interpolator->interpolate(c.t), c.expected, 1e-6f);
    interpolator->release();
}

// Worked checks: linear 2 to 4 at 0.25 gives 2 + 0.25 × 2 = 2.5, and t = 1.5 clamps to 4. S-curve
// 0 to 1 at 0.25 gives 3 × 0.0625 − 2 × 0.015625 = 0.15625. The unnamed type 7 gives 0 before t =
// 1 and the end value at 1.
INSTANTIATE_TEST_SUITE_P(Table, Interpolation,
                         testing::Values(InterpolationCase{SEInterpolationLinear, 2, 4, 0.25f, 2.5f},
                                         InterpolationCase{SEInterpolationLinear, 2, 4, 1.0f, 4.0f},
                                         InterpolationCase{SEInterpolationLinear, 2, 4, 1.5f, 4.0f},
                                         InterpolationCase{SEInterpolationSCurve, 0, 1, 0.5f, 0.5f},
                                         InterpolationCase{SEInterpolationSCurve, 0, 1, 0.25f, 0.15625f},
                                         InterpolationCase{SEInterpolationExponential, 0, 1, 0.0f, 0.0f},
                                         InterpolationCase{SEInterpolationExponential, 0, 1, 0.5f, 0.030250f},
                                         // A rising curve dips just below its start right after t = 0.
                                         InterpolationCase{SEInterpolationExponential, 0, 1, 1e-6f, -0.0000234f},
                                         InterpolationCase{SEInterpolationExponential, 1, 0, 0.5f, 0.03125f},
                                         InterpolationCase{SEInterpolationExponential, 1, 0, 1.0f, 0.0f},
                                         InterpolationCase{7, 2, 4, 0.5f, 0.0f}, InterpolationCase{7, 2, 4, 0.0f, 0.0f},
                                         InterpolationCase{7, 2, 4, 1.0f, 4.0f}));

// --- Modifiers --------------------------------------------------------------------------

TEST_F(SoundSourceTest, FaderToZeroStopsTheSourceWhenComplete)
{
    SESoundSource* source = engine->soundSourceForSound(0, 0);
    ASSERT_NE(source, nullptr);
    source->setLooping(true);
    ASSERT_TRUE(source->play());
    // Linear 1 to 0 at t = 0.5 gives gain 0.5 and the source keeps playing. Only at t = 1 does the
    // stop-when-complete flag stop it.
    auto* fader = new SESoundSourceFader(source, SEInterpolationLinear, 1.0f, 0.0f);
    fader->setStopTargetWhenComplete(true);
    // The modifier retains its target, so the count of 2 drops back to 1 once the fader is
    // released.
    EXPECT_EQ(source->retainCount(), 2) << "the modifier keeps its target";
    fader->modify(0.5f);
    EXPECT_FLOAT_EQ(source->gain(), 0.5f);
    EXPECT_TRUE(source->isPlaying());
    fader->modify(1.0f);
    EXPECT_FLOAT_EQ(source->gain(), 0.0f);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_FLOAT_EQ(fader->_getTargetProperty(), 0.0f);
    // A fader of sound sources accepts only SESoundSource targets.
    EXPECT_EQ(fader->_allowableType(), typeid(SESoundSource));
    fader->release();
    EXPECT_EQ(source->retainCount(), 1);
    source->release();
}

TEST_F(SoundSourceTest, ChangedEndValueIsReachedAtTheEnd)
{
    SESoundSource* source = engine->soundSourceForSound(0, 0);
    ASSERT_NE(source, nullptr);
    ASSERT_TRUE(source->play());
    auto* fader = new SESoundSourceFader(source, SEInterpolationSCurve, 1.0f, 0.0f);
    // A new end value takes effect immediately, so the S-curve ends at 0.3 instead of 0. Without
    // the stop flag the source still plays at t = 1.
    fader->setEndValue(0.3f);
    EXPECT_FLOAT_EQ(fader->endValue(), 0.3f);
    fader->modify(1.0f);
    EXPECT_FLOAT_EQ(source->gain(), 0.3f);
    EXPECT_TRUE(source->isPlaying()) << "not set to stop its target";
    fader->setInterpolationType(SEInterpolationLinear);
    EXPECT_EQ(fader->interpolationType(), SEInterpolationLinear);
    // With linear interpolation from 0.5 to 0.3, t = 0.5 gives 0.5 + 0.5 × (0.3 − 0.5) = 0.4.
    fader->setStartValue(0.5f);
    fader->modify(0.5f);
    EXPECT_FLOAT_EQ(source->gain(), 0.4f);
    fader->release();
    source->release();
}

TEST_F(SoundSourceTest, PannerAndPitchBenderDriveTheirProperty)
{
    SESoundSource* source = engine->soundSourceForSound(0, 0);
    ASSERT_NE(source, nullptr);
    // Both modifiers drive the same source, each its own property. The panner goes −1 to 1 at
    // 0.25, giving −0.5; the bender goes 1 to 2 at 0.5, giving 1.5.
    auto* panner = new SESoundSourcePanner(source, SEInterpolationLinear, -1.0f, 1.0f);
    auto* bender = new SESoundSourcePitchBender(source, SEInterpolationLinear, 1.0f, 2.0f);
    panner->modify(0.25f);
    bender->modify(0.5f);
    EXPECT_FLOAT_EQ(source->pan(), -0.5f);
    EXPECT_FLOAT_EQ(panner->_getTargetProperty(), -0.5f);
    EXPECT_FLOAT_EQ(source->pitch(), 1.5f);
    EXPECT_FLOAT_EQ(bender->_getTargetProperty(), 1.5f);
    ASSERT_TRUE(source->play());
    bender->setStopTargetWhenComplete(true);
    // The stop flag applies to any property modifier, not only faders, so reaching the end of the
    // pitch bend stops the source.
    bender->modify(1.0f);
    EXPECT_FALSE(source->isPlaying());
    panner->release();
    bender->release();
    source->release();
}

TEST_F(SoundSourceTest, EngineFaderDrivesMasterGainAndStopsAllSounds)
{
    const ALuint playing = engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, true);
    // Linear 1 to 0.2 at t = 0.5 gives master gain 0.6. Completion with the stop flag stops every
    // playing sound, checked through the OpenAL state of the name playSound returned.
    auto* fader = new SESoundEngineFader(engine, SEInterpolationLinear, 1.0f, 0.2f);
    fader->setStopTargetWhenComplete(true);
    fader->modify(0.5f);
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.6f);
    EXPECT_EQ(sourceState(playing), AL_PLAYING);
    fader->modify(1.0f);
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.2f);
    EXPECT_EQ(sourceState(playing), AL_STOPPED);
    fader->release();
}

TEST(LongAudioSourceFader, DrivesTheChannelVolumeAndPausesIt)
{
    auto* channel = new SELongAudioSource();
    // For a long audio channel, the stop flag pauses the channel at completion instead of stopping
    // it. Linear 1 to 0 at 0.25 gives volume 0.75.
    auto* fader = new SELongAudioSourceFader(channel, SEInterpolationLinear, 1.0f, 0.0f);
    fader->setStopTargetWhenComplete(true);
    fader->modify(0.25f);
    EXPECT_FLOAT_EQ(channel->volume(), 0.75f);
    EXPECT_FALSE(channel->paused());
    fader->modify(1.0f);
    EXPECT_FLOAT_EQ(channel->volume(), 0.0f);
    EXPECT_TRUE(channel->paused());
    fader->release();
    channel->release();
}

TEST(PropertyModifierBase, HooksDoNothing)
{
    // The base modifier with a null target accepts modify calls and the stop flag without effect.
    // Its property read returns 0.
    auto* modifier = new SEPropertyModifier(nullptr, SEInterpolationLinear, 0.0f, 1.0f);
    modifier->setStopTargetWhenComplete(true);
    modifier->modify(0.5f);
    modifier->modify(1.0f);
    EXPECT_FLOAT_EQ(modifier->_getTargetProperty(), 0.0f);
    modifier->release();
}

// --- Interrupt target groups -------------------------------------------------------------

// Records the values it is given.
class Switches : public SEObject, public SEAudioInterruptProtocol
{
public:
    bool mute() override { return m_mute; }
    void setMute(bool value) override
    {
        m_mute = value;
        ++calls;
    }
    bool enabled() override { return m_enabled; }
    void setEnabled(bool value) override
    {
        m_enabled = value;
        ++calls;
    }
    // Counts every setter call, so a test can see whether the group forwarded an unchanged value.
    int calls = 0;

private:
    bool m_mute = false;
    bool m_enabled = true;
};

TEST(AudioInterruptTargetGroup, PassesSwitchesToEveryMember)
{
    auto* group = new SEAudioInterruptTargetGroup();
    auto* first = new Switches();
    auto* second = new Switches();
    group->addAudioInterruptTarget(first);
    group->addAudioInterruptTarget(second);
    // Adding a member makes the group retain it, which raises its count from 1 to 2.
    EXPECT_EQ(first->retainCount(), 2);

    group->setMute(true);
    EXPECT_TRUE(group->mute());
    EXPECT_TRUE(first->mute());
    EXPECT_TRUE(second->mute());
    const int callsBefore = first->calls;
    // The group compares against its own stored value and forwards only changes.
    group->setMute(true); // unchanged: passed to nobody
    EXPECT_EQ(first->calls, callsBefore);

    group->setEnabled(false);
    EXPECT_FALSE(first->enabled());
    EXPECT_FALSE(second->enabled());

    // A member added later takes the group's current values.
    auto* late = new Switches();
    // Joining applies the group's current mute and enabled values to the new member.
    group->addAudioInterruptTarget(late);
    EXPECT_TRUE(late->mute());
    EXPECT_FALSE(late->enabled());

    group->setMute(false);
    EXPECT_FALSE(first->mute());
    EXPECT_FALSE(late->mute());

    // Removal releases the member, which drops its count back to 1, and the member stops receiving
    // switches.
    group->removeAudioInterruptTarget(second);
    EXPECT_EQ(second->retainCount(), 1);
    group->setEnabled(true);
    EXPECT_FALSE(second->enabled()) << "removed members no longer follow";
    EXPECT_TRUE(first->enabled());

    // Releasing the group releases each remaining member once.
    group->release();
    EXPECT_EQ(first->retainCount(), 1);
    first->release();
    second->release();
    late->release();
}

// A member that only the group owns: it logs every switch it is given, changed or not, and its
// destruction; a step the test gives it runs inside the next switch, after which it logs "back".
class OwnedMember : public SEObject, public SEAudioInterruptProtocol
{
public:
    // The log pointer belongs to the test, which keeps the vector alive for as long as members
    // exist.
    OwnedMember(std::string name, std::vector<std::string>* log) : m_name(std::move(name)), m_log(log) {}

    bool mute() override { return m_mute; }
    void setMute(bool value) override
    {
        m_mute = value;
        took(value ? "mute" : "unmute");
    }
    bool enabled() override { return m_enabled; }
    void setEnabled(bool value) override
    {
        m_enabled = value;
        took(value ? "enable" : "disable");
    }

    // Runs once, during the member's next switch, whether or not the value changed.
    std::function<void()> step;
    // A group the member leaves from its destructor, as a listener that unregisters itself does.
    SEAudioInterruptTargetGroup* leavesOnDestruction = nullptr;

protected:
    // Being protected, the destructor can only run through release, so a member cannot be deleted
    // directly or created on the stack outside derived classes. Destruction is logged before the
    // member leaves its group.
    ~OwnedMember() override
    {
        m_log->push_back("~" + m_name);
        if (leavesOnDestruction != nullptr)
        {
            leavesOnDestruction->removeAudioInterruptTarget(this);
        }
    }

private:
    void took(const char* what)
    {
        m_log->push_back(m_name + ":" + what);
        if (step)
        {
            // The step moves into a local and is cleared before it runs, so a switch the step
            // itself causes does not run it again.
            const std::function<void()> run = std::move(step);
            step = nullptr;
            run();
            m_log->push_back(m_name + ":back");
        }
    }

    std::string m_name;
    std::vector<std::string>* m_log;
    bool m_mute = false;
    bool m_enabled = true;
};

// The actions a member's step takes against the group while the group is calling that member.
enum class MemberStep
{
    RemoveItself,
    RemoveTheNextOne,
    RemoveEveryone,
    ReleaseTheGroup,
    SwitchTheGroupBack,
};

struct GroupWalkCase
{
    const char* name;
    // Chooses which walk the case drives: false walks setMute(true), and the switch-back step
    // mirrors that choice.
    bool enabledSwitch; // the walk of setEnabled(false) rather than of setMute(true)
    int actor;          // the member whose first switch runs the step
    MemberStep step;
    std::vector<std::string> expected;
};

// gtest prints the parameter through this, so failure messages name the case.
std::ostream& operator<<(std::ostream& out, const GroupWalkCase& c)
{
    return out << c.name;
}

class AudioInterruptTargetGroupWalk : public testing::TestWithParam<GroupWalkCase>
{
};

// Members a, b and c belong to the group alone; the test owns the group.
TEST_P(AudioInterruptTargetGroupWalk, AMemberMayChangeTheGroupWhileItIsCalled)
{
    // The lambda captures by reference, so the step sees the live group pointer, member list and
    // groupOwned flag when it runs.
    const GroupWalkCase& c = GetParam();
    std::vector<std::string> log;
    auto* group = new SEAudioInterruptTargetGroup();
    bool groupOwned = true;
    std::vector<OwnedMember*> members;
    for (const char* name : {"a", "b", "c"})
    {
        auto* member = new OwnedMember(name, &log);
        group->addAudioInterruptTarget(member);
        // After this release the group holds each member's only reference, so removal or group
        // release destroys it, and the log shows when.
        member->release();
        members.push_back(member);
    }
    // Joining logs the default values each member took, which would otherwise clutter the expected
    // walk.
    log.clear(); // the values every member took on joining
    members[c.actor]->step = [&]
    {
        switch (c.step)
        {
        case MemberStep::RemoveItself:
            group->removeAudioInterruptTarget(members[c.actor]);
            break;
        case MemberStep::RemoveTheNextOne:
            group->removeAudioInterruptTarget(members[c.actor + 1]);
            break;
        case MemberStep::RemoveEveryone:
            for (OwnedMember* member : members)
            {
                group->removeAudioInterruptTarget(member);
            }
            break;
        case MemberStep::ReleaseTheGroup:
            // Recording the release keeps the test from releasing the group a second time below.
            groupOwned = false;
            group->release();
            break;
        case MemberStep::SwitchTheGroupBack:
            c.enabledSwitch ? group->setEnabled(true) : group->setMute(false);
            break;
        }
    };

    // This single switch starts the walk the step interrupts.
    c.enabledSwitch ? group->setEnabled(false) : group->setMute(true);
    if (groupOwned)
    {
        group->release();
    }
    EXPECT_EQ(log, c.expected);
}

// RemovesTheNextOne traces as follows. a takes the mute, and its step removes b, which dies at
// once. The walk then goes on to c. Releasing the group later destroys a and c. In RemovesItself,
// a dies only after its call returns. In SwitchesTheGroupBack, the nested unmute reaches all three
// members and the older walk never mutes c.
INSTANTIATE_TEST_SUITE_P(
    Table, AudioInterruptTargetGroupWalk,
    testing::Values(
        GroupWalkCase{"RemovesItself",
                      false,
                      0,
                      MemberStep::RemoveItself,
                      {"a:mute", "a:back", "~a", "b:mute", "c:mute", "~b", "~c"}},
        GroupWalkCase{"RemovesTheNextOne",
                      false,
                      0,
                      MemberStep::RemoveTheNextOne,
                      {"a:mute", "~b", "a:back", "c:mute", "~a", "~c"}},
        GroupWalkCase{"DisablingRemovesTheNextOne",
                      true,
                      0,
                      MemberStep::RemoveTheNextOne,
                      {"a:disable", "~b", "a:back", "c:disable", "~a", "~c"}},
        GroupWalkCase{"RemovesEveryone", false, 0, MemberStep::RemoveEveryone, {"a:mute", "~b", "~c", "a:back", "~a"}},
        GroupWalkCase{"ReleasesTheGroup",
                      false,
                      0,
                      MemberStep::ReleaseTheGroup,
                      {"a:mute", "a:back", "b:mute", "c:mute", "~a", "~b", "~c"}},
        GroupWalkCase{"DisablingReleasesTheGroup",
                      true,
                      1,
                      MemberStep::ReleaseTheGroup,
                      {"a:disable", "b:disable", "b:back", "c:disable", "~a", "~b", "~c"}},
        // The newer value has reached every member; the rest of the older walk would undo it.
        GroupWalkCase{"SwitchesTheGroupBack",
                      false,
                      1,
                      MemberStep::SwitchTheGroupBack,
                      {"a:mute", "b:mute", "a:unmute", "b:unmute", "c:unmute", "b:back", "~a", "~b", "~c"}},
        GroupWalkCase{"EnablesTheGroupAgain",
                      true,
                      0,
                      MemberStep::SwitchTheGroupBack,
                      {"a:disable", "a:enable", "b:enable", "c:enable", "a:back", "~a", "~b", "~c"}}),
    [](const testing::TestParamInfo<GroupWalkCase>& info) { return std::string(info.param.name); });

// The member's step releases the group during its own join. The join still finishes, applying the
// enabled value after the mute, and afterwards the group holds no reference.
TEST(AudioInterruptTargetGroup, AJoiningMemberMayReleaseTheGroup)
{
    std::vector<std::string> log;
    auto* group = new SEAudioInterruptTargetGroup();
    group->setMute(true);
    auto* member = new OwnedMember("n", &log);
    member->step = [group] { group->release(); };
    group->addAudioInterruptTarget(member);
    // A count of 1 means the member lost the group's reference, so the next release destroys it.
    EXPECT_EQ(member->retainCount(), 1) << "the group went once the member had joined it";
    member->release();
    EXPECT_EQ(log, (std::vector<std::string>{"n:mute", "n:back", "n:enable", "~n"}));
}

// Each member calls removeAudioInterruptTarget from its destructor while the group is releasing
// it. Each is still destroyed exactly once, in join order.
TEST(AudioInterruptTargetGroup, MembersLeavingFromTheirDestructorsGoOnceWithTheGroup)
{
    std::vector<std::string> log;
    auto* group = new SEAudioInterruptTargetGroup();
    for (const char* name : {"a", "b", "c"})
    {
        auto* member = new OwnedMember(name, &log);
        member->leavesOnDestruction = group;
        group->addAudioInterruptTarget(member);
        member->release();
    }
    log.clear();
    group->release();
    EXPECT_EQ(log, (std::vector<std::string>{"~a", "~b", "~c"}));
}

// A group can hold sources and the engine alike. Muting through the group keeps the source's
// stored gain of 0.6, and unmuting brings master gain back to 1.
TEST_F(SoundSourceTest, GroupMutesSourcesAndTheEngine)
{
    SESoundSource* source = engine->soundSourceForSound(0, 0);
    ASSERT_NE(source, nullptr);
    source->setGain(0.6f);
    auto* group = new SEAudioInterruptTargetGroup();
    group->addAudioInterruptTarget(source);
    group->addAudioInterruptTarget(engine);
    group->setMute(true);
    EXPECT_TRUE(source->mute());
    EXPECT_TRUE(engine->mute());
    EXPECT_FLOAT_EQ(source->gain(), 0.6f);
    group->setMute(false);
    EXPECT_FLOAT_EQ(source->gain(), 0.6f);
    EXPECT_FLOAT_EQ(engine->masterGain(), 1.0f);
    group->release();
    source->release();
}

} // namespace
