// The binary container: what the loader answers for files of the test writer, stored and
// compressed, and that every kind of broken file is refused without reading outside it.
#include "extensions/Loom/reader/LoomLoader.h"
#include "tests/common/LoomTestWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace kiln
{
namespace test
{
namespace
{

using extension::LoomLoader;
using extension::LoomNode;

// One document that holds each value kind: a decimal and a negative number, both booleans, null, a
// string and an empty string, nested objects, and an array mixing plain values, an object and an
// inner array.
const char* const kDocument = R"({"version":"1.2.0.0","n":1.5,"i":-3,"t":true,"f":false,"z":null,"s":"text","e":"",
    "obj":{"a":1,"inner":{"b":"c"}},"arr":[1,"two",null,true,{"k":"v"},[3,4]]})";

// A failed write is only a non-fatal expectation carrying the writer's message; the buffer is
// still returned, so the load that follows fails as well.
std::vector<char> encode(const std::string& json, LoomTestWriter::Body body,
                         const LoomTestWriter& writer = LoomTestWriter())
{
    std::vector<char> file;
    std::string error;
    EXPECT_TRUE(writer.write(json, body, &file, &error)) << error;
    return file;
}

// name:kind=value[children], depth first.
std::string dump(LoomLoader* loader, LoomNode* node)
{
    // Each node prints as name, the number GetType gives and the value text; in kExpectedDump, 0
    // is null, 1 false, 2 true, 3 object, 4 array, 5 string and 6 number.
    std::string text =
        std::string(node->GetName(loader)) + ":" + std::to_string(node->GetType(loader)) + "=" + node->GetValue(loader);
    if (node->GetChildCount() > 0)
    {
        text += "[";
        for (int i = 0; i < node->GetChildCount(); ++i)
        {
            // GetChildArray gives the children as one contiguous run, so child i sits at the array
            // pointer plus i.
            text += (i > 0 ? "," : "") + dump(loader, node->GetChildArray(loader) + i);
        }
        text += "]";
    }
    return text;
}

// Reads four bytes little-endian, the last byte first: the bytes 01 02 00 00 give 2 after the
// second step and 513 (0x0201) at the end.
uint32_t u32(const std::vector<char>& file, std::size_t at)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
    {
        value = value << 8 | static_cast<unsigned char>(file[at + i]);
    }
    return value;
}

// Writes the low byte first, the inverse of u32; the vector must already hold at + 4 bytes, as
// nothing is resized.
void putU32(std::vector<char>& file, std::size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
    {
        file[at + i] = static_cast<char>(value >> (8 * i));
    }
}

// File offsets of a stored file's areas.
std::size_t nodeAt(const std::vector<char>& file, std::size_t slot)
{
    // Past the 88-byte header, the header word at 80 places the node area, whose records are 16
    // bytes each: with that word at 40, slot 2 starts at 88 + 40 + 32 = 160.
    return 88 + u32(file, 80) + 16 * slot;
}

std::size_t attributeAt(const std::vector<char>& file, std::size_t index)
{
    // The header word at 76 places the attribute records, 8 bytes each; byte 0 of a record is its
    // type code and bytes 4 to 7 hold its name's pool offset.
    return 88 + u32(file, 76) + 8 * index;
}

std::size_t poolAt(const std::vector<char>& file)
{
    // The header word at 84 places the string pool, to which node value offsets are added.
    return 88 + u32(file, 84);
}

// The root and array elements have empty names, except an object inside an array, which takes the
// array's name; true and false read as "1" and "0", and null as empty.
const char* const kExpectedDump = ":3=[version:5=1.2.0.0,n:6=1.5,i:6=-3,t:2=1,f:1=0,z:0=,s:5=text,e:5=,"
                                  "obj:3=[a:6=1,inner:3=[b:5=c]],"
                                  "arr:4=[:6=1,:5=two,:0=,:2=1,arr:3=[k:5=v],:4=[:6=3,:6=4]]]";

TEST(LoomLoaderTest, StoredAndCompressedFilesGiveTheDocumentBack)
{
    for (LoomTestWriter::Body body : {LoomTestWriter::Body::Stored, LoomTestWriter::Body::Compressed})
    {
        std::vector<char> file = encode(kDocument, body);
        LoomLoader loader;
        ASSERT_TRUE(loader.LoadFromBuffer(file.data(), file.size()));
        EXPECT_EQ(dump(&loader, loader.GetRootLoomNode()), kExpectedDump);

        // A stored body is read in place from the caller's buffer, while a compressed one is
        // inflated elsewhere; the header pointer is the caller's buffer in both forms.
        const char* data = reinterpret_cast<const char*>(loader.GetLoomObjectDescArray());
        const bool insideBuffer = data >= file.data() && data < file.data() + file.size();
        EXPECT_EQ(insideBuffer, body == LoomTestWriter::Body::Stored) << "a compressed body is inflated apart";
        EXPECT_EQ(loader.GetFileHeader(), reinterpret_cast<void*>(file.data()));
    }
}

