#include "kiln/base/KLArray.h"
#include "kiln/base/KLAutoreleasePool.h"
#include "kiln/base/KLBool.h"
#include "kiln/base/KLDictionary.h"
#include "kiln/base/KLDouble.h"
#include "kiln/base/KLInteger.h"
#include "kiln/base/KLSet.h"
#include "kiln/base/KLString.h"
#include "kiln/platform/KLFileUtils.h"
#include "kiln/platform/linux/KLFileUtilsIOS.h"

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

using namespace kiln;

namespace
{

const std::string kPlists = ORLUNE_FIXTURES "files/plist/";

std::string makeTempDir()
{
    char templ[] = "/tmp/orlune-plist-XXXXXX";
    const char* dir = ::mkdtemp(templ);
    return dir != nullptr ? std::string(dir) + "/" : std::string();
}

std::string readFile(const std::string& path)
{
    std::string text;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
    {
        return "<missing>";
    }
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof(buffer), f)) > 0)
    {
        text.append(buffer, got);
    }
    std::fclose(f);
    return text;
}

std::vector<std::string> listDir(const std::string& dir)
{
    std::vector<std::string> names;
    DIR* d = ::opendir(dir.c_str());
    while (dirent* e = d != nullptr ? ::readdir(d) : nullptr)
    {
        std::string name = e->d_name;
        if (name != "." && name != "..")
        {
            names.push_back(name);
        }
    }
    if (d != nullptr)
    {
        ::closedir(d);
    }
    return names;
}

std::string bytes(std::initializer_list<int> values)
{
    std::string text;
    for (int value : values)
    {
        text += static_cast<char>(value);
    }
    return text;
}

// A binary property list of the given objects (object 0 is the root), with offsets of four
// bytes and references of `refWidth` bytes (big-endian).
std::string binaryPlist(const std::vector<std::string>& objects, int refWidth = 1)
{
    std::string body = "bplist00";
    std::vector<uint32_t> offsets;
    for (const std::string& object : objects)
    {
        offsets.push_back(static_cast<uint32_t>(body.size()));
        body += object;
    }
    uint64_t table = body.size();
    for (uint32_t offset : offsets)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
        {
            body += char((offset >> shift) & 0xFF);
        }
    }
    std::string trailer(32, '\0');
    trailer[6] = 4;
    trailer[7] = char(refWidth);
    for (int i = 0; i < 8; ++i)
    {
        trailer[8 + i] = char((uint64_t(objects.size()) >> (56 - 8 * i)) & 0xFF);
        trailer[24 + i] = char((table >> (56 - 8 * i)) & 0xFF);
    }
    return body + trailer;
}

// A compact text form of a converted tree: strings quoted, {k:v,...}, [a,...].
std::string dump(KLObject* object)
{
    if (auto* s = dynamic_cast<KLString*>(object))
    {
        return "\"" + std::string(s->getCString()) + "\"";
    }
    if (auto* a = dynamic_cast<KLArray*>(object))
    {
        std::string text = "[";
        for (unsigned int i = 0; i < a->count(); ++i)
        {
            text += (i ? "," : "") + dump(a->objectAtIndex(i));
        }
        return text + "]";
    }
    if (auto* d = dynamic_cast<KLDictionary*>(object))
    {
        std::string text = "{";
        KLDictElement* el = nullptr;
        KLDICT_FOREACH(d, el)
        {
            text += (text.size() > 1 ? "," : "") + std::string(el->getStrKey()) + ":" + dump(el->getObject());
        }
        return text + "}";
    }
    return object == nullptr ? "null" : "?";
}

class PropertyListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KLFileUtils::purgeFileUtils();
        fu = KLFileUtils::sharedFileUtils();
        temp = makeTempDir();
        ASSERT_FALSE(temp.empty());
    }

    void TearDown() override
    {
        KLFileUtils::purgeFileUtils();
        KLPoolManager::sharedPoolManager()->pop();
        std::filesystem::remove_all(temp);
    }

    // The dump of the dictionary read from a file; "null" when there is none.
    std::string readDictionary(const std::string& path)
    {
        KLDictionary* dict = fu->createKLDictionaryWithContentsOfFile(path);
        std::string text = dump(dict);
        if (dict != nullptr)
        {
            EXPECT_EQ(dict->retainCount(), 1u);
            dict->release();
        }
        return text;
    }

    KLFileUtils* fu = nullptr;
    std::string temp;
};

