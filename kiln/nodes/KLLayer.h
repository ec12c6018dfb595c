#pragma once
// Layers: nodes that take input, and the coloured layers. A layer registers with the touch
// dispatcher, the accelerometer and the keypad dispatcher only while it is running (between
// onEnter and onExit), so its registrations follow its presence on the stage; the dispatchers
// keep a registered layer alive.

#include "kiln/base/KLTypes.h"
#include "kiln/input/KLInputSwitches.h"
#include "kiln/nodes/KLNode.h"
#include "kiln/nodes/KLNodeRGBA.h"
#include "kiln/nodes/KLProtocols.h"

#include <climits>

namespace kiln
{

class KLScriptHandlerEntry;
class KLTouchScriptHandlerEntry;

// How a layer takes touches.
enum
{
    // Sets of touches, as a standard delegate at priority 0.
    kKLTouchesAllAtOnce = 0,
    // One touch at a time, as a swallowing targeted delegate at the layer's touch priority.
    kKLTouchesOneByOne = 1,
};

// Its input switches register only while the layer runs; otherwise they take effect in onEnter.
class KLLayer : public KLNode, public KLInputSwitches
{
public:
    KLLayer();
    // Releases the script handler entries.
    ~KLLayer() override;

    // A new layer of the window's size, autoreleased; null when init fails.
    static KLLayer* create();

    // Takes the window size as content size; touch and accelerometer off, without unregistering.
    bool init() override;
    // Registers for touches before the children enter, so a parent layer is registered before
    // its child layers; then the accelerometer and the keypad.
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    // Unregisters everything, then leaves the stage. The accelerometer loses its delegate only
    // while that is still this layer.
    void onExit() override;

    // Claims every touch when no script engine says otherwise.
    bool klTouchBegan(KLTouch* pTouch, KLEvent* pEvent) override;
    void klTouchMoved(KLTouch* pTouch, KLEvent* pEvent) override;
    void klTouchEnded(KLTouch* pTouch, KLEvent* pEvent) override;
    void klTouchCancelled(KLTouch* pTouch, KLEvent* pEvent) override;
    void klTouchesBegan(KLSet* pTouches, KLEvent* pEvent) override;
    void klTouchesMoved(KLSet* pTouches, KLEvent* pEvent) override;
    void klTouchesEnded(KLSet* pTouches, KLEvent* pEvent) override;
    void klTouchesCancelled(KLSet* pTouches, KLEvent* pEvent) override;

    void didAccelerate(KLAcceleration* pAccelerationValue) override;

    // Registers this layer with the director's touch dispatcher according to its touch mode
    // (or its script touch handler, when one is set).
    virtual void registerWithTouchDispatcher();
    virtual void registerScriptTouchHandler(int nHandler, bool bIsMultiTouches = false, int nPriority = INT_MIN,
                                            bool bSwallowsTouches = false);
    virtual void unregisterScriptTouchHandler();

    // Passed on only while the accelerometer is enabled and the layer runs.
    virtual void setAccelerometerInterval(double interval);

    void keyBackClicked() override;
    void keyMenuClicked() override;

protected:
    // The director's dispatchers while the layer runs; nothing registers before onEnter.
    KLInputDispatchers inputDispatchers() const override;
    // Through the virtual registerWithTouchDispatcher, so that its overrides and a script touch
    // handler apply; unlike the plain switches, only mode 1 takes touches one at a time there.
    void registerTouches(KLTouchDispatcher* dispatcher) override;

    KLTouchScriptHandlerEntry* m_pScriptTouchHandlerEntry;
    KLScriptHandlerEntry* m_pScriptKeypadHandlerEntry;
    KLScriptHandlerEntry* m_pScriptAccelerateHandlerEntry;

private:
    KLLayer(const KLLayer&) = delete;
    KLLayer& operator=(const KLLayer&) = delete;
};

// A layer with colour and opacity, following the cascade rules of KLNodeRGBA.
class KLLayerRGBA : public KLRGBACascade<KLLayer>
{
public:
    KLLayerRGBA();
    ~KLLayerRGBA() override;

    // Back to white, fully opaque, no cascading.
    bool init() override;

private:
    KLLayerRGBA(const KLLayerRGBA&) = delete;
    KLLayerRGBA& operator=(const KLLayerRGBA&) = delete;
};

// A solid-colour rectangle over the layer's content size.
class KLLayerColor : public KLLayerRGBA, public KLBlendProtocol
{
public:
    KLLayerColor();
    ~KLLayerColor() override;

    // A transparent black layer covering the window, autoreleased; null when init fails.
    static KLLayerColor* create();
    // A layer of the colour covering the window, autoreleased.
    static KLLayerColor* create(const klColor4B& color);

    // Transparent black over the window.
    bool init() override;
    // Keeps the rectangle's corners on the content size.
    void setContentSize(const KLSize& size) override;
    void draw() override;

    void setOpacity(GLubyte opacity) override;
    void setColor(const klColor3B& color) override;
    // A parent's cascade changes the displayed values: the corners follow them, as they follow the setters.
    void updateDisplayedOpacity(GLubyte parentOpacity) override;
    void updateDisplayedColor(const klColor3B& parentColor) override;

    virtual bool initWithColor(const klColor4B& color, GLfloat width, GLfloat height);
    // Covering the window.
    virtual bool initWithColor(const klColor4B& color);
    _klBlendFunc getBlendFunc() const override;
    void setBlendFunc(_klBlendFunc blendFunc) override;
    // Recomputes the corner colours from the displayed colour and opacity.
    virtual void updateColor();

protected:
    // Triangle-strip order: (0, 0), (w, 0), (0, h), (w, h).
    klVertex2F m_pSquareVertices[4];
    klColor4F m_pSquareColors[4];
    _klBlendFunc m_tBlendFunc;

private:
    KLLayerColor(const KLLayerColor&) = delete;
    KLLayerColor& operator=(const KLLayerColor&) = delete;
};

// The colour layer's rectangle with a linear gradient from the start colour (the layer's own
// colour) to the end colour along a vector.
class KLLayerGradient : public KLLayerColor
{
public:
    KLLayerGradient();
    ~KLLayerGradient() override;

    // Opaque black to opaque black, downwards; autoreleased, null when init fails.
    static KLLayerGradient* create();

    bool init() override;
    void updateColor() override;

    using KLLayerColor::initWithColor;
    // Downwards: along (0, -1).
    virtual bool initWithColor(const klColor4B& start, const klColor4B& end);
    virtual bool initWithColor(const klColor4B& start, const klColor4B& end, const KLPoint& v);
    virtual const klColor3B& getStartColor() const;
    virtual void setStartColor(const klColor3B& color);
    virtual const klColor3B& getEndColor() const;
    virtual void setEndColor(const klColor3B& color);
    virtual GLubyte getStartOpacity() const;
    virtual void setStartOpacity(GLubyte opacity);
    virtual GLubyte getEndOpacity() const;
    virtual void setEndOpacity(GLubyte opacity);
    virtual const KLPoint& getVector() const;
    virtual void setVector(const KLPoint& alongVector);
    // When on, a diagonal vector still reaches the corners fully.
    virtual void setCompressedInterpolation(bool compress);
    virtual bool isCompressedInterpolation() const;

protected:
    klColor3B m_endColor;
    GLubyte m_cStartOpacity;
    GLubyte m_cEndOpacity;
    KLPoint m_AlongVector;
    bool m_bCompressedInterpolation;

private:
    KLLayerGradient(const KLLayerGradient&) = delete;
    KLLayerGradient& operator=(const KLLayerGradient&) = delete;
};

} // namespace kiln
