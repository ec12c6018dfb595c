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
#include "kiln/platform/linux/KLPropertyListReader.h"
// The fuzz targets' reading of lists, which the reader's measure decides.
#include "fuzz/PropertyListFuzzSupport.h"

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unordered_map>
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
// bytes and references of `refWidth` bytes (big-endian). `padding` goes before the first object
// and again before the offset table. An empty object starts where the next one does.
std::string binaryPlist(const std::vector<std::string>& objects, int refWidth = 1, const std::string& padding = "")
{
    std::string body = "bplist00" + padding;
    std::vector<uint32_t> offsets;
    for (const std::string& object : objects)
    {
        offsets.push_back(static_cast<uint32_t>(body.size()));
        body += object;
    }
    body += padding;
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

// A value for the test's own writers: a string, an integer, a boolean or an array.
struct Value
{
    enum Kind
    {
        String,
        Integer,
        Boolean,
        Array
    } kind;
    std::string text;
    int64_t number = 0;
    std::vector<Value> items;
};

Value integerValue(int64_t number)
{
    return Value{Value::Integer, "", number, {}};
}

std::string bigEndian(uint64_t value, size_t width)
{
    std::string out;
    for (size_t i = width; i-- > 0;)
    {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
    return out;
}

// The fewest of 1, 2, 4 or 8 bytes that hold `value`.
size_t widthFor(uint64_t value)
{
    return value <= 0xFF ? 1 : value <= 0xFFFF ? 2 : value <= 0xFFFFFFFF ? 4 : 8;
}

// The binary form as a writer that shares equal values writes it (Python's plistlib shares
// equal numbers and strings, and one list object placed twice): each distinct value is stored
// once, and every further place it appears in is one more reference to it.
class SharingBinaryWriter
{
public:
    std::string write(const Value& root)
    {
        const uint64_t top = store(root);
        const size_t refWidth = widthFor(m_objects.size());
        std::string body = "bplist00";
        std::vector<uint64_t> offsets;
        for (const Object& object : m_objects)
        {
            offsets.push_back(body.size());
            body += object.head;
            for (uint64_t ref : object.refs)
            {
                body += bigEndian(ref, refWidth);
            }
        }
        const uint64_t table = body.size();
        const size_t offsetWidth = widthFor(table);
        for (uint64_t offset : offsets)
        {
            body += bigEndian(offset, offsetWidth);
        }
        return body + std::string(6, '\0') + char(offsetWidth) + char(refWidth) + bigEndian(m_objects.size(), 8) +
               bigEndian(top, 8) + bigEndian(table, 8);
    }

private:
    struct Object
    {
        std::string head; // marker, count and inline bytes
        std::vector<uint64_t> refs;
    };

    static std::string counted(int kind, uint64_t count)
    {
        if (count < 15)
        {
            return std::string(1, char(kind << 4 | int(count)));
        }
        const size_t width = widthFor(count);
        const int exponent = width == 1 ? 0 : width == 2 ? 1 : width == 4 ? 2 : 3;
        return std::string(1, char(kind << 4 | 0xF)) + char(0x10 | exponent) + bigEndian(count, width);
    }

    uint64_t store(const Value& value)
    {
        Object object;
        switch (value.kind)
        {
        case Value::String:
            object.head = counted(0x5, value.text.size()) + value.text;
            break;
        case Value::Integer:
        {
            const size_t width = value.number < 0 ? 8 : widthFor(uint64_t(value.number));
            const int exponent = width == 1 ? 0 : width == 2 ? 1 : width == 4 ? 2 : 3;
            object.head = char(0x10 | exponent) + bigEndian(uint64_t(value.number), width);
            break;
        }
        case Value::Boolean:
            object.head = value.number != 0 ? "\x09" : "\x08";
            break;
        case Value::Array:
            object.head = counted(0xA, value.items.size());
            for (const Value& item : value.items)
            {
                object.refs.push_back(store(item));
            }
            break;
        }
        std::string identity = object.head;
        for (uint64_t ref : object.refs)
        {
            identity += bigEndian(ref, 8);
        }
        auto found = m_ids.find(identity);
        if (found != m_ids.end())
        {
            return found->second;
        }
        m_objects.push_back(std::move(object));
        return m_ids.emplace(std::move(identity), m_objects.size() - 1).first->second;
    }

    std::unordered_map<std::string, uint64_t> m_ids;
    std::vector<Object> m_objects;
};

void appendXml(const Value& value, std::string& xml)
{
    switch (value.kind)
    {
    case Value::String:
        xml += "<string>" + value.text + "</string>";
        return;
    case Value::Integer:
        xml += "<integer>" + std::to_string(value.number) + "</integer>";
        return;
    case Value::Boolean:
        xml += value.number != 0 ? "<true/>" : "<false/>";
        return;
    case Value::Array:
        xml += "<array>";
        for (const Value& item : value.items)
        {
            appendXml(item, xml);
        }
        xml += "</array>";
        return;
    }
}

// Whether two converted lists hold equal strings in equal arrays.
bool sameStringsAndArrays(KLObject* a, KLObject* b)
{
    auto* aText = dynamic_cast<KLString*>(a);
    auto* bText = dynamic_cast<KLString*>(b);
    if (aText != nullptr || bText != nullptr)
    {
        return aText != nullptr && bText != nullptr && std::string(aText->getCString()) == bText->getCString();
    }
    auto* aArray = dynamic_cast<KLArray*>(a);
    auto* bArray = dynamic_cast<KLArray*>(b);
    if (aArray == nullptr || bArray == nullptr || aArray->count() != bArray->count())
    {
        return false;
    }
    for (unsigned int i = 0; i < aArray->count(); ++i)
    {
        if (!sameStringsAndArrays(aArray->objectAtIndex(i), bArray->objectAtIndex(i)))
        {
            return false;
        }
    }
    return true;
}

Value arrayOf(std::vector<Value> items)
{
    return Value{Value::Array, "", 0, std::move(items)};
}

// The lists of a game that repeat a few values many times.
Value levelGrid()
{
    // 512 x 512 cells: walls at both ends of each row, a floor under the last.
    Value wall = arrayOf(std::vector<Value>(512, integerValue(0)));
    wall.items.front() = wall.items.back() = integerValue(1);
    Value grid = arrayOf(std::vector<Value>(511, wall));
    grid.items.push_back(arrayOf(std::vector<Value>(512, integerValue(1))));
    return grid;
}

Value tileIds()
{
    Value tiles = arrayOf({});
    tiles.items.reserve(262144);
    for (int i = 0; i < 262144; ++i)
    {
        tiles.items.push_back(integerValue((i * 7 + i / 512) % 16));
    }
    return tiles;
}

Value booleans()
{
    Value flags = arrayOf({});
    flags.items.reserve(400000);
    for (int i = 0; i < 400000; ++i)
    {
        flags.items.push_back(Value{Value::Boolean, "", i % 3 == 0, {}});
    }
    return flags;
}

Value copiesOfOneString()
{
    return arrayOf(std::vector<Value>(300000, Value{Value::String, "grass", 0, {}}));
}

TEST_F(PropertyListTest, ListsThatShareEqualValuesLoadAsTheirXmlFormsDo)
{
    struct Case
    {
        const char* what;
        Value (*make)();
    } cases[] = {
        {"a level grid of 512 x 512 cells", levelGrid},
        {"262,144 tile ids from 0 to 15", tileIds},
        {"400,000 booleans", booleans},
        {"300,000 copies of one string", copiesOfOneString},
    };
    for (const Case& c : cases)
    {
        const Value list = c.make();
        const std::string binary = SharingBinaryWriter().write(list);
        std::string xml;
        appendXml(list, xml);
        KLArray* fromXml =
            KLFileUtilsIOS::createArrayWithData(reinterpret_cast<const unsigned char*>(xml.data()), xml.size());
        KLArray* fromBinary =
            KLFileUtilsIOS::createArrayWithData(reinterpret_cast<const unsigned char*>(binary.data()), binary.size());
        ASSERT_NE(fromXml, nullptr) << c.what;
        EXPECT_NE(fromBinary, nullptr) << c.what << ": " << binary.size() << " bytes";
        EXPECT_TRUE(fromBinary != nullptr && sameStringsAndArrays(fromBinary, fromXml)) << c.what;
        fromXml->release();
        if (fromBinary != nullptr)
        {
            fromBinary->release();
        }
    }
}

TEST_F(PropertyListTest, ALevelGridWrittenByPythonLoads)
{
    // plistlib stores the row that the grid repeats once, and the number in its cells once.
    std::string row = "[";
    for (int i = 0; i < 512; ++i)
    {
        row += i != 0 ? ",\"0\"" : "\"0\"";
    }
    row += "]";
    std::string expected = "{cells:[";
    for (int i = 0; i < 512; ++i)
    {
        expected += (i != 0 ? "," : "") + row;
    }
    expected += "]}";
    const std::string loaded = readDictionary(kPlists + "level-grid.bplist");
    EXPECT_TRUE(loaded == expected) << "read as " << loaded.substr(0, 20);
}

// Objects of a list with two-byte references: `levels` arrays from index `first` on, each
// holding the next one twice, the last one holding object `leaf` twice; 2^levels copies of the
// leaf when expanded.
std::vector<std::string> doublingArrays(int first, int levels, int leaf)
{
    std::vector<std::string> arrays;
    for (int i = 0; i < levels; ++i)
    {
        const int next = i + 1 < levels ? first + i + 1 : leaf;
        arrays.push_back(bytes({0xA2, next >> 8, next & 0xFF, next >> 8, next & 0xFF}));
    }
    return arrays;
}

// A string object of `length` letters.
std::string longString(uint32_t length)
{
    return bytes({0x5F, 0x12}) + bigEndian(length, 4) + std::string(length, 'x');
}

// An array object of `count` two-byte references to object `index`.
std::string copiesOf(int index, int count)
{
    std::string refs;
    for (int i = 0; i < count; ++i)
    {
        refs += bytes({index >> 8, index & 0xFF});
    }
    return bytes({0xAF, 0x11, count >> 8, count & 0xFF}) + refs;
}

// What may expand is bounded by the bytes the objects reached from the root take, with their
// references and offset-table entries; bytes that nothing reads, or that several entries
// share, buy nothing.
TEST_F(PropertyListTest, OnlyTheBytesOfReachedObjectsRaiseTheBound)
{
    // 12 levels of doubling down to a string of 75,000 letters: 4096 copies, about 294 MiB.
    std::vector<std::string> fanOut = doublingArrays(0, 12, 12);
    fanOut.push_back(longString(75000));
    std::vector<std::string> unreferenced = fanOut;
    unreferenced.push_back(longString(4 << 20));
    // A root holding the fan-out and 64 entries of the offset table that all point at its string.
    std::vector<std::string> sharedEntries = {bytes({0xAF, 0x10, 65, 0, 1})};
    for (int i = 13; i <= 76; ++i)
    {
        sharedEntries[0] += bytes({0, i});
    }
    for (const std::string& array : doublingArrays(1, 12, 76))
    {
        sharedEntries.push_back(array);
    }
    sharedEntries.resize(76); // 63 empty objects, which start where the string does
    sharedEntries.push_back(longString(75000));
    struct Case
    {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"the fan-out", binaryPlist(fanOut, 2)},
        {"the fan-out between 4 MiB of zeros (half before its objects, half after)",
         binaryPlist(fanOut, 2, std::string(2 << 20, '\0'))},
        {"the fan-out beside a 4 MiB string that nothing references", binaryPlist(unreferenced, 2)},
        {"the fan-out whose string 64 table entries point at", binaryPlist(sharedEntries, 2)},
    };
    for (const Case& c : cases)
    {
        KLArray* array =
            KLFileUtilsIOS::createArrayWithData(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size());
        EXPECT_EQ(array, nullptr) << c.what;
        if (array != nullptr)
        {
            array->release();
        }
    }
}

// Above the least that any list may take, the text of a string counts each time a reference
// reaches it, against 256 times the bytes the list takes. Measured here without that least, so
// that the lists stay small.
TEST_F(PropertyListTest, AListsOwnBytesBoundWhatItExpandsInto)
{
    const std::string zeros(1 << 20, '\0');
    struct Case
    {
        const char* what;
        std::string bytes;
        bool loads;
    } cases[] = {
        // Text, references and entries take 16.8 KB, which allows 4.3 MB; 3.3 MB are built.
        {"200 copies of a 16 KiB string", binaryPlist({copiesOf(1, 200), longString(16384)}, 2), true},
        // 17 KB allow 4.35 MB; 5 MB would be built.
        {"300 copies of a 16 KiB string", binaryPlist({copiesOf(1, 300), longString(16384)}, 2), false},
        {"300 copies of a 16 KiB string between 2 MiB of zeros",
         binaryPlist({copiesOf(1, 300), longString(16384)}, 2, zeros), false},
    };
    for (const Case& c : cases)
    {
        KLObject* root = klPropertyListRead(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size(), 0);
        EXPECT_EQ(root != nullptr, c.loads) << c.what;
        if (root != nullptr)
        {
            EXPECT_EQ(static_cast<KLArray*>(root)->count(), 200u) << c.what;
            root->release();
        }
    }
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
    std::vector<std::string> fanOut = {bytes({0xD1, 1, 2}), bytes({0x51, 'k'})};
    for (int i = 3; i <= 17; ++i)
    {
        fanOut.push_back(bytes({0xA2, i, i}));
    }
    fanOut.push_back(bytes({0x5F, 0x11, 0xEA, 0x60}) + std::string(60000, 'x'));
    std::string fuzzerFanOut = binaryPlist(fanOut);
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
        // The fuzzer's find: 15 levels of arrays holding the next one twice, down to one string
        // of 60,000 bytes; 60 KB on disk that would expand into 2^15 copies of it (2 GB).
        {"binary shared strings found by the fuzzer", fuzzerFanOut},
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

// The fuzz targets whose loaders read lists from files with the usual least leave out only the
// binary lists that would expand past the targets' own least of 4 MiB, which would take the
// loaders seconds. Every other file reaches the loaders, damaged lists above all, which they
// must refuse; the targets once left out every binary list that did not read. A read with the
// targets' least refuses each list of the table.
TEST_F(PropertyListTest, FuzzTargetsLeaveOutOnlyTheListsPastTheirLeast)
{
    const std::string binary = readFile(kPlists + "sample.bplist");
    // 10 levels of doubling down to a string of 10,000 letters: 1024 copies, about 10 MiB, which
    // the usual least builds.
    std::vector<std::string> fanOut = doublingArrays(0, 10, 10);
    fanOut.push_back(longString(10000));
    // The same under a dictionary whose key is no string: damaged, and past the least.
    std::vector<std::string> damagedFanOut = {bytes({0xD1, 0, 1, 0, 2}), bytes({0x10, 0x01})};
    for (const std::string& array : doublingArrays(2, 10, 12))
    {
        damagedFanOut.push_back(array);
    }
    damagedFanOut.push_back(longString(10000));
    struct Case
    {
        const char* what;
        std::string bytes;
        bool handedOn;
    } cases[] = {
        {"binary header only", "bplist00", true},
        {"truncated binary", binary.substr(0, binary.size() - 10), true},
        {"binary body damaged", binary.substr(0, 8) + std::string(binary.size() - 8, '\xff'), true},
        {"binary cycle", binaryPlist({bytes({0xA1, 0x00})}), true},
        {"binary ref out of range", binaryPlist({bytes({0xA1, 0x05})}), true},
        {"binary count past end", binaryPlist({bytes({0xAF, 0x10, 0x7F})}), true},
        {"binary key not a string", binaryPlist({bytes({0xD1, 0x01, 0x01}), bytes({0x10, 0x01})}), true},
        {"a fan-out into 10 MiB", binaryPlist(fanOut, 2), false},
        {"a fan-out into 10 MiB under a key that is no string", binaryPlist(damagedFanOut, 2), false},
        {"binary shared strings", readFile(kPlists + "fan-out.bplist"), false},
    };
    for (const Case& c : cases)
    {
        auto* data = reinterpret_cast<const unsigned char*>(c.bytes.data());
        KLObject* root = kiln::fuzz::readPropertyList(data, c.bytes.size());
        EXPECT_EQ(root, nullptr) << c.what;
        if (root != nullptr)
        {
            root->release();
        }
        EXPECT_EQ(kiln::fuzz::withinFuzzLeastExpansion(data, c.bytes.size()), c.handedOn) << c.what;
    }
    const std::string fanOutBytes = binaryPlist(fanOut, 2);
    KLArray* built = klPropertyListRootAs<KLArray>(
        klPropertyListRead(reinterpret_cast<const unsigned char*>(fanOutBytes.data()), fanOutBytes.size()));
    EXPECT_NE(built, nullptr) << "the fan-out with the usual least";
    if (built != nullptr)
    {
        built->release();
    }
    // Lists that read go to the loaders too.
    for (const std::string& list : {binary, readFile(kPlists + "sample.plist")})
    {
        EXPECT_TRUE(
            kiln::fuzz::withinFuzzLeastExpansion(reinterpret_cast<const unsigned char*>(list.data()), list.size()));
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