TEST_F(PropertyListTest, XmlAndBinaryConvertAlike)
{
    // Numbers and booleans become decimal text; dates and data are dropped; order is kept.
    const std::string expected = "{name:\"orlune\",count:\"42\",negative:\"-7\",ratio:\"0.5\",whole:\"2\","
                                 "yes:\"1\",no:\"0\",list:[\"a\",\"3\",[\"1\"],{k:\"v\"}],"
                                 "nested:{inner:{deep:\"x & <y>\"}}}";
    for (const char* file : {"sample.plist", "sample.bplist"})
    {
        EXPECT_EQ(readDictionary(kPlists + file), expected) << file;
    }
}

// The dump of whatever the bytes hold at the root; "null" when nothing could be read.
std::string dumpBytes(const std::string& bytes)
{
    auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    KLObject* root = KLFileUtilsIOS::createArrayWithData(data, bytes.size());
    if (root == nullptr)
    {
        root = KLFileUtilsIOS::createDictionaryWithData(data, bytes.size());
    }
    std::string text = dump(root);
    if (root != nullptr)
    {
        root->release();
    }
    return text;
}

TEST_F(PropertyListTest, XmlForms)
{
    struct Case
    {
        std::string xml;
        std::string expected;
    } cases[] = {
        {"\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!DOCTYPE plist [ <!ENTITY x \"y\"> ]>\n"
         "<plist version=\"1.0\"><!-- c --><array/></plist>",
         "[]"},
        {"<array><dict/><string/><true /><false></false><array></array></array>", "[{},\"\",\"1\",\"0\",[]]"},
        {"<array><string>a&lt;&amp;&#65;&#x42;&#x20AC;<![CDATA[<raw>]]><!-- gone -->z</string></array>",
         "[\"a<&AB\xE2\x82\xAC<raw>z\"]"},
        {"<array><string> keep  spaces </string></array>", "[\" keep  spaces \"]"},
        {"<array><integer> 18446744073709551615 </integer><integer>-9223372036854775808</integer>"
         "<integer>+5</integer><integer>0x1F</integer><integer>-0</integer></array>",
         "[\"18446744073709551615\",\"-9223372036854775808\",\"5\",\"31\",\"0\"]"},
        {"<array><real>1e3</real><real> 0.1 </real><real>-2.50</real><real>+inf</real></array>",
         "[\"1000\",\"0.1\",\"-2.5\",\"inf\"]"},
        {"<dict><key>a</key><date>2020-01-01T00:00:00Z</date><key>b</key><data>AAE=</data>"
         "<key>a</key><string>again</string></dict>",
         "{a:\"again\"}"},
        // Malformed numbers and structure make the whole list unreadable.
        {"<array><integer>18446744073709551616</integer></array>", "null"},
        {"<array><integer>-9223372036854775809</integer></array>", "null"},
        {"<array><integer>12abc</integer></array>", "null"},
        {"<array><integer></integer></array>", "null"},
        {"<array><real>1.5x</real></array>", "null"},
        {"<array><true>yes</true></array>", "null"},
        {"<array><string>a</array>", "null"},
        {"<array></array><array></array>", "null"},
        {"<plist><array/><array/></plist>", "null"},
        {"<array>text</array>", "null"},
        {"<array><string>&unknown;</string></array>", "null"},
        {"<!-- never closed <array/>", "null"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(dumpBytes(c.xml), c.expected) << c.xml;
    }
}

TEST_F(PropertyListTest, BinaryForms)
{
    std::string longText(20, 'x');
    struct Case
    {
        const char* what;
        std::vector<std::string> objects; // object 0 is the root
        std::string expected;
    } cases[] = {
        {"integers of 1, 2, 4, 8 and 16 bytes",
         {bytes({0xA5, 1, 2, 3, 4, 5}), bytes({0x10, 0xFF}), bytes({0x11, 0x01, 0x00}),
          bytes({0x12, 0xFF, 0xFF, 0xFF, 0xFF}), bytes({0x13, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF9}),
          bytes({0x14, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})},
         "[\"255\",\"256\",\"4294967295\",\"-7\",\"18446744073709551615\"]"},
        {"reals of 4 and 8 bytes",
         {bytes({0xA2, 1, 2}), bytes({0x22, 0x3D, 0xCC, 0xCC, 0xCD}), bytes({0x23, 0x40, 0, 0, 0, 0, 0, 0, 0})},
         "[\"0.10000000149011612\",\"2\"]"},
        {"utf-16 with a surrogate pair and a lone surrogate",
         {bytes({0xA1, 1}), bytes({0x64, 0x00, 0x41, 0xD8, 0x3D, 0xDE, 0x00, 0xDC, 0x00})},
         "[\"A\xF0\x9F\x98\x80\xEF\xBF\xBD\"]"},
        {"long string with a separate count",
         {bytes({0xA1, 1}), bytes({0x5F, 0x10, 20}) + longText},
         "[\"" + longText + "\"]"},
        {"null, fill, uid, date and data are dropped",
         {bytes({0xA5, 1, 2, 3, 4, 5}), bytes({0x00}), bytes({0x0F}), bytes({0x80, 0x01}),
          bytes({0x33, 0, 0, 0, 0, 0, 0, 0, 0}), bytes({0x42, 0xAB, 0xCD})},
         "[]"},
        {"dictionary with an ascii and a utf-16 key",
         {bytes({0xD2, 1, 2, 3, 4}), bytes({0x51, 'a'}), bytes({0x61, 0x00, 'b'}), bytes({0x09}), bytes({0x08})},
         "{a:\"1\",b:\"0\"}"},
        {"integer of 32 bytes", {bytes({0xA1, 1}), bytes({0x15}) + std::string(32, '\0')}, "null"},
        {"integer beyond 64 bits",
         {bytes({0xA1, 1}), bytes({0x14, 0, 0, 0, 0, 0, 0, 0, 1}) + std::string(8, '\0')},
         "null"},
        {"real of 2 bytes", {bytes({0xA1, 1}), bytes({0x21, 0, 0})}, "null"},
        {"unknown marker", {bytes({0xA1, 1}), bytes({0x70})}, "null"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(dumpBytes(binaryPlist(c.objects)), c.expected) << c.what;
    }
}

TEST_F(PropertyListTest, ASinglePrecisionRealReadsAlikeInBothForms)
{
    // The float nearest 0.1, stored in 4 bytes by a binary list and written out in XML.
    const std::string expected = "[\"0.10000000149011612\"]";
    EXPECT_EQ(dumpBytes(binaryPlist({bytes({0xA1, 1}), bytes({0x22, 0x3D, 0xCC, 0xCC, 0xCD})})), expected);
    EXPECT_EQ(dumpBytes("<array><real>0.10000000149011612</real></array>"), expected);
}

TEST_F(PropertyListTest, ArrayReader)
{
    struct Case
    {
        std::string file;
        std::string expected;
    } cases[] = {
        {kPlists + "array.plist", "[\"x\",\"1\",{k:\"v\"}]"},
        {kPlists + "sample.plist", "[]"}, // a dictionary is no array
        {kPlists + "missing.plist", "[]"},
    };
    for (const Case& c : cases)
    {
        KLArray* array = fu->createKLArrayWithContentsOfFile(c.file);
        ASSERT_NE(array, nullptr) << c.file;
        EXPECT_EQ(dump(array), c.expected) << c.file;
        EXPECT_EQ(array->retainCount(), 1u);
        array->release();
    }
    EXPECT_EQ(readDictionary(kPlists + "array.plist"), "null");
    EXPECT_EQ(readDictionary(kPlists + "missing.plist"), "null");
}

TEST_F(PropertyListTest, WriteThenReadBack)
{
    KLDictionary* dict = KLDictionary::create();
    KLDictionary* inner = KLDictionary::create();
    KLArray* list = KLArray::create();
    KLDictionary* byNumber = KLDictionary::create();
    byNumber->setObject(KLString::create("lost"), 7);
    list->addObject(KLString::create("one"));
    list->addObject(KLInteger::create(5));
    list->addObject(KLArray::create());
    KLSet* set = new KLSet();
    list->addObject(set); // no property-list counterpart: left out
    set->release();
    inner->setObject(KLString::create("<&>\"'"), "escaped");
    inner->setObject(list, "list");
    dict->setObject(KLString::create("value"), "key");
    dict->setObject(inner, "inner");
    dict->setObject(KLInteger::create(-3), "number");
    dict->setObject(KLDouble::create(0.1), "ratio");
    dict->setObject(KLBool::create(true), "yes");
    dict->setObject(KLBool::create(false), "no");
    dict->setObject(byNumber, "integer keys");

    const std::string path = temp + "out.plist";
    ASSERT_TRUE(fu->writeToFile(dict, path));
    EXPECT_EQ(readFile(path).rfind("<?xml", 0), 0u);
    EXPECT_EQ(readDictionary(path), "{key:\"value\",inner:{escaped:\"<&>\"'\",list:[\"one\",\"5\",[]]},"
                                    "number:\"-3\",ratio:\"0.1\",yes:\"1\",no:\"0\",integer keys:{}}");
    EXPECT_EQ(listDir(temp), std::vector<std::string>{"out.plist"});

    // The same through the dictionary's own file reader.
    KLDictionary* viaDictionary = KLDictionary::createWithContentsOfFile(path.c_str());
    ASSERT_NE(viaDictionary, nullptr);
    EXPECT_STREQ(viaDictionary->valueForKey("key")->getCString(), "value");

    ASSERT_TRUE(fu->writeToFile(nullptr, path));
    EXPECT_EQ(readDictionary(path), "{}");
}

TEST_F(PropertyListTest, SavedNumbersKeepTheirKindForOtherReaders)
{
    struct Case
    {
        const char* key;
        KLObject* value;
        plist_type kind;
        double number;
    } cases[] = {
        {"least", KLInteger::create(-2147483647 - 1), PLIST_UINT, -2147483648.0},
        {"most", KLInteger::create(2147483647), PLIST_UINT, 2147483647.0},
        {"real", KLDouble::create(-0.1), PLIST_REAL, -0.1},
        {"huge", KLDouble::create(1e300), PLIST_REAL, 1e300},
        {"true", KLBool::create(true), PLIST_BOOLEAN, 1},
        {"false", KLBool::create(false), PLIST_BOOLEAN, 0},
    };
    KLDictionary* dict = KLDictionary::create();
    for (const Case& c : cases)
    {
        dict->setObject(c.value, c.key);
    }
    const std::string path = temp + "numbers.plist";
    ASSERT_TRUE(fu->writeToFile(dict, path));

    // Read by libplist, which keeps the kind of every value.
    const std::string xml = readFile(path);
    plist_t root = nullptr;
    plist_from_xml(xml.data(), static_cast<uint32_t>(xml.size()), &root);
    ASSERT_NE(root, nullptr);
    for (const Case& c : cases)
    {
        plist_t node = plist_dict_get_item(root, c.key);
        ASSERT_NE(node, nullptr) << c.key;
        EXPECT_EQ(plist_get_node_type(node), c.kind) << c.key;
        uint64_t integer = 0;
        double real = 0;
        uint8_t truth = 0;
        plist_get_uint_val(node, &integer);
        plist_get_real_val(node, &real);
        plist_get_bool_val(node, &truth);
        const double number = c.kind == PLIST_UINT   ? static_cast<double>(static_cast<int64_t>(integer))
                              : c.kind == PLIST_REAL ? real
                                                     : truth;
        EXPECT_EQ(number, c.number) << c.key;
    }
    plist_free(root);
}

TEST_F(PropertyListTest, CorruptBytesGiveNull)
{
    std::string binary = readFile(kPlists + "sample.bplist");
    std::string xml = readFile(kPlists + "sample.plist");
    std::string deep;
    for (int i = 0; i < 5000; ++i)
    {
        deep += "<array>";
    }
    std::vector<std::string> nested;
    for (int i = 0; i < 999; ++i)
    {
        nested.push_back(bytes({0xA1, (i + 1) >> 8, (i + 1) & 0xFF}));
    }
    nested.push_back(bytes({0xA0}));
    std::string deepBinary = binaryPlist(nested, 2);
    std::vector<std::string> shared;
    for (int i = 0; i < 40; ++i)
    {
        shared.push_back(bytes({0xA2, 0, i + 1, 0, i + 1}));
    }
    shared.push_back(bytes({0x50}));
    std::string sharedBinary = binaryPlist(shared, 2);
    struct Case
    {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"garbage", "this is no property list"},
        {"half xml", xml.substr(0, xml.size() / 2)},
        {"bad tag", "<plist><dict><key>a</key><bogus/></dict></plist>"},
        {"binary header only", "bplist00"},
        {"truncated binary", binary.substr(0, binary.size() - 10)},
        {"binary body damaged", binary.substr(0, 8) + std::string(binary.size() - 8, '\xff')},
        {"deep nesting", "<plist>" + deep + "</plist>"},
        {"zero byte in xml", std::string("<plist><dict><key>a\0b</key><string>v</string></dict></plist>", 60)},
        {"bad entity", "<plist><string>&#0;</string></plist>"},
        {"key without value", "<plist><dict><key>a</key></dict></plist>"},
        {"unknown element", "<plist><dict><key>a</key><blob/></dict></plist>"},
        // Binary lists built by hand: an object referring to itself, nesting beyond any real
        // file, and 40 levels of two references to the same child (2^40 values if expanded).
        {"binary cycle", binaryPlist({bytes({0xA1, 0x00})})},
        {"binary deep nesting", deepBinary},
        {"binary shared references", sharedBinary},
        // 17 KB on disk that would expand into 512 MiB: few values, each a long string.
        {"binary shared strings", readFile(kPlists + "fan-out.bplist")},
        {"binary ref out of range", binaryPlist({bytes({0xA1, 0x05})})},
        {"binary count past end", binaryPlist({bytes({0xAF, 0x10, 0x7F})})},
        {"binary key not a string", binaryPlist({bytes({0xD1, 0x01, 0x01}), bytes({0x10, 0x01})})},
    };
    for (const Case& c : cases)
    {
        auto* bytes = reinterpret_cast<const unsigned char*>(c.bytes.data());
        KLDictionary* dict = KLFileUtilsIOS::createDictionaryWithData(bytes, c.bytes.size());
        KLArray* array = KLFileUtilsIOS::createArrayWithData(bytes, c.bytes.size());
        EXPECT_EQ(dict, nullptr) << c.what;
        EXPECT_EQ(array, nullptr) << c.what;
        if (dict != nullptr)
        {
            dict->release();
        }
        if (array != nullptr)
        {
            array->release();
        }
    }
    EXPECT_EQ(KLFileUtilsIOS::createDictionaryWithData(nullptr, 10), nullptr);

    // A zero character in a binary key is legal; the key ends there, as keys are C strings.
    std::string zeroKey = readFile(kPlists + "zero-key.bplist");
    KLDictionary* dict = KLFileUtilsIOS::createDictionaryWithData(
        reinterpret_cast<const unsigned char*>(zeroKey.data()), zeroKey.size());
    EXPECT_EQ(dump(dict), "{a:\"v\"}");
    if (dict != nullptr)
    {
        dict->release();
    }
}

TEST_F(PropertyListTest, FailedWriteReportsFalseAndKeepsOldFile)
{
    KLDictionary* dict = KLDictionary::create();
    std::string big(4096, 'x');
    dict->setObject(KLString::create(big), "big");

    // Missing folder, and a directory in the way of the target.
    EXPECT_FALSE(fu->writeToFile(dict, temp + "no-such-folder/out.plist"));
    ASSERT_EQ(::mkdir((temp + "taken").c_str(), 0700), 0);
    EXPECT_FALSE(fu->writeToFile(dict, temp + "taken"));

    // A write cut short by the file-size limit (works whatever the user's rights are).
    const std::string path = temp + "old.plist";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("old content", f);
    std::fclose(f);
    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    bool written = fu->writeToFile(dict, path);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(readFile(path), "old content");
    std::vector<std::string> left = listDir(temp);
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"old.plist", "taken"})); // no temporary file left behind
}

} // namespace
