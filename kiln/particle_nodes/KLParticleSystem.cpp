/*
 * Simulates a particle emitter node configured from a property-list dictionary or from setters.
 * Particles live in a fixed array sized by initWithTotalParticles, with the live ones kept at
 * indices 0 to m_uParticleCount-1. Each scheduled update first emits new particles at the emission
 * rate, then ages and moves the live ones, and compacts the array by moving the last live particle
 * into each dead one's place. With a batch node attached, each particle carries a slot in the
 * batch's atlas, and a dead particle's quad is collapsed there. The texture is retained and the
 * default blend pair is adapted to the texture's alpha premultiplication. With auto-remove on, the
 * node takes itself off its parent once emission has ended and no particle remains.
 */
#include "kiln/particle_nodes/KLParticleSystem.h"

#include "kiln/base/KLDictionary.h"
#include "kiln/base/KLString.h"
#include "kiln/core/KLScheduler.h"
#include "kiln/particle_nodes/KLParticleBatchNode.h"
#include "kiln/platform/KLFileUtils.h"
#include "kiln/platform/KLImage.h"
#include "kiln/support/ZipUtils.h"
#include "kiln/support/base64.h"
#include "kiln/textures/KLTexture2D.h"
#include "kiln/textures/KLTextureAtlas.h"
#include "kiln/textures/KLTextureCache.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

