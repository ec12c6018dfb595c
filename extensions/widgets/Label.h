#pragma once
// The text widget: one line or box of text drawn by a TrueType label, optionally growing while
// pressed. While the widget ignores its size, its size follows the rendered text; otherwise the
// text is laid out, wrapped and aligned inside the widget's box. Touch is off after creation.
// Main thread only.

#include "extensions/widgets/Widget.h"

#include <string>

namespace kiln
{

class KLLabelTTF;

namespace ui
{

class Label : public Widget
{
public:
    Label();
    ~Label() override;

    // A new label, ignoring its size, with empty text in the TrueType label's default font and
    // size; autoreleased, null when init fails.
    static Label* create();
    // The object factory's creation function: create().
    static KLObject* createInstance();

    bool init() override;
    // Also anchors the text.
    void setAnchorPoint(const KLPoint& pt) override;
    // The natural size: the rendered text's size.
    const KLSize& getContentSize() const override;
    KLNode* getVirtualRenderer() override;
    // "Label".
    std::string getDescription() const override;

protected:
    void onSizeChanged() override;
    void initRenderer() override;
    // The press zoom, while it is switched on.
    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;
    void onPressStateChangedToDisabled() override;
    void updateTextureColor() override;
    void updateTextureOpacity() override;
    void updateTextureRGBA() override;
    void updateFlippedX() override;
    void updateFlippedY() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

public:
    // Each setter below re-applies the size rule afterwards.
    void setText(const std::string& text);
    const char* getStringValue() const;
    void setFontSize(int size);
    // Recorded for clones too.
    void setFontName(const std::string& name);
    // The text box follows the size rule whatever is given: unbounded while ignoring the size,
    // else the widget's size.
    void setTextAreaSize(const KLSize& size);
    const KLSize& getTextAreaSize() const;
    // 0 left, 1 centre, 2 right.
    void setTextHorizontalAlignment(int alignment);
    // 0 top, 1 centre, 2 bottom.
    void setTextVerticalAlignment(int alignment);
    // Whether the text grows by 0.5 on both axes while pressed (the label must take touches).
    void setTouchScaleChangeEnabled(bool enabled);
    bool isTouchScaleChangeEnabled() const;

protected:
    // Fits the renderer to the widget size (or the widget to the text).
    void labelScaleChangedWithSize();

    bool m_bTouchScaleChangeEnabled;
    float m_fNormalScaleValueX;
    float m_fNormalScaleValueY;
    std::string m_strFontName;
    float m_fOnSelectedScaleOffset;
    KLLabelTTF* m_pLabelRenderer;

private:
    Label(const Label&) = delete;
    Label& operator=(const Label&) = delete;
};

} // namespace ui
} // namespace kiln
