/*
 * Checks the reference-counted array, the plain pointer array and the set. It covers capacity
 * growth, the one reference each container keeps per element, lookup by identity, order under
 * insertion and removal, deep copy, and walk macros that survive changes mid-walk. Tracked objects
 * write their name to a shared log when destroyed, so destruction order can be compared. Objects
 * made with create are autoreleased, and the fixture drains them in TearDown. Retain counts in the
 * tests include the one reference each object starts with.
 */
#include "kiln/base/KLArray.h"
#include "kiln/base/KLAutoreleasePool.h"
#include "kiln/base/KLInteger.h"
#include "kiln/base/KLSet.h"
#include "kiln/base/KLString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace kiln;

namespace
{

// Holds the log by reference, so the log must outlive the object; the fixture's member does.
class Tracked : public KLObject
{
public:
    Tracked(std::vector<std::string>& log, std::string name) : m_log(log), m_name(std::move(name)) {}
    ~Tracked() override { m_log.push_back(m_name); }

private:
    std::vector<std::string>& m_log;
    std::string m_name;
};

using Log = std::vector<std::string>;

// Every test drains what it autoreleased, so leaks and double frees show up in the sanitizers.
class ContainerTest : public ::testing::Test
{
protected:
    void TearDown() override { KLPoolManager::sharedPoolManager()->pop(); }

    std::vector<std::string> log;
};

// Copies the elements in index order so whole arrays can be compared at once.
std::vector<KLObject*> elements(KLArray* arr)
{
    std::vector<KLObject*> out;
    for (unsigned int i = 0; i < arr->count(); ++i)
    {
        out.push_back(arr->objectAtIndex(i));
    }
    return out;
}

TEST_F(ContainerTest, ArrayCapacityStartsAtOneDoublesAndNeverShrinks)
{
    struct Case
    {
        unsigned int requested;
        unsigned int added;
        unsigned int capacity;
    };
    // Requested 0 still gives capacity 1. A fifth element doubles 4 to 8. Starting from 3, seven
    // elements double it to 6 and then 12. removeAllObjects never gives capacity back.
    const Case cases[] = {{0, 0, 1}, {0, 1, 1}, {0, 2, 2}, {4, 4, 4}, {4, 5, 8}, {3, 7, 12}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "capacity " << c.requested << ", " << c.added << " added");
        KLArray* arr = KLArray::createWithCapacity(c.requested);
        for (unsigned int i = 0; i < c.added; ++i)
        {
            arr->addObject(KLInteger::create(static_cast<int>(i)));
        }
        EXPECT_EQ(arr->count(), c.added);
        EXPECT_EQ(arr->capacity(), c.capacity);
        arr->removeAllObjects();
        EXPECT_EQ(arr->count(), 0u);
        EXPECT_EQ(arr->capacity(), c.capacity);
    }
    EXPECT_EQ(KLArray::create()->capacity(), 1u);
}

TEST_F(ContainerTest, ArrayHoldsOneReferencePerElementAndReleasesLastFirst)
{
    KLArray* arr = new KLArray();
    Tracked* a = new Tracked(log, "a");
    Tracked* b = new Tracked(log, "b");
    Tracked* c = new Tracked(log, "c");
    for (Tracked* t : {a, b, c})
    {
        // After add the count is 2; the release leaves the array as sole owner, so
        // removeAllObjects destroys the elements, last added first.
        arr->addObject(t);
        EXPECT_EQ(t->retainCount(), 2u);
        t->release();
    }
    arr->addObject(nullptr); // refused: a null slot would end every walk
    EXPECT_EQ(arr->count(), 3u);

    arr->removeAllObjects();
    EXPECT_EQ(log, (Log{"c", "b", "a"}));

    // init starts over, also releasing what the array held.
    arr->addObject(new Tracked(log, "d"));
    // Dropping new's reference leaves d held only by the array, so init destroys it.
    arr->lastObject()->release();
    EXPECT_TRUE(arr->init());
    EXPECT_EQ(log.back(), "d");
    EXPECT_EQ(arr->count(), 0u);
    arr->release();
}

