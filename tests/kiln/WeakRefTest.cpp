#include "kiln/base/KLObject.h"
#include "kiln/base/KLWeakRef.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace kiln;

namespace
{

// A listener that records what it hears and what its weak reference to itself says while
// it is torn down; its call may run a hook.
class Listener : public KLObject
{
public:
    explicit Listener(std::vector<std::string>& log) : m_log(log), m_self(this) {}
    ~Listener() override { m_log.push_back(m_self.get() == nullptr ? "gone before teardown" : "alive in teardown"); }

    void hear(int value)
    {
        m_log.push_back("heard " + std::to_string(value));
        if (onHear)
        {
            onHear();
        }
        // Members are still there after the hook, whatever it let go of.
        m_log.push_back("after hook " + std::to_string(retainCount()));
    }

    std::function<void()> onHear;

private:
    std::vector<std::string>& m_log;
    KLWeakRef<Listener> m_self;
};

TEST(WeakRefTest, AnswersNullFromTheMomentTheLastReferenceGoes)
{
    std::vector<std::string> log;
    auto* listener = new Listener(log);
    KLWeakRef<Listener> weak(listener);
    KLWeakRef<Listener> copy = weak;
    KLWeakRef<KLObject> asBase(listener);
    listener->retain();
    listener->release();
    EXPECT_EQ(weak.get(), listener);
    EXPECT_FALSE(weak.expired());

    listener->release();
    EXPECT_EQ(log, (std::vector<std::string>{"gone before teardown"}));
    EXPECT_EQ(weak.get(), nullptr);
    EXPECT_EQ(copy.get(), nullptr);
    EXPECT_EQ(asBase.get(), nullptr);
    EXPECT_TRUE(weak.expired());

    KLWeakRef<Listener> none;
    EXPECT_EQ(none.get(), nullptr);
    EXPECT_FALSE(none.expired());
}

TEST(WeakRefTest, AnObjectDeletedDirectlyOrOnTheStackStillClearsItsReferences)
{
    std::vector<std::string> log;
    KLWeakRef<Listener> weak;
    {
        Listener onStack(log);
        weak = &onStack;
        EXPECT_NE(weak.get(), nullptr);
    }
    EXPECT_EQ(weak.get(), nullptr);

    auto* deleted = new Listener(log);
    weak = deleted;
    delete deleted;
    EXPECT_EQ(weak.get(), nullptr);
}

TEST(WeakRefTest, CallHoldsTheTargetForTheCallAndNeverCallsOneThatWent)
{
    std::vector<std::string> log;
    auto* listener = new Listener(log);
    KLWeakRef<Listener> weak(listener);
    // The callee lets go of itself and of the reference that called it.
    auto* held = new KLWeakRef<Listener>(listener);
    listener->onHear = [&]
    {
        delete held;
        listener->release();
    };
    EXPECT_TRUE(held->call(&Listener::hear, 1));
    EXPECT_EQ(log, (std::vector<std::string>{"heard 1", "after hook 1", "gone before teardown"}));

    EXPECT_FALSE(weak.call(&Listener::hear, 2));
    EXPECT_EQ(log.size(), 3u);
    EXPECT_FALSE(KLWeakRef<Listener>().call(&Listener::hear, 3));
}

} // namespace
