/*
 * Keeps a sprite's place and turn in a Box2D body instead of in the node: setters move the body,
 * getters and the draw transform read it, scaled by m_fPtmRatio points per body unit, so the
 * physics step moves the sprite without any call to it.
 */
#include "Classes/KLPhysicsSprite.h"

#include <cmath>

namespace kiln
{
namespace extension
{

KLPhysicsSprite* KLPhysicsSprite::create(const char* fileName)
{
    KLPhysicsSprite* sprite = new KLPhysicsSprite();
    // On a failed load the sprite is deleted before autorelease, so the caller gets null and
    // nothing is left owned.
    if (!sprite->initWithFile(fileName))
    {
        delete sprite;
        return nullptr;
    }
    sprite->autorelease();
    return sprite;
}

void KLPhysicsSprite::syncPositionFromBody() const
{
    const b2Vec2& p = m_pBody->GetPosition();
    // The stored position is a cache of the body's; reading it refreshes the cache.
    const_cast<KLPhysicsSprite*>(this)->m_obPosition = KLPoint(p.x * m_fPtmRatio, p.y * m_fPtmRatio);
}

void KLPhysicsSprite::setPosition(const KLPoint& position)
{
    // The body keeps its angle; the next getter refreshes the cached position from the body.
    m_pBody->SetTransform(b2Vec2(position.x / m_fPtmRatio, position.y / m_fPtmRatio), m_pBody->GetAngle());
}

const KLPoint& KLPhysicsSprite::getPosition() const
{
    syncPositionFromBody();
    return m_obPosition;
}

void KLPhysicsSprite::getPosition(float* x, float* y) const
{
    syncPositionFromBody();
    *x = m_obPosition.x;
    *y = m_obPosition.y;
}

float KLPhysicsSprite::getPositionX() const
{
    syncPositionFromBody();
    return m_obPosition.x;
}

float KLPhysicsSprite::getPositionY() const
{
    syncPositionFromBody();
    return m_obPosition.y;
}

void KLPhysicsSprite::setRotation(float degrees)
{
    // With the flag set, the turn stays on the node and the body's angle is left alone.
    if (m_bIgnoreBodyRotation)
    {
        KLSprite::setRotation(degrees);
        return;
    }
    m_pBody->SetTransform(m_pBody->GetPosition(), degrees * 0.017453292f);
}

float KLPhysicsSprite::getRotation() const
{
    if (m_bIgnoreBodyRotation)
    {
        return KLSprite::getRotation();
    }
    return m_pBody->GetAngle() * 57.29578f;
}

KLAffineTransform KLPhysicsSprite::nodeToParentTransform()
{
    const b2Vec2& p = m_pBody->GetPosition();
    float x = p.x * m_fPtmRatio;
    float y = p.y * m_fPtmRatio;
    if (isIgnoreAnchorPointForPosition())
    {
        x += m_obAnchorPointInPoints.x;
        y += m_obAnchorPointInPoints.y;
    }
    const float radians = m_pBody->GetAngle();
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    // The anchor is rotated and scaled with the body, so the body's position is where the anchor
    // lands.
    if (!m_obAnchorPointInPoints.equals(KLPointZero))
    {
        x += c * -m_obAnchorPointInPoints.x * m_fScaleX + -s * -m_obAnchorPointInPoints.y * m_fScaleY;
        y += s * -m_obAnchorPointInPoints.x * m_fScaleX + c * -m_obAnchorPointInPoints.y * m_fScaleY;
    }
    m_sTransform = KLAffineTransformMake(c * m_fScaleX, s * m_fScaleX, -s * m_fScaleY, c * m_fScaleY, x, y);
    return m_sTransform;
}

bool KLPhysicsSprite::isDirty()
{
    // The body may have moved during the step, so the transform is rebuilt on every draw.
    return true;
}

} // namespace extension
} // namespace kiln
