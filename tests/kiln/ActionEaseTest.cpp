/*
 * Checks the ease actions by wrapping a Probe, an interval action that records every progress
 * value it is given and counts its starts, steps and stops. Tests build an ease around a Probe,
 * drive it with update or through a KLActionManager, then read what the Probe saw. Parameterised
 * suites check each curve at five points and each ease's reverse partner type. Other tests cover
 * Back overshoot, elastic periods, lifecycle, null and zero-duration inner actions, and copying.
 * Created objects are autoreleased, and the fixture's TearDown pops the pool manager after each
 * test.
 */
#include "kiln/actions/KLActionEase.h"
#include "kiln/actions/KLActionManager.h"
#include "kiln/base/KLAutoreleasePool.h"
#include "kiln/nodes/KLNode.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

using namespace kiln;

namespace
{

// An inner action that records what the ease does to it.
class Probe : public KLActionInterval
{
public:
    // Autoreleased, so the pool popped in TearDown frees it. reversible decides whether reverse
    // returns a partner or null.
    static Probe* create(float d, bool reversible = true)
    {
        Probe* probe = new Probe();
        probe->initWithDuration(d);
        probe->reversible = reversible;
        probe->autorelease();
        return probe;
    }

    // The slot's zone goes to the base interval copy, then the Probe-only flags are set on the
    // slot's object. isCopy lets tests tell a copy from the original.
    KLObject* copyWithZone(KLZone* pZone) override
    {
        KLActionCopySlot<Probe> slot(pZone);
        KLActionInterval::copyWithZone(slot.zone());
        slot.object()->reversible = reversible;
        slot.object()->isCopy = true;
        return slot.object();
    }
    // Records t only, so values holds exactly what the ease passed in, which is the curve's
    // output.
    void update(float t) override { values.push_back(t); }
    void startWithTarget(KLNode* target) override
    {
        KLActionInterval::startWithTarget(target);
        ++starts;
    }
    void stop() override
    {
        ++stops;
        KLActionInterval::stop();
    }
    // Counted so a test can show the ease never steps its inner action.
    void step(float dt) override
    {
        ++steps;
        KLActionInterval::step(dt);
    }
    // Returns null when not reversible, so tests can check that an ease passes that through.
    // Otherwise it returns a fresh Probe of the same duration, marked as reversed.
    KLActionInterval* reverse() override
    {
        if (!reversible)
        {
            return nullptr;
        }
        Probe* reversed = Probe::create(m_fDuration);
        reversed->isReverse = true;
        return reversed;
    }

