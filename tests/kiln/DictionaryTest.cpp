/*
 * Tests KLDictionary, a reference-counting map that keeps keys in insertion order and whose key
 * kind, string or integer, is set by its first successful insertion. Most checks walk the map with
 * KLDICT_FOREACH through keysInOrder and read retain counts, which begin at one for a fresh
 * create() object and rise by one for each entry that holds it. The fixture pops the shared pool
 * after every test, so objects from create() do not outlive their test.
 */
#include "kiln/base/KLArray.h"
#include "kiln/base/KLAutoreleasePool.h"
#include "kiln/base/KLDictionary.h"
#include "kiln/base/KLInteger.h"
#include "kiln/base/KLString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kiln;

namespace
{

class DictionaryTest : public ::testing::Test
{
protected:
    void TearDown() override { KLPoolManager::sharedPoolManager()->pop(); }
};

// Collects the string key of each element in walk order; it reads getStrKey, so it fits only
// string-keyed dictionaries.
std::vector<std::string> keysInOrder(KLDictionary* dict)
{
    std::vector<std::string> keys;
    KLDictElement* el = nullptr;
    KLDICT_FOREACH(dict, el)
    {
        keys.push_back(el->getStrKey());
    }
    return keys;
}

using Keys = std::vector<std::string>;

TEST_F(DictionaryTest, StoringAnotherObjectKeepsTheKeysPlace)
{
    KLDictionary* dict = KLDictionary::create();
    KLString* a = KLString::create("A");
    KLString* b = KLString::create("B");
    KLString* c = KLString::create("C");
    dict->setObject(a, "a");
    dict->setObject(b, "b");
    dict->setObject(c, "c");
    EXPECT_EQ(keysInOrder(dict), (Keys{"a", "b", "c"}));
    // One reference comes from create(), the other from the dictionary's entry.
    EXPECT_EQ(a->retainCount(), 2u);

    // The same object again changes nothing, not even the order.
    dict->setObject(a, "a");
    EXPECT_EQ(keysInOrder(dict), (Keys{"a", "b", "c"}));
    EXPECT_EQ(a->retainCount(), 2u);

    KLString* a2 = KLString::create("A2");
    // Storing a different object under an existing key releases the old value (a drops back to 1)
    // and retains the new one, while the key keeps its first position.
    dict->setObject(a2, "a");
    EXPECT_EQ(keysInOrder(dict), (Keys{"a", "b", "c"}));
    EXPECT_EQ(dict->objectForKey("a"), a2);
    EXPECT_EQ(a->retainCount(), 1u);
    EXPECT_EQ(a2->retainCount(), 2u);
    EXPECT_EQ(dict->count(), 3u);

    KLArray* keys = dict->allKeys();
    ASSERT_NE(keys, nullptr);
    ASSERT_EQ(keys->count(), 3u);
    EXPECT_STREQ(static_cast<KLString*>(keys->objectAtIndex(0))->getCString(), "a");

    dict->removeObjectForKey("b");
    // Removing a key that is not there changes nothing.
    dict->removeObjectForKey("missing");
    EXPECT_EQ(keysInOrder(dict), (Keys{"a", "c"}));
    EXPECT_EQ(b->retainCount(), 1u);
}

// With nextKey, the visit to "a" stores "a+" under "b", and the visit to "b" stores "b+" under
// "c", so the later visits see those values; the visit to "c" writes to "a", which the walk has
// already passed.
TEST_F(DictionaryTest, AWalkThatStoresNewValuesVisitsEachEntryOnce)
{
    // Each visit stores a new value under its own key, or under the key the walk reaches next.
    for (bool nextKey : {false, true})
    {
        KLDictionary* dict = KLDictionary::create();
        for (const char* k : {"a", "b", "c"})
        {
            dict->setObject(KLString::create(k), k);
        }
        Keys seen;
        KLDictElement* el = nullptr;
        KLDICT_FOREACH(dict, el)
        {
            seen.push_back(std::string(el->getStrKey()) + "=" + static_cast<KLString*>(el->getObject())->getCString());
            // Stops the loop if a store makes the walk see entries again.
            if (seen.size() > 10)
            {
                break; // a walk that never ends
            }
            const std::string key = el->getStrKey();
            // Maps a to b, b to c and c back to a.
            const std::string target = nextKey ? (key == "a" ? "b" : key == "b" ? "c" : "a") : key;
            dict->setObject(KLString::create(key + "+"), target);
        }
        const Keys expected = nextKey ? Keys{"a=a", "b=a+", "c=b+"} : Keys{"a=a", "b=b", "c=c"};
        EXPECT_EQ(seen, expected) << (nextKey ? "next key" : "own key");
        EXPECT_EQ(keysInOrder(dict), (Keys{"a", "b", "c"}));
    }
}

TEST_F(DictionaryTest, TheFirstInsertionFixesTheKeyKindForGood)
{
    // An empty dictionary has no key kind yet: lookups of either kind find nothing, and allKeys
    // gives null rather than an empty array.
    KLDictionary* byInt = KLDictionary::create();
    EXPECT_EQ(byInt->objectForKey("x"), nullptr);
    EXPECT_EQ(byInt->objectForKey(intptr_t{1}), nullptr);
    EXPECT_EQ(byInt->allKeys(), nullptr);

    KLInteger* v = KLInteger::create(1);
    byInt->setObject(v, intptr_t{0x100000005});
    byInt->setObject(v, intptr_t{-2});
    EXPECT_EQ(byInt->getDictType(), KLDictionary::kKLDictInt);
    EXPECT_EQ(byInt->objectForKey(intptr_t{0x100000005}), v);
    // Keys are compared at the full intptr_t width, so 0x100000005 and 5 are different keys.
    EXPECT_EQ(byInt->objectForKey(intptr_t{5}), nullptr); // all 8 bytes count

    // A key of the other kind is neither stored nor found.
    byInt->setObject(v, "5");
    EXPECT_EQ(byInt->count(), 2u);
    EXPECT_EQ(byInt->objectForKey("5"), nullptr);
    // Two stored entries plus the creation reference; the rejected string-keyed insertion took no
    // reference.
    EXPECT_EQ(v->retainCount(), 3u);

    // Integer keys come back as 32-bit integers.
    KLArray* keys = byInt->allKeys();
    ASSERT_EQ(keys->count(), 2u);
    // 0x100000005 comes back as 5 because integer keys are returned narrowed to 32 bits.
    EXPECT_EQ(static_cast<KLInteger*>(keys->objectAtIndex(0))->getValue(), 5);
    EXPECT_EQ(static_cast<KLInteger*>(keys->objectAtIndex(1))->getValue(), -2);

    // Clearing releases every value but keeps the integer kind, so the string key "later" is still
    // rejected.
    byInt->removeAllObjects();
    EXPECT_EQ(byInt->count(), 0u);
    EXPECT_EQ(byInt->allKeys(), nullptr);
    EXPECT_EQ(v->retainCount(), 1u);
    byInt->setObject(v, "later");
    EXPECT_EQ(byInt->getDictType(), KLDictionary::kKLDictInt);
    EXPECT_EQ(byInt->count(), 0u);

    KLDictionary* byStr = KLDictionary::create();
    byStr->setObject(v, "k");
    byStr->setObject(v, intptr_t{7});
    // A null value is not stored.
    byStr->setObject(nullptr, "null");
    EXPECT_EQ(byStr->count(), 1u);
    EXPECT_EQ(byStr->objectForKey(intptr_t{7}), nullptr);
    EXPECT_EQ(byStr->getDictType(), KLDictionary::kKLDictStr);
}

TEST_F(DictionaryTest, ValueForKeyIsNeverNull)
{
    KLDictionary* dict = KLDictionary::create();
    dict->setObject(KLString::create("text"), "s");
    dict->setObject(KLInteger::create(3), "i");
    struct Case
    {
        const char* key;
        const char* value;
    };
    for (const Case& c : {Case{"s", "text"}, Case{"i", ""}, Case{"absent", ""}})
    {
        // Non-string values and missing keys both yield an empty string.
        KLString* v = dict->valueForKey(c.key);
        ASSERT_NE(v, nullptr) << c.key;
        EXPECT_STREQ(v->getCString(), c.value) << c.key;
    }
}

TEST_F(DictionaryTest, LongKeysAreFoundAgain)
{
    KLDictionary* dict = KLDictionary::create();
    const std::string head(300, 'k');
    const std::string longKey = head + "-one";
    // Ten x's followed by the last 256 characters of longKey: both keys end the same way, and they
    // must still be stored and found as two entries.
    const std::string sameTail = std::string(10, 'x') + longKey.substr(longKey.size() - 256);
    KLString* one = KLString::create("one");
    KLString* two = KLString::create("two");
    dict->setObject(one, longKey);
    dict->setObject(two, sameTail);
    EXPECT_EQ(dict->count(), 2u);
    EXPECT_EQ(dict->objectForKey(longKey), one);
    EXPECT_EQ(dict->objectForKey(sameTail), two);
    EXPECT_EQ(keysInOrder(dict), (Keys{longKey, sameTail}));

    dict->removeObjectForKey(longKey);
    EXPECT_EQ(dict->objectForKey(longKey), nullptr);
    EXPECT_EQ(one->retainCount(), 1u);
}

TEST_F(DictionaryTest, CopyHoldsCopiesOfTheValuesUnderTheSameKeys)
{
    KLDictionary* src = KLDictionary::create();
    src->setObject(KLString::create("1"), "one");
    KLDictionary* inner = KLDictionary::create();
    inner->setObject(KLString::create("deep"), "d");
    src->setObject(inner, "inner");
    src->setObject(KLInteger::create(2), "uncopyable");

    // The copy holds copies of the values: the nested dictionary is copied with its own values,
    // and the KLInteger under "uncopyable" does not appear in it.
    KLDictionary* copy = KLDictionary::createWithDictionary(src);
    EXPECT_EQ(keysInOrder(copy), (Keys{"one", "inner"}));
    KLString* one = static_cast<KLString*>(copy->objectForKey("one"));
    EXPECT_NE(one, src->objectForKey("one"));
    EXPECT_STREQ(one->getCString(), "1");
    // Held only by the copy, with no pool reference.
    EXPECT_EQ(one->retainCount(), 1u);
    KLDictionary* innerCopy = static_cast<KLDictionary*>(copy->objectForKey("inner"));
    EXPECT_NE(innerCopy, inner);
    EXPECT_NE(innerCopy->objectForKey("d"), inner->objectForKey("d"));
    EXPECT_STREQ(innerCopy->valueForKey("d")->getCString(), "deep");

    KLDictionary* byInt = KLDictionary::create();
    byInt->setObject(KLString::create("x"), intptr_t{42});
    // copy() returns a reference the caller owns, so it is released by hand below.
    KLDictionary* intCopy = static_cast<KLDictionary*>(byInt->copy());
    EXPECT_STREQ(static_cast<KLString*>(intCopy->objectForKey(intptr_t{42}))->getCString(), "x");
    intCopy->release();

    KLDictionary* undecided = static_cast<KLDictionary*>(KLDictionary::create()->copy());
    // Copying an empty dictionary keeps its key kind undecided.
    EXPECT_EQ(undecided->getDictType(), KLDictionary::kKLDictUnknown);
    undecided->release();
    EXPECT_EQ(KLDictionary::createWithDictionary(nullptr), nullptr);
}

TEST_F(DictionaryTest, WalkToleratesRemovingTheVisitedElement)
{
    KLDictionary* dict = KLDictionary::create();
    for (const char* k : {"a", "b", "c", "d"})
    {
        dict->setObject(KLString::create(k), k);
    }
    Keys seen;
    KLDictElement* el = nullptr;
    KLDICT_FOREACH(dict, el)
    {
        seen.push_back(el->getStrKey());
        if (seen.back() == "b" || seen.back() == "d")
        {
            // Removing the element being visited does not make the walk skip the next one: all
            // four keys are seen.
            dict->removeObjectForKey(el->getStrKey());
        }
    }
    EXPECT_EQ(seen, (Keys{"a", "b", "c", "d"}));
    EXPECT_EQ(keysInOrder(dict), (Keys{"a", "c"}));

    KLArray* toRemove = KLArray::create();
    toRemove->addObject(KLString::create("a"));
    // removeObjectsForKeys skips non-string entries and keys that are absent.
    toRemove->addObject(KLInteger::create(1)); // not a key text: skipped
    toRemove->addObject(KLString::create("zzz"));
    dict->removeObjectsForKeys(toRemove);
    EXPECT_EQ(keysInOrder(dict), (Keys{"c"}));
}

TEST_F(DictionaryTest, DestructionReleasesEveryValue)
{
    // Made with new, so nothing but its own release frees it.
    KLDictionary* dict = new KLDictionary();
    KLString* v = KLString::create("v");
    dict->setObject(v, "one");
    dict->setObject(v, "two");
    EXPECT_EQ(v->retainCount(), 3u);
    dict->release();
    // The dictionary's destruction released both entries that held v: 3 falls to 1.
    EXPECT_EQ(v->retainCount(), 1u);
}

TEST_F(DictionaryTest, UnreadableFilesGiveNull)
{
    // A missing file and a null path both give null, from either loader.
    EXPECT_EQ(KLDictionary::createWithContentsOfFile(ORLUNE_FIXTURES "base/no-such-file.plist"), nullptr);
    EXPECT_EQ(KLDictionary::createWithContentsOfFileThreadSafe(ORLUNE_FIXTURES "base/no-such-file.plist"), nullptr);
    EXPECT_EQ(KLDictionary::createWithContentsOfFile(nullptr), nullptr);
}

} // namespace
