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

// Colour and opacity follow KLNodeRGBA except where the overrides below say otherwise.
class KLLabelBMFont : public KLRGBACascade<KLSpriteBatchNode>, public KLLabelProtocol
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
    // Stores the flag and gives it to every coloured child.
    void setOpacityModifyRGB(bool isOpacityModifyRGB) override;
    // The label always passes its displayed values on to its glyphs, whatever its cascade flags
    // say; the flags only decide whether setOpacity and setColor read the parent's.
    void updateDisplayedOpacity(GLubyte parentOpacity) override;
    void updateDisplayedColor(const klColor3B& parentColor) override;
    // Always false, whatever is stored: a glyph or a child set directly is never modulated by the
    // label, which pushes its own values down instead.
    bool isCascadeOpacityEnabled() const override;
    bool isCascadeColorEnabled() const override;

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
    bool m_bIsOpacityModifyRGB;

private:
    KLLabelBMFont(const KLLabelBMFont&) = delete;
    KLLabelBMFont& operator=(const KLLabelBMFont&) = delete;
};

} // namespace kiln