    std::vector<float> values;
    int starts = 0;
    int stops = 0;
    int steps = 0;
    bool reversible = true;
    bool isCopy = false;
    bool isReverse = false;
};

using MakeEase = std::function<KLActionEase*(KLActionInterval*)>;

// Wraps each ease class's static create in one callable type, so cases can be listed in a table.
template <class T> MakeEase maker()
{
    return [](KLActionInterval* inner) -> KLActionEase* { return T::create(inner); };
}

class ActionEaseTest : public ::testing::Test
{
protected:
    // Pops the autorelease pool, freeing the objects the test created with create or autorelease.
    void TearDown() override { KLPoolManager::sharedPoolManager()->pop(); }
};

// ---- The curves ---------------------------------------------------------------------------

struct CurveCase
{
    const char* name;
    MakeEase make;
    // Expected eased values at the five progress points listed alongside.
    float at[5]; // e(0), e(0.25), e(0.5), e(0.75), e(1)
};

void PrintTo(const CurveCase& c, std::ostream* os)
{
    *os << c.name;
}

class EaseCurveTest : public ActionEaseTest, public ::testing::WithParamInterface<CurveCase>
{
};

// Calls update directly, without starting the action, so each value is the pure curve output for
// that progress.
TEST_P(EaseCurveTest, MapsProgressThroughItsCurve)
{
    const CurveCase& c = GetParam();
    Probe* inner = Probe::create(2.0f);
    KLActionEase* ease = c.make(inner);
    const float ts[5] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
    for (int i = 0; i < 5; ++i)
    {
        ease->update(ts[i]);
        ASSERT_FALSE(inner->values.empty());
        // 2e-6 allows for float rounding in the curve maths.
        EXPECT_NEAR(inner->values.back(), c.at[i], 2e-6) << "t = " << ts[i];
    }
}

// Not every curve meets 0 and 1 at its ends: ExponentialIn gives 0.999 at t = 1, and
// ExponentialInOut gives just above 0 and just below 1. Elastic and Back curves leave [0, 1]. The
// InOut curves give 0.5 at the midpoint, and Plain passes t through unchanged.
INSTANTIATE_TEST_SUITE_P(
    Curves, EaseCurveTest,
    ::testing::Values(
        CurveCase{"ExponentialIn", maker<KLEaseExponentialIn>(), {0, 0.004524272f, 0.03025f, 0.1757767f, 0.999f}},
        CurveCase{"ExponentialOut", maker<KLEaseExponentialOut>(), {0, 0.8232233f, 0.96875f, 0.9944757f, 1}},
        CurveCase{"ExponentialInOut",
                  maker<KLEaseExponentialInOut>(),
                  {0.00048828125f, 0.015625f, 0.5f, 0.984375f, 0.99951171875f}},
        CurveCase{"SineIn", maker<KLEaseSineIn>(), {0, 0.07612047f, 0.2928932f, 0.6173166f, 1}},
        CurveCase{"SineOut", maker<KLEaseSineOut>(), {0, 0.3826834f, 0.7071068f, 0.9238795f, 1}},
        CurveCase{"SineInOut", maker<KLEaseSineInOut>(), {0, 0.1464466f, 0.5f, 0.8535534f, 1}},
        CurveCase{"ElasticIn", maker<KLEaseElasticIn>(), {0, -0.005524272f, -0.015625f, 0.08838835f, 1}},
        CurveCase{"ElasticOut", maker<KLEaseElasticOut>(), {0, 0.9116117f, 1.015625f, 1.005524f, 1}},
        CurveCase{"ElasticInOut", maker<KLEaseElasticInOut>(), {0, -0.0078125f, 0.5f, 1.0078125f, 1}},
        CurveCase{"BounceIn", maker<KLEaseBounceIn>(), {0, 0.02734375f, 0.234375f, 0.5273438f, 1}},
        CurveCase{"BounceOut", maker<KLEaseBounceOut>(), {0, 0.4726562f, 0.765625f, 0.9726562f, 1}},
        CurveCase{"BounceInOut", maker<KLEaseBounceInOut>(), {0, 0.1171875f, 0.5f, 0.8828125f, 1}},
        CurveCase{"BackIn", maker<KLEaseBackIn>(), {0, -0.06413656f, -0.0876975f, 0.1825903f, 1}},
        CurveCase{"BackOut", maker<KLEaseBackOut>(), {0, 0.8174097f, 1.087697f, 1.064137f, 1}},
        CurveCase{"BackInOut", maker<KLEaseBackInOut>(), {0, -0.09968184f, 0.5f, 1.099682f, 1}},
        CurveCase{"Plain", maker<KLActionEase>(), {0, 0.25f, 0.5f, 0.75f, 1}}),
    [](const ::testing::TestParamInfo<CurveCase>& info) { return std::string(info.param.name); });

// One Probe is wrapped by several eases, so values.back() is always the latest update. The end
// values must match as exact floats, while BounceOut at 0.5 only needs float closeness.
TEST_F(ActionEaseTest, SpecialValuesAreExactInSinglePrecision)
{
    Probe* inner = Probe::create(1.0f);
    KLEaseExponentialIn::create(inner)->update(1.0f);
    EXPECT_EQ(inner->values.back(), 0.999f);
    KLEaseExponentialInOut::create(inner)->update(0.0f);
    EXPECT_EQ(inner->values.back(), 0.00048828125f);
    KLEaseExponentialInOut::create(inner)->update(1.0f);
    EXPECT_EQ(inner->values.back(), 0.99951171875f);
    KLEaseBounceOut::create(inner)->update(0.5f);
    EXPECT_FLOAT_EQ(inner->values.back(), 0.765625f);
}

// Scans 101 points. BackIn should bottom out near -0.1 at about t = 0.42, and BackOut should peak
// near 1.1 at about t = 0.58, mirror images of each other.
TEST_F(ActionEaseTest, BackCurvesOvershootNearTheirEnds)
{
    struct Extreme
    {
        MakeEase make;
        bool lowest;
        float value;
        float where;
    };
    for (const Extreme& e :
         {Extreme{maker<KLEaseBackIn>(), true, -0.1f, 0.42f}, Extreme{maker<KLEaseBackOut>(), false, 1.1f, 0.58f}})
    {
        Probe* inner = Probe::create(1.0f);
        KLActionEase* ease = e.make(inner);
        // Starts beyond any reachable value, so the first sample always replaces it.
        float best = e.lowest ? 1e9f : -1e9f;
        float bestT = -1.0f;
        for (int i = 0; i <= 100; ++i)
        {
            ease->update(i / 100.0f);
            const float v = inner->values.back();
            if (e.lowest ? v < best : v > best)
            {
                best = v;
                bestT = i / 100.0f;
            }
        }
        EXPECT_NEAR(best, e.value, 0.002f);
        EXPECT_NEAR(bestT, e.where, 0.011f);
    }
}

// A zero period stays 0 through updates at t = 0 and t = 1, which do not use it. It becomes
// 0.45000002 on the first update in between.
TEST_F(ActionEaseTest, ElasticInOutReplacesAZeroPeriodAtItsFirstInnerUpdate)
{
    Probe* inner = Probe::create(1.0f);
    KLEaseElasticInOut* ease = KLEaseElasticInOut::create(inner, 0.0f);
    EXPECT_EQ(ease->getPeriod(), 0.0f);
    ease->update(0.0f);
    ease->update(1.0f);
    EXPECT_EQ(ease->getPeriod(), 0.0f);
    ease->update(0.5f);
    EXPECT_EQ(ease->getPeriod(), 0.45000002f);
    EXPECT_FLOAT_EQ(inner->values.back(), 0.5f);

    // ElasticIn created without a period reports 0.3, while an explicit period is kept.
    EXPECT_FLOAT_EQ(KLEaseElasticIn::create(inner)->getPeriod(), 0.3f);
    EXPECT_FLOAT_EQ(KLEaseElasticOut::create(inner, 0.6f)->getPeriod(), 0.6f);
}

// A non-positive period must swing exactly like the 0.3 default on each one-way curve.
TEST_F(ActionEaseTest, OneWayElasticCurvesSwingWithTheDefaultPeriodWhenTheirsIsNotPositive)
{
    const auto make = [](bool in, KLActionInterval* inner, float period) -> KLEaseElastic*
    {
        if (in)
        {
            return KLEaseElasticIn::create(inner, period);
        }
        return KLEaseElasticOut::create(inner, period);
    };
    for (bool in : {true, false})
    {
        for (float period : {0.0f, -0.5f})
        {
            Probe* inner = Probe::create(1.0f);
            Probe* reference = Probe::create(1.0f);
            KLEaseElastic* ease = make(in, inner, period);
            KLEaseElastic* defaultEase = make(in, reference, 0.3f);
            for (float t : {0.1f, 0.25f, 0.5f, 0.75f, 0.9f})
            {
                ease->update(t);
                defaultEase->update(t);
                EXPECT_EQ(inner->values.back(), reference->values.back())
                    << (in ? "in" : "out") << ", period " << period << ", t = " << t;
            }
            // The action still reports (and copies) the period it was given.
            EXPECT_EQ(ease->getPeriod(), period);
        }
    }
}

// ---- Lifecycle ----------------------------------------------------------------------------

TEST_F(ActionEaseTest, TheEaseStepsItselfAndDrivesTheInnerActionOnTheSameTarget)
{
    // The node and manager are made with new, so they are released by hand at the end.
    KLNode* node = new KLNode();
    node->init();
    KLActionManager* manager = new KLActionManager();
    Probe* inner = Probe::create(1.0f);
    KLEaseSineInOut* ease = KLEaseSineInOut::create(inner);
    EXPECT_EQ(ease->getDuration(), 1.0f);
    EXPECT_EQ(ease->getInnerAction(), inner);

    // Adding the ease starts it, and it starts the inner action once on the same node.
    manager->addAction(ease, node, false);
    EXPECT_EQ(inner->starts, 1);
    EXPECT_EQ(inner->getTarget(), node);
    // Up to five manager ticks of 0.25 s on a 1 s action. The loop ends once the manager has
    // stopped the ease and cleared its target.
    for (int i = 0; i < 5 && ease->getTarget() != nullptr; ++i)
    {
        manager->update(0.25f);
    }
    EXPECT_EQ(ease->getTarget(), nullptr); // finished and stopped by the manager
    // The inner action is never stepped, so the ease drives it only through update. The five eased
    // values end at 1, with 0.5 in the middle.
    EXPECT_EQ(inner->steps, 0);
    EXPECT_EQ(inner->stops, 1);
    EXPECT_EQ(inner->getTarget(), nullptr);
    ASSERT_EQ(inner->values.size(), 5u);
    EXPECT_FLOAT_EQ(inner->values[2], 0.5f);
    EXPECT_FLOAT_EQ(inner->values[4], 1.0f);

    manager->release();
    node->release();
}

TEST_F(ActionEaseTest, ZeroDurationInnerGivesAnEpsilonEase)
{
    KLActionEase* ease = KLEaseBackIn::create(Probe::create(0.0f));
    // A zero-duration inner gives the ease the float epsilon as its duration, not 0.
    EXPECT_EQ(ease->getDuration(), 1.1920929e-7f);
}

TEST_F(ActionEaseTest, NullInnerActionGivesNoEase)
{
    // Every create form returns null for a null inner action.
    EXPECT_EQ(KLActionEase::create(nullptr), nullptr);
    EXPECT_EQ(KLEaseSineIn::create(nullptr), nullptr);
    EXPECT_EQ(KLEaseElasticOut::create(nullptr, 0.5f), nullptr);
}

// ---- Copy and reverse ---------------------------------------------------------------------

TEST_F(ActionEaseTest, ConcreteCopiesWrapACopyOfTheInnerActionAndKeepTheDefaultTag)
{
    Probe* inner = Probe::create(1.5f);
    KLEaseSineIn* ease = KLEaseSineIn::create(inner);
    ease->setTag(7);
    // autorelease hands the copy to the pool, so TearDown frees it.
    KLActionEase* copy = static_cast<KLActionEase*>(ease->copy()->autorelease());
    EXPECT_EQ(typeid(*copy), typeid(KLEaseSineIn));
    // The curve-class copy gets the default tag -1, while the plain copy below keeps tag 9, which
    // shows the two copy paths differ.
    EXPECT_EQ(copy->getTag(), -1);
    EXPECT_EQ(copy->getDuration(), 1.5f);
    Probe* innerCopy = static_cast<Probe*>(copy->getInnerAction());
    EXPECT_NE(innerCopy, inner);
    EXPECT_TRUE(innerCopy->isCopy);

    // The plain ease copies through the interval copy, which takes the tag along.
    KLActionEase* plain = KLActionEase::create(inner);
    plain->setTag(9);
    KLActionEase* plainCopy = static_cast<KLActionEase*>(plain->copy()->autorelease());
    EXPECT_EQ(plainCopy->getTag(), 9);
    EXPECT_NE(plainCopy->getInnerAction(), inner);

    // The elastic copy carries its period along.
    KLEaseElasticInOut* elastic = KLEaseElasticInOut::create(inner, 0.8f);
    KLEaseElasticInOut* elasticCopy = static_cast<KLEaseElasticInOut*>(elastic->copy()->autorelease());
    EXPECT_EQ(elasticCopy->getPeriod(), 0.8f);
}

struct ReverseCase
{
    const char* name;
    MakeEase make;
    // The ease type that reverse is expected to return.
    std::type_index partner;
};

void PrintTo(const ReverseCase& c, std::ostream* os)
{
    *os << c.name;
}

class EaseReverseTest : public ActionEaseTest, public ::testing::WithParamInterface<ReverseCase>
{
};

TEST_P(EaseReverseTest, WrapsTheInnerReverseInThePartnerCurve)
{
    const ReverseCase& c = GetParam();
    KLActionEase* ease = c.make(Probe::create(1.0f));
    KLActionInterval* reversed = ease->reverse();
    ASSERT_NE(reversed, nullptr);
    EXPECT_EQ(std::type_index(typeid(*reversed)), c.partner);
    EXPECT_TRUE(static_cast<Probe*>(static_cast<KLActionEase*>(reversed)->getInnerAction())->isReverse);
    // Only elastic eases check that the period set on the original reaches its reverse.
    if (auto* elastic = dynamic_cast<KLEaseElastic*>(ease))
    {
        elastic->setPeriod(0.7f);
        EXPECT_EQ(static_cast<KLEaseElastic*>(ease->reverse())->getPeriod(), 0.7f);
    }

    // An inner action without a reverse gives no reverse, and nothing crashes.
    EXPECT_EQ(c.make(Probe::create(1.0f, false))->reverse(), nullptr);
}

// In and Out curves reverse into each other, while InOut curves and the Plain ease reverse into
// their own type.
INSTANTIATE_TEST_SUITE_P(
    Partners, EaseReverseTest,
    ::testing::Values(ReverseCase{"Plain", maker<KLActionEase>(), typeid(KLActionEase)},
                      ReverseCase{"ExponentialIn", maker<KLEaseExponentialIn>(), typeid(KLEaseExponentialOut)},
                      ReverseCase{"ExponentialOut", maker<KLEaseExponentialOut>(), typeid(KLEaseExponentialIn)},
                      ReverseCase{"ExponentialInOut", maker<KLEaseExponentialInOut>(), typeid(KLEaseExponentialInOut)},
                      ReverseCase{"SineIn", maker<KLEaseSineIn>(), typeid(KLEaseSineOut)},
                      ReverseCase{"SineOut", maker<KLEaseSineOut>(), typeid(KLEaseSineIn)},
                      ReverseCase{"SineInOut", maker<KLEaseSineInOut>(), typeid(KLEaseSineInOut)},
                      ReverseCase{"ElasticIn", maker<KLEaseElasticIn>(), typeid(KLEaseElasticOut)},
                      ReverseCase{"ElasticOut", maker<KLEaseElasticOut>(), typeid(KLEaseElasticIn)},
                      ReverseCase{"ElasticInOut", maker<KLEaseElasticInOut>(), typeid(KLEaseElasticInOut)},
                      ReverseCase{"BounceIn", maker<KLEaseBounceIn>(), typeid(KLEaseBounceOut)},
                      ReverseCase{"BounceOut", maker<KLEaseBounceOut>(), typeid(KLEaseBounceIn)},
                      ReverseCase{"BounceInOut", maker<KLEaseBounceInOut>(), typeid(KLEaseBounceInOut)},
                      ReverseCase{"BackIn", maker<KLEaseBackIn>(), typeid(KLEaseBackOut)},
                      ReverseCase{"BackOut", maker<KLEaseBackOut>(), typeid(KLEaseBackIn)},
                      ReverseCase{"BackInOut", maker<KLEaseBackInOut>(), typeid(KLEaseBackInOut)}),
    [](const ::testing::TestParamInfo<ReverseCase>& info) { return std::string(info.param.name); });

} // namespace
