#pragma once
// A text widget drawn with a bitmap font. Text set before the font file is only recorded and
// shows once a font is set; each font file replaces the renderer with a fresh one, which draws
// in the widget's colour and opacity. Touch stays off and there is no press look. Main thread
// only.

#include "extensions/widgets/Widget.h"

#include <string>

namespace kiln
{

class KLLabelBMFont;

namespace ui
{

class LabelBMFont : public Widget
{
public:
    LabelBMFont();
    ~LabelBMFont() override;

    // A new label without font or text, ignoring its size; autoreleased, null when init fails.
    static LabelBMFont* create();
    // The object factory's creation function: create().
    static KLObject* createInstance();

    // Also anchors the renderer.
    void setAnchorPoint(const KLPoint& pt) override;
    // The natural size: the laid-out text's size.
    const KLSize& getContentSize() const override;
    KLNode* getVirtualRenderer() override;
    // "LabelBMFont".
    std::string getDescription() const override;

protected:
    void onSizeChanged() override;
    void initRenderer() override;
    void updateTextureColor() override;
    void updateTextureOpacity() override;
    void updateTextureRGBA() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

public:
    // Ignores a null or empty name. A fresh renderer takes the font, the widget's colour and
    // opacity, then the recorded text. A font that cannot be read leaves the fresh renderer
    // empty; the font still counts as set.
    void setFntFile(const char* fileName);
    // Ignores null; recorded always, shown once a font file is set.
    void setText(const char* value);

protected:
    // Fits the renderer to the widget size, or the widget to the text.
    void labelBMFontScaleChangedWithSize();

    KLLabelBMFont* m_pLabelBMFontRenderer;
    bool m_bFntFileHasInit;
    std::string m_strFntFileName;
    std::string m_strStringValue;

private:
    LabelBMFont(const LabelBMFont&) = delete;
    LabelBMFont& operator=(const LabelBMFont&) = delete;
};

} // namespace ui
} // namespace kiln