TEST(LoomLoaderTest, ALoadedLoaderKeepsItsFirstFile)
{
    std::vector<char> first = encode(R"({"a":"first"})", LoomTestWriter::Body::Compressed);
    std::vector<char> second = encode(R"({"a":"second"})", LoomTestWriter::Body::Stored);
    LoomLoader loader;
    ASSERT_TRUE(loader.LoadFromBuffer(first.data(), first.size()));
    // The second load reports success, yet the tree below is still that of the first file.
    EXPECT_TRUE(loader.LoadFromBuffer(second.data(), second.size()));
    EXPECT_EQ(dump(&loader, loader.GetRootLoomNode()), ":3=[a:5=first]");
}

TEST(LoomLoaderTest, AStringNullReadsEmptyAndIsRewrittenInPlace)
{
    std::vector<char> file = encode(R"({"s":"null","n":"null"})", LoomTestWriter::Body::Stored);
    file[attributeAt(file, 1)] = 'T'; // "n" becomes a number whose text is "null"
    LoomLoader loader;
    ASSERT_TRUE(loader.LoadFromBuffer(file.data(), file.size()));
    LoomNode* members = loader.GetRootLoomNode()->GetChildArray(&loader);
    // The pool position of "s"'s text in the caller's buffer, which a stored load reads in place.
    const std::size_t stringText = poolAt(file) + members[0].valueOffset();
    EXPECT_STREQ(members[0].GetValue(&loader), "");
    // The first read of a string whose text is "null" writes a terminator over its first byte in
    // the caller's own buffer.
    EXPECT_EQ(file[stringText], '\0');
    // A second read stays empty, now from the rewritten text.
    EXPECT_STREQ(members[0].GetValue(&loader), "");
    // A number whose text is "null" keeps its text; only the string kind is rewritten.
    EXPECT_STREQ(members[1].GetValue(&loader), "null");
    EXPECT_EQ(members[1].GetType(&loader), 6);
}

TEST(LoomLoaderTest, TheTextDecidesFalseAndTrue)
{
    std::vector<char> file = encode(R"({"a":false,"b":true,"c":"0x","d":"yes"})", LoomTestWriter::Body::Stored);
    file[attributeAt(file, 0)] = 'P'; // true by code, "0" by text
    file[attributeAt(file, 1)] = 'O'; // false by code, "1" by text
    file[attributeAt(file, 2)] = 'P';
    file[attributeAt(file, 3)] = 'O';
    LoomLoader loader;
    ASSERT_TRUE(loader.LoadFromBuffer(file.data(), file.size()));
    LoomNode* members = loader.GetRootLoomNode()->GetChildArray(&loader);
    // With codes P and O the kind follows the text, not the code: "0" and "0x" give 1, while "1"
    // and "yes" give 2.
    EXPECT_EQ(members[0].GetType(&loader), 1);
    EXPECT_EQ(members[1].GetType(&loader), 2);
    EXPECT_EQ(members[2].GetType(&loader), 1);
    EXPECT_EQ(members[3].GetType(&loader), 2);
}

TEST(LoomLoaderTest, ObjectAndArrayNodesAreNamedByTheirValueText)
{
    // Slot 0 is the root, slot 1 "list", and slots 2 and 3 its two elements; byte 8 of a node
    // record is its value offset.
    std::vector<char> file = encode(R"({"list":[{"k":1},[2]]})", LoomTestWriter::Body::Stored);
    // Give both elements a value text: the pool's "k" (the attribute name of the object's member).
    const uint32_t k = u32(file, attributeAt(file, 1) + 4);
    putU32(file, nodeAt(file, 2) + 8, k);
    putU32(file, nodeAt(file, 3) + 8, k);
    LoomLoader loader;
    ASSERT_TRUE(loader.LoadFromBuffer(file.data(), file.size()));
    LoomNode* elements = loader.GetRootLoomNode()->GetChildArray(&loader)[0].GetChildArray(&loader);
    // Both the object and the array element now report the pool text "k" as their name, while
    // keeping their kinds 3 and 4.
    EXPECT_STREQ(elements[0].GetName(&loader), "k");
    EXPECT_EQ(elements[0].GetType(&loader), 3);
    EXPECT_STREQ(elements[1].GetName(&loader), "k");
    EXPECT_EQ(elements[1].GetType(&loader), 4);
}

