/*
 * Opens the binary export form and lets readers walk its node tree. LoadFromBuffer first runs
 * openData, which locates the data section, inflating it into an owned copy when it is compressed,
 * and finds the point where texts must end. It then runs checkTree, which visits every node
 * reachable from the root with an explicit stack and checks each one in checkNode. The loaded
 * state is kept only when both steps succeed; otherwise clear resets the loader. Afterwards the
 * node, object and attribute accessors read little-endian fields straight from the bytes,
 * resolving offsets against the string pool, attribute area and node area.
 */
#include "extensions/Loom/reader/LoomLoader.h"

#include <zlib.h>

#include <cstring>
#include <new>

namespace kiln
{
namespace extension
{

namespace
{

// Little-endian whatever the host: bytes 01 02 03 04 give 0x04030201.
uint32_t readU32(const unsigned char* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

int16_t readI16(const unsigned char* bytes)
{
    // Bytes FF FF give 0xFFFF, which as int16_t is -1, the value that marks an absent object or
    // attribute index.
    return static_cast<int16_t>(static_cast<uint16_t>(bytes[0] | bytes[1] << 8));
}

// Deflate cannot shrink data by more than about 1032 to 1; a stated size beyond that cannot be
// what the stream inflates to, and is refused before anything is allocated for it.
constexpr uint64_t kMaxInflateRatio = 1032;
// Lets small streams through: 100 compressed bytes may state up to 100 * 1032 + 1024 = 104224
// inflated bytes.
constexpr uint64_t kInflateSlack = 1024;

constexpr int kKindFalse = 1;
constexpr int kKindTrue = 2;
constexpr int kKindObject = 3;
constexpr int kKindArray = 4;
constexpr int kKindString = 5;
constexpr int kKindNumber = 6;

} // namespace

uint32_t LoomFileHeader::uncompressedSize() const
{
    return readU32(m_bytes + 64);
}

uint32_t LoomFileHeader::compressedSize() const
{
    return readU32(m_bytes + 68);
}

uint32_t LoomFileHeader::attributeAreaOffset() const
{
    return readU32(m_bytes + 76);
}

uint32_t LoomFileHeader::nodeAreaOffset() const
{
    return readU32(m_bytes + 80);
}

uint32_t LoomFileHeader::stringPoolOffset() const
{
    return readU32(m_bytes + 84);
}

uint32_t LoomAttributeDesc::nameOffset() const
{
    return readU32(m_bytes + 4);
}

char* LoomAttributeDesc::GetName(LoomLoader* loader)
{
    return loader->GetStringPool() + nameOffset();
}

uint32_t LoomObjectDesc::nameOffset() const
{
    return readU32(m_bytes + 4);
}

uint32_t LoomObjectDesc::attributesOffset() const
{
    return readU32(m_bytes + 8);
}

char* LoomObjectDesc::GetName(LoomLoader* loader)
{
    return loader->GetStringPool() + nameOffset();
}

LoomAttributeDesc* LoomObjectDesc::GetAttributeDescArray(LoomLoader* loader)
{
    return reinterpret_cast<LoomAttributeDesc*>(reinterpret_cast<char*>(loader->GetAttributeDescArea()) +
                                                attributesOffset());
}

int16_t LoomNode::objectIndex() const
{
    return readI16(m_bytes);
}

int16_t LoomNode::attributeIndex() const
{
    return readI16(m_bytes + 2);
}

uint32_t LoomNode::valueOffset() const
{
    return readU32(m_bytes + 8);
}

uint32_t LoomNode::childrenOffset() const
{
    return readU32(m_bytes + 12);
}

int LoomNode::declaredType(LoomLoader* loader)
{
    if (objectIndex() >= 0)
    {
        LoomObjectDesc* object = loader->GetLoomObjectDescArray() + objectIndex();
        // Type codes start at 'N' for null, so subtracting 'N' gives the kind; for example 'S'
        // gives 5, a string.
        return object->GetAttributeDescArray(loader)[attributeIndex()].typeCode() - 'N';
    }
    // A node with no object here is a plain element, whose count byte holds its kind.
    return childCountByte();
}

int LoomNode::GetType(LoomLoader* loader)
{
    const bool hasObject = objectIndex() >= 0;
    const bool hasAttribute = attributeIndex() >= 0;
    if (!hasAttribute)
    {
        // Without an attribute the node is a container: an object when it names an object
        // descriptor, otherwise an array.
        return hasObject ? kKindObject : kKindArray;
    }
    const int kind = declaredType(loader);
    if (kind == kKindFalse || kind == kKindTrue)
    {
        // The text decides, whatever the code says.
        return loader->GetStringPool()[valueOffset()] == '0' ? kKindFalse : kKindTrue;
    }
    return kind;
}

char* LoomNode::GetName(LoomLoader* loader)
{
    const bool hasObject = objectIndex() >= 0;
    const bool hasAttribute = attributeIndex() >= 0;
    if (hasObject && hasAttribute)
    {
        LoomObjectDesc* object = loader->GetLoomObjectDescArray() + objectIndex();
        return object->GetAttributeDescArray(loader)[attributeIndex()].GetName(loader);
    }
    if (hasObject)
    {
        char* value = GetValue(loader);
        // An object node with a non-empty value text is named by that text, and otherwise by its
        // descriptor's name.
        return value[0] != '\0' ? value : loader->GetLoomObjectDescArray()[objectIndex()].GetName(loader);
    }
    if (hasAttribute)
    {
        // A plain array element stores its name's pool offset in the children field, which
        // checkNode has already checked as text.
        return loader->GetStringPool() + childrenOffset();
    }
    return GetValue(loader);
}

char* LoomNode::GetValue(LoomLoader* loader)
{
    char* text = loader->GetStringPool() + valueOffset();
    // GetType runs only for texts that read "null". Writing a terminator at position 0 changes the
    // shared pool, so every later read sees it, and so does the caller's buffer when the file is
    // stored plain.
    if (std::strcmp(text, "null") == 0 && GetType(loader) == kKindString)
    {
        text[0] = '\0';
    }
    return text;
}

int LoomNode::GetChildCount()
{
    // A plain element's count byte is its kind, so it reports no children.
    return isPlainElement() ? 0 : childCountByte();
}

LoomNode* LoomNode::GetChildArray(LoomLoader* loader)
{
    if (GetChildCount() == 0)
    {
        return nullptr;
    }
    return reinterpret_cast<LoomNode*>(reinterpret_cast<char*>(loader->GetNodeArea()) + childrenOffset());
}

LoomLoader::LoomLoader() = default;

LoomLoader::~LoomLoader()
{
    // Only the inflated copy belongs to the loader; a stored file's data is the caller's.
    delete[] m_pInflated;
}

void LoomLoader::clear()
{
    // Returns to the empty state, so nothing is left pointing into a refused buffer and a later
    // LoadFromBuffer can try again.
    delete[] m_pInflated;
    m_pInflated = nullptr;
    m_pHeader = nullptr;
    m_pRootNode = nullptr;
    m_pObjectDescs = nullptr;
    m_pData = nullptr;
    m_nDataSize = 0;
    m_nTextEnd = 0;
    m_visited.clear();
}

bool LoomLoader::LoadFromBuffer(char* buffer, std::size_t size)
{
    // A loader that already holds a file ignores the new buffer, even a different one.
    if (m_pData != nullptr)
    {
        return true;
    }
    // Guarantees size >= kSize, so the subtraction in openData cannot wrap.
    if (buffer == nullptr || size < LoomFileHeader::kSize)
    {
        return false;
    }
    // Set before openData, which reads sizes and offsets from the header.
    m_pHeader = reinterpret_cast<LoomFileHeader*>(buffer);
    const bool loaded = openData(buffer, size) && checkTree();
    // The check's marks are not needed once the tree is known to be sound.
    std::vector<bool>().swap(m_visited);
    if (!loaded)
    {
        clear();
    }
    return loaded;
}

bool LoomLoader::openData(char* buffer, std::size_t size)
{
    const std::size_t bodySize = size - LoomFileHeader::kSize;
    char* body = buffer + LoomFileHeader::kSize;
    const uint32_t compressed = m_pHeader->compressedSize();
    if (compressed == 0)
    {
        m_pData = body;
        m_nDataSize = bodySize;
    }
    else
    {
        const uint32_t inflated = m_pHeader->uncompressedSize();
        // A stream longer than the bytes after the header, a stated size of 0, or a size beyond
        // the ratio bound is refused before anything is allocated.
        if (compressed > bodySize || inflated == 0 ||
            inflated > static_cast<uint64_t>(compressed) * kMaxInflateRatio + kInflateSlack)
        {
            return false;
        }
        // With nothrow, a failed allocation becomes a refused load instead of an exception.
        m_pInflated = new (std::nothrow) char[inflated];
        if (m_pInflated == nullptr)
        {
            return false;
        }
        uLongf produced = inflated;
        // The inflated length must match the header exactly, so a short stream is refused as well
        // as a broken one.
        if (uncompress(reinterpret_cast<Bytef*>(m_pInflated), &produced, reinterpret_cast<const Bytef*>(body),
                       compressed) != Z_OK ||
            produced != inflated)
        {
            return false;
        }
        m_pData = m_pInflated;
        m_nDataSize = inflated;
    }
    m_nTextEnd = 0;
    // Scans back from the end for the last zero byte. For a section "ab\0cd" it stops at index 2
    // and sets m_nTextEnd to 3, so only texts starting at 0, 1 or 2 are terminated.
    for (std::size_t i = m_nDataSize; i > 0; --i)
    {
        if (m_pData[i - 1] == '\0')
        {
            m_nTextEnd = i;
            break;
        }
    }
    // At least the root node must fit whole, which also keeps checkTree's slot count at one or
    // more, so slot 0 exists.
    if (static_cast<uint64_t>(m_pHeader->nodeAreaOffset()) + LoomNode::kSize > m_nDataSize)
    {
        return false;
    }
    m_pObjectDescs = reinterpret_cast<LoomObjectDesc*>(m_pData);
    m_pRootNode = reinterpret_cast<LoomNode*>(m_pData + m_pHeader->nodeAreaOffset());
    return true;
}

bool LoomLoader::checkTree()
{
    // One mark per whole 16-byte slot after the node area's start; with 1000 data bytes and the
    // area at 200 there are (1000 - 200) / 16 = 50 slots.
    m_visited.assign((m_nDataSize - m_pHeader->nodeAreaOffset()) / LoomNode::kSize, false);
    m_visited[0] = true;
    // Slots still to check; an explicit stack, so that a deep file cannot exhaust ours.
    std::vector<uint32_t> pending{0};
    while (!pending.empty())
    {
        const uint32_t slot = pending.back();
        pending.pop_back();
        // Each reachable node is popped and checked exactly once, and checkNode pushes its
        // children.
        if (!checkNode(GetNodeArea() + slot, pending))
        {
            return false;
        }
    }
    return true;
}

bool LoomLoader::isText(uint64_t poolOffset) const
{
    // Widened to 64 bits so that a large pool offset plus a text offset cannot wrap back into
    // range.
    return static_cast<uint64_t>(m_pHeader->stringPoolOffset()) + poolOffset < m_nTextEnd;
}

LoomObjectDesc* LoomLoader::objectDesc(int index, bool* ok)
{
    *ok = static_cast<uint64_t>(index + 1) * LoomObjectDesc::kSize <= m_nDataSize;
    // The entry fits only when all 12 of its bytes lie in the data; index 3 needs 48 bytes.
    return *ok ? m_pObjectDescs + index : nullptr;
}

LoomAttributeDesc* LoomLoader::attributeDesc(LoomObjectDesc* object, int index, bool* ok)
{
    // The entry starts at the attribute area, plus the object's offset into it, plus 8 bytes per
    // index, all computed in 64 bits.
    const uint64_t start = static_cast<uint64_t>(m_pHeader->attributeAreaOffset()) + object->attributesOffset() +
                           static_cast<uint64_t>(index) * LoomAttributeDesc::kSize;
    *ok = start + LoomAttributeDesc::kSize <= m_nDataSize;
    return *ok ? reinterpret_cast<LoomAttributeDesc*>(m_pData + start) : nullptr;
}

bool LoomLoader::checkNode(LoomNode* node, std::vector<uint32_t>& pending)
{
    // The value text is checked for every node, because both GetValue and GetName may read it.
    if (!isText(node->valueOffset()))
    {
        return false;
    }
    const int16_t objectIndex = node->objectIndex();
    const int16_t attributeIndex = node->attributeIndex();
    bool ok = true;
    if (objectIndex >= 0)
    {
        LoomObjectDesc* object = objectDesc(objectIndex, &ok);
        if (!ok)
        {
            return false;
        }
        if (attributeIndex < 0)
        {
            // A container object with no attribute may be named by its descriptor, so that name
            // must be text.
            ok = isText(object->nameOffset());
        }
        else
        {
            LoomAttributeDesc* attribute = attributeDesc(object, attributeIndex, &ok);
            // The type code must be one of the seven kinds, 'N' to 'T', and the member name must
            // be text.
            ok = ok && attribute->typeCode() >= 'N' && attribute->typeCode() <= 'N' + kKindNumber &&
                 isText(attribute->nameOffset());
        }
    }
    else if (attributeIndex >= 0)
    {
        // A plain array element: its kind byte and its name text, no children.
        return node->childCountByte() <= kKindNumber && isText(node->childrenOffset());
    }
    if (!ok)
    {
        return false;
    }
    const uint32_t count = node->childCountByte();
    if (count == 0)
    {
        return true;
    }
    // Children must start on a node boundary so that each one lines up with a slot mark.
    if (node->childrenOffset() % LoomNode::kSize != 0)
    {
        return false;
    }
    const uint64_t first = node->childrenOffset() / LoomNode::kSize;
    // The whole run of children must fit within the slots; with 50 slots, a first slot of 48 and a
    // count of 3 is refused.
    if (first + count > m_visited.size())
    {
        return false;
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t slot = static_cast<uint32_t>(first + i);
        if (m_visited[slot])
        {
            // A node reached twice: shared children or a cycle.
            return false;
        }
        m_visited[slot] = true;
        pending.push_back(slot);
    }
    return true;
}

char* LoomLoader::GetStringPool()
{
    return m_pData != nullptr ? m_pData + m_pHeader->stringPoolOffset() : nullptr;
}

LoomAttributeDesc* LoomLoader::GetAttributeDescArea()
{
    // An area offset past the end of the data gives null.
    if (m_pData == nullptr || m_pHeader->attributeAreaOffset() > m_nDataSize)
    {
        return nullptr;
    }
    return reinterpret_cast<LoomAttributeDesc*>(m_pData + m_pHeader->attributeAreaOffset());
}

LoomNode* LoomLoader::GetNodeArea()
{
    return m_pData != nullptr ? reinterpret_cast<LoomNode*>(m_pData + m_pHeader->nodeAreaOffset()) : nullptr;
}

} // namespace extension
} // namespace kiln
