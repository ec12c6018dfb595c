#pragma once
// The editor's binary export form: a JSON document stored as one tree of fixed-size nodes whose
// names and values are texts in a string pool, behind an 88-byte header, the body stored plain
// or as one zlib stream. `LoomLoader` opens such a buffer in place and `LoomNode` answers, for
// one node, its JSON kind, name, value text and children.
//
// The file comes from outside, so the loader checks the whole tree once when it opens the
// buffer: the header against the buffer size, the inflated size against the stated one, and for
// every node reachable from the root its descriptor indexes, its child range, and every text it
// can name (each must end inside the data section). Nodes may not be shared or form cycles, so
// a walk over the tree ends and costs no more than the file's size. A buffer that fails any
// check is refused and the loader stays empty; after a successful load every node, child and
// text reached through these classes lies inside the data.
//
// All integers are little-endian. The structures below are the file's bytes themselves, read
// through accessors (the nodes need no alignment). Main thread only; one loader per reading
// operation, used while the caller's buffer stays alive and unchanged.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kiln
{
namespace extension
{

class LoomLoader;

// The 88-byte header at the start of the file.
class LoomFileHeader
{
public:
    static constexpr std::size_t kSize = 88;

    // The size of the data section after inflating; read only when compressedSize is not 0.
    uint32_t uncompressedSize() const;
    // The size of the zlib stream behind the header; 0 when the data section is stored plain.
    uint32_t compressedSize() const;
    // Offsets of the areas within the data section.
    uint32_t attributeAreaOffset() const;
    uint32_t nodeAreaOffset() const;
    uint32_t stringPoolOffset() const;

private:
    unsigned char m_bytes[kSize];
};

// One 8-byte attribute (member key) descriptor.
class LoomAttributeDesc
{
public:
    static constexpr std::size_t kSize = 8;

    char* GetName(LoomLoader* loader);

    // "N" plus the JSON kind: "N" null, "O" false, "P" true, "Q" object, "R" array, "S" string,
    // "T" number.
    char typeCode() const { return static_cast<char>(m_bytes[0]); }
    uint32_t nameOffset() const;

private:
    unsigned char m_bytes[kSize];
};

// One 12-byte entry of the object-descriptor array at the start of the data section.
class LoomObjectDesc
{
public:
    static constexpr std::size_t kSize = 12;

    char* GetName(LoomLoader* loader);
    // Its attribute descriptors, consecutive entries indexed from 0.
    LoomAttributeDesc* GetAttributeDescArray(LoomLoader* loader);

    uint32_t nameOffset() const;
    uint32_t attributesOffset() const;

private:
    unsigned char m_bytes[kSize];
};

// One 16-byte node. JSON kinds as RapidJSON numbers them: 0 null, 1 false, 2 true, 3 object,
// 4 array, 5 string, 6 number.
class LoomNode
{
public:
    static constexpr std::size_t kSize = 16;

    int GetType(LoomLoader* loader);
    char* GetName(LoomLoader* loader);
    // The value text. A string whose text is "null" stands for the empty string: the text is
    // overwritten in place with it, so this and every later read give "".
    char* GetValue(LoomLoader* loader);
    // The number of children (0 to 255); a plain array element has none.
    int GetChildCount();
    // The first child; child i is the node i places further. Null when there are none.
    LoomNode* GetChildArray(LoomLoader* loader);

    int16_t objectIndex() const;
    int16_t attributeIndex() const;
    // The child count; for a plain array element (no object, an attribute) its JSON kind.
    uint8_t childCountByte() const { return m_bytes[4]; }
    uint32_t valueOffset() const;
    // The first child's offset in the node area; for a plain array element the string-pool
    // offset of its name.
    uint32_t childrenOffset() const;

private:
    friend class LoomLoader;

    // Kind before the false/true rule: the attribute's type code or the plain element's byte.
    int declaredType(LoomLoader* loader);
    bool isPlainElement() const { return objectIndex() < 0 && attributeIndex() >= 0; }

    unsigned char m_bytes[kSize];
};

class LoomLoader
{
public:
    LoomLoader();
    ~LoomLoader();

    // Opens the buffer of `size` bytes: true when it holds a well-formed file (see above). The
    // buffer must stay alive and in place while the loader or anything from it is used; for a
    // stored file the texts and nodes point into it, and a "null" string is rewritten in it. A
    // loader that already holds a file returns true at once and keeps it.
    bool LoadFromBuffer(char* buffer, std::size_t size);

    // Null until a load succeeded.
    LoomNode* GetRootLoomNode() { return m_pRootNode; }
    LoomFileHeader* GetFileHeader() { return m_pHeader; }
    LoomObjectDesc* GetLoomObjectDescArray() { return m_pObjectDescs; }
    char* GetStringPool();
    LoomAttributeDesc* GetAttributeDescArea();
    LoomNode* GetNodeArea();

private:
    LoomLoader(const LoomLoader&) = delete;
    LoomLoader& operator=(const LoomLoader&) = delete;

    bool openData(char* buffer, std::size_t size);
    bool checkTree();
    bool checkNode(LoomNode* node, std::vector<uint32_t>& pending);
    bool isText(uint64_t poolOffset) const;
    LoomObjectDesc* objectDesc(int index, bool* ok);
    LoomAttributeDesc* attributeDesc(LoomObjectDesc* object, int index, bool* ok);
    void clear();

    LoomFileHeader* m_pHeader = nullptr;
    LoomNode* m_pRootNode = nullptr;
    LoomObjectDesc* m_pObjectDescs = nullptr;
    char* m_pData = nullptr;
    // The inflated data section of a compressed file; the loader frees it.
    char* m_pInflated = nullptr;
    std::size_t m_nDataSize = 0;
    // The position of the data section's last zero byte plus one (0: none): a text starting
    // before it ends inside the section.
    std::size_t m_nTextEnd = 0;
    // Node-area slots already reached by the check: every node has one parent.
    std::vector<bool> m_visited;
};

} // namespace extension
} // namespace kiln