TEST(LoomLoaderTest, AByteCountsUpTo255ChildrenAndTheWriterRefusesMore)
{
    std::string json = "[0";
    for (int i = 1; i < 255; ++i)
    {
        json += "," + std::to_string(i);
    }
    std::vector<char> file = encode(json + "]", LoomTestWriter::Body::Compressed);
    LoomLoader loader;
    ASSERT_TRUE(loader.LoadFromBuffer(file.data(), file.size()));
    EXPECT_EQ(loader.GetRootLoomNode()->GetChildCount(), 255);
    EXPECT_STREQ(loader.GetRootLoomNode()->GetChildArray(&loader)[254].GetValue(&loader), "254");
    // A plain element's count byte is its kind; it has no children.
    EXPECT_EQ(loader.GetRootLoomNode()->GetChildArray(&loader)[0].GetChildCount(), 0);
    // A node without children gives a null child array, not a pointer to an empty run.
    EXPECT_EQ(loader.GetRootLoomNode()->GetChildArray(&loader)[0].GetChildArray(&loader), nullptr);

    std::string error;
    // A 256th element cannot fit the count byte, so the writer refuses it and names the 255 limit
    // in its error.
    EXPECT_FALSE(LoomTestWriter().write(json + ",255]", LoomTestWriter::Body::Stored, &file, &error));
    EXPECT_NE(error.find("255"), std::string::npos) << error;
    std::string object = "{";
    for (int i = 0; i < 256; ++i)
    {
        object += (i > 0 ? ",\"m" : "\"m") + std::to_string(i) + "\":" + std::to_string(i);
    }
    // The same limit holds for object members: 256 of them are refused.
    EXPECT_FALSE(LoomTestWriter().write(object + "}", LoomTestWriter::Body::Stored, &file, &error));
}

TEST(LoomLoaderTest, TheWriterPutsOrderedMembersFirstAndFillsInAbsentOnes)
{
    LoomTestWriter writer;
    // Members listed for "res" go first in list order, and an absent one is added with an empty
    // value, as "plistFile" shows in the dump below.
    writer.setMemberOrder("res", {"path", "plistFile", "resourceType"});
    // With false, listed members still go first, but an absent one such as "missing" is not added;
    // the empty owner name applies to the root.
    writer.setMemberOrder("", {"version"}, false);
    writer.setMemberOrder("items", {"b", "missing"}, false);
    std::vector<char> file = encode(R"({"x":1,"res":{"resourceType":1,"other":2,"path":"a.png"},
        "items":[{"a":1,"b":2}],"version":"1"})",
                                    LoomTestWriter::Body::Stored, writer);
    LoomLoader loader;
    ASSERT_TRUE(loader.LoadFromBuffer(file.data(), file.size()));
    // Unlisted members keep their document order after the listed ones, so "x" still comes before
    // "res".
    EXPECT_EQ(dump(&loader, loader.GetRootLoomNode()),
              ":3=[version:5=1,x:6=1,res:3=[path:5=a.png,plistFile:5=,resourceType:6=1,other:6=2],"
              "items:4=[items:3=[b:6=2,a:6=1]]]");
}

// One way to break a file, applied to a stored (or compressed) file of kDocument.
struct Corruption
{
    const char* name;
    bool compressed;
    void (*apply)(std::vector<char>& file);
};

