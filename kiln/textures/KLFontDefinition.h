#pragma once
// The text-rendering settings that a TrueType label hands to its texture's text renderer.
// Sizes are in pixels. Alignments are plain integers: horizontal 0 left, 1 centre, 2 right;
// vertical 0 top, 1 centre, 2 bottom.

#include "kiln/base/KLGeometry.h"
#include "kiln/base/KLTypes.h"

#include <string>

namespace kiln
{

// A drop shadow under the text.
struct _klFontShadow
{
    _klFontShadow() : m_shadowEnabled(false), m_shadowOffset(0.0f, 0.0f), m_shadowBlur(0.0f), m_shadowOpacity(0.0f) {}

    bool m_shadowEnabled;
    KLSize m_shadowOffset;
    float m_shadowBlur;
    float m_shadowOpacity;
};

// An outline around the glyphs.
struct _klFontStroke
{
    _klFontStroke() : m_strokeEnabled(false), m_strokeColor{0, 0, 0}, m_strokeSize(0.0f) {}

    bool m_strokeEnabled;
    klColor3B m_strokeColor;
    float m_strokeSize;
};

struct _klFontDefinition
{
    // The blur, opacity, stroke colour and stroke size have no defaults of their own; they
    // start at zero here so that no field is ever read uninitialised.
    _klFontDefinition()
        : m_fontSize(0), m_alignment(1), m_vertAlignment(0), m_dimensions(0.0f, 0.0f), m_fontFillColor{255, 255, 255}
    {
    }

    std::string m_fontName;
    int m_fontSize;
    int m_alignment;
    int m_vertAlignment;
    KLSize m_dimensions;
    klColor3B m_fontFillColor;
    _klFontShadow m_shadow;
    _klFontStroke m_stroke;
};

} // namespace kiln
