#pragma once
// A node that emits, moves and retires particles. Its parameters come from a particle
// property list or from its setters; every frame its scheduled update emits new particles at
// the emission rate, advances each live particle and hands its position to
// updateQuadWithParticle, which a drawing subclass fills in (this class draws nothing).
// Particles move in gravity mode (direction and speed, gravity, radial and tangential
// acceleration) or radius mode (circling the emitter while the radius changes); their
// positions are kept in world space (free), relative to the emitter's position (relative) or
// in the emitter's own space (grouped). Varied quantities draw r in [-1, 1) from the C
// library's rand(), in a fixed order. The per-frame update allocates nothing, but in the one
// update that takes over the drawing from a batch node that has gone. Main thread only.

#include "kiln/base/KLGeometry.h"
#include "kiln/base/KLTypes.h"
#include "kiln/base/KLWeakRef.h"
#include "kiln/nodes/KLNode.h"
#include "kiln/nodes/KLProtocols.h"

#include <string>

namespace kiln
{

class KLDictionary;
class KLParticleBatchNode;
class KLTexture2D;

// One particle slot.
struct tKLParticle
{
    KLPoint pos;
    KLPoint startPos;
    klColor4F color;
    klColor4F deltaColor;
    float size;
    float deltaSize;
    float rotation;
    float deltaRotation;
    float timeToLive;
    unsigned int atlasIndex;
    // Gravity mode.
    KLPoint dir;
    float radialAccel;
    float tangentialAccel;
    // Radius mode.
    float angle;
    float degreesPerSecond;
    float radius;
    float deltaRadius;
};

// Emission without end.
constexpr float kKLParticleDurationInfinity = -1.0f;
// The start size throughout.
constexpr float kKLParticleStartSizeEqualToEndSize = -1.0f;
// The start radius throughout.
constexpr float kKLParticleStartRadiusEqualToEndRadius = -1.0f;

enum
{
    kKLParticleModeGravity = 0,
    kKLParticleModeRadius = 1,
};

typedef enum
{
    kKLPositionTypeFree = 0,
    kKLPositionTypeRelative = 1,
    kKLPositionTypeGrouped = 2,
} tKLPositionType;

class KLParticleSystem : public KLNode, public KLTextureProtocol
{
public:
    KLParticleSystem();
    // Frees the particles and releases the texture.
    ~KLParticleSystem() override;

    // The property list's full path is kept; the texture is looked for beside the name given.
    // False when the file is not a dictionary or its contents fail initWithDictionary.
    bool initWithFile(const char* plistFile);
    // False for an emitter type other than 0 and 1, a failed allocation and an embedded
    // texture that does not decode. A texture that is not found is no failure: the system then
    // draws nothing.
    bool initWithDictionary(KLDictionary* dictionary, const char* dirname);
    // 150 particles.
    bool init() override;
    // Allocates the slots. The update runs with priority 1 while the system is on the stage.
    virtual bool initWithTotalParticles(unsigned int numberOfParticles);

    // The scheduler retains what it updates, so the update is scheduled on entering the stage
    // (paused until the node's own entry resumes it) and unscheduled on leaving it: a system
    // off the stage is not kept alive by it, and one shown again updates however it left.
    void onEnter() override;
    void onExit() override;

    // False when the system is full.
    bool addParticle();
    void initParticle(tKLParticle* particle);
    // Emission ends; live particles finish their lives.
    void stopSystem();
    // Emission starts again; every live particle is retired by the next update.
    void resetSystem();

    void update(float dt) override;
    virtual void updateQuadWithParticle(tKLParticle* particle, const KLPoint& newPosition);
    virtual void postStep();
    virtual void updateWithNoTime();
    virtual void updateBlendFunc();