// In a node record, bytes 0 and 1 hold the object index, byte 2 the attribute index, byte 4 the
// child count (a plain element's kind), byte 8 the value offset and byte 12 the children offset (a
// plain element's name offset); header words 64 and 68 hold the inflated and compressed sizes.
const Corruption kCorruptions[] = {
    {"header cut short", false, [](std::vector<char>& file) { file.resize(87); }},
    {"header alone", false, [](std::vector<char>& file) { file.resize(88); }},
    {"node area past the end", false, [](std::vector<char>& file) { putU32(file, 80, u32(file, 84) + 4096); }},
    {"node area offset wraps", false, [](std::vector<char>& file) { putU32(file, 80, 0xFFFFFFF8u); }},
    {"string pool past the end", false, [](std::vector<char>& file) { putU32(file, 84, 0xFFFFFF00u); }},
    {"last text unterminated", false, [](std::vector<char>& file) { file.back() = 'x'; }},
    {"value offset past the pool", false, [](std::vector<char>& file) { putU32(file, nodeAt(file, 1) + 8, 1u << 20); }},
    {"object index past the descriptors", false,
     [](std::vector<char>& file)
     {
         file[nodeAt(file, 0)] = 0x7F;
         file[nodeAt(file, 0) + 1] = 0x7F;
     }},
    {"attribute index past the area", false, [](std::vector<char>& file) { file[nodeAt(file, 1) + 2] = 0x7F; }},
    {"attributes offset past the area", false, [](std::vector<char>& file) { putU32(file, 88 + 8, 1u << 30); }},
    {"type code outside N to T", false, [](std::vector<char>& file) { file[attributeAt(file, 0)] = 'Z'; }},
    {"type code below N", false, [](std::vector<char>& file) { file[attributeAt(file, 0)] = 'A'; }},
    {"plain element of kind 7", false,
     [](std::vector<char>& file)
     {
         // Slot 14 is the array's first element, the number 1.
         file[nodeAt(file, 14) + 4] = 7;
     }},
    {"plain element name past the pool", false,
     [](std::vector<char>& file) { putU32(file, nodeAt(file, 14) + 12, 1u << 24); }},
    {"children past the node area", false,
     [](std::vector<char>& file) { putU32(file, nodeAt(file, 0) + 12, 1u << 20); }},
    {"children between nodes", false, [](std::vector<char>& file) { putU32(file, nodeAt(file, 0) + 12, 8); }},
    {"child count past the area", false, [](std::vector<char>& file) { file[nodeAt(file, 0) + 4] = char(255); }},
    {"a child that is the root", false, [](std::vector<char>& file) { putU32(file, nodeAt(file, 0) + 12, 0); }},
    {"two parents share children", false,
     [](std::vector<char>& file)
     {
         // "obj" (slot 9) takes the children of "arr" (slot 10) as its own.
         putU32(file, nodeAt(file, 9) + 12, u32(file, nodeAt(file, 10) + 12));
     }},
    {"compressed size past the file", true, [](std::vector<char>& file) { putU32(file, 68, u32(file, 68) + 1); }},
    {"inflated size larger than stated", true, [](std::vector<char>& file) { putU32(file, 64, u32(file, 64) - 1); }},
    {"inflated size smaller than stated", true, [](std::vector<char>& file) { putU32(file, 64, u32(file, 64) + 1); }},
    {"stated size no stream can reach", true, [](std::vector<char>& file) { putU32(file, 64, 0xFFFFFFF0u); }},
    {"stated size zero", true, [](std::vector<char>& file) { putU32(file, 64, 0); }},
    {"stream damaged", true, [](std::vector<char>& file) { file[88 + 4] ^= 0x55; }},
    {"stream cut short", true, [](std::vector<char>& file) { file.resize(file.size() - 3); }},
};

TEST(LoomLoaderTest, BrokenFilesAreRefusedAndLeaveTheLoaderEmpty)
{
    // Every case corrupts a fresh encoding, so no two corruptions ever combine.
    for (const Corruption& corruption : kCorruptions)
    {
        std::vector<char> file =
            encode(kDocument, corruption.compressed ? LoomTestWriter::Body::Compressed : LoomTestWriter::Body::Stored);
        corruption.apply(file);
        LoomLoader loader;
        // A refused load must also drop whatever it had set up: no root and no pool remain.
        EXPECT_FALSE(loader.LoadFromBuffer(file.data(), file.size())) << corruption.name;
        EXPECT_EQ(loader.GetRootLoomNode(), nullptr) << corruption.name;
        EXPECT_EQ(loader.GetStringPool(), nullptr) << corruption.name;
    }
    LoomLoader loader;
    // An empty null buffer is refused as well.
    EXPECT_FALSE(loader.LoadFromBuffer(nullptr, 0));
}

TEST(LoomLoaderTest, EveryPrefixOfAFileLoadsSafelyOrNotAtAll)
{
    constexpr std::size_t kHeaderSize = 88;
    for (LoomTestWriter::Body body : {LoomTestWriter::Body::Stored, LoomTestWriter::Body::Compressed})
    {
        const std::vector<char> file = encode(kDocument, body);
        ASSERT_GT(file.size(), kHeaderSize);
        for (std::size_t size = 0; size <= file.size(); ++size)
        {
            // A buffer of exactly that size, so that the sanitizer sees any read past it.
            std::vector<char> prefix(file.begin(), file.begin() + size);
            LoomLoader loader;
            const bool loaded = loader.LoadFromBuffer(prefix.data(), prefix.size());
            // A header alone, or any part of one, never loads.
            if (size <= kHeaderSize)
            {
                EXPECT_FALSE(loaded) << size;
            }
            if (size == file.size())
            {
                ASSERT_TRUE(loaded);
                EXPECT_EQ(dump(&loader, loader.GetRootLoomNode()), kExpectedDump);
            }
            else if (loaded)
            {
                // A prefix that loads anyway must still be walkable; dumping it reaches every
                // node, name and value, and its text does not matter.
                dump(&loader, loader.GetRootLoomNode());
            }
        }
    }
}

} // namespace
} // namespace test
} // namespace kiln
