// The text-input dispatcher: who is listed, who is attached, and where typed text and the
// keyboard's notifications go.

#include "kiln/input/KLIMEDispatcher.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

using namespace kiln;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace
{

// Records every call in a log shared by all probes of a test, prefixed with its name.
class Probe : public KLIMEDelegate
{
public:
    Probe(std::string name, std::vector<std::string>& log) : m_name(std::move(name)), m_log(log) {}

    bool canAttach = true;
    bool canDetach = true;

    bool canAttachWithIME() override { return canAttach; }
    bool canDetachWithIME() override { return canDetach; }
    void didAttachWithIME() override { record("didAttach"); }
    void didDetachWithIME() override
    {
        // The attachment is already gone: typed text from here reaches nobody.
        KLIMEDispatcher::sharedDispatcher()->dispatchInsertText("x", 1);
        record("didDetach");
    }
    void insertText(const char* text, int len) override { record("insert:" + std::string(text, len)); }
    void deleteBackward() override { record("delete"); }
    void keyboardWillShow(KLIMEKeyboardNotificationInfo&) override { record("willShow"); }
    void keyboardDidShow(KLIMEKeyboardNotificationInfo&) override { record("didShow"); }
    void keyboardWillHide(KLIMEKeyboardNotificationInfo&) override { record("willHide"); }
    void keyboardDidHide(KLIMEKeyboardNotificationInfo& info) override
    {
        record("didHide:" + std::to_string(static_cast<int>(info.end.size.height)));
    }

private:
    void record(const std::string& what) { m_log.push_back(m_name + "." + what); }

    std::string m_name;
    std::vector<std::string>& m_log;
};

// A delegate that keeps the base class's answers.
class Plain : public KLIMEDelegate
{
};

KLIMEDispatcher* dispatcher()
{
    return KLIMEDispatcher::sharedDispatcher();
}

TEST(IMEDispatcher, NotificationsReachEveryDelegateNewestFirstAndListedOnce)
{
    std::vector<std::string> log;
    Probe a("a", log);
    Probe b("b", log);
    dispatcher()->addDelegate(&a);
    dispatcher()->addDelegate(nullptr);
    ASSERT_TRUE(b.attachWithIME());
    log.clear();

    KLIMEKeyboardNotificationInfo info{KLRect(0, 0, 1, 1), KLRect(0, 0, 320, 216), 0.25f};
    dispatcher()->dispatchKeyboardWillShow(info);
    dispatcher()->dispatchKeyboardDidShow(info);
    dispatcher()->dispatchKeyboardWillHide(info);
    dispatcher()->dispatchKeyboardDidHide(info);

    EXPECT_THAT(log, ElementsAre("b.willShow", "a.willShow", "b.didShow", "a.didShow", "b.willHide", "a.willHide",
                                 "b.didHide:216", "a.didHide:216"));
    ASSERT_TRUE(b.detachWithIME());
}

TEST(IMEDispatcher, TextAndDeletionsGoToTheAttachedDelegateOnly)
{
    std::vector<std::string> log;
    Probe a("a", log);
    Probe b("b", log);

    dispatcher()->dispatchInsertText("no one", 6);
    ASSERT_TRUE(a.attachWithIME());
    dispatcher()->dispatchInsertText("hello", 3);
    dispatcher()->dispatchInsertText("ignored", 0);
    dispatcher()->dispatchInsertText("ignored", -1);
    dispatcher()->dispatchInsertText(nullptr, 4);
    dispatcher()->dispatchDeleteBackward();

    EXPECT_THAT(log, ElementsAre("a.didAttach", "a.insert:hel", "a.delete"));
    ASSERT_TRUE(a.detachWithIME());
}

TEST(IMEDispatcher, AttachAndDetachFollowTheVetoesAndChangeStateBeforeTheCallbacks)
{
    std::vector<std::string> log;
    Probe a("a", log);
    Probe b("b", log);
    Plain plain;

    // The base class answers no to both questions.
    EXPECT_FALSE(plain.attachWithIME());

    // A delegate outside the list cannot be attached; the attachment stays.
    ASSERT_TRUE(a.attachWithIME());
    dispatcher()->removeDelegate(&b);
    EXPECT_FALSE(b.attachWithIME());
    dispatcher()->addDelegate(&b);

    // The attached one refuses to go: nothing changes, no callback runs.
    a.canDetach = false;
    log.clear();
    EXPECT_FALSE(b.attachWithIME());
    EXPECT_FALSE(a.detachWithIME());
    EXPECT_FALSE(b.detachWithIME());
    EXPECT_THAT(log, IsEmpty());

    // The newcomer refuses to come: nothing changes either.
    a.canDetach = true;
    b.canAttach = false;
    EXPECT_FALSE(b.attachWithIME());
    EXPECT_THAT(log, IsEmpty());

    // Attaching the attached delegate again detaches and attaches it.
    EXPECT_TRUE(a.attachWithIME());
    b.canAttach = true;
    EXPECT_TRUE(b.attachWithIME());
    dispatcher()->dispatchInsertText("t", 1);
    EXPECT_TRUE(b.detachWithIME());
    dispatcher()->dispatchInsertText("u", 1);

    EXPECT_THAT(log,
                ElementsAre("a.didDetach", "a.didAttach", "a.didDetach", "b.didAttach", "b.insert:t", "b.didDetach"));
}

TEST(IMEDispatcher, DestroyingTheAttachedDelegateClearsTheAttachmentSilently)
{
    std::vector<std::string> log;
    Probe survivor("s", log);
    {
        auto doomed = std::make_unique<Probe>("d", log);
        ASSERT_TRUE(doomed->attachWithIME());
    }
    dispatcher()->dispatchInsertText("lost", 4);
    dispatcher()->dispatchDeleteBackward();
    KLIMEKeyboardNotificationInfo info{};
    dispatcher()->dispatchKeyboardWillHide(info);

    EXPECT_THAT(log, ElementsAre("d.didAttach", "s.willHide"));
    // With nothing attached, the survivor attaches on its own answer alone.
    EXPECT_TRUE(survivor.attachWithIME());
    EXPECT_TRUE(survivor.detachWithIME());
}

// A probe whose answer to one question first runs a move of the keyboard, once (the move's own
// questions get the plain answer).
class Mover : public Probe
{
public:
    using Probe::Probe;

    std::function<void()> onCanDetach;
    std::function<void()> onCanAttach;

    bool canDetachWithIME() override { return runOnce(onCanDetach) && Probe::canDetachWithIME(); }
    bool canAttachWithIME() override { return runOnce(onCanAttach) && Probe::canAttachWithIME(); }

private:
    static bool runOnce(std::function<void()>& move)
    {
        std::function<void()> now = std::move(move);
        move = nullptr;
        if (now)
        {
            now();
        }
        return true;
    }
};

// Who moves the keyboard from inside the questions of b's attach, while a has it.
enum class MoveInQuestion
{
    OldOneGivesItToTheNewcomer,
    OldOneGivesItToAThird,
    NewcomerGivesItToAThird,
    OldOneLetsGo,
};

struct MoveInQuestionCase
{
    const char* title;
    MoveInQuestion move;
    bool attached;
    std::vector<std::string> log;
};

std::ostream& operator<<(std::ostream& os, const MoveInQuestionCase& c)
{
    return os << c.title;
}

class IMEMoveInQuestionTest : public ::testing::TestWithParam<MoveInQuestionCase>
{
};

// A move made from inside the questions stands: the delegate it gave the keyboard to keeps it,
// hears one attach and gets the typing, and every delegate that loses it hears so.
TEST_P(IMEMoveInQuestionTest, TheMoveStandsAndEachChangeIsHeardOnce)
{
    const MoveInQuestionCase& c = GetParam();
    std::vector<std::string> log;
    Mover a("a", log);
    Mover b("b", log);
    Probe third("c", log);
    ASSERT_TRUE(a.attachWithIME());
    log.clear();
    switch (c.move)
    {
    case MoveInQuestion::OldOneGivesItToTheNewcomer:
        a.onCanDetach = [&] { b.attachWithIME(); };
        break;
    case MoveInQuestion::OldOneGivesItToAThird:
        a.onCanDetach = [&] { third.attachWithIME(); };
        break;
    case MoveInQuestion::NewcomerGivesItToAThird:
        b.onCanAttach = [&] { third.attachWithIME(); };
        break;
    case MoveInQuestion::OldOneLetsGo:
        a.onCanDetach = [&] { a.detachWithIME(); };
        break;
    }
    EXPECT_EQ(b.attachWithIME(), c.attached);
    dispatcher()->dispatchInsertText("t", 1);
    EXPECT_EQ(log, c.log);
    b.detachWithIME();
    third.detachWithIME();
}

const MoveInQuestionCase kMoveInQuestionCases[] = {
    {"OldOneGivesItToTheNewcomer", MoveInQuestion::OldOneGivesItToTheNewcomer, true,
     {"a.didDetach", "b.didAttach", "b.insert:t"}},
    {"OldOneGivesItToAThird", MoveInQuestion::OldOneGivesItToAThird, false,
     {"a.didDetach", "c.didAttach", "c.insert:t"}},
    {"NewcomerGivesItToAThird", MoveInQuestion::NewcomerGivesItToAThird, false,
     {"a.didDetach", "c.didAttach", "c.insert:t"}},
    {"OldOneLetsGo", MoveInQuestion::OldOneLetsGo, true, {"a.didDetach", "b.didAttach", "b.insert:t"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, IMEMoveInQuestionTest, ::testing::ValuesIn(kMoveInQuestionCases),
                         [](const ::testing::TestParamInfo<MoveInQuestionCase>& info) { return info.param.title; });

// A delegate that logs each keyboard notification as "<name>.notice" and its end as
// "<name>.gone", and can run a hook from inside the notification.
class Mortal : public KLIMEDelegate
{
public:
    Mortal(std::string name, std::vector<std::string>& log) : m_name(std::move(name)), m_log(log) {}
    ~Mortal() override { m_log.push_back(m_name + ".gone"); }

    void keyboardWillShow(KLIMEKeyboardNotificationInfo&) override { notice(); }
    void keyboardDidShow(KLIMEKeyboardNotificationInfo&) override { notice(); }
    void keyboardWillHide(KLIMEKeyboardNotificationInfo&) override { notice(); }
    void keyboardDidHide(KLIMEKeyboardNotificationInfo&) override { notice(); }

    std::function<void()> onNotice;

private:
    void notice()
    {
        m_log.push_back(m_name + ".notice");
        if (onNotice)
        {
            onNotice();
        }
    }

    std::string m_name;
    std::vector<std::string>& m_log;
};

enum class Notification
{
    WillShow,
    DidShow,
    WillHide,
    DidHide,
};

void post(Notification notification)
{
    KLIMEKeyboardNotificationInfo info{KLRect(0, 0, 320, 0), KLRect(0, 0, 320, 216), 0.25f};
    switch (notification)
    {
    case Notification::WillShow:
        dispatcher()->dispatchKeyboardWillShow(info);
        break;
    case Notification::DidShow:
        dispatcher()->dispatchKeyboardDidShow(info);
        break;
    case Notification::WillHide:
        dispatcher()->dispatchKeyboardWillHide(info);
        break;
    case Notification::DidHide:
        dispatcher()->dispatchKeyboardDidHide(info);
        break;
    }
}

// Who the first delegate to hear a notification deletes from inside it.
struct DeletionCase
{
    const char* title;
    std::vector<const char*> doomed;
    // The notification in which the deletions happen, then the next one.
    std::vector<std::string> firstPost;
    std::vector<std::string> nextPost;
};

// The delegates hear, newest first: "first", "second", "third".
const DeletionCase kDeletionCases[] = {
    {"DeletesItself",
     {"first"},
     {"first.notice", "first.gone", "second.notice", "third.notice"},
     {"second.notice", "third.notice"}},
    {"DeletesTheNext", {"second"}, {"first.notice", "second.gone", "third.notice"}, {"first.notice", "third.notice"}},
    {"DeletesEveryone", {"second", "third", "first"}, {"first.notice", "second.gone", "third.gone", "first.gone"}, {}},
};

class IMEDeletionTest : public ::testing::TestWithParam<std::tuple<DeletionCase, Notification>>
{
protected:
    ~IMEDeletionTest() override
    {
        for (auto& entry : delegates)
        {
            delete entry.second;
        }
    }

    // Newest first in the dispatcher's list: made last.
    void make(const char* name) { delegates.emplace_back(name, new Mortal(name, log)); }

    Mortal*& find(const std::string& name)
    {
        for (auto& entry : delegates)
        {
            if (entry.first == name)
            {
                return entry.second;
            }
        }
        throw std::logic_error("no delegate " + name);
    }

    std::vector<std::string> posted(Notification notification)
    {
        log.clear();
        post(notification);
        std::vector<std::string> out;
        out.swap(log);
        return out;
    }

    std::vector<std::string> log;
    std::vector<std::pair<std::string, Mortal*>> delegates;
};

TEST_P(IMEDeletionTest, EveryDelegateStillAliveHearsTheNotificationOnce)
{
    const DeletionCase& c = std::get<0>(GetParam());
    const Notification notification = std::get<1>(GetParam());
    for (const char* name : {"third", "second", "first"})
    {
        make(name);
    }
    find("first")->onNotice = [this, &c]
    {
        find("first")->onNotice = nullptr;
        for (const char* name : c.doomed)
        {
            Mortal*& doomed = find(name);
            delete doomed;
            doomed = nullptr;
        }
    };

    EXPECT_EQ(posted(notification), c.firstPost);
    EXPECT_EQ(posted(notification), c.nextPost);
}

std::string deletionCaseName(const ::testing::TestParamInfo<std::tuple<DeletionCase, Notification>>& info)
{
    static const char* const kNames[] = {"WillShow", "DidShow", "WillHide", "DidHide"};
    return std::string(std::get<0>(info.param).title) + "In" + kNames[static_cast<int>(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(Cases, IMEDeletionTest,
                         ::testing::Combine(::testing::ValuesIn(kDeletionCases),
                                            ::testing::Values(Notification::WillShow, Notification::DidShow,
                                                              Notification::WillHide, Notification::DidHide)),
                         deletionCaseName);

} // namespace
