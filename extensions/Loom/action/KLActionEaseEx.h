#pragma once
// The UI editor's easings that the engine's own eases lack: quadratic, cubic, quartic, quintic
// and circular curves in their in, out and in-out forms, and a cubic Bezier curve over four
// control values. Each wraps one interval action and updates it with a curve of the progress.
// A copy wraps a copy of the inner action; a reverse is an ease of the same class over the inner
// action's reverse, and null when the inner action has none. create returns null for a null
// action.

#include "kiln/actions/KLActionEase.h"

namespace kiln
{
namespace extension
{

class KLEaseQuadraticActionIn : public KLActionEase
{
public:
    static KLEaseQuadraticActionIn* create(KLActionInterval* action);

    KLObject* copyWithZone(KLZone* pZone) override;
    void update(float t) override;
    KLActionInterval* reverse() override;
};

class KLEaseQuadraticActionOut : public KLActionEase
{
public:
    static KLEaseQuadraticActionOut* create(KLActionInterval* action);

    KLObject* copyWithZone(KLZone* pZone) override;
    void update(float t) override;
    KLActionInterval* reverse() override;
};

class KLEaseQuadraticActionInOut : public KLActionEase
{
public:
    static KLEaseQuadraticActionInOut* create(KLActionInterval* action);

    KLObject* copyWithZone(KLZone* pZone) override;
    void update(float t) override;
    KLActionInterval* reverse() override;
};

class KLEaseCubicActionIn : public KLActionEase
{
public:
    static KLEaseCubicActionIn* create(KLActionInterval* action);

    KLObject* copyWithZone(KLZone* pZone) override;
    void update(float t) override;
    KLActionInterval* reverse() override;
};

class KLEaseCubicActionOut : public KLActionEase
{
public:
    static KLEaseCubicActionOut* create(KLActionInterval* action);

    KLObject* copyWithZone(KLZone* pZone) override;
    void update(float t) override;
    KLActionInterval* reverse() override;
};

class KLEaseCubicActionInOut : public KLActionEase
{
public:
    static KLEaseCubicActionInOut* create(KLActionInterval* action);

    KLObject* copyWithZone(KLZone* pZone) override;
    void update(float t) override;
    KLActionInterval* reverse() override;
};

class KLEaseQuarticActionIn : public KLActionEase
{
public:
    static KLEaseQuarticActionIn* create(KLActionInterval* action);

    KLObject* copyWithZone(KLZone* pZone) override;
    void update(float t) override;
    KLActionInterval* reverse() override;
};

class KLEaseQuarticActionOut : public KLActionEase
{
public:
    static KLEaseQuarticActionOut* create(KLActionInterval* action);

    KLObject* copyWithZone(KLZone* pZone) override;
    void update(float t) override;
    KLActionInterval* reverse() override;
};

class KLEaseQuarticActionInOut : public KLActionEase
{
public:
    static KLEaseQuarticActionInOut* create(KLActionInterval* action);

    KLObject* copyWithZone(KLZone* pZone) override;
    void update(float t) override;
    KLActionInterval* reverse() override;
};

class KLEaseQuinticActionIn : public KLActionEase
{
public:
    static KLEaseQuinticActionIn* create(KLActionInterval* action);

    KLObject* copyWithZone(KLZone* pZone) override;
    void update(float t) override;
    KLActionInterval* reverse() override;
};

class KLEaseQuinticActionOut : public KLActionEase
{
public:
    static KLEaseQuinticActionOut* create(KLActionInterval* action);

    KLObject* copyWithZone(KLZone* pZone) override;
    void update(float t) override;
    KLActionInterval* reverse() override;
};

class KLEaseQuinticActionInOut : public KLActionEase
{
public:
    static KLEaseQuinticActionInOut* create(KLActionInterval* action);

    KLObject* copyWithZone(KLZone* pZone) override;
    void update(float t) override;
    KLActionInterval* reverse() override;
};

class KLEaseCircleActionIn : public KLActionEase
{
public:
    static KLEaseCircleActionIn* create(KLActionInterval* action);

    KLObject* copyWithZone(KLZone* pZone) override;
    void update(float t) override;
    KLActionInterval* reverse() override;
};

class KLEaseCircleActionOut : public KLActionEase
{
public:
    static KLEaseCircleActionOut* create(KLActionInterval* action);

    KLObject* copyWithZone(KLZone* pZone) override;
    void update(float t) override;
    KLActionInterval* reverse() override;
};

class KLEaseCircleActionInOut : public KLActionEase
{
public:
    static KLEaseCircleActionInOut* create(KLActionInterval* action);

    KLObject* copyWithZone(KLZone* pZone) override;
    void update(float t) override;
    KLActionInterval* reverse() override;
};

// (1 - t)^3 p0 + 3 t (1 - t)^2 p1 + 3 t^2 (1 - t) p2 + t^3 p3: the curve starts at p0 and ends at
// p3 and is not limited to 0..1. The control values are 0 until set, which holds the inner
// action at its start.
class KLEaseBezierAction : public KLActionEase
{
public:
    KLEaseBezierAction();

    static KLEaseBezierAction* create(KLActionInterval* action);

    KLObject* copyWithZone(KLZone* pZone) override;
    void update(float t) override;
    // The control values in reverse order, over the inner action's reverse.
    KLActionInterval* reverse() override;

    virtual void setBezierParameters(float p0, float p1, float p2, float p3);

    float getP0() const { return m_fP0; }
    float getP1() const { return m_fP1; }
    float getP2() const { return m_fP2; }
    float getP3() const { return m_fP3; }

private:
    float m_fP0;
    float m_fP1;
    float m_fP2;
    float m_fP3;
};

} // namespace extension
} // namespace kiln
