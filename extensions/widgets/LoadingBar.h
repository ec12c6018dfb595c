#pragma once
// The progress bar: one bar image of which only a percentage shows, filled from the left or
// from the right end. A plain sprite has its texture rectangle cut to the percentage; in scale-9
// mode a nine-slice sprite is laid out at that share of the bar's length. The full bar is
// centred on the widget's origin. Main thread only.

#include "extensions/widgets/Widget.h"
#include "extensions/widgets/WidgetRenderer.h"

#include <string>

namespace kiln
{
namespace ui
{

// Which end of the bar stays fixed while it fills.
enum LoadingBarType : int
{
    LoadingBarTypeLeft = 0,
    LoadingBarTypeRight = 1,
};

class LoadingBar : public Widget
{
public:
    LoadingBar();
    ~LoadingBar() override;

    // A new bar at 100 percent, filling from the left, ignoring its size; autoreleased, null
    // when init fails.
    static LoadingBar* create();
    // The object factory's creation function: create().
    static KLObject* createInstance();

    // The natural size: the bar image's size.
    const KLSize& getContentSize() const override;
    // A request to ignore the size is refused while scale-9 is on.
    void setIgnoreSize(bool ignore) override;
    // The bar sprite.
    KLNode* getVirtualRenderer() override;
    // "LoadingBar".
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
    // 0 keeps the left end fixed, 1 the right end (a plain sprite is then mirrored); other
    // values are stored and change nothing else.
    void setDirection(int dir);
    // Ignores a null or empty name. The new image shows the stored percent.
    void loadTexture(const char* texture, TextureResType texType = TEXTURE_RES_LOCAL);
    // Rebuilds the bar as a nine-slice or plain sprite from the stored name, type and insets;
    // scale-9 turns ignoring the size off, switching back restores it.
    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const;
    // Reaches the bar only in scale-9 mode.
    void setCapInsets(const KLRect& capInsets);
    // 0 to 100; other values are ignored. A percent set before the bar has a length (no image
    // loaded, no size given) shows once it has one.
    void setPercent(int percent);

protected:
    // Fits the bar to the widget size (or the widget to the image) and places it by direction.
    void barRendererScaleChangedWithSize();
    // The nine-slice bar's size: the shown share of the length, the widget's height.
    void setScale9Scale();

    int m_nBarType;
    int m_nPercent;
    float m_fTotalLength;
    KLNode* m_pBarRenderer;
    TextureResType m_eRenderBarTexType;
    KLSize m_barRendererTextureSize;
    bool m_bScale9Enabled;
    bool m_bPrevIgnoreSize;
    KLRect m_capInsets;
    std::string m_strTextureFile;
    // The plain sprite's whole image, which the percent cuts.
    renderer::WholeImage m_barImage;

private:
    LoadingBar(const LoadingBar&) = delete;
    LoadingBar& operator=(const LoadingBar&) = delete;

    // The anchor and, for a plain sprite, the mirror of the direction; false for other values.
    bool applyDirectionLook();
    // Cuts the bar to the stored percent once it has a length.
    void showPercent();
};

} // namespace ui
} // namespace kiln
