#pragma once
// The image widget: one image drawn by a plain sprite or, in scale-9 mode, a nine-slice sprite,
// with no press look of its own. Touch is off after creation. Main thread only.

#include "extensions/widgets/Widget.h"

#include <string>

namespace kiln
{
namespace ui
{

class ImageView : public Widget
{
public:
    ImageView();
    ~ImageView() override;

    // A new image view, ignoring its size; autoreleased, null when init fails.
    static ImageView* create();
    // The object factory's creation function: create().
    static KLObject* createInstance();

    // Also anchors the image.
    void setAnchorPoint(const KLPoint& pt) override;
    // The natural size: the image's size.
    const KLSize& getContentSize() const override;
    // A request to ignore the size is refused while scale-9 is on.
    void setIgnoreSize(bool ignore) override;
    KLNode* getVirtualRenderer() override;
    // "ImageView".
    std::string getDescription() const override;
    std::vector<std::string> getTextureFiles() const override;

protected:
    void onSizeChanged() override;
    void initRenderer() override;
    void updateTextureColor() override;
    void updateTextureOpacity() override;
    void updateTextureRGBA() override;
    void updateFlippedX() override;
    void updateFlippedY() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

public:
    // Ignores a null or empty name. An image that does not load leaves the renderer as it was,
    // yet the name and type are recorded.
    void loadTexture(const char* fileName, TextureResType texType = TEXTURE_RES_LOCAL);
    // Rebuilds the renderer as a nine-slice or plain sprite from the stored name, type and
    // insets; scale-9 turns ignoring the size off, switching back restores it.
    void setScale9Enabled(bool able);
    bool isScale9Enabled() const;
    // Stored; reaches the renderer only in scale-9 mode.
    void setCapInsets(const KLRect& capInsets);

protected:
    // Fits the renderer to the widget size (or the widget to the image).
    void imageTextureScaleChangedWithSize();

    bool m_bScale9Enabled;
    bool m_bPrevIgnoreSize;
    KLRect m_capInsets;
    KLNode* m_pImageRenderer;
    std::string m_strTextureFile;
    TextureResType m_eImageTexType;
    KLSize m_imageTextureSize;

private:
    ImageView(const ImageView&) = delete;
    ImageView& operator=(const ImageView&) = delete;
};

} // namespace ui
} // namespace kiln
