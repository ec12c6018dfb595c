/*
 * Turns a JSON document into a binary file: an 88-byte header followed by a data section,
 * optionally deflated with zlib. Encoder walks the document once, filling four byte areas that
 * section() joins in order: object descriptors, attributes, 16-byte nodes and a string pool, and
 * the header records where each area begins. The nodes for one object's members or one array's
 * elements are reserved as a single consecutive block before any of them is encoded, so a node
 * reaches its children by one offset and a count. LoomTestWriter keeps per-key member orders that
 * decide which members come first.
 */
#include "tests/common/LoomTestWriter.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace kiln
{
namespace test
{

namespace
{

// Record layouts: descriptor 12 bytes (name at 4, first attribute at 8), attribute 8 (kind at 0,
// name at 4), node 16 (object index at 0, attribute index at 2, count at 4, value at 8, children
// at 12).
constexpr std::size_t kHeaderSize = 88;
constexpr std::size_t kDescSize = 12;
constexpr std::size_t kAttributeSize = 8;
constexpr std::size_t kNodeSize = 16;
// A node's count lives in one byte and its indices in signed 16-bit fields, which these bounds
// mirror.
constexpr std::size_t kMaxChildren = 255;
constexpr std::size_t kMaxIndex = 32767;

// Little-endian: 0x01020304 is stored as 04 03 02 01.
void putU32(unsigned char* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
    {
        at[i] = static_cast<unsigned char>(value >> (8 * i));
    }
}

// Two's complement, little-endian; -1, used for no object or no attribute, becomes FF FF.
void putI16(unsigned char* at, int value)
{
    const uint16_t bits = static_cast<uint16_t>(static_cast<int16_t>(value));
    at[0] = static_cast<unsigned char>(bits);
    at[1] = static_cast<unsigned char>(bits >> 8);
}

// A member as written: its name and its value, null for a member filled in as "".
typedef std::vector<std::pair<std::string, const rapidjson::Value*>> MemberList;

// The areas of the data section as they grow.
class Encoder
{
public:
    explicit Encoder(const LoomTestWriter::MemberOrders& orders) : m_orders(orders)
    {
        m_pool.push_back('\0'); // offset 0 is the empty text
    }

    bool encode(const rapidjson::Value& root)
    {
        // The root always takes node slot 0, so every children block is appended after it.
        m_nodes.resize(kNodeSize);
        if (root.IsObject())
        {
            return writeObjectElement(0, root, "");
        }
        if (root.IsArray())
        {
            return writeArrayElement(0, root, "");
        }
        writePlainElement(0, &root);
        return true;
    }

    // Offsets stored inside the areas count from each area's own start; the header offsets say
    // where each area begins within this section.
    std::vector<char> section() const
    {
        std::vector<char> data;
        data.insert(data.end(), m_descs.begin(), m_descs.end());
        data.insert(data.end(), m_attributes.begin(), m_attributes.end());
        data.insert(data.end(), m_nodes.begin(), m_nodes.end());
        data.insert(data.end(), m_pool.begin(), m_pool.end());
        return data;
    }

    uint32_t attributeAreaOffset() const { return static_cast<uint32_t>(m_descs.size()); }
    uint32_t nodeAreaOffset() const { return static_cast<uint32_t>(m_descs.size() + m_attributes.size()); }
    uint32_t stringPoolOffset() const { return nodeAreaOffset() + static_cast<uint32_t>(m_nodes.size()); }
    const std::string& error() const { return m_error; }

private:
    // Texts are not shared: every non-empty text gets its own zero-terminated copy, so a name used
    // twice is stored twice; empty text maps to offset 0, the byte the constructor placed.
    uint32_t text(const std::string& value)
    {
        if (value.empty())
        {
            return 0;
        }
        const uint32_t offset = static_cast<uint32_t>(m_pool.size());
        m_pool.insert(m_pool.end(), value.begin(), value.end());
        m_pool.push_back('\0');
        return offset;
    }

    // Containers and null yield empty text, so their nodes point at offset 0; booleans become 1 or
    // 0 and numbers are printed by rapidjson's writer, for example 42 as 42.
    static std::string valueText(const rapidjson::Value* value)
    {
        if (value == nullptr || value->IsNull() || value->IsObject() || value->IsArray())
        {
            return std::string();
        }
        if (value->IsString())
        {
            return std::string(value->GetString(), value->GetStringLength());
        }
        if (value->IsBool())
        {
            return value->GetBool() ? "1" : "0";
        }
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        value->Accept(writer);
        return buffer.GetString();
    }

    // A member filled in for an absent name has no value but is typed as a string, matching its
    // empty text.
    static int kindOf(const rapidjson::Value* value)
    {
        return value == nullptr ? rapidjson::kStringType : value->GetType();
    }

    // Example: with order {path, plistFile} and filling on, {"x":1,"path":"a"} gives path,
    // plistFile (empty), x; with filling off plistFile is skipped. Names outside the order follow
    // in document order.
    MemberList membersOf(const rapidjson::Value& object, const std::string& key) const
    {
        MemberList members;
        auto order = m_orders.find(key);
        const std::vector<std::string>* first = order != m_orders.end() ? &order->second.first : nullptr;
        if (first != nullptr)
        {
            for (const std::string& name : *first)
            {
                auto found = object.FindMember(rapidjson::Value(rapidjson::StringRef(name.c_str(), name.size())));
                if (found != object.MemberEnd())
                {
                    members.emplace_back(name, &found->value);
                }
                else if (order->second.second)
                {
                    members.emplace_back(name, nullptr);
                }
            }
        }
        for (auto member = object.MemberBegin(); member != object.MemberEnd(); ++member)
        {
            std::string name(member->name.GetString(), member->name.GetStringLength());
            if (first == nullptr || std::find(first->begin(), first->end(), name) == first->end())
            {
                members.emplace_back(std::move(name), &member->value);
            }
        }
        return members;
    }

    // The count takes a single byte at 4; bytes 5 to 7 stay zero from the resize that made the
    // slot.
    void setNode(std::size_t slot, int objectIndex, int attributeIndex, std::size_t count, uint32_t value,
                 uint32_t children)
    {
        unsigned char* node = &m_nodes[slot * kNodeSize];
        putI16(node, objectIndex);
        putI16(node + 2, attributeIndex);
        node[4] = static_cast<unsigned char>(count);
        putU32(node + 8, value);
        putU32(node + 12, children);
    }

    bool checkCount(std::size_t count, const std::string& key)
    {
        if (count > kMaxChildren)
        {
            m_error = "\"" + key + "\" has " + std::to_string(count) + " children or members; at most 255 fit";
            return false;
        }
        return true;
    }

    // A block of consecutive slots for `count` children; its first slot.
    std::size_t reserve(std::size_t count)
    {
        // The block is appended after every block reserved so far, and its slots stay zero until
        // written.
        const std::size_t first = m_nodes.size() / kNodeSize;
        m_nodes.resize(m_nodes.size() + count * kNodeSize);
        return first;
    }

    // The descriptor of one object: its name and one attribute per member.
    bool addDescriptor(const std::string& name, const MemberList& members, int* index)
    {
        // Descriptors are numbered in the order added and the check runs before adding, so indices
        // 0 to 32767 are given out and the 32769th descriptor fails.
        const std::size_t count = m_descs.size() / kDescSize;
        if (count > kMaxIndex)
        {
            m_error = "more objects than a 16-bit index reaches";
            return false;
        }
        *index = static_cast<int>(count);
        m_descs.resize(m_descs.size() + kDescSize);
        putU32(&m_descs[count * kDescSize + 4], text(name));
        // The first attribute is recorded as a byte offset into the attribute area; the member
        // attributes follow it contiguously, one per member in list order.
        putU32(&m_descs[count * kDescSize + 8], static_cast<uint32_t>(m_attributes.size()));
        for (const auto& member : members)
        {
            const std::size_t at = m_attributes.size();
            m_attributes.resize(at + kAttributeSize);
            // The kind is rapidjson's type added to 'N'; for example a string (kStringType, 5)
            // gives 'S', as does a filled-in absent member.
            m_attributes[at] = static_cast<unsigned char>('N' + kindOf(member.second));
            putU32(&m_attributes[at + 4], text(member.first));
        }
        return true;
    }

    // The members of an object as the children block of the node in `slot`; the node itself
    // is written by the caller with the returned offset.
    bool writeMembers(const rapidjson::Value& object, const std::string& key, std::size_t* count,
                      uint32_t* childrenOffset)
    {
        // The descriptor is added before any member is written, because nested objects add their
        // own descriptors and writeObjectElement predicted this one as the next index.
        const MemberList members = membersOf(object, key);
        if (!checkCount(members.size(), key))
        {
            return false;
        }
        int descriptor = 0;
        if (!addDescriptor(key, members, &descriptor))
        {
            return false;
        }
        // Reserving before recursing keeps these members consecutive even though nested children
        // blocks are appended after them.
        const std::size_t first = reserve(members.size());
        for (std::size_t i = 0; i < members.size(); ++i)
        {
            if (!writeMember(first + i, descriptor, static_cast<int>(i), members[i].first, members[i].second))
            {
                return false;
            }
        }
        *count = members.size();
        *childrenOffset = static_cast<uint32_t>(first * kNodeSize);
        return true;
    }

    bool writeElements(const rapidjson::Value& array, const std::string& key, std::size_t* count,
                       uint32_t* childrenOffset)
    {
        if (!checkCount(array.Size(), key))
        {
            return false;
        }
        // Elements share the array's key, so objects inside an array take that key's member order
        // and descriptor name.
        const std::size_t first = reserve(array.Size());
        for (rapidjson::SizeType i = 0; i < array.Size(); ++i)
        {
            const rapidjson::Value& element = array[i];
            const bool written = element.IsObject()  ? writeObjectElement(first + i, element, key)
                                 : element.IsArray() ? writeArrayElement(first + i, element, key)
                                                     : (writePlainElement(first + i, &element), true);
            if (!written)
            {
                return false;
            }
        }
        *count = array.Size();
        *childrenOffset = static_cast<uint32_t>(first * kNodeSize);
        return true;
    }

    bool writeMember(std::size_t slot, int descriptor, int attribute, const std::string& name,
                     const rapidjson::Value* value)
    {
        std::size_t count = 0;
        uint32_t children = 0;
        // An object member uses its own name as the key for its descriptor and member order; an
        // absent value (nullptr) becomes a childless node with empty text.
        if (value != nullptr && value->IsObject() && !writeMembers(*value, name, &count, &children))
        {
            return false;
        }
        if (value != nullptr && value->IsArray() && !writeElements(*value, name, &count, &children))
        {
            return false;
        }
        // The node names its parent's descriptor and its position there; containers carry empty
        // text, so their value is 0.
        setNode(slot, descriptor, attribute, count, text(valueText(value)), children);
        return true;
    }

    bool writeObjectElement(std::size_t slot, const rapidjson::Value& object, const std::string& key)
    {
        std::size_t count = 0;
        uint32_t children = 0;
        // The predicted index holds because writeMembers adds this object's descriptor before any
        // nested one.
        const int descriptor = static_cast<int>(m_descs.size() / kDescSize);
        if (!writeMembers(object, key, &count, &children))
        {
            return false;
        }
        // Attribute -1 marks an element that is not a member; value 0 is the empty text.
        setNode(slot, descriptor, -1, count, 0, children);
        return true;
    }

    bool writeArrayElement(std::size_t slot, const rapidjson::Value& array, const std::string& key)
    {
        std::size_t count = 0;
        uint32_t children = 0;
        if (!writeElements(array, key, &count, &children))
        {
            return false;
        }
        // Both indices -1 mark a bare array.
        setNode(slot, -1, -1, count, 0, children);
        return true;
    }

    // Used for scalar array elements and for a root that is neither object nor array.
    void writePlainElement(std::size_t slot, const rapidjson::Value* value)
    {
        // The kind goes into the count byte and the (empty) name into the children field.
        setNode(slot, -1, 0, static_cast<std::size_t>(kindOf(value)), text(valueText(value)), 0);
    }

    const LoomTestWriter::MemberOrders& m_orders;
    std::vector<unsigned char> m_descs;
    std::vector<unsigned char> m_attributes;
    std::vector<unsigned char> m_nodes;
    std::vector<char> m_pool;
    std::string m_error;
};

} // namespace

void LoomTestWriter::setMemberOrder(const std::string& key, std::vector<std::string> members, bool fillAbsent)
{
    // A later call for the same key replaces the earlier order.
    m_orders[key] = {std::move(members), fillAbsent};
}

bool LoomTestWriter::write(const rapidjson::Value& document, Body body, std::vector<char>* file,
                           std::string* error) const
{
    // A fresh encoder per call, so one writer can produce many files.
    Encoder encoder(m_orders);
    if (!encoder.encode(document))
    {
        if (error != nullptr)
        {
            *error = encoder.error();
        }
        return false;
    }
    const std::vector<char> section = encoder.section();
    std::vector<unsigned char> header(kHeaderSize, 0);
    const char label[] = "orlune test file";
    // The label is copied with its terminating zero; the rest of the header stays zero apart from
    // the fields set below.
    std::memcpy(header.data(), label, sizeof(label));
    // These offsets are positions within the uncompressed section, whatever the body.
    putU32(&header[76], encoder.attributeAreaOffset());
    putU32(&header[80], encoder.nodeAreaOffset());
    putU32(&header[84], encoder.stringPoolOffset());

    // Any body other than Compressed stores the section as is and leaves the size fields at 64 and
    // 68 zero.
    std::vector<char> payload = section;
    if (body == Body::Compressed)
    {
        // compressBound gives the most compress2 can need; compress2 then sets packed to the
        // actual size, which the resize keeps.
        uLongf packed = compressBound(section.size());
        payload.assign(packed, 0);
        if (compress2(reinterpret_cast<Bytef*>(payload.data()), &packed, reinterpret_cast<const Bytef*>(section.data()),
                      section.size(), Z_BEST_COMPRESSION) != Z_OK)
        {
            if (error != nullptr)
            {
                *error = "zlib refused the data";
            }
            return false;
        }
        payload.resize(packed);
        // The uncompressed size goes at 64 and the compressed size at 68.
        putU32(&header[64], static_cast<uint32_t>(section.size()));
        putU32(&header[68], static_cast<uint32_t>(packed));
    }
    // The output is replaced, not appended to; every failure returns before it is touched.
    file->assign(header.begin(), header.end());
    file->insert(file->end(), payload.begin(), payload.end());
    return true;
}

bool LoomTestWriter::write(const std::string& json, Body body, std::vector<char>* file, std::string* error) const
{
    rapidjson::Document document;
    // Parsed with the explicit length rather than up to the first zero byte.
    document.Parse(json.c_str(), json.size());
    if (document.HasParseError())
    {
        if (error != nullptr)
        {
            *error = "the text is not JSON";
        }
        return false;
    }
    return write(document, body, file, error);
}

LoomTestWriter LoomTestWriter::forLayouts()
{
    // Each of these keys names an object whose path, plistFile and resourceType members are
    // written first, in that order; other keys keep document order.
    static const char* const resourceKeys[] = {
        "normalData",
        "pressedData",
        "disabledData",
        "backGroundBoxData",
        "backGroundBoxSelectedData",
        "frontCrossData",
        "backGroundBoxDisabledData",
        "frontCrossDisabledData",
        "fileNameData",
        "charMapFileData",
        "textureData",
        "barFileNameData",
        "ballNormalData",
        "ballPressedData",
        "ballDisabledData",
        "progressBarData",
        "backGroundImageData",
    };
    LoomTestWriter writer;
    for (const char* key : resourceKeys)
    {
        writer.setMemberOrder(key, {"path", "plistFile", "resourceType"});
    }
    return writer;
}

} // namespace test
} // namespace kiln
