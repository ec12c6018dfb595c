#pragma once
// A sprite placed and turned by a physics body: its position and rotation are the body's (in
// points at its ratio), and setting them moves the body. The body is not owned.

#include "kiln/sprites/KLSprite.h"

#include <box2d/box2d.h>

namespace kiln
{
namespace extension
{

class KLPhysicsSprite : public KLSprite
{
public:
    KLPhysicsSprite() = default;

    // A sprite of the image, autoreleased; null when the image cannot be loaded.
    static KLPhysicsSprite* create(const char* fileName);

    b2Body* getBody() const { return m_pBody; }
    void setBody(b2Body* body) { m_pBody = body; }
    float getPtmRatio() const { return m_fPtmRatio; }
    void setPtmRatio(float ratio) { m_fPtmRatio = ratio; }
    bool isIgnoreBodyRotation() const { return m_bIgnoreBodyRotation; }
    void setIgnoreBodyRotation(bool ignore) { m_bIgnoreBodyRotation = ignore; }

    // The node's stored position becomes the body's position in points.
    void syncPositionFromBody() const;

    void setPosition(const KLPoint& position) override;
    using KLSprite::setPosition;
    const KLPoint& getPosition() const override;
    void getPosition(float* x, float* y) const override;
    float getPositionX() const override;
    float getPositionY() const override;
    void setRotation(float degrees) override;
    float getRotation() const override;
    KLAffineTransform nodeToParentTransform() override;
    bool isDirty() override;

private:
    bool m_bIgnoreBodyRotation = false;
    b2Body* m_pBody = nullptr;
    float m_fPtmRatio = 0;
};

} // namespace extension
} // namespace kiln
