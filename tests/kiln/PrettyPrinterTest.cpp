/*
 * Checks the exact text a KLPrettyPrinter builds when it visits arrays, dictionaries, sets,
 * integer-keyed dictionaries and plain objects. The fixture's dump helper runs the visitor from a
 * chosen starting indent level and returns the collected string. TearDown pops the shared
 * autorelease pool manager after each test.
 */
#include "kiln/base/KLArray.h"
#include "kiln/base/KLAutoreleasePool.h"
#include "kiln/base/KLBool.h"
#include "kiln/base/KLDataVisitor.h"
#include "kiln/base/KLDictionary.h"
#include "kiln/base/KLDouble.h"
#include "kiln/base/KLInteger.h"
#include "kiln/base/KLSet.h"
#include "kiln/base/KLString.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace kiln;

namespace
{

class PrettyPrinterTest : public ::testing::Test
{
protected:
    void TearDown() override { KLPoolManager::sharedPoolManager()->pop(); }

    // `level` sets the starting indent; for example, level 1 adds one tab before every line, as
    // the second check of FlatArray shows.
    static std::string dump(KLObject* p, int level = 0)
    {
        KLPrettyPrinter printer(level);
        p->acceptVisitor(printer);
        return printer.getResult();
    }
};

TEST_F(PrettyPrinterTest, FlatArray)
{
    KLArray* arr = KLArray::create();
    arr->addObject(KLInteger::create(5));
    arr->addObject(KLString::create("a"));
    EXPECT_EQ(dump(arr), "\n<array>\n\t00: 5\n\t01: a\n</array>");
    EXPECT_EQ(dump(arr, 1), "\n\t<array>\n\t\t00: 5\n\t\t01: a\n\t</array>");
}

TEST_F(PrettyPrinterTest, NestedTree)
{
    KLDictionary* dict = KLDictionary::create();
    dict->setObject(KLBool::create(true), "flag");
    dict->setObject(KLDouble::create(1.5), "ratio");
    KLArray* list = KLArray::create();
    list->addObject(KLBool::create(false));
    list->addObject(KLString::create("x"));
    dict->setObject(list, "list");
    KLDictionary* inner = KLDictionary::create();
    inner->setObject(KLInteger::create(-7), "n");
    dict->setObject(inner, "inner");

    // A nested container opens on a new line after "key: " and is indented one level deeper, and
    // doubles print with six decimals, so 1.5 prints as 1.500000.
    EXPECT_EQ(dump(dict), "\n<dict>\n"
                          "\tflag: true\n"
                          "\tratio: 1.500000\n"
                          "\tlist: \n\t<array>\n\t\t00: false\n\t\t01: x\n\t</array>\n"
                          "\tinner: \n\t<dict>\n\t\tn: -7\n\t</dict>\n"
                          "</dict>");
}

TEST_F(PrettyPrinterTest, SetsIntegerKeysAndOtherObjects)
{
    // The set is made with new rather than create(), so the test releases it itself.
    KLSet* set = new KLSet();
    KLObject* member = KLString::create("only");
    set->addObject(member);
    // Set members print without an index or key, and this output alone ends with a newline.
    EXPECT_EQ(dump(set), "\n<set>\n\tonly\n</set>\n");
    set->release();

    KLDictionary* byInt = KLDictionary::create();
    byInt->setObject(KLInteger::create(1), intptr_t{3});
    // An integer key prints as an empty name before the colon.
    EXPECT_EQ(dump(byInt), "\n<dict>\n\t: 1\n</dict>");

    KLObject* plain = new KLObject();
    char address[32];
    std::snprintf(address, sizeof(address), "%p", static_cast<void*>(plain));
    // An object with no printable form prints as its address in %p form.
    EXPECT_EQ(dump(plain), address);
    plain->release();

    KLPrettyPrinter printer;
    KLInteger::create(1)->acceptVisitor(printer);
    printer.clear();
    EXPECT_EQ(printer.getResult(), "");
    // An empty array still prints a blank line between its tags.
    EXPECT_EQ(dump(KLArray::create()), "\n<array>\n\n</array>");
}

} // namespace
