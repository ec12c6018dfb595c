#pragma once
// The push button: one of three images (normal, pressed, disabled), each drawn by a plain sprite
// or, in scale-9 mode, a nine-slice sprite, under a TrueType title centred on the button. The
// image shown follows the widget's bright flag and press state; an optional press zoom animates
// the images. The widget's colour tints the images only; its opacity reaches the title too. The
// touch events come from the widget base. Main thread only.

#include "extensions/widgets/Widget.h"

#include <string>

namespace kiln
{

class KLLabelTTF;

namespace ui
{

class Button : public Widget
{
public:
    Button();
    ~Button() override;

    // A new button, touch enabled, ignoring its size; autoreleased, null when init fails.
    static Button* create();
    // The object factory's creation function: create().
    static KLObject* createInstance();

    // The widget's init, then touch on.
    bool init() override;
    // Also anchors the three images and centres the title in the button's box.
    void setAnchorPoint(const KLPoint& pt) override;
    // The natural size: the normal image's size.
    const KLSize& getContentSize() const override;
    // A request to ignore the size is refused while scale-9 is on.
    void setIgnoreSize(bool ignore) override;
    // The image of the current look; null for bright style none.
    KLNode* getVirtualRenderer() override;
    // "Button".
    std::string getDescription() const override;
    std::vector<std::string> getTextureFiles() const override;

protected:
    void onSizeChanged() override;
    void initRenderer() override;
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
    // Rebuilds the three images as nine-slice or plain sprites from the stored names, types and
    // insets; scale-9 turns ignoring the size off, switching back restores it.
    virtual void setScale9Enabled(bool able);
    bool isScale9Enabled() const;

    // The three loaders in order, with one type.
    void loadTextures(const char* normal, const char* selected, const char* disabled,
                      TextureResType texType = TEXTURE_RES_LOCAL);
    // Each ignores a null or empty name. An image that does not load leaves its renderer as it
    // was, yet the name, type and loaded flag are recorded.
    void loadTextureNormal(const char* normal, TextureResType texType = TEXTURE_RES_LOCAL);
    void loadTexturePressed(const char* selected, TextureResType texType = TEXTURE_RES_LOCAL);
    void loadTextureDisabled(const char* disabled, TextureResType texType = TEXTURE_RES_LOCAL);

    // The same insets for the three states; they reach the renderers only in scale-9 mode.
    void setCapInsets(const KLRect& capInsets);
    void setCapInsetsNormalRenderer(const KLRect& capInsets);
    void setCapInsetsPressedRenderer(const KLRect& capInsets);
    void setCapInsetsDisabledRenderer(const KLRect& capInsets);

    // Whether the images zoom while pressed.
    void setPressedActionEnabled(bool enabled);

    void setTitleText(const std::string& text);
    const char* getTitleText() const;
    // Stored and shown as the title's displayed colour.
    void setTitleColor(const klColor3B& color);
    const klColor3B& getTitleColor() const;
    void setTitleFontSize(float size);
    float getTitleFontSize() const;
    void setTitleFontName(const char* fontName);
    const char* getTitleFontName() const;

protected:
    // Fit each state's renderer to the widget size (or the widget to the normal image).
    void normalTextureScaleChangedWithSize();
    void pressedTextureScaleChangedWithSize();
    void disabledTextureScaleChangedWithSize();

    KLNode* m_pButtonNormalRenderer;
    KLNode* m_pButtonClickedRenderer;
    KLNode* m_pButtonDisableRenderer;
    KLLabelTTF* m_pTitleRenderer;
    std::string m_strNormalFileName;
    std::string m_strClickedFileName;
    std::string m_strDisabledFileName;
    bool m_bPrevIgnoreSize;
    bool m_bScale9Enabled;
    KLRect m_capInsetsNormal;
    KLRect m_capInsetsPressed;
    KLRect m_capInsetsDisabled;
    TextureResType m_eNormalTexType;
    TextureResType m_ePressedTexType;
    TextureResType m_eDisabledTexType;
    KLSize m_normalTextureSize;
    KLSize m_pressedTextureSize;
    KLSize m_disabledTextureSize;
    bool m_bPressedActionEnabled;
    klColor3B m_titleColor;
    float m_fNormalTextureScaleXInSize;
    float m_fNormalTextureScaleYInSize;
    float m_fPressedTextureScaleXInSize;
    float m_fPressedTextureScaleYInSize;
    bool m_bNormalTextureLoaded;
    bool m_bPressedTextureLoaded;
    bool m_bDisabledTextureLoaded;

private:
    Button(const Button&) = delete;
    Button& operator=(const Button&) = delete;

    // Adds the three state renderers as plain children under the title.
    void addStateRenderers();
    // After a load: the anchor (which re-centres the title), the flips, colour and opacity.
    void refreshRenderer(KLNode* renderer);
};

} // namespace ui
} // namespace kiln