TEST_F(ContainerTest, ArrayLookupsAreByIdentity)
{
    KLArray* arr = KLArray::create();
    EXPECT_EQ(arr->lastObject(), nullptr);
    KLString* x = KLString::create("x");
    KLString* sameText = KLString::create("x");
    arr->addObject(x);
    // Duplicates are allowed; indexOfObject reports the first slot, 0.
    arr->addObject(x);
    EXPECT_EQ(arr->indexOfObject(x), 0u);
    EXPECT_TRUE(arr->containsObject(x));
    // A string with equal text but a different object is not found.
    EXPECT_EQ(arr->indexOfObject(sameText), KL_INVALID_INDEX);
    EXPECT_FALSE(arr->containsObject(sameText));
    EXPECT_EQ(arr->lastObject(), x);
}

TEST_F(ContainerTest, ArrayInsertRemoveAndReplaceKeepOrderAndCounts)
{
    KLArray* arr = KLArray::create();
    KLObject* a = KLInteger::create(1);
    KLObject* b = KLInteger::create(2);
    KLObject* c = KLInteger::create(3);
    arr->addObject(b);
    arr->insertObject(a, 0);
    // Index 2 equals the count, so this insert appends.
    arr->insertObject(c, 2);
    EXPECT_EQ(elements(arr), (std::vector<KLObject*>{a, b, c}));

    // Replacing an element by itself keeps it alive and its count unchanged.
    arr->replaceObjectAtIndex(1, b);
    // Two references: the one it started with and the array's.
    EXPECT_EQ(b->retainCount(), 2u);
    EXPECT_EQ(elements(arr), (std::vector<KLObject*>{a, b, c}));

    arr->replaceObjectAtIndex(1, c);
    EXPECT_EQ(b->retainCount(), 1u);
    // Three references for c: its own and one per slot.
    EXPECT_EQ(c->retainCount(), 3u);
    EXPECT_EQ(elements(arr), (std::vector<KLObject*>{a, c, c}));

    // Without release the reference goes to the caller.
    arr->removeObjectAtIndex(0, false);
    // With release false the array hands its reference over, leaving a at 2 until the test
    // releases it.
    EXPECT_EQ(a->retainCount(), 2u);
    a->release();
    // Removes a single occurrence of c, leaving one slot and c at count 2.
    arr->removeObject(c);
    EXPECT_EQ(elements(arr), (std::vector<KLObject*>{c}));
    arr->removeObject(a); // absent: nothing
    EXPECT_EQ(arr->count(), 1u);
    EXPECT_EQ(c->retainCount(), 2u);
}

TEST_F(ContainerTest, ArrayCopyIsDeepAndLeavesOutUncopyableElements)
{
    KLArray* src = KLArray::create();
    src->addObject(KLString::create("one"));
    src->addObject(new Tracked(log, "plain")); // a class without copy
    src->lastObject()->release();
    src->addObject(KLString::create("two"));

    // Each element is copied. Tracked has no copy, so the result holds only the two strings,
    // neither shared with the source.
    KLArray* copy = KLArray::createWithArray(src);
    ASSERT_EQ(copy->count(), 2u);
    for (unsigned int i = 0; i < 2; ++i)
    {
        KLString* original = static_cast<KLString*>(src->objectAtIndex(i == 0 ? 0 : 2));
        KLString* copied = static_cast<KLString*>(copy->objectAtIndex(i));
        EXPECT_NE(copied, original);
        EXPECT_TRUE(copied->isEqual(original));
        // Each copy is held by the new array alone.
        EXPECT_EQ(copied->retainCount(), 1u);
    }
    EXPECT_EQ(KLArray::createWithArray(nullptr), nullptr);
}

TEST_F(ContainerTest, ArrayWalksStopAtTheEndAndSurviveRemovals)
{
    KLArray* arr = KLArray::create();
    for (int i = 0; i < 5; ++i)
    {
        arr->addObject(KLInteger::create(i));
    }
    std::vector<int> seen;
    KLObject* obj = nullptr;
    KLARRAY_FOREACH(arr, obj)
    {
        seen.push_back(static_cast<KLInteger*>(obj)->getValue());
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4}));

    // Back to front, removing the odd elements as they are visited.
    seen.clear();
    // Walking backward, removing the current element never moves the ones still ahead, so all five
    // are seen and 0, 2 and 4 remain.
    KLARRAY_FOREACH_REVERSE(arr, obj)
    {
        int v = static_cast<KLInteger*>(obj)->getValue();
        seen.push_back(v);
        if (v % 2 == 1)
        {
            arr->removeObject(obj);
        }
    }
    EXPECT_EQ(seen, (std::vector<int>{4, 3, 2, 1, 0}));
    EXPECT_EQ(arr->count(), 3u);

    // Clearing the array inside a forward walk ends the walk.
    seen.clear();
    // After the first element the array is empty, so the walk ends there.
    KLARRAY_FOREACH(arr, obj)
    {
        seen.push_back(static_cast<KLInteger*>(obj)->getValue());
        arr->removeAllObjects();
    }
    EXPECT_EQ(seen, (std::vector<int>{0}));

    KLArray* none = nullptr;
    KLARRAY_FOREACH(none, obj)
    {
        ADD_FAILURE() << "a null array has no elements";
    }
}

