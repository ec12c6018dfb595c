#include "kiln/script/KLScriptSupport.h"

#include "kiln/base/KLAutoreleasePool.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace kiln;

TEST(ScriptSupport, NoScriptEngineIsInstalled)
{
    KLScriptEngineManager* manager = KLScriptEngineManager::sharedManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(KLScriptEngineManager::sharedManager(), manager);
    EXPECT_EQ(manager->getScriptEngine(), nullptr);
}

// Entry ids come from one process-wide counter; the check runs in a fresh process so that
// entries made by other tests cannot move the start.
TEST(ScriptSupport, EntryIdsCountFromOne)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            int first = 0;
            int second = 0;
            {
                KLScriptHandlerEntry a(0);
                KLScriptHandlerEntry b(7);
                first = a.getEntryId();
                second = b.getEntryId();
            }
            std::exit(first == 1 && second == 2 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");

    KLScriptHandlerEntry a(3);
    KLScriptHandlerEntry b(4);
    EXPECT_GE(a.getEntryId(), 1);
    EXPECT_EQ(b.getEntryId(), a.getEntryId() + 1);
    EXPECT_EQ(a.getHandler(), 3);
}

TEST(ScriptSupport, TouchEntryIsCreatedAutoreleasedWithItsValues)
{
    KLPoolManager::sharedPoolManager()->push();
    KLTouchScriptHandlerEntry* entry = KLTouchScriptHandlerEntry::create(42, true, -128, false);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->retainCount(), 1u);
    EXPECT_EQ(entry->getAutoreleaseCount(), 1u);
    EXPECT_EQ(entry->getHandler(), 42);
    EXPECT_TRUE(entry->isMultiTouches());
    EXPECT_EQ(entry->getPriority(), -128);
    EXPECT_FALSE(entry->getSwallowsTouches());
    EXPECT_GE(entry->getEntryId(), 1);

    const KLTouchScriptHandlerEntry* other = KLTouchScriptHandlerEntry::create(0, false, 5, true);
    EXPECT_FALSE(other->isMultiTouches());
    EXPECT_EQ(other->getPriority(), 5);
    EXPECT_TRUE(other->getSwallowsTouches());
    EXPECT_EQ(other->getEntryId(), entry->getEntryId() + 1);

    // Draining destroys both; an entry holding a handler must not reach for the missing engine.
    KLPoolManager::sharedPoolManager()->pop();
}
