#pragma once
// The container widget (a panel). It can paint a background (a solid colour or a gradient, and
// an image, plain or nine-slice), clip its children to its rectangle with the stencil buffer or
// the GL scissor box, and arrange its widget children absolutely, in a vertical or horizontal
// line, or relative to its edges and to named siblings. Arranging happens inside the visit, and
// only after something marked the layout dirty: entering the stage, a size change, adding or
// removing a child, or a new layout type. The node's content size follows the layout's size, so
// its node-space origin is its lower-left corner. Main thread only.

#include "extensions/widgets/Widget.h"

namespace kiln
{

class KLDrawNode;
class KLLayerColor;
class KLLayerGradient;

namespace ui
{

// LayoutBackGroundColorType.
enum LayoutBackGroundColorType
{
    LAYOUT_COLOR_NONE = 0,
    LAYOUT_COLOR_SOLID = 1,
    LAYOUT_COLOR_GRADIENT = 2,
};

// LayoutType.
enum LayoutType
{
    LAYOUT_ABSOLUTE = 0,
    LAYOUT_LINEAR_VERTICAL = 1,
    LAYOUT_LINEAR_HORIZONTAL = 2,
    LAYOUT_RELATIVE = 3,
};

// LayoutClippingType. A clipping layout with any other type draws nothing.
enum LayoutClippingType
{
    LAYOUT_CLIPPING_STENCIL = 0,
    LAYOUT_CLIPPING_SCISSOR = 1,
};

class Layout : public Widget
{
public:
    Layout();
    // Releases the clipping stencil.
    ~Layout() override;

    // A new, empty layout of size (0, 0), anchored at its lower-left corner; autoreleased, null
    // when init fails.
    static Layout* create();
    // The object factory's creator: create().
    static KLObject* createInstance();

    bool init() override;
    // A child gets a layout parameter of the current layout type's kind when it has none.
    using Widget::addChild;
    void addChild(KLNode* child, int zOrder, int tag) override;
    void removeChild(KLNode* child) override;
    void removeChild(KLNode* child, bool cleanup) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    // Sorts, then arranges when dirty.
    void sortAllChildren() override;
    void onEnter() override;
    void onExit() override;
    // Nothing for a disabled layout; otherwise the plain, stencil- or scissor-clipped visit.
    void visit() override;
    // Against (0, 0, width, height) in node space, edges included.
    bool hitTest(const KLPoint& pt) override;
    std::string getDescription() const override;
    std::vector<std::string> getTextureFiles() const override;

protected:
    void onSizeChanged() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void copyClonedWidgetChildren(Widget* model) override;

public:
    virtual void setClippingEnabled(bool enabled);
    virtual bool isClippingEnabled();
    // Stores the type (no check for an unchanged value), supplies missing layout parameters of
    // the new kind and marks the layout dirty.
    virtual void setLayoutType(int type);
    virtual int getLayoutType() const;
    // Arranges the widget children by the layout type when the layout is dirty.
    virtual void doLayout();

    // Switches clipping off and on again around the change, so the stencil follows the type.
    void setClippingType(int type);
    // The world-space rectangle the scissor box takes: this layout's box where it is now, cut to
    // the nearest clipping ancestor's.
    KLRect getClippingRect();

    // Nothing for null; a child of a linear or relative layout without a parameter of that
    // kind gets a new one.
    void supplyMissingLayoutParameter(Widget* widget);

    // 0 none, 1 a colour layer, 2 a gradient layer, behind everything; sized to the layout.
    void setBackGroundColorType(int type);
    void setBackGroundColor(const klColor3B& color);
    void setBackGroundGradientColors(const klColor3B& startColor, const klColor3B& endColor);
    // Applies to whichever fill is shown.
    void setBackGroundColorOpacity(GLubyte opacity);
    void setBackGroundColorVector(const KLPoint& vector);
    // Null or "" changes nothing. Type 0 loads an image file, 1 a sprite frame; the image is
    // centred in the layout, and a nine-slice image stretched over it.
    void setBackGroundImage(const char* fileName, int texType = TEXTURE_RES_LOCAL);
    // Replaces the image node by one of the other kind and loads the same image into it.
    void setBackGroundImageScale9Enabled(bool enabled);
    bool isBackGroundImageScale9Enabled() const;
    void setBackGroundImageCapInsets(const KLRect& capInsets);
    void setBackGroundImageColor(const klColor3B& color);
    void setBackGroundImageOpacity(GLubyte opacity);

protected:
    // Redraws the stencil shape over the layout's rectangle.
    void setStencilClippingSize();
    void stencilClippingVisit();
    void scissorClippingVisit();
    // Makes the empty image node of the current kind, behind the children.
    void addBackGroundImage();
    void arrangeLinearVertical();
    void arrangeLinearHorizontal();
    void arrangeRelative();

    bool m_bClippingEnabled;
    bool m_bBackGroundScale9Enabled;
    KLNode* m_pBackGroundImage;
    std::string m_strBackGroundImageFileName;
    KLRect m_backGroundImageCapInsets;
    int m_colorType;
    int m_eBGImageTexType;
    KLLayerColor* m_pColorRender;
    KLLayerGradient* m_pGradientRender;
    klColor3B m_cColor;
    klColor3B m_gStartColor;
    klColor3B m_gEndColor;
    KLPoint m_AlongVector;
    GLubyte m_nCOpacity;
    KLSize m_backGroundImageTextureSize;
    int m_eLayoutType;
    int m_eClippingType;
    KLDrawNode* m_pClippingStencil;
    bool m_bHandleScissor;
    KLRect m_clippingRect;
    Layout* m_pClippingParent;
    bool m_bDoLayoutDirty;
    klColor3B m_backGroundImageColor;
    GLubyte m_backGroundImageOpacity;

private:
    Layout(const Layout&) = delete;
    Layout& operator=(const Layout&) = delete;
};

} // namespace ui
} // namespace kiln
