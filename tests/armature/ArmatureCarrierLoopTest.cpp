// Armatures set on bones by hand must never end up carrying themselves: each route that would
// close a loop of carriers (an armature on its own bone, two or three armatures on each other's
// bones, an armature shown as the child of its own bone) is refused with one line in the log, the
// armature keeps what it had, and the armatures then update and draw a frame as usual.
#include "tests/armature/ArmatureTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

using namespace kiln;
using namespace kiln::extension;
using namespace kiln::test;

namespace
{

// "runner" armatures A and D (bones "arm" and "body" among others) and "blade" armatures B and
// C (one bone "edge"), all free to begin with.
struct Armatures
{
    KLArmature* a = nullptr;
    KLArmature* b = nullptr;
    KLArmature* c = nullptr;
    KLArmature* d = nullptr;
};

struct LoopRoute
{
    const char* name;
    // Links the armatures as the game would, without a loop yet.
    std::function<void(Armatures&)> link;
    // The step that would close a loop.
    std::function<void(Armatures&)> close;
    // What the refused step left as it was.
    std::function<bool(Armatures&)> keptWhatItHad;
};

void PrintTo(const LoopRoute& route, std::ostream* out)
{
    *out << route.name;
}

class ArmatureCarrierLoopTest : public ArmatureGLTest, public ::testing::WithParamInterface<LoopRoute>
{
protected:
    void SetUp() override
    {
        ArmatureGLTest::SetUp();
        if (HasFatalFailure())
        {
            return;
        }
        KLArmatureData* data = nullptr;
        KLAnimationData* animation = nullptr;
        ArmatureBuilder::registerData("blade", 1.0f, data, animation);
        ArmatureBuilder::addBone(data, "edge", "", "body.png");
    }
};

KLBone* arm(KLArmature* armature)
{
    return armature->getBone("arm");
}

KLBone* edge(KLArmature* armature)
{
    return armature->getBone("edge");
}

} // namespace

TEST_P(ArmatureCarrierLoopTest, IsRefusedAndNothingLoops)
{
    const LoopRoute& route = GetParam();
    Armatures all;
    all.a = KLArmature::create("runner");
    all.b = KLArmature::create("blade");
    all.c = KLArmature::create("blade");
    all.d = KLArmature::create("runner");
    for (KLArmature* armature : {all.a, all.b, all.c, all.d})
    {
        armature->retain();
    }
    route.link(all);

    testing::internal::CaptureStdout();
    route.close(all);
    const std::string logged = testing::internal::GetCapturedStdout();
    EXPECT_EQ(logged.rfind("Kiln: ", 0), 0u) << logged;
    EXPECT_NE(logged.find("would carry itself"), std::string::npos) << logged;
    EXPECT_EQ(logged.find('\n'), logged.size() - 1) << logged;
    EXPECT_TRUE(route.keptWhatItHad(all));

    // A frame: the armatures update, pass a speed change down to their child armatures, and draw.
    for (KLArmature* armature : {all.a, all.b, all.c, all.d})
    {
        armature->getAnimation()->setSpeedScale(2.0f);
        step(armature, 2);
        armature->visit();
    }
    for (KLArmature* armature : {all.a, all.b, all.c, all.d})
    {
        armature->release();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Routes, ArmatureCarrierLoopTest,
    ::testing::Values(
        LoopRoute{"ItselfBySetParentBone", [](Armatures&) {}, [](Armatures& s) { s.a->setParentBone(arm(s.a)); },
                  [](Armatures& s) { return s.a->getParentBone() == nullptr && arm(s.a)->getArmature() == s.a; }},
        // D is made a "carrier", whose bone "mount" shows a "blade" child armature.
        LoopRoute{"ABoneOfItsChildArmature",
                  [](Armatures& s)
                  {
                      KLArmatureData* data = nullptr;
                      KLAnimationData* animation = nullptr;
                      ArmatureBuilder::registerData("carrier", 1.0f, data, animation);
                      KLBoneData* mount = ArmatureBuilder::addBone(data, "mount", "", nullptr);
                      KLArmatureDisplayData* display = new KLArmatureDisplayData();
                      display->displayName = "blade";
                      mount->addDisplayData(display);
                      display->release();
                      s.d->release();
                      s.d = KLArmature::create("carrier");
                      s.d->retain();
                      s.d->getBone("mount")->changeDisplayWithIndex(0, false);
                  },
                  [](Armatures& s) { s.d->setParentBone(edge(s.d->getBone("mount")->getChildArmature())); },
                  [](Armatures& s) { return s.d->getParentBone() == nullptr; }},
        LoopRoute{"ABoneOfAnArmatureSetOnIt", [](Armatures& s) { s.b->setParentBone(arm(s.a)); },
                  [](Armatures& s) { s.a->setParentBone(edge(s.b)); },
                  [](Armatures& s) { return s.a->getParentBone() == nullptr && s.b->getParentBone() == arm(s.a); }},
        // A was on D's arm: it stays there.
        LoopRoute{"TwoArmaturesBySetParentBone",
                  [](Armatures& s)
                  {
                      s.a->setParentBone(arm(s.d));
                      s.b->setParentBone(arm(s.a));
                  },
                  [](Armatures& s) { s.a->setParentBone(edge(s.b)); },
                  [](Armatures& s) { return s.a->getParentBone() == arm(s.d) && s.b->getParentBone() == arm(s.a); }},
        LoopRoute{"ThreeArmatureRing",
                  [](Armatures& s)
                  {
                      s.b->setParentBone(arm(s.a));
                      s.c->setParentBone(edge(s.b));
                  },
                  [](Armatures& s) { s.a->setParentBone(edge(s.c)); },
                  [](Armatures& s) { return s.a->getParentBone() == nullptr && s.c->getParentBone() == edge(s.b); }},
        // B is made anew on a bone of the armature it carries: it is made, without that carrier.
        LoopRoute{"TwoArmaturesByInitOnABone",
                  [](Armatures& s)
                  {
                      s.a->release();
                      s.a = KLArmature::create("runner", edge(s.b));
                      s.a->retain();
                  },
                  [](Armatures& s) { s.b->init("blade", arm(s.a)); },
                  [](Armatures& s) { return s.b->getParentBone() == nullptr && edge(s.b) != nullptr; }},
        LoopRoute{"ThreeArmatureRingByCreate",
                  [](Armatures& s)
                  {
                      s.b->release();
                      s.b = KLArmature::create("blade", arm(s.a));
                      s.b->retain();
                      s.c->release();
                      s.c = KLArmature::create("blade", edge(s.b));
                      s.c->retain();
                  },
                  [](Armatures& s) { s.a->init("runner", edge(s.c)); },
                  [](Armatures& s) { return s.a->getParentBone() == nullptr && arm(s.a) != nullptr; }},
        LoopRoute{"ItselfAsTheChildArmatureOfItsBone", [](Armatures&) {},
                  [](Armatures& s) { arm(s.a)->setChildArmature(s.a); },
                  [](Armatures& s) { return arm(s.a)->getChildArmature() == nullptr; }},
        LoopRoute{"TwoArmaturesBySetChildArmature", [](Armatures& s) { arm(s.a)->setChildArmature(s.b); },
                  [](Armatures& s) { edge(s.b)->setChildArmature(s.a); },
                  [](Armatures& s)
                  { return edge(s.b)->getChildArmature() == nullptr && arm(s.a)->getChildArmature() == s.b; }}),
    [](const ::testing::TestParamInfo<LoopRoute>& info) { return std::string(info.param.name); });
