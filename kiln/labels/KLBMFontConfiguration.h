#pragma once
// The parsed text description (".fnt") of a bitmap font: where each character's glyph lies in
// the atlas image, how far the pen moves after it, and the kerning of character pairs. A
// process-wide cache keeps one configuration per description file name, as the caller spelt
// it. Main thread only.

#include "kiln/base/KLGeometry.h"
#include "kiln/base/KLObject.h"

#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>

namespace kiln
{

// One character definition.
struct klBMFontDef
{
    unsigned int charID;
    // The glyph's rectangle in the atlas image, pixels.
    KLRect rect;
    short xOffset;
    // From the line's top to the glyph's top.
    short yOffset;
    short xAdvance;
};

struct klBMFontPadding
{
    int left;
    int top;
    int right;
    int bottom;
};

class KLBMFontConfiguration : public KLObject
{
public:
    KLBMFontConfiguration();
    ~KLBMFontConfiguration() override;

    // Autoreleased; null when the file cannot be read.
    static KLBMFontConfiguration* create(const char* fntFile);
    // Parses a description held in memory; `fntFile` is the file the atlas name is relative
    // to. Lines of unknown kinds and lines lacking a value their kind needs are skipped.
    void parseConfigText(const char* data, size_t size, const char* fntFile);

    // Null when the character has no definition.
    const klBMFontDef* definitionFor(unsigned int charID) const;
    // 0 when the pair has no kerning.
    int kerningAmount(unsigned short first, unsigned short second) const;

    std::unordered_map<unsigned int, klBMFontDef> m_pFontDefDictionary;
    int m_nCommonHeight;
    klBMFontPadding m_tPadding;
    std::string m_sAtlasName;
    std::unordered_map<uint32_t, int> m_pKerningDictionary;
    std::set<unsigned int>* m_pCharacterSet;

private:
    KLBMFontConfiguration(const KLBMFontConfiguration&) = delete;
    KLBMFontConfiguration& operator=(const KLBMFontConfiguration&) = delete;

    // The character set, or null when the file cannot be read.
    std::set<unsigned int>* parseConfigFile(const char* fntFile);
    void parseInfoArguments(const std::string& line);
    void parseCommonArguments(const std::string& line);
    void parseImageFileName(const std::string& line, const char* fntFile);
    void parseCharacterDefinition(const std::string& line);
    void parseKerningEntry(const std::string& line);
};

// The cached configuration of the file, parsed on first request; null (and nothing cached)
// when the file cannot be read. The caller does not own the result.
KLBMFontConfiguration* FNTConfigLoadFile(const char* fntFile);
// Empties and forgets the cache.
void FNTConfigRemoveCache();

} // namespace kiln
