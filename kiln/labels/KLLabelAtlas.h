#pragma once
// A text drawn with a character map: one image cut into equal cells, cell k showing the
// character whose code is the map's first character plus k, counted row by row. Each byte of
// the text is one character and one quad. Main thread only.

#include "kiln/labels/KLAtlasNode.h"
#include "kiln/nodes/KLProtocols.h"

#include <string>

namespace kiln
{

class KLLabelAtlas : public KLAtlasNode, public KLLabelProtocol
{
public:
    KLLabelAtlas();
    ~KLLabelAtlas() override;

    // The texture cache's texture of the character map; false when it cannot be loaded.
    bool initWithString(const char* text, const char* charMapFile, unsigned int itemWidth, unsigned int itemHeight,
                        unsigned int startCharMap);
    // False for a null texture (see KLAtlasNode::initWithTexture).
    bool initWithString(const char* text, KLTexture2D* texture, unsigned int itemWidth, unsigned int itemHeight,
                        unsigned int startCharMap);

    void updateAtlasValues() override;
    void setString(const char* label) override;
    const char* getString() const override;

protected:
    std::string m_sString;
    unsigned int m_uMapStartChar;

private:
    KLLabelAtlas(const KLLabelAtlas&) = delete;
    KLLabelAtlas& operator=(const KLLabelAtlas&) = delete;
};

} // namespace kiln
