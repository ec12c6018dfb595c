#pragma once
// A text widget drawn with a character map: fixed-size glyph cells cut from one image. Its
// renderer is a character-map label that may exist before it has an image, and draws nothing
// until the widget's properties are set. Touch stays off and there is no press look. Main
// thread only.

#include "extensions/widgets/Widget.h"
#include "kiln/labels/KLLabelAtlas.h"

#include <string>

namespace kiln
{
namespace ui
{

// The character-map label under the widget: usable before its first initialisation, and it
// takes the parent's opacity as its own instead of combining the two.
class UIKLLabelAtlas : public KLLabelAtlas
{
public:
    UIKLLabelAtlas();
    ~UIKLLabelAtlas() override;

    // A new label, autoreleased and not initialised: no image, no texture atlas.
    static UIKLLabelAtlas* create();

    // (Re)initialises the label with the text, char-map image, cell size and first character.
    void setProperty(const std::string& string, const std::string& charMapFile, int itemWidth, int itemHeight,
                     int startCharMap);
    // Nothing before the label has a texture atlas.
    void draw() override;
    void updateDisplayedOpacity(GLubyte opacity) override;

private:
    UIKLLabelAtlas(const UIKLLabelAtlas&) = delete;
    UIKLLabelAtlas& operator=(const UIKLLabelAtlas&) = delete;
};

class LabelAtlas : public Widget
{
public:
    LabelAtlas();
    ~LabelAtlas() override;

    // A new label showing nothing, ignoring its size; autoreleased, null when init fails.
    static LabelAtlas* create();
    // The object factory's creation function: create().
    static KLObject* createInstance();

    // Also anchors the renderer.
    void setAnchorPoint(const KLPoint& pt) override;
    // The natural size: the laid-out text's size.
    const KLSize& getContentSize() const override;
    KLNode* getVirtualRenderer() override;
    // "LabelAtlas".
    std::string getDescription() const override;
    std::vector<std::string> getTextureFiles() const override;

protected:
    void onSizeChanged() override;
    void initRenderer() override;
    void updateTextureColor() override;
    void updateTextureOpacity() override;
    void updateTextureRGBA() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

public:
    // Records the five values and rebuilds the glyphs from them; the first byte of
    // startCharMap (0 for an empty text) is the character the image's first cell shows. The
    // values stay recorded when the image cannot be loaded.
    void setProperty(const std::string& stringValue, const std::string& charMapFile, int itemWidth, int itemHeight,
                     const std::string& startCharMap);

protected:
    // Fits the renderer to the widget size, or the widget to the text.
    void labelAtlasScaleChangedWithSize();

    UIKLLabelAtlas* m_pLabelAtlasRenderer;
    std::string m_strStringValue;
    std::string m_strCharMapFileName;
    int m_nItemWidth;
    int m_nItemHeight;
    std::string m_strStartCharMap;

private:
    LabelAtlas(const LabelAtlas&) = delete;
    LabelAtlas& operator=(const LabelAtlas&) = delete;
};

} // namespace ui
} // namespace kiln
