#pragma once
// The two-state toggle: a background box (normal, pressed and disabled images) and a front cross
// (with its own disabled image), five plain sprites. A touch that begins and ends on the box
// flips the selected state and reports the new state to the check-box listener, after the
// touch listener's ended event. A touch released outside the box changes nothing and sends no
// touch event at all. Main thread only.

#include "extensions/widgets/Widget.h"

#include <string>

namespace kiln
{

class KLSprite;

namespace ui
{

// What the check-box listener gets: the state after the tap.
enum CheckBoxEventType : int
{
    CHECKBOX_STATE_EVENT_SELECTED = 0,
    CHECKBOX_STATE_EVENT_UNSELECTED = 1,
};

// A check-box listener: a member function of the target's class, called as (sender, event).
typedef void (KLObject::*SEL_SelectedStateEvent)(KLObject*, CheckBoxEventType);

class CheckBox : public Widget
{
public:
    CheckBox();
    // Forgets the listener.
    ~CheckBox() override;

    // A new check box, not selected, touch enabled, ignoring its size; autoreleased, null when
    // init fails.
    static CheckBox* create();
    // The object factory's creation function: create().
    static KLObject* createInstance();

    // The widget's init, then not selected and touch on.
    bool init() override;
    // Also anchors the five sprites.
    void setAnchorPoint(const KLPoint& pt) override;
    // The natural size: the background image's size.
    const KLSize& getContentSize() const override;
    // Toggles on a release over the box; a release elsewhere sends nothing.
    void onTouchEnded(KLTouch* touch, KLEvent* unusedEvent) override;
    // The background sprite.
    KLNode* getVirtualRenderer() override;
    // "CheckBox".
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
    // The five loaders in order, with one type.
    void loadTextures(const char* backGround, const char* backGroundSelected, const char* cross,
                      const char* backGroundDisabled, const char* frontCrossDisabled,
                      TextureResType texType = TEXTURE_RES_LOCAL);
    // Each ignores a null or empty name. An image that does not load leaves its sprite as it
    // was, yet the name and type are recorded.
    void loadTextureBackGround(const char* backGround, TextureResType texType = TEXTURE_RES_LOCAL);
    void loadTextureBackGroundSelected(const char* backGroundSelected, TextureResType texType = TEXTURE_RES_LOCAL);
    void loadTextureFrontCross(const char* cross, TextureResType texType = TEXTURE_RES_LOCAL);
    void loadTextureBackGroundDisabled(const char* backGroundDisabled, TextureResType texType = TEXTURE_RES_LOCAL);
    void loadTextureFrontCrossDisabled(const char* frontCrossDisabled, TextureResType texType = TEXTURE_RES_LOCAL);

    // Shows the cross of the look (the disabled one while greyed) exactly when selected; sends
    // no event.
    void setSelectedState(bool selected);

    // Replaces the check-box listener. The target is not retained: once it has gone it is never called.
    void addEventListenerCheckBox(KLObject* target, SEL_SelectedStateEvent selector);

protected:
    // The check-box listener's events 0 and 1; nothing without a listener.
    void selectedEvent();
    void unSelectedEvent();

    // Fit each sprite to the widget size (or, for the background, the widget to its image).
    void backGroundTextureScaleChangedWithSize();
    void backGroundSelectedTextureScaleChangedWithSize();
    void frontCrossTextureScaleChangedWithSize();
    void backGroundDisabledTextureScaleChangedWithSize();
    void frontCrossDisabledTextureScaleChangedWithSize();

    KLSprite* m_pBackGroundBoxRenderer;
    KLSprite* m_pBackGroundSelectedBoxRenderer;
    KLSprite* m_pFrontCrossRenderer;
    KLSprite* m_pBackGroundBoxDisabledRenderer;
    KLSprite* m_pFrontCrossDisabledRenderer;
    bool m_bIsSelected;
    KLWeakRef<KLObject> m_pCheckBoxEventListener;
    SEL_SelectedStateEvent m_pfnCheckBoxEventSelector;
    TextureResType m_eBackGroundTexType;
    TextureResType m_eBackGroundSelectedTexType;
    TextureResType m_eFrontCrossTexType;
    TextureResType m_eBackGroundDisabledTexType;
    TextureResType m_eFrontCrossDisabledTexType;
    std::string m_strBackGroundFileName;
    std::string m_strBackGroundSelectedFileName;
    std::string m_strFrontCrossFileName;
    std::string m_strBackGroundDisabledFileName;
    std::string m_strFrontCrossDisabledFileName;

private:
    CheckBox(const CheckBox&) = delete;
    CheckBox& operator=(const CheckBox&) = delete;

    // Loads one sprite's image and records its name and type; false for a null or empty name.
    bool loadSpriteTexture(KLSprite* sprite, std::string* storedName, TextureResType* storedType, const char* name,
                           TextureResType texType);
    // After a load: the anchor, the flips, colour and opacity.
    void refreshRenderer(KLSprite* sprite);
    // Stretches a sprite to the widget size unless the size is ignored.
    void fitToSize(KLSprite* sprite);
};

} // namespace ui
} // namespace kiln

// Turns `&Class::member` of any KLObject class into a SEL_SelectedStateEvent.
#define checkboxselectedeventselector(_SELECTOR) static_cast<kiln::ui::SEL_SelectedStateEvent>(&_SELECTOR)
