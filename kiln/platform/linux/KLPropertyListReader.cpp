#include "kiln/platform/linux/KLPropertyListReader.h"

#include "kiln/base/KLArray.h"
#include "kiln/base/KLDictionary.h"
#include "kiln/base/KLString.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace kiln
{

namespace
{

// Deeper nesting is refused; no file of the engine comes close.
const int kMaxDepth = 256;
// A binary list may reference one object from many places, and each reference becomes a
// copy. Writers share equal values on purpose: a grid of small numbers or a column of one
// word is one-byte references to a few objects, and builds over a hundred times its size.
// Shared lists of lists multiply, though: a few kilobytes could expand into gigabytes. So
// before anything is built, what the list expands into is measured from its object table:
// kValueCost for every value and every dictionary key, plus the text of every copy of a
// string or key. The list is refused when that passes kExpansionPerByte times the bytes it
// takes, or the least the caller allows (256 MiB unless it says less) for smaller lists. The
// bytes a list takes are those of the objects reached from its root (marker, count, contents
// and references) and of their offset-table entries, each byte once however many objects
// overlap it: padding, objects that nothing references and entries that point at the same
// bytes buy nothing. The first bound lets any list load, however large, in which each
// reference builds one value with up to 128 bytes of text; the least lets a small list repeat
// a shared row as its XML form would (a grid of 512 rows of 512 numbers, about 1 KB, takes
// 32 MiB, as it does from its 6 MB of XML), while a fan-out into gigabytes is refused before
// it takes any memory. XML, which cannot share, builds at most about twenty times its size and
// needs no measure.
const uint64_t kValueCost = 128; // about what one engine object takes, with its container slot
const uint64_t kExpansionPerByte = 256;

// ---- numbers as text, independent of the process locale ----

// Integers in decimal; reals as the shortest text that reads back as the same value ("0.5",
// "2", "0.1").
template <typename Number> std::string numberText(Number value)
{
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return std::string(buffer, result.ptr);
}

void appendUtf8(std::string& out, uint32_t code)
{
    if (code < 0x80)
    {
        out += static_cast<char>(code);
    }
    else if (code < 0x800)
    {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    else if (code < 0x10000)
    {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Adds a converted value to a container, which then holds its only reference.
void addToDictionary(KLDictionary* dict, KLObject* value, const std::string& key)
{
    if (value != nullptr)
    {
        dict->setObject(value, key);
        value->release();
    }
}

void addToArray(KLArray* array, KLObject* value)
{
    if (value != nullptr)
    {
        array->addObject(value);
        value->release();
    }
}

// A container that fails to read drops the value it was reading, if one was made before the fault.
bool dropPartial(KLObject* value)
{
    if (value != nullptr)
    {
        value->release();
    }
    return false;
}

// ---- XML ----

class XmlReader
{
public:
    XmlReader(const char* data, size_t size) : m_p(data), m_end(data + size) {}

    KLObject* readDocument()
    {
        // A zero byte is never valid XML.
        if (std::memchr(m_p, 0, static_cast<size_t>(m_end - m_p)) != nullptr)
        {
            return nullptr;
        }
        if (startsWith("\xEF\xBB\xBF"))
        {
            m_p += 3;
        }
        if (!skipMisc())
        {
            return nullptr;
        }
        if (startsWith("<!DOCTYPE") && !(skipDoctype() && skipMisc()))
        {
            return nullptr;
        }
        Tag tag;
        if (!readOpenTag(tag))
        {
            return nullptr;
        }
        KLObject* root = nullptr;
        bool ok;
        if (tag.name == "plist")
        {
            ok = !tag.empty && skipMisc() && readOpenTag(tag) && readValue(tag, 0, &root) && skipMisc() &&
                 readCloseTag("plist");
        }
        else
        {
            ok = readValue(tag, 0, &root);
        }
        ok = ok && skipMisc() && m_p == m_end;
        if (!ok && root != nullptr)
        {
            root->release();
            root = nullptr;
        }
        return root;
    }

private:
    struct Tag
    {
        std::string name;
        bool empty = false; // written as <name/>
    };

    bool startsWith(const char* text) const
    {
        size_t length = std::strlen(text);
        return static_cast<size_t>(m_end - m_p) >= length && std::memcmp(m_p, text, length) == 0;
    }

    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    static bool isNameChar(char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == ':' ||
               c == '-' || c == '.';
    }

    // Moves past `terminator`; false when the input ends first.
    bool skipPast(const char* terminator)
    {
        size_t length = std::strlen(terminator);
        for (; static_cast<size_t>(m_end - m_p) >= length; ++m_p)
        {
            if (std::memcmp(m_p, terminator, length) == 0)
            {
                m_p += length;
                return true;
            }
        }
        m_p = m_end;
        return false;
    }

    // Whitespace, comments and processing instructions.
    bool skipMisc()
    {
        for (;;)
        {
            while (m_p < m_end && isSpace(*m_p))
            {
                ++m_p;
            }
            if (startsWith("<!--"))
            {
                m_p += 4;
                if (!skipPast("-->"))
                {
                    return false;
                }
            }
            else if (startsWith("<?"))
            {
                if (!skipPast("?>"))
                {
                    return false;
                }
            }
            else
            {
                return true;
            }
        }
    }

    // The document type declaration is not interpreted, only skipped (with its internal subset).
    bool skipDoctype()
    {
        int brackets = 0;
        for (; m_p < m_end; ++m_p)
        {
            if (*m_p == '[')
            {
                ++brackets;
            }
            else if (*m_p == ']')
            {
                --brackets;
            }
            else if (*m_p == '>' && brackets <= 0)
            {
                ++m_p;
                return true;
            }
        }
        return false;
    }

    bool readOpenTag(Tag& tag)
    {
        if (m_p >= m_end || *m_p != '<' || m_p + 1 >= m_end || !isNameChar(m_p[1]))
        {
            return false;
        }
        tag.empty = false;
        const char* start = ++m_p;
        while (m_p < m_end && isNameChar(*m_p))
        {
            ++m_p;
        }
        tag.name.assign(start, m_p);
        // Attributes are ignored; quoted values may hold '>'.
        char quote = 0;
        for (; m_p < m_end; ++m_p)
        {
            if (quote != 0)
            {
                quote = *m_p == quote ? 0 : quote;
            }
            else if (*m_p == '"' || *m_p == '\'')
            {
                quote = *m_p;
            }
            else if (*m_p == '>')
            {
                tag.empty = m_p[-1] == '/';
                ++m_p;
                return true;
            }
        }
        return false;
    }

    bool readCloseTag(const char* name)
    {
        if (!startsWith("</"))
        {
            return false;
        }
        m_p += 2;
        size_t length = std::strlen(name);
        if (static_cast<size_t>(m_end - m_p) < length || std::memcmp(m_p, name, length) != 0)
        {
            return false;
        }
        m_p += length;
        while (m_p < m_end && isSpace(*m_p))
        {
            ++m_p;
        }
        if (m_p >= m_end || *m_p != '>')
        {
            return false;
        }
        ++m_p;
        return true;
    }

    bool readEntity(std::string& out)
    {
        const char* semicolon = static_cast<const char*>(std::memchr(m_p, ';', static_cast<size_t>(m_end - m_p)));
        if (semicolon == nullptr || semicolon - m_p > 12)
        {
            return false;
        }
        std::string name(m_p + 1, semicolon);
        m_p = semicolon + 1;
        static const struct
        {
            const char* name;
            char value;
        } named[] = {{"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
        for (const auto& entity : named)
        {
            if (name == entity.name)
            {
                out += entity.value;
                return true;
            }
        }
        if (name.size() < 2 || name[0] != '#')
        {
            return false;
        }
        bool hex = name[1] == 'x' || name[1] == 'X';
        const char* first = name.c_str() + (hex ? 2 : 1);
        const char* last = name.c_str() + name.size();
        uint32_t code = 0;
        auto result = std::from_chars(first, last, code, hex ? 16 : 10);
        if (first == last || result.ec != std::errc() || result.ptr != last || code == 0 || code > 0x10FFFF ||
            (code >= 0xD800 && code <= 0xDFFF))
        {
            return false;
        }
        appendUtf8(out, code);
        return true;
    }

    // Character data up to the closing tag of `name`, with entities, CDATA and comments.
    bool readText(const char* name, std::string& out)
    {
        while (m_p < m_end)
        {
            if (*m_p == '&')
            {
                if (!readEntity(out))
                {
                    return false;
                }
            }
            else if (startsWith("<![CDATA["))
            {
                const char* start = m_p + 9;
                m_p = start;
                if (!skipPast("]]>"))
                {
                    return false;
                }
                out.append(start, m_p - 3);
            }
            else if (startsWith("<!--"))
            {
                m_p += 4;
                if (!skipPast("-->"))
                {
                    return false;
                }
            }
            else if (*m_p == '<')
            {
                return readCloseTag(name);
            }
            else
            {
                out += *m_p++;
            }
        }
        return false;
    }

    bool readElementText(const Tag& tag, std::string& out) { return tag.empty || readText(tag.name.c_str(), out); }

    static std::string trimmed(const std::string& text)
    {
        size_t first = 0;
        size_t last = text.size();
        while (first < last && isSpace(text[first]))
        {
            ++first;
        }
        while (last > first && isSpace(text[last - 1]))
        {
            --last;
        }
        return text.substr(first, last - first);
    }

    // Decimal or 0x-hexadecimal, optionally signed, within the 64-bit ranges.
    static bool integerText(const std::string& raw, std::string& out)
    {
        std::string text = trimmed(raw);
        size_t at = 0;
        bool negative = false;
        if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        {
            negative = text[at] == '-';
            ++at;
        }
        int base = 10;
        if (text.size() - at > 2 && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X'))
        {
            base = 16;
            at += 2;
        }
        const char* first = text.c_str() + at;
        const char* last = text.c_str() + text.size();
        uint64_t magnitude = 0;
        auto result = std::from_chars(first, last, magnitude, base);
        if (first == last || result.ec != std::errc() || result.ptr != last)
        {
            return false;
        }
        if (!negative)
        {
            out = numberText(magnitude);
            return true;
        }
        if (magnitude > (uint64_t(1) << 63))
        {
            return false;
        }
        out = magnitude == 0 ? "0" : "-" + numberText(magnitude);
        return true;
    }

    static bool realValueText(const std::string& raw, std::string& out)
    {
        std::string text = trimmed(raw);
        size_t at = !text.empty() && text[0] == '+' ? 1 : 0;
        const char* first = text.c_str() + at;
        const char* last = text.c_str() + text.size();
        double value = 0.0;
        auto result = std::from_chars(first, last, value);
        if (first == last || result.ec != std::errc() || result.ptr != last)
        {
            return false;
        }
        out = numberText(value);
        return true;
    }

    // One value whose opening tag has been read. *out stays null for values that are dropped.
    bool readValue(const Tag& tag, int depth, KLObject** out)
    {
        *out = nullptr;
        if (depth > kMaxDepth)
        {
            return false;
        }
        const std::string& name = tag.name;
        if (name == "dict")
        {
            KLDictionary* dict = new KLDictionary();
            *out = dict;
            return tag.empty || readDictionaryBody(dict, depth);
        }
        if (name == "array")
        {
            KLArray* array = new KLArray();
            *out = array;
            return tag.empty || readArrayBody(array, depth);
        }
        std::string text;
        if (!readElementText(tag, text))
        {
            return false;
        }
        if (name == "string")
        {
            *out = new KLString(text);
            return true;
        }
        if (name == "true" || name == "false")
        {
            if (!trimmed(text).empty())
            {
                return false;
            }
            *out = new KLString(name == "true" ? "1" : "0");
            return true;
        }
        std::string number;
        if (name == "integer" || name == "real")
        {
            if (!(name == "integer" ? integerText(text, number) : realValueText(text, number)))
            {
                return false;
            }
            *out = new KLString(number);
            return true;
        }
        // Dates and data have no engine counterpart.
        return name == "date" || name == "data";
    }

    // Reads one element of a dict or array body, one level deeper than its container.
    bool readChildValue(int depth, KLObject** out)
    {
        Tag valueTag;
        return readOpenTag(valueTag) && readValue(valueTag, depth + 1, out);
    }

    bool readDictionaryBody(KLDictionary* dict, int depth)
    {
        for (;;)
        {
            if (!skipMisc())
            {
                return false;
            }
            if (startsWith("</"))
            {
                return readCloseTag("dict");
            }
            Tag keyTag;
            std::string key;
            if (!readOpenTag(keyTag) || keyTag.name != "key" || !readElementText(keyTag, key) || !skipMisc())
            {
                return false;
            }
            KLObject* value = nullptr;
            if (!readChildValue(depth, &value))
            {
                return dropPartial(value);
            }
            addToDictionary(dict, value, key);
        }
    }

    bool readArrayBody(KLArray* array, int depth)
    {
        for (;;)
        {
            if (!skipMisc())
            {
                return false;
            }
            if (startsWith("</"))
            {
                return readCloseTag("array");
            }
            KLObject* value = nullptr;
            if (!readChildValue(depth, &value))
            {
                return dropPartial(value);
            }
            addToArray(array, value);
        }
    }

    const char* m_p;
    const char* m_end;
};

// ---- binary ("bplist00") ----

class BinaryReader
{
public:
    BinaryReader(const unsigned char* data, size_t size, uint64_t leastExpansion)
        : m_data(data), m_size(size), m_leastExpansion(leastExpansion)
    {
    }

    KLObject* readDocument()
    {
        uint64_t top = 0;
        if (!readTrailer(top) || measureExpansion(top) != Expansion::Fits)
        {
            return nullptr;
        }
        KLObject* root = nullptr;
        if (!readObject(top, 0, &root) && root != nullptr)
        {
            root->release();
            root = nullptr;
        }
        return root;
    }

    // Whether readDocument refuses the list for what it would expand into, rather than for
    // bytes it cannot read.
    bool expandsPastBound()
    {
        uint64_t top = 0;
        return readTrailer(top) && measureExpansion(top) == Expansion::PastBound;
    }

private:
    enum class Expansion
    {
        Fits,
        PastBound,
        // An object inside itself, or nested beyond the limit: the list does not read at all.
        Unmeasurable,
    };

    // The trailer's widths, object count, table offset and root (`top`); false when they
    // cannot describe a list within the bytes.
    bool readTrailer(uint64_t& top)
    {
        const size_t kHeader = 8;
        const size_t kTrailer = 32;
        if (m_size < kHeader + kTrailer || std::memcmp(m_data, "bplist00", kHeader) != 0)
        {
            return false;
        }
        m_end = m_size - kTrailer;
        const unsigned char* trailer = m_data + m_end;
        m_offsetWidth = trailer[6];
        m_refWidth = trailer[7];
        m_objectCount = bigEndian(trailer + 8, 8);
        top = bigEndian(trailer + 16, 8);
        m_tableOffset = bigEndian(trailer + 24, 8);
        return m_offsetWidth >= 1 && m_offsetWidth <= 8 && m_refWidth >= 1 && m_refWidth <= 8 && m_objectCount != 0 &&
               top < m_objectCount && m_tableOffset >= kHeader && m_tableOffset < m_end &&
               m_objectCount <= (m_end - m_tableOffset) / m_offsetWidth;
    }

    static uint64_t bigEndian(const unsigned char* bytes, size_t width)
    {
        uint64_t value = 0;
        for (size_t i = 0; i < width; ++i)
        {
            value = (value << 8) | bytes[i];
        }
        return value;
    }

    // Measures what the list expands into and the bytes it takes, and whether the one stays
    // within the bound the other gives.
    Expansion measureExpansion(uint64_t top)
    {
        m_expandedSize.assign(static_cast<size_t>(m_objectCount), kNotMeasured);
        uint64_t expanded = 0;
        Expansion result = Expansion::Unmeasurable;
        if (measure(top, 0, expanded))
        {
            addOffsetEntryRanges();
            // What the list takes is below the file's size, so the product cannot overflow.
            const bool fits = expanded <= std::max(kExpansionPerByte * bytesTaken(), m_leastExpansion);
            result = fits ? Expansion::Fits : Expansion::PastBound;
        }
        std::vector<uint64_t>().swap(m_expandedSize);
        std::vector<ByteRange>().swap(m_takenRanges);
        return result;
    }

    // The offset-table entries of the objects measured, one range per run of consecutive ones.
    void addOffsetEntryRanges()
    {
        for (size_t index = 0; index < m_expandedSize.size();)
        {
            if (m_expandedSize[index] == kNotMeasured)
            {
                ++index;
                continue;
            }
            const size_t first = index;
            while (index < m_expandedSize.size() && m_expandedSize[index] != kNotMeasured)
            {
                ++index;
            }
            const uint64_t begin = m_tableOffset + first * m_offsetWidth;
            m_takenRanges.push_back({begin, begin + (index - first) * m_offsetWidth});
        }
    }

    // The bytes covered by at least one taken range.
    uint64_t bytesTaken()
    {
        std::sort(m_takenRanges.begin(), m_takenRanges.end(),
                  [](const ByteRange& a, const ByteRange& b) { return a.begin < b.begin; });
        uint64_t taken = 0;
        uint64_t coveredTo = 0;
        for (const ByteRange& range : m_takenRanges)
        {
            const uint64_t begin = std::max(range.begin, coveredTo);
            if (range.end > begin)
            {
                taken += range.end - begin;
                coveredTo = range.end;
            }
        }
        return taken;
    }

    bool objectStart(uint64_t index, size_t& at) const
    {
        if (index >= m_objectCount)
        {
            return false;
        }
        uint64_t offset = bigEndian(m_data + m_tableOffset + index * m_offsetWidth, m_offsetWidth);
        if (offset < 8 || offset >= m_end)
        {
            return false;
        }
        at = static_cast<size_t>(offset);
        return true;
    }

    // The element count of an object whose marker is at `at`; `at` moves to its contents.
    bool readCount(size_t& at, uint64_t& count) const
    {
        count = m_data[at] & 0x0F;
        ++at;
        if (count != 0x0F)
        {
            return true;
        }
        // Larger counts follow as an integer object of 1, 2, 4 or 8 bytes.
        if (at >= m_end || (m_data[at] >> 4) != 0x1 || (m_data[at] & 0x0F) > 3)
        {
            return false;
        }
        size_t width = size_t(1) << (m_data[at] & 0x0F);
        if (width > m_end - at - 1)
        {
            return false;
        }
        count = bigEndian(m_data + at + 1, width);
        at += 1 + width;
        return count <= m_end;
    }

    bool fits(size_t at, uint64_t count, size_t width) const { return count <= (m_end - at) / width; }

    bool readRef(size_t at, uint64_t& index) const
    {
        index = bigEndian(m_data + at, m_refWidth);
        return index < m_objectCount;
    }

    // Where the text of a string object at `at` starts, its length in characters and their
    // width (1 for ASCII, 2 for UTF-16 big-endian); false when it is no string that fits.
    bool stringText(size_t at, size_t& textAt, uint64_t& count, size_t& width) const
    {
        unsigned int kind = m_data[at] >> 4;
        if ((kind != 0x5 && kind != 0x6) || !readCount(at, count))
        {
            return false;
        }
        width = kind == 0x5 ? 1 : 2;
        textAt = at;
        return fits(at, count, width);
    }

    // The Unicode scalar value of the UTF-16 text at `at` (count units) starting at unit `i`,
    // which moves past it. A lone surrogate becomes the replacement character.
    uint32_t nextCodePoint(size_t at, uint64_t count, uint64_t& i) const
    {
        uint32_t unit = static_cast<uint32_t>(bigEndian(m_data + at + 2 * i, 2));
        ++i;
        if (unit >= 0xD800 && unit <= 0xDBFF && i < count)
        {
            uint32_t low = static_cast<uint32_t>(bigEndian(m_data + at + 2 * i, 2));
            if (low >= 0xDC00 && low <= 0xDFFF)
            {
                ++i;
                return 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            }
        }
        return unit >= 0xD800 && unit <= 0xDFFF ? 0xFFFD : unit;
    }

    // Text of a string object (ASCII bytes, or UTF-16 big-endian turned into UTF-8).
    bool readString(size_t at, std::string& out) const
    {
        size_t textAt = 0;
        uint64_t count = 0;
        size_t width = 0;
        if (!stringText(at, textAt, count, width))
        {
            return false;
        }
        if (width == 1)
        {
            out.assign(reinterpret_cast<const char*>(m_data + textAt), static_cast<size_t>(count));
            return true;
        }
        out.clear();
        for (uint64_t i = 0; i < count;)
        {
            appendUtf8(out, nextCodePoint(textAt, count, i));
        }
        return true;
    }

    // The bytes of UTF-8 that readString makes of the string object at `at`; 0 for no string.
    uint64_t stringSize(size_t at) const
    {
        size_t textAt = 0;
        uint64_t count = 0;
        size_t width = 0;
        if (!stringText(at, textAt, count, width))
        {
            return 0;
        }
        if (width == 1)
        {
            return count;
        }
        uint64_t size = 0;
        for (uint64_t i = 0; i < count;)
        {
            uint32_t code = nextCodePoint(textAt, count, i);
            size += code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
        }
        return size;
    }

    // Adds what object `index` expands into to `total`: kValueCost for it and for every value
    // and key below it, and the text of every string and key each time it is copied. Each
    // object is measured once, so shared objects cost nothing to measure again, and the bytes
    // it takes are noted then. False for an object inside itself and beyond the nesting limit;
    // a reference or object that is malformed counts as one value, as reading it fails anyway.
    bool measure(uint64_t index, int depth, uint64_t& total)
    {
        size_t at = 0;
        if (!objectStart(index, at))
        {
            add(total, kValueCost);
            return true;
        }
        uint64_t& known = m_expandedSize[static_cast<size_t>(index)];
        if (known == kMeasuring || depth > kMaxDepth)
        {
            return false;
        }
        if (known == kNotMeasured)
        {
            known = kMeasuring;
            m_takenRanges.push_back({at, at + objectLength(at)});
            uint64_t size = kValueCost;
            if (!measureContents(at, depth, size))
            {
                return false;
            }
            known = size;
        }
        add(total, known);
        return true;
    }

    // The bytes the object at `at` takes: its marker, its count and its contents (payload or
    // references), never past the trailer.
    uint64_t objectLength(size_t at) const
    {
        const unsigned int kind = m_data[at] >> 4;
        const unsigned int low = m_data[at] & 0x0F;
        uint64_t length = 1;
        switch (kind)
        {
        case 0x1: // integer
        case 0x2: // real
            length += low <= 4 ? uint64_t(1) << low : 0;
            break;
        case 0x3: // date
            length += 8;
            break;
        case 0x8: // uid
            length += low + 1;
            break;
        case 0x4: // data
        case 0x5: // ASCII string
        case 0x6: // UTF-16 string
        case 0xA: // array
        case 0xD: // dictionary
        {
            size_t contents = at;
            uint64_t count = 0;
            if (readCount(contents, count))
            {
                // readCount keeps count below the file's size, so no product overflows.
                const uint64_t unit = kind == 0x6 ? 2 : kind == 0xA ? m_refWidth : kind == 0xD ? 2 * m_refWidth : 1;
                length = contents - at + count * unit;
            }
            break;
        }
        default:
            break;
        }
        return std::min<uint64_t>(length, m_end - at);
    }

    bool measureContents(size_t at, int depth, uint64_t& size)
    {
        unsigned int kind = m_data[at] >> 4;
        if (kind == 0x5 || kind == 0x6)
        {
            add(size, stringSize(at));
            return true;
        }
        if (kind != 0xA && kind != 0xD)
        {
            return true;
        }
        uint64_t count = 0;
        if (!readCount(at, count))
        {
            return true;
        }
        // A dictionary's references are its keys, then its values (readCount keeps count
        // below the file's size, so doubling it cannot overflow).
        const uint64_t refs = kind == 0xD ? 2 * count : count;
        if (!fits(at, refs, m_refWidth))
        {
            return true;
        }
        for (uint64_t i = 0; i < refs; ++i)
        {
            uint64_t child = bigEndian(m_data + at + i * m_refWidth, m_refWidth);
            if (!measure(child, depth + 1, size))
            {
                return false;
            }
        }
        return true;
    }

    // total += bytes, held below kMeasuring: a fan-out may count past what 64 bits hold, and
    // is refused all the same.
    static void add(uint64_t& total, uint64_t bytes)
    {
        total = bytes < kMeasuring - 1 - total ? total + bytes : kMeasuring - 1;
    }

    bool readInteger(size_t at, std::string& out) const
    {
        size_t width = size_t(1) << (m_data[at] & 0x0F);
        ++at;
        if ((m_data[at - 1] & 0x0F) > 4 || width > m_end - at)
        {
            return false;
        }
        if (width < 8)
        {
            out = numberText(bigEndian(m_data + at, width)); // 1, 2 and 4 bytes are unsigned
        }
        else if (width == 8)
        {
            out = numberText(static_cast<int64_t>(bigEndian(m_data + at, 8)));
        }
        else
        {
            // 128 bits: only values that also fit 64 bits are representable.
            uint64_t high = bigEndian(m_data + at, 8);
            uint64_t low = bigEndian(m_data + at + 8, 8);
            if (high == 0)
            {
                out = numberText(low);
            }
            else if (high == ~uint64_t(0) && (low >> 63) != 0)
            {
                out = numberText(static_cast<int64_t>(low));
            }
            else
            {
                return false;
            }
        }
        return true;
    }

    bool readReal(size_t at, std::string& out) const
    {
        unsigned int size = m_data[at] & 0x0F;
        ++at;
        if (size == 2 && 4 <= m_end - at)
        {
            uint32_t bits = static_cast<uint32_t>(bigEndian(m_data + at, 4));
            float value;
            std::memcpy(&value, &bits, sizeof(value));
            // Formatted as the double it widens to, as the XML form of the same value reads.
            out = numberText(static_cast<double>(value));
            return true;
        }
        if (size == 3 && 8 <= m_end - at)
        {
            uint64_t bits = bigEndian(m_data + at, 8);
            double value;
            std::memcpy(&value, &bits, sizeof(value));
            out = numberText(value);
            return true;
        }
        return false;
    }

    // One object into a new engine object; *out stays null for values that are dropped.
    bool readObject(uint64_t index, int depth, KLObject** out)
    {
        *out = nullptr;
        size_t at = 0;
        if (depth > kMaxDepth || !objectStart(index, at))
        {
            return false;
        }
        unsigned char marker = m_data[at];
        std::string text;
        switch (marker >> 4)
        {
        case 0x0:
            if (marker == 0x08 || marker == 0x09)
            {
                *out = new KLString(marker == 0x09 ? "1" : "0");
                return true;
            }
            return marker == 0x00 || marker == 0x0F; // null and fill: nothing to convert
        case 0x1:
            if (!readInteger(at, text))
            {
                return false;
            }
            *out = new KLString(text);
            return true;
        case 0x2:
            if (!readReal(at, text))
            {
                return false;
            }
            *out = new KLString(text);
            return true;
        case 0x3: // date
            return marker == 0x33 && 8 <= m_end - at - 1;
        case 0x4: // data
        {
            uint64_t count = 0;
            return readCount(at, count) && fits(at, count, 1);
        }
        case 0x5:
        case 0x6:
            if (!readString(at, text))
            {
                return false;
            }
            *out = new KLString(text);
            return true;
        case 0x8: // uid
            return (marker & 0x0F) + 1u <= m_end - at - 1;
        case 0xA:
            return readArray(at, depth, out);
        case 0xD:
            return readDictionary(at, depth, out);
        default:
            return false;
        }
    }

    bool readArray(size_t at, int depth, KLObject** out)
    {
        uint64_t count = 0;
        if (!readCount(at, count) || !fits(at, count, m_refWidth))
        {
            return false;
        }
        KLArray* array = new KLArray();
        *out = array;
        for (uint64_t i = 0; i < count; ++i)
        {
            uint64_t index = 0;
            KLObject* value = nullptr;
            if (!readRef(at + i * m_refWidth, index) || !readObject(index, depth + 1, &value))
            {
                return dropPartial(value);
            }
            addToArray(array, value);
        }
        return true;
    }

    bool readDictionary(size_t at, int depth, KLObject** out)
    {
        uint64_t count = 0;
        if (!readCount(at, count) || count > m_end || !fits(at, 2 * count, m_refWidth))
        {
            return false;
        }
        KLDictionary* dict = new KLDictionary();
        *out = dict;
        for (uint64_t i = 0; i < count; ++i)
        {
            uint64_t keyIndex = 0;
            uint64_t valueIndex = 0;
            size_t keyAt = 0;
            std::string key;
            if (!readRef(at + i * m_refWidth, keyIndex) || !readRef(at + (count + i) * m_refWidth, valueIndex) ||
                !objectStart(keyIndex, keyAt) || !readString(keyAt, key))
            {
                return false;
            }
            KLObject* value = nullptr;
            if (!readObject(valueIndex, depth + 1, &value))
            {
                return dropPartial(value);
            }
            addToDictionary(dict, value, key);
        }
        return true;
    }

    // Bytes of the file from `begin` up to `end`.
    struct ByteRange
    {
        uint64_t begin;
        uint64_t end;
    };

    const unsigned char* m_data;
    size_t m_size;
    uint64_t m_leastExpansion; // what the list may expand into whatever bytes it takes
    size_t m_end = 0;          // start of the trailer: no object reaches past it
    size_t m_offsetWidth = 0;
    size_t m_refWidth = 0;
    uint64_t m_objectCount = 0;
    uint64_t m_tableOffset = 0;
    // What each object expands into, once measured.
    std::vector<uint64_t> m_expandedSize;
    // The bytes each measured object takes, and its offset-table entry.
    std::vector<ByteRange> m_takenRanges;
    static constexpr uint64_t kNotMeasured = 0; // every object takes at least kValueCost
    static constexpr uint64_t kMeasuring = ~uint64_t(0);
};

} // namespace

KLObject* klPropertyListRead(const unsigned char* data, size_t size, uint64_t leastExpansion)
{
    if (data == nullptr || size == 0)
    {
        return nullptr;
    }
    if (size >= 8 && std::memcmp(data, "bplist", 6) == 0)
    {
        return BinaryReader(data, size, leastExpansion).readDocument();
    }
    return XmlReader(reinterpret_cast<const char*>(data), size).readDocument();
}

bool klPropertyListExpandsPastBound(const unsigned char* data, size_t size, uint64_t leastExpansion)
{
    return data != nullptr && size >= 8 && std::memcmp(data, "bplist", 6) == 0 &&
           BinaryReader(data, size, leastExpansion).expandsPastBound();
}

} // namespace kiln
