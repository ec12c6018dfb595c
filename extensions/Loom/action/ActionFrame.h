#pragma once
// One key frame of a widget's UI timeline: the frame index at which a property reaches its
// value, and the easing that shapes the way there. Each frame kind turns itself into the engine
// action that brings a widget to its value over a duration, wrapped in the easing of its code;
// the node asks for these actions when it builds a timeline and when it sets a widget to the
// state at a time. Actions are new and autoreleased on every call. Main thread only.

#include "kiln/base/KLGeometry.h"
#include "kiln/base/KLObject.h"
#include "kiln/base/KLTypes.h"

#include <vector>

namespace kiln
{

class KLAction;
class KLActionInterval;

namespace extension
{

// Frame kinds; the same numbers index an action node's frame lists.
enum ActionFrameType : int
{
    kActionFrameMove = 0,
    kActionFrameScale = 1,
    kActionFrameRotate = 2,
    kActionFrameTint = 3,
    kActionFrameFade = 4,
    kActionFrameKinds = 5,
};

// Easing codes of the editor's key frames ("tweenType"): -1 a cubic Bezier curve over four
// parameters, 0 linear, then families of three (in, out, in-out) from 1 to 30: sine, quadratic,
// cubic, quartic, quintic, exponential, circle, elastic, back, bounce. Other codes are linear.
constexpr int kActionEasingBezier = -1;
constexpr int kActionEasingLinear = 0;

class ActionFrame : public KLObject
{
public:
    ActionFrame();
    ~ActionFrame() override;

    // The base kind makes no action: it logs so and gives null.
    virtual KLAction* getAction(float duration);
    // The action for the segment that ends at this frame and starts at `previous` (a frame of
    // the same kind list, or null); the base gives getAction(duration).
    virtual KLAction* getActionFrom(float duration, ActionFrame* previous);
    // Keeps a copy of the values.
    virtual void setEasingParameters(const std::vector<float>& parameters);
    // The action wrapped in the ease of the easing code (autoreleased), the action itself for a
    // linear or unknown code, null for a null action. A Bezier code with fewer than four
    // parameters uses no easing.
    virtual KLActionInterval* applyEasing(KLActionInterval* action);

    int getFrameType() const { return m_nFrameType; }
    void setFrameIndex(int index) { m_nFrameIndex = index; }
    int getFrameIndex() const { return m_nFrameIndex; }
    void setEasingType(int easingType) { m_nEasingType = easingType; }
    int getEasingType() const { return m_nEasingType; }
    const std::vector<float>& getEasingParameters() const { return m_easingParameters; }

protected:
    int m_nFrameType;
    int m_nFrameIndex;
    int m_nEasingType;
    std::vector<float> m_easingParameters;
};

// Kind 0: a move to a position.
class ActionMoveFrame : public ActionFrame
{
public:
    ActionMoveFrame();

    KLAction* getAction(float duration) override;

    void setPosition(const KLPoint& position) { m_position = position; }
    const KLPoint& getPosition() const { return m_position; }

private:
    KLPoint m_position;
};

// Kind 1: a scale to (scale X, scale Y), (1, 1) by default.
class ActionScaleFrame : public ActionFrame
{
public:
    ActionScaleFrame();

    KLAction* getAction(float duration) override;

    void setScaleX(float scaleX) { m_fScaleX = scaleX; }
    float getScaleX() const { return m_fScaleX; }
    void setScaleY(float scaleY) { m_fScaleY = scaleY; }
    float getScaleY() const { return m_fScaleY; }

private:
    float m_fScaleX;
    float m_fScaleY;
};

// Kind 2: a rotation in degrees. After an earlier rotation frame the segment turns by the
// difference, so a timeline can turn more than half a circle.
class ActionRotationFrame : public ActionFrame
{
public:
    ActionRotationFrame();

    KLAction* getAction(float duration) override;
    KLAction* getActionFrom(float duration, ActionFrame* previous) override;

    void setRotation(float rotation) { m_fRotation = rotation; }
    float getRotation() const { return m_fRotation; }

private:
    float m_fRotation;
};

// Kind 3: a tint to a colour, white by default.
class ActionTintFrame : public ActionFrame
{
public:
    ActionTintFrame();

    KLAction* getAction(float duration) override;

    void setColor(const klColor3B& color) { m_color = color; }
    const klColor3B& getColor() const { return m_color; }

private:
    klColor3B m_color;
};

// Kind 4: a fade to an opacity, 255 by default. The fade takes the low eight bits of the
// opacity's integer part (300 fades to 44, -1 to 255).
class ActionFadeFrame : public ActionFrame
{
public:
    ActionFadeFrame();

    KLAction* getAction(float duration) override;

    void setOpacity(int opacity) { m_fOpacity = static_cast<float>(opacity); }
    float getOpacity() const { return m_fOpacity; }

private:
    float m_fOpacity;
};

} // namespace extension
} // namespace kiln