    // Null once the batch node has gone.
    virtual KLParticleBatchNode* getBatchNode() { return m_batchNode.get(); }
    // Not retained, but known to have gone: a system whose batch node goes leaves it at its next
    // update, as with a null batch node, and draws on its own. Numbers the slots' atlas indices
    // when a batch node is set.
    virtual void setBatchNode(KLParticleBatchNode* batchNode);
    virtual unsigned int getAtlasIndex() { return m_uAtlasIndex; }
    virtual void setAtlasIndex(unsigned int index) { m_uAtlasIndex = index; }
    virtual unsigned int getParticleCount() { return m_uParticleCount; }
    virtual float getDuration() { return m_fDuration; }
    virtual void setDuration(float duration) { m_fDuration = duration; }
    virtual const KLPoint& getSourcePosition() { return m_tSourcePosition; }
    virtual void setSourcePosition(const KLPoint& pos) { m_tSourcePosition = pos; }
    virtual const KLPoint& getPosVar() { return m_tPosVar; }
    virtual void setPosVar(const KLPoint& var) { m_tPosVar = var; }
    virtual float getLife() { return m_fLife; }
    virtual void setLife(float life) { m_fLife = life; }
    virtual float getLifeVar() { return m_fLifeVar; }
    virtual void setLifeVar(float var) { m_fLifeVar = var; }
    virtual float getAngle() { return m_fAngle; }
    virtual void setAngle(float angle) { m_fAngle = angle; }
    virtual float getAngleVar() { return m_fAngleVar; }
    virtual void setAngleVar(float var) { m_fAngleVar = var; }
    virtual const KLPoint& getGravity() { return m_tGravity; }
    virtual void setGravity(const KLPoint& gravity) { m_tGravity = gravity; }
    virtual float getSpeed() { return m_fSpeed; }
    virtual void setSpeed(float speed) { m_fSpeed = speed; }
    virtual float getSpeedVar() { return m_fSpeedVar; }
    virtual void setSpeedVar(float var) { m_fSpeedVar = var; }
    virtual float getTangentialAccel() { return m_fTangentialAccel; }
    virtual void setTangentialAccel(float accel) { m_fTangentialAccel = accel; }
    virtual float getTangentialAccelVar() { return m_fTangentialAccelVar; }
    virtual void setTangentialAccelVar(float var) { m_fTangentialAccelVar = var; }
    virtual float getRadialAccel() { return m_fRadialAccel; }
    virtual void setRadialAccel(float accel) { m_fRadialAccel = accel; }
    virtual float getRadialAccelVar() { return m_fRadialAccelVar; }
    virtual void setRadialAccelVar(float var) { m_fRadialAccelVar = var; }
    virtual bool getRotationIsDir() { return m_bRotationIsDir; }
    virtual void setRotationIsDir(bool value) { m_bRotationIsDir = value; }
    virtual float getStartRadius() { return m_fStartRadius; }
    virtual void setStartRadius(float radius) { m_fStartRadius = radius; }
    virtual float getStartRadiusVar() { return m_fStartRadiusVar; }
    virtual void setStartRadiusVar(float var) { m_fStartRadiusVar = var; }
    virtual float getEndRadius() { return m_fEndRadius; }
    virtual void setEndRadius(float radius) { m_fEndRadius = radius; }
    virtual float getEndRadiusVar() { return m_fEndRadiusVar; }
    virtual void setEndRadiusVar(float var) { m_fEndRadiusVar = var; }
    virtual float getRotatePerSecond() { return m_fRotatePerSecond; }
    virtual void setRotatePerSecond(float degrees) { m_fRotatePerSecond = degrees; }
    virtual float getRotatePerSecondVar() { return m_fRotatePerSecondVar; }
    virtual void setRotatePerSecondVar(float var) { m_fRotatePerSecondVar = var; }
    virtual bool isActive() { return m_bIsActive; }
    virtual bool isBlendAdditive();
    virtual void setBlendAdditive(bool additive);
    virtual float getStartSize() { return m_fStartSize; }
    virtual void setStartSize(float size) { m_fStartSize = size; }
    virtual float getStartSizeVar() { return m_fStartSizeVar; }
    virtual void setStartSizeVar(float var) { m_fStartSizeVar = var; }
    virtual float getEndSize() { return m_fEndSize; }
    virtual void setEndSize(float size) { m_fEndSize = size; }
    virtual float getEndSizeVar() { return m_fEndSizeVar; }
    virtual void setEndSizeVar(float var) { m_fEndSizeVar = var; }
    virtual const klColor4F& getStartColor() { return m_tStartColor; }
    virtual void setStartColor(const klColor4F& color) { m_tStartColor = color; }
    virtual const klColor4F& getStartColorVar() { return m_tStartColorVar; }
    virtual void setStartColorVar(const klColor4F& color) { m_tStartColorVar = color; }
    virtual const klColor4F& getEndColor() { return m_tEndColor; }
    virtual void setEndColor(const klColor4F& color) { m_tEndColor = color; }
    virtual const klColor4F& getEndColorVar() { return m_tEndColorVar; }
    virtual void setEndColorVar(const klColor4F& color) { m_tEndColorVar = color; }
    virtual float getStartSpin() { return m_fStartSpin; }
    virtual void setStartSpin(float spin) { m_fStartSpin = spin; }
    virtual float getStartSpinVar() { return m_fStartSpinVar; }
    virtual void setStartSpinVar(float var) { m_fStartSpinVar = var; }
    virtual float getEndSpin() { return m_fEndSpin; }
    virtual void setEndSpin(float spin) { m_fEndSpin = spin; }
    virtual float getEndSpinVar() { return m_fEndSpinVar; }
    virtual void setEndSpinVar(float var) { m_fEndSpinVar = var; }
    virtual float getEmissionRate() { return m_fEmissionRate; }
    virtual void setEmissionRate(float rate) { m_fEmissionRate = rate; }
    virtual unsigned int getTotalParticles() { return m_uTotalParticles; }
    // Only stores the value here; the quad subclass reallocates.
    virtual void setTotalParticles(unsigned int total) { m_uTotalParticles = total; }
    KLTexture2D* getTexture() const override { return m_pTexture; }
    // Retains the texture and adapts the blend function to its alpha kind.
    void setTexture(KLTexture2D* texture) override;
    _klBlendFunc getBlendFunc() const override { return m_tBlendFunc; }
    void setBlendFunc(_klBlendFunc blendFunc) override;
    virtual bool isOpacityModifyRGB() { return m_bOpacityModifyRGB; }
    virtual void setOpacityModifyRGB(bool value) { m_bOpacityModifyRGB = value; }
    virtual tKLPositionType getPositionType() { return m_ePositionType; }
    virtual void setPositionType(tKLPositionType type) { m_ePositionType = type; }
    // An auto-removing system leaves its parent once no particle is left and its emission has ended; one fed by hand
    // (emission rate 0) when its last particle dies.
    virtual bool isAutoRemoveOnFinish() { return m_bIsAutoRemoveOnFinish; }
    virtual void setAutoRemoveOnFinish(bool value) { m_bIsAutoRemoveOnFinish = value; }
    virtual int getEmitterMode() { return m_nEmitterMode; }
    virtual void setEmitterMode(int mode) { m_nEmitterMode = mode; }

