#pragma once
// The horizontal slider: a bar (track), a progress bar covering the track from its left end up
// to the percent, and a thumb with normal, pressed and disabled images. A touch on the slider
// moves the thumb to the finger, and dragging moves it along; each such change sets the percent
// (0 to 100) and is reported to the slider listener, one event per move. The finger may leave
// the slider during a drag: the thumb keeps its pressed look and the release still counts as an
// end inside. Bar and progress bar are plain or, in scale-9 mode, nine-slice sprites; the
// renderers stay centred on the widget's origin whatever its anchor. Main thread only.

#include "extensions/widgets/Widget.h"
#include "extensions/widgets/WidgetRenderer.h"

#include <string>

namespace kiln
{

class KLSprite;

namespace ui
{

enum SliderEventType : int
{
    SLIDER_PERCENTCHANGED = 0,
};

// A slider listener: a member function of the target's class, called as (sender, event).
typedef void (KLObject::*SEL_SlidPercentChangedEvent)(KLObject*, SliderEventType);

class Slider : public Widget
{
public:
    Slider();
    // Forgets the listener.
    ~Slider() override;

    // A new slider at percent 0, touch enabled, ignoring its size; autoreleased, null when init
    // fails.
    static Slider* create();
    // The object factory's creation function: create().
    static KLObject* createInstance();

    // The widget's init, then touch on.
    bool init() override;
    // The natural size: the bar image's size.
    const KLSize& getContentSize() const override;
    // A touch on the slider moves the thumb to it and reports the percent.
    bool onTouchBegan(KLTouch* touch, KLEvent* unusedEvent) override;
    // Moves the thumb with the finger wherever it goes; the widget base's move handling (look,
    // touch event, parent notice) does not run.
    void onTouchMoved(KLTouch* touch, KLEvent* unusedEvent) override;
    void onTouchEnded(KLTouch* touch, KLEvent* unusedEvent) override;
    void onTouchCancelled(KLTouch* touch, KLEvent* unusedEvent) override;
    // A request to ignore the size is refused while scale-9 is on.
    void setIgnoreSize(bool ignore) override;
    // The bar.
    KLNode* getVirtualRenderer() override;
    // "Slider".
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
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

public:
    // Each loader ignores a null or empty name. An image that does not load leaves its sprite
    // as it was, yet the name and type are recorded. Cap insets are not applied here.
    void loadBarTexture(const char* fileName, TextureResType texType = TEXTURE_RES_LOCAL);
    void loadProgressBarTexture(const char* fileName, TextureResType texType = TEXTURE_RES_LOCAL);
    // The three thumb loaders in order, with one type. Thumbs keep their natural size.
    void loadSlidBallTextures(const char* normal, const char* pressed, const char* disabled,
                              TextureResType texType = TEXTURE_RES_LOCAL);
    void loadSlidBallTextureNormal(const char* normal, TextureResType texType = TEXTURE_RES_LOCAL);
    void loadSlidBallTexturePressed(const char* pressed, TextureResType texType = TEXTURE_RES_LOCAL);
    void loadSlidBallTextureDisabled(const char* disabled, TextureResType texType = TEXTURE_RES_LOCAL);

    // Rebuilds bar and progress bar as nine-slice or plain sprites from the stored names, types
    // and insets; scale-9 turns ignoring the size off, switching back restores it.
    void setScale9Enabled(bool able);
    bool isScale9Enabled() const;
    // Each reaches its renderer only in scale-9 mode.
    void setCapInsetsBarRenderer(const KLRect& capInsets);
    void setCapInsetsProgressBarRenderer(const KLRect& capInsets);

    // Clamped to 0..100; moves the thumb and cuts the progress bar. Sends no event.
    void setPercent(int percent);
    int getPercent() const;
    // The percent at x in the slider's node space, unclamped; 0 while the bar has no length.
    float getPercentWithBallPos(float x) const;

    // Replaces the slider listener. The target is not retained: once it has gone it is never called.
    void addEventListenerSlider(KLObject* target, SEL_SlidPercentChangedEvent selector);

protected:
    // The slider listener's event 0; nothing without a listener.
    void percentChangedEvent();
    // Fit the bar and the progress bar to the widget size (or the widget to the bar image),
    // then show the stored percent.
    void barRendererScaleChangedWithSize();
    void progressBarRendererScaleChangedWithSize();

    KLNode* m_pBarRenderer;
    KLNode* m_pProgressBarRenderer;
    KLSize m_progressBarTextureSize;
    // The plain progress sprite's whole image, which the percent cuts.
    renderer::WholeImage m_progressBarImage;
    KLSprite* m_pSlidBallNormalRenderer;
    KLSprite* m_pSlidBallPressedRenderer;
    KLSprite* m_pSlidBallDisabledRenderer;
    KLNode* m_pSlidBallRenderer;
    float m_fBarLength;
    int m_nPercent;
    bool m_bScale9Enabled;
    bool m_bPrevIgnoreSize;
    std::string m_strTextureFile;
    std::string m_strProgressBarTextureFile;
    std::string m_strSlidBallNormalTextureFile;
    std::string m_strSlidBallPressedTextureFile;
    std::string m_strSlidBallDisabledTextureFile;
    KLRect m_capInsetsBarRenderer;
    KLRect m_capInsetsProgressBarRenderer;
    KLWeakRef<KLObject> m_pSliderEventListener;
    SEL_SlidPercentChangedEvent m_pfnSliderEventSelector;
    TextureResType m_eBarTexType;
    TextureResType m_eProgressBarTexType;
    TextureResType m_eBallNTexType;
    TextureResType m_eBallPTexType;
    TextureResType m_eBallDTexType;

private:
    Slider(const Slider&) = delete;
    Slider& operator=(const Slider&) = delete;

    // Adds bar and progress bar as plain children under the thumb.
    void addBarRenderers();
    // Loads one thumb image and gives it the widget's colour and opacity.
    void loadSlidBallTexture(KLSprite* sprite, std::string* storedName, TextureResType* storedType, const char* name,
                             TextureResType texType);
    // The percent a touch at the world point sets: the truncated percent of its x, clamped.
    int percentAt(const KLPoint& worldPoint);
};

} // namespace ui
} // namespace kiln

// Turns `&Class::member` of any KLObject class into a SEL_SlidPercentChangedEvent.
#define sliderpercentchangedselector(_SELECTOR) static_cast<kiln::ui::SEL_SlidPercentChangedEvent>(&_SELECTOR)