TEST_F(ContainerTest, PlainPointerArrayKeepsAFreeSlot)
{
    int values[4] = {0, 1, 2, 3};
    // Capacity 0 becomes 1. Appending makes count 1 and capacity 2, inserting makes count 2 and
    // capacity 4, and the next append makes count 3 at capacity 4. The array grows as soon as
    // count reaches capacity, so a free slot always remains.
    klCArray* arr = klCArrayNew(0);
    EXPECT_EQ(arr->capacity, 1u);
    klCArrayAppendValue(arr, &values[1]);
    EXPECT_EQ(arr->capacity, 2u);
    klCArrayInsertValueAtIndex(arr, &values[0], 0);
    EXPECT_EQ(arr->capacity, 4u);
    klCArrayAppendValue(arr, &values[2]);
    EXPECT_EQ(arr->count, 3u);
    EXPECT_LT(arr->count, arr->capacity);
    EXPECT_EQ(arr->items[0], &values[0]);
    EXPECT_EQ(arr->items[2], &values[2]);

    EXPECT_TRUE(klCArrayContainsValue(arr, &values[1]));
    // Removal shifts later items down, so [&0, &1, &2] becomes [&0, &2].
    klCArrayRemoveValue(arr, &values[1]);
    klCArrayRemoveValue(arr, &values[3]); // absent: nothing
    EXPECT_FALSE(klCArrayContainsValue(arr, &values[1]));
    EXPECT_EQ(arr->count, 2u);
    EXPECT_EQ(arr->items[1], &values[2]);
    klCArrayRemoveAllValues(arr);
    EXPECT_EQ(arr->count, 0u);
    klCArrayFree(arr);
    // Freeing null is accepted.
    klCArrayFree(nullptr);
}

TEST_F(ContainerTest, SetHoldsOneReferencePerMemberInAddressOrder)
{
    KLSet* set = new KLSet();
    std::vector<KLObject*> objects;
    for (int i = 0; i < 6; ++i)
    {
        objects.push_back(KLInteger::create(i));
    }
    // Insert in an order unrelated to the addresses.
    for (int i : {3, 0, 5, 1, 4, 2})
    {
        // Insertion order is unrelated to the addresses the set orders by.
        set->addObject(objects[i]);
    }
    // Re-adding a member takes no extra reference and null is ignored, leaving 6 members and
    // objects[0] at 2.
    set->addObject(objects[0]);
    set->addObject(nullptr);
    EXPECT_EQ(set->count(), 6u);
    EXPECT_EQ(objects[0]->retainCount(), 2u);

    // Iteration yields the members in increasing pointer order, compared here with std::less.
    std::vector<KLObject*> walked(set->begin(), set->end());
    std::vector<KLObject*> sorted = objects;
    std::sort(sorted.begin(), sorted.end(), std::less<KLObject*>());
    EXPECT_EQ(walked, sorted);

    KLObject* stranger = KLInteger::create(9);
    // Removing a non-member neither releases it nor changes the set.
    set->removeObject(stranger);
    EXPECT_EQ(stranger->retainCount(), 1u);
    EXPECT_FALSE(set->containsObject(stranger));
    set->removeObject(objects[0]);
    EXPECT_EQ(objects[0]->retainCount(), 1u);
    EXPECT_FALSE(set->containsObject(objects[0]));
    EXPECT_TRUE(set->containsObject(objects[1]));

    // The copy starts at count 1 and retains each of the 5 members, so objects[1] reaches 3 (its
    // own, the set's and the copy's) and returns to 1 once both sets are released.
    KLSet* copy = set->copy();
    EXPECT_EQ(copy->retainCount(), 1u);
    EXPECT_EQ(copy->count(), 5u);
    EXPECT_EQ(objects[1]->retainCount(), 3u);
    copy->release();
    set->release();
    EXPECT_EQ(objects[1]->retainCount(), 1u);
}

} // namespace