namespace kiln
{

namespace
{

// sameBlend compares these pairs. Premultiplied is the default; updateBlendFunc swaps it for
// straight alpha when the texture is not premultiplied.
constexpr _klBlendFunc kBlendPremultiplied{GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
constexpr _klBlendFunc kBlendStraight{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
constexpr _klBlendFunc kBlendAdditive{GL_SRC_ALPHA, GL_ONE};
// Angles are read from the dictionary in degrees. Emission and orbit angles are converted to
// radians for cos and sin, while particle rotation stays in degrees.
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.29578f;
constexpr int kUpdatePriority = 1;

bool sameBlend(_klBlendFunc a, _klBlendFunc b)
{
    return a.src == b.src && a.dst == b.dst;
}

// r in [-1, 1), one rand() call each.
float randomMinus1To1()
{
    // A rand() of 0 maps to -1 and one of 1073741824 maps to 0. Every variance term below
    // multiplies its own fresh draw of this.
    return 2.0f * (static_cast<float>(rand()) * (1.0f / 2147483648.0f)) - 1.0f;
}

float clamp01(float value)
{
    return std::min(1.0f, std::max(0.0f, value));
}

float floatFor(KLDictionary* dict, const char* key)
{
    return dict->valueForKey(key)->floatValue();
}

klColor4F colorFor(KLDictionary* dict, const char* prefix)
{
    const std::string p = prefix;
    // The four keys are formed by suffixing the prefix: startColor reads startColorRed,
    // startColorGreen, startColorBlue and startColorAlpha.
    return klColor4FMake(floatFor(dict, (p + "Red").c_str()), floatFor(dict, (p + "Green").c_str()),
                         floatFor(dict, (p + "Blue").c_str()), floatFor(dict, (p + "Alpha").c_str()));
}

// The texture's name with the property list's directory rule applied.
std::string textureNameIn(const std::string& name, const char* dirname)
{
    const size_t slash = name.rfind('/');
    if (slash != std::string::npos)
    {
        // A path in another directory is rebased: a/b.png with dirname fx/ gives fx/b.png, and
        // with dirname a/ it stays a/b.png. An empty dirname is not null, so a/b.png with an empty
        // dirname becomes b.png.
        if (dirname != nullptr && name.substr(0, slash + 1) != dirname)
        {
            return std::string(dirname) + name.substr(slash + 1);
        }
        return name;
    }
    // A bare name gets the directory prefixed: b.png with fx/ gives fx/b.png, and with a null
    // dirname it stays b.png.
    return dirname != nullptr ? std::string(dirname) + name : name;
}

} // namespace

// Every numeric setting starts at zero. Until initWithTotalParticles runs there is no particle
// array and m_uAllocatedParticles is 0, so addParticle refuses every birth.
KLParticleSystem::KLParticleSystem()
    : m_fElapsed(0), m_fSpeed(0), m_fSpeedVar(0), m_fTangentialAccel(0), m_fTangentialAccelVar(0), m_fRadialAccel(0),
      m_fRadialAccelVar(0), m_bRotationIsDir(false), m_fStartRadius(0), m_fStartRadiusVar(0), m_fEndRadius(0),
      m_fEndRadiusVar(0), m_fRotatePerSecond(0), m_fRotatePerSecondVar(0), m_pParticles(nullptr), m_fEmitCounter(0),
      m_uParticleIdx(0), m_uAtlasIndex(0), m_uAllocatedParticles(0), m_bIsActive(true), m_uParticleCount(0),
      m_fDuration(0), m_fLife(0), m_fLifeVar(0), m_fAngle(0), m_fAngleVar(0), m_fStartSize(0), m_fStartSizeVar(0),
      m_fEndSize(0), m_fEndSizeVar(0), m_tStartColor{}, m_tStartColorVar{}, m_tEndColor{}, m_tEndColorVar{},
      m_fStartSpin(0), m_fStartSpinVar(0), m_fEndSpin(0), m_fEndSpinVar(0), m_fEmissionRate(0), m_uTotalParticles(0),
      m_pTexture(nullptr), m_tBlendFunc(kBlendPremultiplied), m_bOpacityModifyRGB(false),
      m_ePositionType(kKLPositionTypeFree), m_bIsAutoRemoveOnFinish(false), m_nEmitterMode(kKLParticleModeGravity)
{
}

KLParticleSystem::~KLParticleSystem()
{
    // delete[] of null does nothing, so a system that was never initialised can still be
    // destroyed.
    delete[] m_pParticles;
    if (m_pTexture != nullptr)
    {
        m_pTexture->release();
    }
}

// ---- Initialisation --------------------------------------------------------------------------

bool KLParticleSystem::init()
{
    // A default capacity of 150 particles, with no dictionary settings applied.
    return initWithTotalParticles(150);
}

bool KLParticleSystem::initWithFile(const char* plistFile)
{
    if (plistFile == nullptr)
    {
        return false;
    }
    KLFileUtils* fileUtils = KLFileUtils::sharedFileUtils();
    // The resolved full path is kept in m_sPlistFile and the dictionary is read from it. The
    // directory passed on, however, comes from the name as given.
    m_sPlistFile = fileUtils->fullPathForFilename(plistFile);
    KLDictionary* dictionary = fileUtils->createKLDictionaryWithContentsOfFile(m_sPlistFile);
    if (dictionary == nullptr)
    {
        return false;
    }
    const std::string name = plistFile;
    const size_t slash = name.rfind('/');
    // The directory keeps its trailing slash: fx/fire.plist gives fx/, and fire.plist gives an
    // empty string, never null.
    const std::string dirname = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
    const bool ok = initWithDictionary(dictionary, dirname.c_str());
    // The dictionary created above is released whether init succeeded or not.
    dictionary->release();
    return ok;
}

bool KLParticleSystem::initWithDictionary(KLDictionary* dict, const char* dirname)
{
    if (dict == nullptr)
    {
        return false;
    }
    const int maxParticles = dict->valueForKey("maxParticles")->intValue();
    // A negative count from the file is no count at all, and one past what a texture atlas can
    // draw would only allocate particles that are never drawn (up to gigabytes of them).
    if (maxParticles < 0 || static_cast<unsigned int>(maxParticles) > kKLTextureAtlasMaxQuads ||
        !initWithTotalParticles(static_cast<unsigned int>(maxParticles)))
    {
        return false;
    }
    // initWithTotalParticles has just reset blend, position type and emitter mode to defaults, so
    // everything read from here on overrides them.
    m_fAngle = floatFor(dict, "angle");
    m_fAngleVar = floatFor(dict, "angleVariance");
    m_fDuration = floatFor(dict, "duration");
    // The blend factors are read as raw integers. If they equal the premultiplied pair,
    // updateBlendFunc may still replace them when the texture is set below.
    m_tBlendFunc.src = static_cast<GLenum>(dict->valueForKey("blendFuncSource")->intValue());
    m_tBlendFunc.dst = static_cast<GLenum>(dict->valueForKey("blendFuncDestination")->intValue());
    m_tStartColor = colorFor(dict, "startColor");
    m_tStartColorVar = colorFor(dict, "startColorVariance");
    m_tEndColor = colorFor(dict, "finishColor");
    m_tEndColorVar = colorFor(dict, "finishColorVariance");
    m_fStartSize = floatFor(dict, "startParticleSize");
    m_fStartSizeVar = floatFor(dict, "startParticleSizeVariance");
    m_fEndSize = floatFor(dict, "finishParticleSize");
    m_fEndSizeVar = floatFor(dict, "finishParticleSizeVariance");
    setPosition(KLPoint(floatFor(dict, "sourcePositionx"), floatFor(dict, "sourcePositiony")));
    m_tPosVar = KLPoint(floatFor(dict, "sourcePositionVariancex"), floatFor(dict, "sourcePositionVariancey"));
    m_fStartSpin = floatFor(dict, "rotationStart");
    m_fStartSpinVar = floatFor(dict, "rotationStartVariance");
    m_fEndSpin = floatFor(dict, "rotationEnd");
    m_fEndSpinVar = floatFor(dict, "rotationEndVariance");

    // Any emitterType other than gravity or radius makes init fail. By then the particle array is
    // already allocated and the settings above are already applied.
    m_nEmitterMode = dict->valueForKey("emitterType")->intValue();
    if (m_nEmitterMode == kKLParticleModeGravity)
    {
        m_tGravity = KLPoint(floatFor(dict, "gravityx"), floatFor(dict, "gravityy"));
        m_fSpeed = floatFor(dict, "speed");
        m_fSpeedVar = floatFor(dict, "speedVariance");
        m_fRadialAccel = floatFor(dict, "radialAcceleration");
        m_fRadialAccelVar = floatFor(dict, "radialAccelVariance");
        m_fTangentialAccel = floatFor(dict, "tangentialAcceleration");
        m_fTangentialAccelVar = floatFor(dict, "tangentialAccelVariance");
        m_bRotationIsDir = dict->valueForKey("rotationIsDir")->boolValue();
    }
    else if (m_nEmitterMode == kKLParticleModeRadius)
    {
        // maxRadius becomes the start radius and minRadius the end radius, so with both set
        // particles move from the larger radius toward the smaller. The end radius has no
        // variance.
        m_fStartRadius = floatFor(dict, "maxRadius");
        m_fStartRadiusVar = floatFor(dict, "maxRadiusVariance");
        m_fEndRadius = floatFor(dict, "minRadius");
        m_fEndRadiusVar = 0.0f;
        m_fRotatePerSecond = floatFor(dict, "rotatePerSecond");
        m_fRotatePerSecondVar = floatFor(dict, "rotatePerSecondVariance");
    }
    else
    {
        return false;
    }

    m_fLife = floatFor(dict, "particleLifespan");
    m_fLifeVar = floatFor(dict, "particleLifespanVariance");
    // The full capacity is spread over one lifespan: 150 particles with a lifespan of 2 gives 75
    // per second, so births keep pace with deaths.
    m_fEmissionRate = static_cast<float>(m_uTotalParticles) / m_fLife;

    // A batched system draws with its batch node's texture.
    if (m_batchNode.get() != nullptr)
    {
        return true;
    }
    // Opacity-modify is cleared before loading. setTexture's call to updateBlendFunc sets it again
    // for a premultiplied texture under the default blend.
    m_bOpacityModifyRGB = false;
    return loadTexture(dict, dirname);
}

bool KLParticleSystem::loadTexture(KLDictionary* dict, const char* dirname)
{
    const std::string& fileName = dict->valueForKey("textureFileName")->m_sString;
    const std::string textureName = textureNameIn(fileName, dirname);
    if (!textureName.empty())
    {
        KLFileUtils* fileUtils = KLFileUtils::sharedFileUtils();
        // The file utils' popup-notify flag is off only around the cache lookup and is then put
        // back to its prior value. A failed lookup falls through to the embedded data below.
        const bool notify = fileUtils->isPopupNotify();
        fileUtils->setPopupNotify(false);
        KLTexture2D* texture = KLTextureCache::sharedTextureCache()->addImage(textureName.c_str());
        fileUtils->setPopupNotify(notify);
        if (texture != nullptr)
        {
            setTexture(texture);
            return true;
        }
    }
    const std::string& embedded = dict->valueForKey("textureImageData")->m_sString;
    // No embedded data either: init still succeeds, leaving the system without a texture.
    if (embedded.empty())
    {
        return true;
    }
    // Without a file name the texture is this system's alone: under a key made of the
    // directory, every unnamed embedded texture beside it would come back as the first one.
    return loadEmbeddedTexture(embedded.c_str(), fileName.empty() ? std::string() : textureName);
}

bool KLParticleSystem::loadEmbeddedTexture(const char* base64Text, const std::string& key)
{
    unsigned char* decoded = nullptr;
    // The path runs from base64 text to bytes, then to inflated bytes, an image and a texture.
    // Each intermediate buffer is freed on every exit path before the next stage.
    const int decodedLength =
        base64Decode(reinterpret_cast<const unsigned char*>(base64Text),
                     static_cast<unsigned int>(std::char_traits<char>::length(base64Text)), &decoded);
    if (decoded == nullptr || decodedLength <= 0)
    {
        delete[] decoded;
        return false;
    }
    unsigned char* inflated = nullptr;
    const int inflatedLength = ZipUtils::klInflateMemory(decoded, static_cast<unsigned int>(decodedLength), &inflated);
    delete[] decoded;
    if (inflated == nullptr || inflatedLength <= 0)
    {
        delete[] inflated;
        return false;
    }
    KLImage* image = new KLImage();
    const bool decodedImage = image->initWithImageData(inflated, inflatedLength, KLImage::kImageFormatUnknown, 0, 0, 8);
    delete[] inflated;
    KLTexture2D* texture = nullptr;
    if (decodedImage)
    {
        texture = KLTextureCache::sharedTextureCache()->addUIImage(image, key.empty() ? nullptr : key.c_str());
    }
    // The image is released once the cache has had its chance to make a texture from it, whether
    // or not decoding succeeded.
    image->release();
    if (texture == nullptr)
    {
        return false;
    }
    setTexture(texture);
    // Only for an unnamed texture is one reference released here, after setTexture has taken its
    // own.
    if (key.empty())
    {
        texture->release();
    }
    return true;
}

bool KLParticleSystem::initWithTotalParticles(unsigned int numberOfParticles)
{
    // The total is recorded before allocating. After a failed allocation m_uTotalParticles keeps
    // the requested count while m_uAllocatedParticles is 0, which is why addParticle checks both.
    m_uTotalParticles = numberOfParticles;
    delete[] m_pParticles;
    // The () value-initialises every particle field to zero. nothrow makes a failed allocation
    // return null instead of throwing.
    m_pParticles = new (std::nothrow) tKLParticle[numberOfParticles]();
    if (m_pParticles == nullptr)
    {
        m_uAllocatedParticles = 0;
        return false;
    }
    m_uAllocatedParticles = numberOfParticles;
    // With a batch node, particle i is given atlas slot i. updateParticles offsets this by
    // m_uAtlasIndex when it collapses a quad.
    if (m_batchNode.get() != nullptr)
    {
        for (unsigned int i = 0; i < m_uTotalParticles; ++i)
        {
            m_pParticles[i].atlasIndex = i;
        }
    }
    // A re-init resets activity, blend pair, position type, emitter mode and auto-remove.
    m_bIsActive = true;
    m_tBlendFunc = kBlendPremultiplied;
    m_ePositionType = kKLPositionTypeFree;
    m_nEmitterMode = kKLParticleModeGravity;
    m_bIsAutoRemoveOnFinish = false;
    // The update is scheduled when the system enters the stage.
    return true;
}

// ---- Stage -----------------------------------------------------------------------------------

void KLParticleSystem::onEnter()
{
    // Registers update at priority 1 on each entry. onExit removes it, so entering the stage again
    // registers it again.
    scheduleUpdateWithPriority(kUpdatePriority);
    KLNode::onEnter();
}

void KLParticleSystem::onExit()
{
    KLNode::onExit();
    // The update entry alone: other schedules are paused like any node's. During a frame the
    // scheduler lets go of this system after its walk; otherwise whoever takes it off the stage
    // still holds it.
    if (KLScheduler* scheduler = getScheduler())
    {
        scheduler->unscheduleUpdateForTarget(this);
    }
}

// ---- Particles -------------------------------------------------------------------------------

bool KLParticleSystem::addParticle()
{
    // Both bounds are checked because a failed re-allocation leaves m_uTotalParticles above
    // m_uAllocatedParticles.
    if (m_uParticleCount >= m_uTotalParticles || m_uParticleCount >= m_uAllocatedParticles)
    {
        return false;
    }
    // A newborn takes index m_uParticleCount, just past the live range, so the live particles stay
    // contiguous.
    initParticle(&m_pParticles[m_uParticleCount]);
    ++m_uParticleCount;
    return true;
}

void KLParticleSystem::initParticle(tKLParticle* p)
{
    // Life is clamped at 0: life 1 with variance 2 and a draw of -1 gives -1, which becomes 0.
    p->timeToLive = std::max(0.0f, m_fLife + m_fLifeVar * randomMinus1To1());
    // Position variance is symmetric: a variance of 10 places the particle anywhere within ±10 of
    // the source on that axis.
    p->pos.x = m_tSourcePosition.x + m_tPosVar.x * randomMinus1To1();
    p->pos.y = m_tSourcePosition.y + m_tPosVar.y * randomMinus1To1();

    klColor4F start;
    // Each channel is drawn and clamped on its own, so start and end colours stay in [0, 1]. The
    // deltas reach the end colour just as timeToLive runs out.
    start.r = clamp01(m_tStartColor.r + m_tStartColorVar.r * randomMinus1To1());
    start.g = clamp01(m_tStartColor.g + m_tStartColorVar.g * randomMinus1To1());
    start.b = clamp01(m_tStartColor.b + m_tStartColorVar.b * randomMinus1To1());
    start.a = clamp01(m_tStartColor.a + m_tStartColorVar.a * randomMinus1To1());
    klColor4F end;
    end.r = clamp01(m_tEndColor.r + m_tEndColorVar.r * randomMinus1To1());
    end.g = clamp01(m_tEndColor.g + m_tEndColorVar.g * randomMinus1To1());
    end.b = clamp01(m_tEndColor.b + m_tEndColorVar.b * randomMinus1To1());
    end.a = clamp01(m_tEndColor.a + m_tEndColorVar.a * randomMinus1To1());
    p->color = start;
    p->deltaColor.r = (end.r - start.r) / p->timeToLive;
    p->deltaColor.g = (end.g - start.g) / p->timeToLive;
    p->deltaColor.b = (end.b - start.b) / p->timeToLive;
    // For example, start alpha 1, end alpha 0 and a life of 2 give deltaColor.a = -0.5 per second.
    p->deltaColor.a = (end.a - start.a) / p->timeToLive;

    const float startSize = std::max(0.0f, m_fStartSize + m_fStartSizeVar * randomMinus1To1());
    p->size = startSize;
    // The sentinel end size keeps the size fixed. Otherwise the end size is drawn and clamped at
    // 0: start 32, end 0 and a life of 2 shrink the particle by 16 per second.
    if (m_fEndSize == kKLParticleStartSizeEqualToEndSize)
    {
        p->deltaSize = 0;
    }
    else
    {
        const float endSize = std::max(0.0f, m_fEndSize + m_fEndSizeVar * randomMinus1To1());
        p->deltaSize = (endSize - startSize) / p->timeToLive;
    }

    // Spin is not clamped and may be negative; rotation stays in degrees.
    const float startSpin = m_fStartSpin + m_fStartSpinVar * randomMinus1To1();
    const float endSpin = m_fEndSpin + m_fEndSpinVar * randomMinus1To1();
    p->rotation = startSpin;
    p->deltaRotation = (endSpin - startSpin) / p->timeToLive;

    // startPos records where the emitter was at birth: this node's world origin when free, its
    // position when relative. updateParticles uses it to offset the emitter's later movement. Any
    // other position type leaves startPos as it was.
    if (m_ePositionType == kKLPositionTypeFree)
    {
        p->startPos = convertToWorldSpace(KLPointZero);
    }
    else if (m_ePositionType == kKLPositionTypeRelative)
    {
        p->startPos = m_obPosition;
    }

    // One angle draw serves both modes: it is the direction of travel in gravity mode and the
    // starting orbit angle in radius mode.
    const float a = (m_fAngle + m_fAngleVar * randomMinus1To1()) * kDegreesToRadians;
    if (m_nEmitterMode == kKLParticleModeGravity)
    {
        const KLPoint v(std::cos(a), std::sin(a));
        const float speed = m_fSpeed + m_fSpeedVar * randomMinus1To1();
        // Speed 100 at angle 90 gives a dir of about (0, 100).
        p->dir = v * speed;
        p->radialAccel = m_fRadialAccel + m_fRadialAccelVar * randomMinus1To1();
        p->tangentialAccel = m_fTangentialAccel + m_fTangentialAccelVar * randomMinus1To1();
        if (m_bRotationIsDir)
        {
            // Rotation follows the initial velocity: atan2's radians are converted to degrees and
            // negated, so a dir of (0, 1) gives -90.
            p->rotation = -(std::atan2(p->dir.y, p->dir.x) * kRadiansToDegrees);
        }
    }
    else
    {
        const float startRadius = m_fStartRadius + m_fStartRadiusVar * randomMinus1To1();
        const float endRadius = m_fEndRadius + m_fEndRadiusVar * randomMinus1To1();
        p->radius = startRadius;
        // Start radius 100, end radius 20 and a life of 2 give a deltaRadius of -40 per second.
        p->deltaRadius =
            m_fEndRadius == kKLParticleStartRadiusEqualToEndRadius ? 0.0f : (endRadius - startRadius) / p->timeToLive;
        p->angle = a;
        // The rate is converted to radians per second here to match angle. moveParticle then
        // advances angle with no further conversion.
        p->degreesPerSecond = (m_fRotatePerSecond + m_fRotatePerSecondVar * randomMinus1To1()) * kDegreesToRadians;
    }
}

void KLParticleSystem::stopSystem()
{
    // Stopping ends emission only; particles already alive keep moving until their life runs out.
    m_bIsActive = false;
    m_fElapsed = m_fDuration;
    m_fEmitCounter = 0;
}

void KLParticleSystem::resetSystem()
{
    // Emission restarts and every live particle's life is zeroed, so the next update removes them
    // all.
    m_bIsActive = true;
    m_fElapsed = 0;
    for (m_uParticleIdx = 0; m_uParticleIdx < m_uParticleCount; ++m_uParticleIdx)
    {
        m_pParticles[m_uParticleIdx].timeToLive = 0;
    }
}

// ---- Update ----------------------------------------------------------------------------------

void KLParticleSystem::update(float dt)
{
    // A batch node that has gone is dropped before this frame writes to any atlas.
    leaveBatchNodeIfGone();
    emit(dt);
    // Its emission has just ended with no particle left: no death is to come that would remove it.
    if (m_bIsAutoRemoveOnFinish && m_uParticleCount == 0 && m_fEmissionRate != 0 && !m_bIsActive)
    {
        removeOnFinish();
        return;
    }
    // postStep runs only for an unbatched system, and only when updateParticles did not remove the
    // node; after a removal nothing may touch this.
    if (updateParticles(dt) && m_batchNode.get() == nullptr)
    {
        postStep();
    }
}

void KLParticleSystem::removeOnFinish()
{
    // The update is unscheduled first, so no later frame calls update even if the removal leaves
    // the node alive.
    unscheduleUpdate();
    // This usually destroys the system: nothing may touch it afterwards.
    removeFromParentAndCleanup(true);
}

void KLParticleSystem::leaveBatchNodeIfGone()
{
    if (m_batchNode.expired())
    {
        setBatchNode(nullptr);
    }
}

void KLParticleSystem::emit(float dt)
{
    // An inactive or zero-rate system emits nothing and does not advance elapsed time, so the
    // duration counts only active emission.
    if (!m_bIsActive || m_fEmissionRate == 0)
    {
        return;
    }
    // Seconds per particle: an emission rate of 75 gives about 0.0133 s between births.
    const float rate = 1.0f / m_fEmissionRate;
    // The counter grows only below capacity, so a full pool builds no backlog of births for when
    // particles die.
    if (m_uParticleCount < m_uTotalParticles)
    {
        m_fEmitCounter += dt;
    }
    // With a 0.01 s interval and a 0.035 s frame, three particles are born and 0.005 s carries
    // over to the next frame.
    while (m_uParticleCount < m_uTotalParticles && m_fEmitCounter > rate)
    {
        if (!addParticle())
        {
            break;
        }
        m_fEmitCounter -= rate;
    }
    m_fElapsed += dt;
    // The duration is compared after adding dt: a 2 s system stops on the first frame past 2 s of
    // emitting.
    if (m_fDuration != kKLParticleDurationInfinity && m_fDuration < m_fElapsed)
    {
        stopSystem();
    }
}

bool KLParticleSystem::updateParticles(float dt)
{
    // m_uParticleIdx walks the live range and is advanced only past survivors, since a dead slot
    // is refilled and must be visited again.
    m_uParticleIdx = 0;
    KLPoint currentPosition = KLPointZero;
    // If the emitter has moved 10 right since a particle's birth, the particle is drawn 10 left of
    // its simulated offset. It therefore stays put in world space (free) or parent space
    // (relative) while the node moves.
    if (m_ePositionType == kKLPositionTypeFree)
    {
        currentPosition = convertToWorldSpace(KLPointZero);
    }
    else if (m_ePositionType == kKLPositionTypeRelative)
    {
        currentPosition = m_obPosition;
    }
    // An invisible system returns before aging anything, so its particles freeze rather than die,
    // although emission has already run this frame.
    if (!m_bVisible)
    {
        return true;
    }
    while (m_uParticleIdx < m_uParticleCount)
    {
        tKLParticle* p = &m_pParticles[m_uParticleIdx];
        p->timeToLive -= dt;
        if (p->timeToLive > 0)
        {
            moveParticle(p, dt);
            KLPoint newPos = p->pos;
            if (m_ePositionType == kKLPositionTypeFree || m_ePositionType == kKLPositionTypeRelative)
            {
                newPos = p->pos - (currentPosition - p->startPos);
            }
            if (m_batchNode.get() != nullptr)
            {
                // Batched quads share the batch's space, so the node position is added back.
                newPos = newPos + m_obPosition;
            }
            updateQuadWithParticle(p, newPos);
            ++m_uParticleIdx;
            continue;
        }
        // Dead: the last live particle takes its place and is advanced next, at this index.
        const unsigned int currentIndex = p->atlasIndex;
        // When the dead particle is already last, no copy is needed: decrementing the count drops
        // it.
        if (m_uParticleIdx != m_uParticleCount - 1)
        {
            m_pParticles[m_uParticleIdx] = m_pParticles[m_uParticleCount - 1];
        }
        // Read afresh for each particle: the quad update before may have let the batch node go.
        if (KLParticleBatchNode* batch = m_batchNode.get())
        {
            batch->disableParticle(m_uAtlasIndex + currentIndex);
            // The vacated last entry takes the dead particle's atlas slot, so slots stay one per
            // array entry. Because initParticle never touches atlasIndex, the next birth there
            // reuses the collapsed quad.
            m_pParticles[m_uParticleCount - 1].atlasIndex = currentIndex;
        }
        --m_uParticleCount;
        // An emitting system whose count touches 0 between births stays; one fed by hand goes with its last particle.
        if (m_uParticleCount == 0 && m_bIsAutoRemoveOnFinish && (!m_bIsActive || m_fEmissionRate == 0))
        {
            removeOnFinish();
            return false;
        }
    }
    return true;
}

void KLParticleSystem::moveParticle(tKLParticle* p, float dt)
{
    if (m_nEmitterMode == kKLParticleModeGravity)
    {
        KLPoint radial = KLPointZero;
        // Radial acceleration points away from the emitter's origin along the particle's offset.
        // At the origin the unit vector stays zero, so only gravity acts.
        const float length = std::sqrt(p->pos.x * p->pos.x + p->pos.y * p->pos.y);
        if (length > 0)
        {
            radial = KLPoint(p->pos.x / length, p->pos.y / length);
        }
        // Tangential is the radial unit rotated 90 degrees counter-clockwise: radial (1, 0) gives
        // (0, 1).
        const KLPoint tangential = KLPoint(-radial.y, radial.x) * p->tangentialAccel;
        radial = radial * p->radialAccel;
        const KLPoint acceleration = radial + tangential + m_tGravity;
        // Velocity is updated first and the new velocity then moves the position (semi-implicit
        // Euler).
        p->dir = p->dir + acceleration * dt;
        p->pos = p->pos + p->dir * dt;
    }
    else
    {
        p->angle += p->degreesPerSecond * dt;
        p->radius += p->deltaRadius * dt;
        // Radius mode places the particle on a circle around the origin; the minus signs put angle
        // 0 at (-radius, 0).
        p->pos = KLPoint(-std::cos(p->angle) * p->radius, -std::sin(p->angle) * p->radius);
    }
    p->color.r += p->deltaColor.r * dt;
    p->color.g += p->deltaColor.g * dt;
    p->color.b += p->deltaColor.b * dt;
    p->color.a += p->deltaColor.a * dt;
    // Size stops at 0 instead of going negative, while colour is not clamped as it moves.
    p->size = std::max(0.0f, p->size + p->deltaSize * dt);
    p->rotation += p->deltaRotation * dt;
}

void KLParticleSystem::updateWithNoTime()
{
    // A zero step rewrites quads and drops particles whose life is already 0, such as after
    // resetSystem, without aging the others.
    update(0.0f);
}

void KLParticleSystem::updateQuadWithParticle(tKLParticle* /*particle*/, const KLPoint& /*newPosition*/) {}

void KLParticleSystem::postStep() {}

// ---- Texture and blending --------------------------------------------------------------------

void KLParticleSystem::setTexture(KLTexture2D* texture)
{
    // The same texture returns early, without re-running updateBlendFunc.
    if (texture == m_pTexture)
    {
        return;
    }
    if (texture != nullptr)
    {
        // The new texture is retained before the old one is released. A null texture clears
        // m_pTexture but keeps the blend pair, because updateBlendFunc returns early.
        texture->retain();
    }
    if (m_pTexture != nullptr)
    {
        m_pTexture->release();
    }
    m_pTexture = texture;
    updateBlendFunc();
}

void KLParticleSystem::updateBlendFunc()
{
    if (m_pTexture == nullptr)
    {
        return;
    }
    // Only the premultiplied pair is adapted: it stays with opacity-modify on for a premultiplied
    // texture, and otherwise becomes straight alpha. Any other pair is kept, with opacity-modify
    // off.
    m_bOpacityModifyRGB = false;
    if (sameBlend(m_tBlendFunc, kBlendPremultiplied))
    {
        if (m_pTexture->hasPremultipliedAlpha())
        {
            m_bOpacityModifyRGB = true;
        }
        else
        {
            m_tBlendFunc = kBlendStraight;
        }
    }
}

void KLParticleSystem::setBlendFunc(_klBlendFunc blendFunc)
{
    // Setting the pair already in use does nothing. Setting premultiplied on a straight-alpha
    // texture comes back as straight.
    if (!sameBlend(blendFunc, m_tBlendFunc))
    {
        m_tBlendFunc = blendFunc;
        updateBlendFunc();
    }
}

bool KLParticleSystem::isBlendAdditive()
{
    return sameBlend(m_tBlendFunc, kBlendAdditive);
}

void KLParticleSystem::setBlendAdditive(bool additive)
{
    // Turning additive off picks the default that suits the texture: straight alpha for a
    // non-premultiplied texture, premultiplied otherwise or when there is no texture.
    // m_bOpacityModifyRGB is left unchanged.
    if (additive)
    {
        m_tBlendFunc = kBlendAdditive;
    }
    else if (m_pTexture != nullptr && !m_pTexture->hasPremultipliedAlpha())
    {
        m_tBlendFunc = kBlendStraight;
    }
    else
    {
        m_tBlendFunc = kBlendPremultiplied;
    }
}

void KLParticleSystem::setBatchNode(KLParticleBatchNode* batchNode)
{
    // A batch node that has gone is left even when null is given again.
    if (batchNode == m_batchNode.get() && !m_batchNode.expired())
    {
        return;
    }
    m_batchNode = batchNode;
    if (batchNode != nullptr)
    {
        // Slots are renumbered 0 to n-1 over the allocated part of the array, for live and dead
        // entries alike. Detaching with null leaves the indices as they were.
        const unsigned int count = std::min(m_uTotalParticles, m_uAllocatedParticles);
        for (unsigned int i = 0; i < count; ++i)
        {
            m_pParticles[i].atlasIndex = i;
        }
    }
}

} // namespace kiln
