#pragma once
// A text drawn with a bitmap font: a sprite batch node on the font's atlas texture with one
// child sprite per visible character (tag and z order = the character's index). It breaks
// lines at line feeds and, with a width set, wraps words (or any character) to that width,
// and aligns each line left, centre or right. Glyph sprites are reused by tag and hidden,
// never removed, when the text gets shorter. Main thread only.

#include "kiln/base/KLGeometry.h"
#include "kiln/labels/KLBMFontConfiguration.h"
#include "kiln/nodes/KLNodeRGBA.h"
#include "kiln/nodes/KLProtocols.h"
#include "kiln/sprites/KLSpriteBatchNode.h"

#include <string>

namespace kiln
{

class KLLabelBMFont : public KLSpriteBatchNode, public KLLabelProtocol, public KLRGBAProtocol
{
public:
    KLLabelBMFont();
    ~KLLabelBMFont() override;

    // Empties the process-wide cache of font descriptions.
    static void purgeCachedData();

    // No font: an empty texture and nothing to show until initialised with one.
    static KLLabelBMFont* create();
    // Null when the font description or its atlas image cannot be loaded.
    static KLLabelBMFont* create(const char* str, const char* fntFile, float width, int alignment, KLPoint imageOffset);
    static KLLabelBMFont* create(const char* str, const char* fntFile);

    bool init() override;
    // False when the font description or its atlas image cannot be loaded; the label then
    // stays as it was.
    bool initWithString(const char* str, const char* fntFile, float width, int alignment, KLPoint imageOffset);

    void setScaleX(float scaleX) override;
    void setScaleY(float scaleY) override;
    void setScale(float scale) override;
    using KLNode::setScale;
    void setAnchorPoint(const KLPoint& var) override;

    void setString(const char* newString) override;
    virtual void setString(const char* newString, bool needUpdateLabel);
    const char* getString() const override;
    virtual void setCString(const char* label);
    // Lays the text out again, breaks it to the width and aligns the lines.
    virtual void updateLabel();
    virtual void setAlignment(int alignment);
    virtual void setWidth(float width);
    virtual void setLineBreakWithoutSpace(bool breakWithoutSpace);

    bool isOpacityModifyRGB() const override;
    void setOpacityModifyRGB(bool isOpacityModifyRGB) override;
    GLubyte getOpacity() const override;
    GLubyte getDisplayedOpacity() const override;
    void setOpacity(GLubyte opacity) override;
    void updateDisplayedOpacity(GLubyte parentOpacity) override;
    // Always false, although the label passes its opacity and colour on to its glyphs.
    bool isCascadeOpacityEnabled() const override;
    void setCascadeOpacityEnabled(bool cascadeOpacityEnabled) override;
    const klColor3B& getColor() const override;
    const klColor3B& getDisplayedColor() const override;
    void setColor(const klColor3B& color) override;
    void updateDisplayedColor(const klColor3B& parentColor) override;
    bool isCascadeColorEnabled() const override;
    void setCascadeColorEnabled(bool cascadeColorEnabled) override;

    // Replaces the initial string (update) or the displayed string, lays it out, and
    // with update also runs updateLabel.
    virtual void updateString(const unsigned short* text, bool needUpdateLabel);

    int kerningAmountForFirst(unsigned short first, unsigned short second);
    KLBMFontConfiguration* getConfiguration() const { return m_pConfiguration; }
    const char* getFntFile() const { return m_sFntFile.c_str(); }
    int getAlignment() const { return m_pAlignment; }
    float getWidth() const { return m_fWidth; }
    // The text being displayed, after line breaking.
    const std::u16string& getDisplayedString() const { return m_sString; }

protected:
    // Places one glyph sprite per character of the displayed string.
    void createFontChars();
    void breakLines();
    void alignLines();

    std::u16string m_sString;
    std::string m_sFntFile;
    std::u16string m_sInitialString;
    std::string m_sInitialStringUTF8;
    int m_pAlignment;
    float m_fWidth;
    KLBMFontConfiguration* m_pConfiguration;
    bool m_bLineBreakWithoutSpaces;
    KLPoint m_tImageOffset;
    GLubyte m_cDisplayedOpacity;
    GLubyte m_cRealOpacity;
    klColor3B m_tDisplayedColor;
    klColor3B m_tRealColor;
    bool m_bCascadeColorEnabled;
    bool m_bCascadeOpacityEnabled;
    bool m_bIsOpacityModifyRGB;

private:
    KLLabelBMFont(const KLLabelBMFont&) = delete;
    KLLabelBMFont& operator=(const KLLabelBMFont&) = delete;
};

} // namespace kiln
