#pragma once
// A text in a system font: a sprite whose texture is the text rendered by the platform's font
// renderer. Every change of the text, or of a property while there is text, renders a new
// texture; setters compare with the current value first, so repeated calls cost nothing. The
// texture is rendered in pixels and shown at its size in points. Main thread only.

#include "kiln/base/KLGeometry.h"
#include "kiln/nodes/KLProtocols.h"
#include "kiln/sprites/KLSprite.h"
#include "kiln/textures/KLFontDefinition.h"

#include <string>

namespace kiln
{

class KLLabelTTF : public KLSprite, public KLLabelProtocol
{
public:
    KLLabelTTF();
    ~KLLabelTTF() override;

    // Autoreleased; empty text in "Helvetica" 12, left and top aligned.
    static KLLabelTTF* create();

    // initWithString ("", "Helvetica", 12).
    bool init() override;
    // Dimensions (0, 0), left and top aligned.
    bool initWithString(const char* text, const char* fontName, float fontSize);
    bool initWithString(const char* text, const char* fontName, float fontSize, const KLSize& dimensions,
                        int hAlignment, int vAlignment);

    void setString(const char* text) override;
    const char* getString() const override;

    int getHorizontalAlignment() const { return m_hAlignment; }
    void setHorizontalAlignment(int alignment);
    int getVerticalAlignment() const { return m_vAlignment; }
    void setVerticalAlignment(int verticalAlignment);
    const KLSize& getDimensions() const { return m_tDimensions; }
    void setDimensions(const KLSize& dim);
    float getFontSize() const { return m_fFontSize; }
    void setFontSize(float fontSize);
    const char* getFontName() const { return m_pFontName != nullptr ? m_pFontName->c_str() : ""; }
    void setFontName(const char* fontName);

    // The settings the texture is rendered with; sizes in pixels when adjusting for the
    // content scale factor.
    _klFontDefinition _prepareTextDefinition(bool adjustForResolution);

protected:
    // Renders the text into a new texture and shows all of it.
    bool updateTexture();

    KLSize m_tDimensions;
    int m_hAlignment;
    int m_vAlignment;
    std::string* m_pFontName;
    float m_fFontSize;
    std::string m_string;
    bool m_shadowEnabled;
    KLSize m_shadowOffset;
    float m_shadowOpacity;
    float m_shadowBlur;
    bool m_strokeEnabled;
    klColor3B m_strokeColor;
    float m_strokeSize;
    klColor3B m_textFillColor;

private:
    KLLabelTTF(const KLLabelTTF&) = delete;
    KLLabelTTF& operator=(const KLLabelTTF&) = delete;
};

} // namespace kiln