    const std::string& getPlistFile() const { return m_sPlistFile; }
    float getElapsed() const { return m_fElapsed; }
    float getEmitCounter() const { return m_fEmitCounter; }
    // The live particles are the first getParticleCount() slots.
    const tKLParticle* getParticles() const { return m_pParticles; }
    unsigned int getAllocatedParticles() const { return m_uAllocatedParticles; }

protected:
    // Loads the texture a particle property list names or embeds; false only when embedded
    // data does not decode.
    bool loadTexture(KLDictionary* dictionary, const char* dirname);
    bool loadEmbeddedTexture(const char* base64Text, const std::string& key);
    // Leaves a batch node that went without telling the system, as setBatchNode(nullptr) does.
    void leaveBatchNodeIfGone();
    void emit(float dt);
    // Advances the live particles; false when the system removed itself.
    bool updateParticles(float dt);
    // The auto-removal: stops updating and leaves its parent with cleanup, which usually destroys it.
    void removeOnFinish();
    void moveParticle(tKLParticle* p, float dt);

    std::string m_sPlistFile;
    float m_fElapsed;
    KLPoint m_tGravity;
    float m_fSpeed;
    float m_fSpeedVar;
    float m_fTangentialAccel;
    float m_fTangentialAccelVar;
    float m_fRadialAccel;
    float m_fRadialAccelVar;
    bool m_bRotationIsDir;
    float m_fStartRadius;
    float m_fStartRadiusVar;
    float m_fEndRadius;
    float m_fEndRadiusVar;
    float m_fRotatePerSecond;
    float m_fRotatePerSecondVar;
    tKLParticle* m_pParticles;
    float m_fEmitCounter;
    unsigned int m_uParticleIdx;
    KLWeakRef<KLParticleBatchNode> m_batchNode;
    unsigned int m_uAtlasIndex;
    unsigned int m_uAllocatedParticles;
    bool m_bIsActive;
    unsigned int m_uParticleCount;
    float m_fDuration;
    KLPoint m_tSourcePosition;
    KLPoint m_tPosVar;
    float m_fLife;
    float m_fLifeVar;
    float m_fAngle;
    float m_fAngleVar;
    float m_fStartSize;
    float m_fStartSizeVar;
    float m_fEndSize;
    float m_fEndSizeVar;
    klColor4F m_tStartColor;
    klColor4F m_tStartColorVar;
    klColor4F m_tEndColor;
    klColor4F m_tEndColorVar;
    float m_fStartSpin;
    float m_fStartSpinVar;
    float m_fEndSpin;
    float m_fEndSpinVar;
    float m_fEmissionRate;
    unsigned int m_uTotalParticles;
    KLTexture2D* m_pTexture;
    _klBlendFunc m_tBlendFunc;
    bool m_bOpacityModifyRGB;
    tKLPositionType m_ePositionType;
    bool m_bIsAutoRemoveOnFinish;
    int m_nEmitterMode;

private:
    KLParticleSystem(const KLParticleSystem&) = delete;
    KLParticleSystem& operator=(const KLParticleSystem&) = delete;
};

} // namespace kiln
