#include "kiln/labels/KLBMFontConfiguration.h"

#include "kiln/base/KLCLocale.h"
#include "kiln/base/KLDictionary.h"
#include "kiln/platform/KLFileUtils.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace kiln
{

namespace
{

KLDictionary* s_pConfigurations = nullptr;

bool startsWith(const std::string& line, const char* prefix)
{
    return line.compare(0, std::strlen(prefix), prefix) == 0;
}

// The text after `key` up to the next space or the line's end; false when the key is absent.
bool valueOf(const std::string& line, const char* key, std::string* value)
{
    const size_t at = line.find(key);
    if (at == std::string::npos)
    {
        return false;
    }
    const size_t begin = at + std::strlen(key);
    const size_t end = line.find(' ', begin);
    *value = line.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    return true;
}

// A whole integer at the start of the value (trailing characters such as a carriage return are
// ignored, as a scanf conversion ignores them), within [lowest, highest]: a number the field it
// goes to cannot hold is no value, like a missing one.
bool readLong(const std::string& line, const char* key, long* out, long lowest = INT_MIN, long highest = INT_MAX)
{
    std::string value;
    if (!valueOf(line, key, &value))
    {
        return false;
    }
    const char* begin = value.c_str();
    char* end = nullptr;
    const long parsed = std::strtol(begin, &end, 10);
    if (end == begin || parsed < lowest || parsed > highest)
    {
        return false;
    }
    *out = parsed;
    return true;
}

// A float value; one that is not finite as a float ("inf", "nan", "1e99") is no value.
bool readFloat(const std::string& line, const char* key, float* out)
{
    std::string value;
    if (!valueOf(line, key, &value))
    {
        return false;
    }
    const char* begin = value.c_str();
    char* end = nullptr;
    const double parsed = klStrtod(begin, &end);
    if (end == begin || !(std::fabs(parsed) <= FLT_MAX))
    {
        return false;
    }
    *out = static_cast<float>(parsed);
    return true;
}

// The first character in the high 16 bits, the second in the low ones.
uint32_t kerningKey(uint32_t first, uint32_t second)
{
    return (first << 16) | (second & 0xFFFFu);
}

} // namespace

KLBMFontConfiguration::KLBMFontConfiguration() : m_nCommonHeight(0), m_tPadding{0, 0, 0, 0}, m_pCharacterSet(nullptr) {}

KLBMFontConfiguration::~KLBMFontConfiguration()
{
    delete m_pCharacterSet;
}

KLBMFontConfiguration* KLBMFontConfiguration::create(const char* fntFile)
{
    KLBMFontConfiguration* config = new (std::nothrow) KLBMFontConfiguration();
    if (config == nullptr)
    {
        return nullptr;
    }
    config->m_pCharacterSet = config->parseConfigFile(fntFile);
    if (config->m_pCharacterSet == nullptr)
    {
        delete config;
        return nullptr;
    }
    config->autorelease();
    return config;
}

std::set<unsigned int>* KLBMFontConfiguration::parseConfigFile(const char* fntFile)
{
    if (fntFile == nullptr)
    {
        return nullptr;
    }
    KLFileUtils* fileUtils = KLFileUtils::sharedFileUtils();
    const std::string fullPath = fileUtils->fullPathForFilename(fntFile);
    unsigned long size = 0;
    unsigned char* data = fileUtils->getFileData(fullPath.c_str(), "rb", &size);
    if (data == nullptr)
    {
        return nullptr;
    }
    m_pCharacterSet = new std::set<unsigned int>();
    parseConfigText(reinterpret_cast<const char*>(data), size, fntFile);
    delete[] data;
    std::set<unsigned int>* result = m_pCharacterSet;
    m_pCharacterSet = nullptr;
    return result;
}

void KLBMFontConfiguration::parseConfigText(const char* data, size_t size, const char* fntFile)
{
    if (m_pCharacterSet == nullptr)
    {
        m_pCharacterSet = new std::set<unsigned int>();
    }
    size_t pos = 0;
    while (pos < size)
    {
        const void* found = std::memchr(data + pos, '\n', size - pos);
        const size_t end = found != nullptr ? static_cast<size_t>(static_cast<const char*>(found) - data) : size;
        // A carriage return before the line feed stays part of the line.
        const std::string line(data + pos, end - pos);
        pos = end + 1;

        if (startsWith(line, "info face"))
        {
            parseInfoArguments(line);
        }
        else if (startsWith(line, "common lineHeight"))
        {
            parseCommonArguments(line);
        }
        else if (startsWith(line, "page id"))
        {
            parseImageFileName(line, fntFile);
        }
        else if (startsWith(line, "chars c"))
        {
            // The character count: nothing to keep.
        }
        else if (startsWith(line, "char"))
        {
            parseCharacterDefinition(line);
        }
        else if (startsWith(line, "kerning first"))
        {
            parseKerningEntry(line);
        }
    }
}

void KLBMFontConfiguration::parseInfoArguments(const std::string& line)
{
    std::string value;
    if (!valueOf(line, "padding=", &value))
    {
        return;
    }
    // Four whole numbers separated by commas, each within the int range; otherwise the padding
    // stays as it was. Integer conversions only: no locale enters.
    int numbers[4] = {0, 0, 0, 0};
    const char* p = value.c_str();
    for (int i = 0; i < 4; ++i)
    {
        if (i > 0 && *p++ != ',')
        {
            return;
        }
        char* end = nullptr;
        const long parsed = std::strtol(p, &end, 10);
        if (end == p || parsed < INT_MIN || parsed > INT_MAX)
        {
            return;
        }
        numbers[i] = static_cast<int>(parsed);
        p = end;
    }
    m_tPadding = klBMFontPadding{numbers[3], numbers[0], numbers[1], numbers[2]};
}

void KLBMFontConfiguration::parseCommonArguments(const std::string& line)
{
    long height = 0;
    if (readLong(line, "lineHeight=", &height))
    {
        m_nCommonHeight = static_cast<int>(height);
    }
}

void KLBMFontConfiguration::parseImageFileName(const std::string& line, const char* fntFile)
{
    const size_t first = line.find('"');
    const size_t second = first == std::string::npos ? std::string::npos : line.find('"', first + 1);
    if (second == std::string::npos)
    {
        // No quoted file name: no atlas, so a label cannot use the font.
        m_sAtlasName.clear();
        return;
    }
    const std::string fileName = line.substr(first + 1, second - first - 1);
    if (fileName.empty())
    {
        m_sAtlasName.clear();
        return;
    }
    const char* full = KLFileUtils::sharedFileUtils()->fullPathFromRelativeFile(fileName.c_str(), fntFile);
    m_sAtlasName = full != nullptr ? full : "";
}

void KLBMFontConfiguration::parseCharacterDefinition(const std::string& line)
{
    long id = 0;
    long xOffset = 0;
    long yOffset = 0;
    long xAdvance = 0;
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    // A definition lacking any of its values is skipped as a whole.
    if (!readLong(line, "id=", &id, 0, UINT_MAX) || !readFloat(line, "x=", &x) || !readFloat(line, "y=", &y) ||
        !readFloat(line, "width=", &width) || !readFloat(line, "height=", &height) ||
        !readLong(line, "xoffset=", &xOffset, SHRT_MIN, SHRT_MAX) ||
        !readLong(line, "yoffset=", &yOffset, SHRT_MIN, SHRT_MAX) ||
        !readLong(line, "xadvance=", &xAdvance, SHRT_MIN, SHRT_MAX))
    {
        return;
    }
    klBMFontDef def;
    def.charID = static_cast<unsigned int>(id);
    def.rect = KLRect(x, y, width, height);
    def.xOffset = static_cast<short>(xOffset);
    def.yOffset = static_cast<short>(yOffset);
    def.xAdvance = static_cast<short>(xAdvance);
    // A later definition of the same character replaces the earlier one.
    m_pFontDefDictionary[def.charID] = def;
    m_pCharacterSet->insert(def.charID);
}

void KLBMFontConfiguration::parseKerningEntry(const std::string& line)
{
    long first = 0;
    long second = 0;
    long amount = 0;
    if (!readLong(line, "first=", &first, LONG_MIN, LONG_MAX) ||
        !readLong(line, "second=", &second, LONG_MIN, LONG_MAX) || !readLong(line, "amount=", &amount))
    {
        return;
    }
    m_pKerningDictionary[kerningKey(static_cast<uint32_t>(first), static_cast<uint32_t>(second))] =
        static_cast<int>(amount);
}

const klBMFontDef* KLBMFontConfiguration::definitionFor(unsigned int charID) const
{
    const auto it = m_pFontDefDictionary.find(charID);
    return it != m_pFontDefDictionary.end() ? &it->second : nullptr;
}

int KLBMFontConfiguration::kerningAmount(unsigned short first, unsigned short second) const
{
    const auto it = m_pKerningDictionary.find(kerningKey(first, second));
    return it != m_pKerningDictionary.end() ? it->second : 0;
}

KLBMFontConfiguration* FNTConfigLoadFile(const char* fntFile)
{
    if (fntFile == nullptr)
    {
        return nullptr;
    }
    if (s_pConfigurations == nullptr)
    {
        s_pConfigurations = new KLDictionary();
    }
    KLBMFontConfiguration* config =
        static_cast<KLBMFontConfiguration*>(s_pConfigurations->objectForKey(std::string(fntFile)));
    if (config == nullptr)
    {
        config = KLBMFontConfiguration::create(fntFile);
        if (config != nullptr)
        {
            s_pConfigurations->setObject(config, std::string(fntFile));
        }
    }
    return config;
}

void FNTConfigRemoveCache()
{
    if (s_pConfigurations != nullptr)
    {
        s_pConfigurations->removeAllObjects();
        s_pConfigurations->release();
        s_pConfigurations = nullptr;
    }
}

} // namespace kiln
