#include "kiln/base/KLDelegateRef.h"
#include "kiln/base/KLObject.h"
#include "kiln/base/KLWeakRef.h"
#include "tests/common/ScribblingArena.h"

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
    // GCC follows the deleted pointer into the reference and warns that get() may hand it back;
    // the record the reference asks first says the object has gone.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuse-after-free"
    EXPECT_EQ(weak.get(), nullptr);
#pragma GCC diagnostic pop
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

// What the listener does on its call; kept outside it, since it goes in the call.
std::function<void()> s_onClose;

class ClosingListener : public KLObject, public KLTrackedDelegate
{
public:
    void close(int /*unused*/) { s_onClose(); }
};

// A form that owns its listener by value, ordinary composition, in memory that shows any write
// made to it once it has gone. The listener closes the form from its own call.
struct Form
{
    static void* operator new(std::size_t size) { return kiln::test::ScribblingArena::allocate(size); }
    static void operator delete(void* pForm) { kiln::test::ScribblingArena::free(pForm); }

    ClosingListener listener;
};

// Through a weak reference's call and a delegate reference's hold: the listener that went with
// its form in the call is not touched afterwards, while one on the heap is held as before.
TEST(WeakRefTest, AHoldNeverTouchesATargetThatWentWithItsOwnerDuringTheCall)
{
    for (const bool throughDelegateRef : {false, true})
    {
        SCOPED_TRACE(throughDelegateRef ? "delegate reference" : "weak reference");
        auto closeThrough = [throughDelegateRef](ClosingListener* pListener)
        {
            if (throughDelegateRef)
            {
                KLDelegateRef<ClosingListener> ref;
                ref = pListener;
                const auto held = ref.hold();
                ASSERT_TRUE(held);
                held->close(0);
            }
            else
            {
                EXPECT_TRUE(KLWeakRef<ClosingListener>(pListener).call(&ClosingListener::close, 0));
            }
        };

        auto* form = new Form();
        s_onClose = [&form]
        {
            delete form;
            form = nullptr;
        };
        closeThrough(&form->listener);
        EXPECT_EQ(form, nullptr);
        EXPECT_TRUE(kiln::test::ScribblingArena::freedAndUntouched());

        auto* onHeap = new ClosingListener();
        s_onClose = [onHeap] { onHeap->release(); };
        const KLWeakRef<ClosingListener> weak(onHeap);
        closeThrough(onHeap);
        EXPECT_EQ(weak.get(), nullptr) << "the hold let go of the listener that let go of itself";
    }
}

} // namespace
