/*
 * Runs the engine's frames and owns its shared services. sharedDirector lazily builds the single
 * display-link director and calls init, which reads the configuration, creates the scheduler,
 * action manager, dispatchers and accelerometer, and pushes the bottom autorelease pool. Each
 * mainLoop call either carries out a requested purge or, unless animation is stopped, runs
 * drawScene, pops the pool and lets the keyboard dispatcher close a keyboard left without a
 * holder. runWithScene and replaceScene only record the next scene, and the next drawScene
 * installs it. purgeDirector tears down the scenes, caches and view in a fixed order, then
 * releases the director.
 */
#include "kiln/core/KLDirector.h"

#include "kiln/actions/KLActionManager.h"
#include "kiln/base/KLArray.h"
#include "kiln/base/KLAutoreleasePool.h"
#include "kiln/core/KLScheduler.h"
#include "kiln/core/KLStatsImage.h"
#include "kiln/draw_nodes/klDrawingPrimitives.h"
#include "kiln/gl/KLShaderCache.h"
#include "kiln/gl/klGLStateCache.h"
#include "kiln/input/KLIMEDispatcher.h"
#include "kiln/input/KLKeypadDispatcher.h"
#include "kiln/input/KLTouchDispatcher.h"
#include "kiln/kazmath/kmGLMatrix.h"
#include "kiln/kazmath/kmMat4.h"
#include "kiln/kazmath/kmVec3.h"
#include "kiln/labels/KLBMFontConfiguration.h"
#include "kiln/labels/KLLabelAtlas.h"
#include "kiln/nodes/KLScene.h"
#include "kiln/platform/KLAccelerometer.h"
#include "kiln/platform/KLApplication.h"
#include "kiln/platform/KLConfiguration.h"
#include "kiln/platform/KLEGLViewProtocol.h"
#include "kiln/platform/KLFileUtils.h"
#include "kiln/platform/KLImage.h"
#include "kiln/platform/klGLFrame.h"
#include "kiln/sprites/KLAnimationCache.h"
#include "kiln/sprites/KLSpriteFrameCache.h"
#include "kiln/textures/KLTexture2D.h"
#include "kiln/textures/KLTextureCache.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace kiln
{

namespace
{

// The single director. sharedDirector sets it, and the destructor clears it only when this is the
// object being destroyed.
KLDisplayLinkDirector* s_SharedDirector = nullptr;

constexpr double kDefaultFramesPerSecond = 60.0;
constexpr double kPausedAnimationInterval = 1.0 / 4;
// Cleared at the start of every drawn frame.
constexpr unsigned int kClearColorAndDepth = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT;

// "rgba8888", "rgba4444" and "rgba5551" as texture pixel formats; -1 for any other text (the
// texture default then stays as it is).
int pixelFormatForName(const char* name)
{
    if (std::strcmp(name, "rgba8888") == 0)
    {
        return kKLTexture2DPixelFormat_RGBA8888;
    }
    if (std::strcmp(name, "rgba4444") == 0)
    {
        return kKLTexture2DPixelFormat_RGBA4444;
    }
    if (std::strcmp(name, "rgba5551") == 0)
    {
        return kKLTexture2DPixelFormat_RGB5A1;
    }
    return -1;
}

// Nulling the slot makes a second call harmless: purgeDirector releases the stats labels, and then
// the destructor releases them again.
template <typename T> void releaseAndClear(T*& pObject)
{
    if (pObject != nullptr)
    {
        pObject->release();
        pObject = nullptr;
    }
}

// Retaining first keeps the object alive when it is assigned again.
template <typename T> void assignRetained(T*& pSlot, T* pObject)
{
    if (pObject != nullptr)
    {
        pObject->retain();
    }
    if (pSlot != nullptr)
    {
        pSlot->release();
    }
    // A null object releases the old one and empties the slot. Passing the object already held
    // leaves its count unchanged.
    pSlot = pObject;
}

float secondsBetween(const kl_timeval& earlier, const kl_timeval& later)
{
    // The microsecond part may go negative and is summed as it is. For example, {10, 900000} to
    // {11, 100000} gives 1 - 0.8 = 0.2 seconds.
    return static_cast<float>(later.tv_sec - earlier.tv_sec) +
           static_cast<float>(later.tv_usec - earlier.tv_usec) / 1000000.0f;
}

} // namespace

klDirectorProjection klProjectionForName(const char* name, klDirectorProjection fallback)
{
    // Only exact, case-sensitive "3d", "2d" or "custom" match; null or any other text gives the
    // fallback.
    if (name == nullptr)
    {
        return fallback;
    }
    if (std::strcmp(name, "3d") == 0)
    {
        return kKLDirectorProjection3D;
    }
    if (std::strcmp(name, "2d") == 0)
    {
        return kKLDirectorProjection2D;
    }
    if (std::strcmp(name, "custom") == 0)
    {
        return kKLDirectorProjectionCustom;
    }
    return fallback;
}

KLDirector* KLDirector::sharedDirector()
{
    // The director is created and initialised on first use. Later calls return the same object
    // until the destructor clears the pointer.
    if (s_SharedDirector == nullptr)
    {
        s_SharedDirector = new KLDisplayLinkDirector();
        s_SharedDirector->init();
    }
    return s_SharedDirector;
}

KLDirector* KLDirector::sharedDirectorIfAny()
{
    return s_SharedDirector;
}

// The constructor only zeroes members. The scene stack, scheduler and dispatchers exist only after
// init, which sharedDirector calls.
KLDirector::KLDirector()
    : m_pScheduler(nullptr), m_pActionManager(nullptr), m_pTouchDispatcher(nullptr), m_pKeypadDispatcher(nullptr),
      m_pAccelerometer(nullptr), m_fDeltaTime(0.0f), m_bPurgeDirectorInNextLoop(false), m_pobOpenGLView(nullptr),
      m_dAnimationInterval(0.0), m_dOldAnimationInterval(0.0), m_bDisplayStats(false), m_fAccumDt(0.0f),
      m_fFrameRate(0.0f), m_pFPSLabel(nullptr), m_pSPFLabel(nullptr), m_pDrawsLabel(nullptr), m_bPaused(false),
      m_uTotalFrames(0), m_uFrames(0), m_fSecondsPerFrame(0.0f), m_pRunningScene(nullptr), m_pNextScene(nullptr),
      m_bSendCleanupToScene(false), m_pobScenesStack(nullptr), m_sLastUpdate{0, 0}, m_bNextDeltaTimeZero(false),
      m_eProjection(kKLDirectorProjectionDefault), m_obWinSizeInPoints(KLSizeZero),
      m_fContentScaleFactor(1.0f), m_pszFPS{}, m_pNotificationNode(nullptr)
{
}

bool KLDirector::init()
{
    // Configuration is read first. The resets below leave the interval, stats flag and projection
    // alone, so the configured values survive.
    setDefaultValues();

    m_pRunningScene = nullptr;
    m_pNextScene = nullptr;
    m_pNotificationNode = nullptr;
    m_pobScenesStack = new KLArray();
    m_pobScenesStack->initWithCapacity(1);
    m_projectionDelegate = nullptr;

    m_fAccumDt = 0.0f;
    m_fFrameRate = 0.0f;
    m_pFPSLabel = nullptr;
    m_pSPFLabel = nullptr;
    m_pDrawsLabel = nullptr;
    m_uTotalFrames = 0;
    m_uFrames = 0;
    std::memset(m_pszFPS, 0, sizeof(m_pszFPS));
    m_sLastUpdate = kl_timeval{0, 0};
    m_fSecondsPerFrame = 0.0f;

    m_bPaused = false;
    m_bPurgeDirectorInNextLoop = false;
    m_obWinSizeInPoints = KLSizeZero;
    m_pobOpenGLView = nullptr;
    m_fContentScaleFactor = 1.0f;

    // The scheduler must exist before the action manager is scheduled on it.
    m_pScheduler = new KLScheduler();
    // The action manager steps before every other per-frame update.
    m_pActionManager = new KLActionManager();
    m_pScheduler->scheduleUpdateForTarget(m_pActionManager, kKLPrioritySystem, false);

    m_pTouchDispatcher = new KLTouchDispatcher();
    m_pTouchDispatcher->init();
    m_pKeypadDispatcher = new KLKeypadDispatcher();
    m_pAccelerometer = new KLAccelerometer();

    // The director's own pool: the bottom of the pool stack, drained after every frame.
    KLPoolManager::sharedPoolManager()->push();
    return true;
}

void KLDirector::setDefaultValues()
{
    KLConfiguration* conf = KLConfiguration::sharedConfiguration();

    double fps = conf->getNumber("kiln.fps", kDefaultFramesPerSecond);
    // A rate that is not a positive number would make the interval infinite or negative.
    if (!(fps > 0.0) || !std::isfinite(fps))
    {
        fps = kDefaultFramesPerSecond;
    }
    // For example, a kiln.fps of 30 gives 0.0333 s. A value of 0, a negative value, NaN (which
    // fails fps > 0) or infinity gives 60 frames a second, or 0.01667 s.
    m_dAnimationInterval = 1.0 / fps;
    m_dOldAnimationInterval = m_dAnimationInterval;

    m_bDisplayStats = conf->getBool("kiln.display_fps", false);

    m_eProjection = klProjectionForName(conf->getCString("kiln.gl.projection", "3d"), kKLDirectorProjectionDefault);

    // A name not in pixelFormatForName's list leaves the texture default untouched.
    int pixelFormat = pixelFormatForName(conf->getCString("kiln.texture.pixel_format_for_png", "rgba8888"));
    if (pixelFormat >= 0)
    {
        KLTexture2D::setDefaultAlphaPixelFormat(static_cast<KLTexture2DPixelFormat>(pixelFormat));
    }

    KLTexture2D::PVRImagesHavePremultipliedAlpha(conf->getBool("kiln.texture.pvrv2_has_alpha_premultiplied", false));
}

KLDirector::~KLDirector()
{
    releaseStatsLabels();
    releaseAndClear(m_pRunningScene);
    releaseAndClear(m_pNotificationNode);
    releaseAndClear(m_pobScenesStack);
    releaseAndClear(m_pScheduler);
    releaseAndClear(m_pActionManager);
    releaseAndClear(m_pTouchDispatcher);
    releaseAndClear(m_pKeypadDispatcher);
    // The accelerometer is owned outright, not counted. It is deleted here, just as
    // setAccelerometer deletes a replaced one.
    delete m_pAccelerometer;
    m_pAccelerometer = nullptr;

    // Pops the pool that init pushed, then lets the pool manager go.
    KLPoolManager::sharedPoolManager()->pop();
    KLPoolManager::purgePoolManager();

    // If this director is not the shared one, the shared pointer is left alone.
    if (s_SharedDirector == this)
    {
        s_SharedDirector = nullptr;
    }
}

long KLDirector::getClassTypeInfo()
{
    // Hashed once on the first call, then the same value for every director.
    static const long id = klTypeNameHash("N4kiln10KLDirectorE");
    return id;
}

KLScheduler* KLDirector::getScheduler()
{
    return m_pScheduler;
}

void KLDirector::setScheduler(KLScheduler* pScheduler)
{
    // Each setter below retains the new object and releases the old one through assignRetained.
    // Null empties the slot.
    assignRetained(m_pScheduler, pScheduler);
}

KLActionManager* KLDirector::getActionManager()
{
    return m_pActionManager;
}

void KLDirector::setActionManager(KLActionManager* pActionManager)
{
    assignRetained(m_pActionManager, pActionManager);
}

KLTouchDispatcher* KLDirector::getTouchDispatcher()
{
    return m_pTouchDispatcher;
}

void KLDirector::setTouchDispatcher(KLTouchDispatcher* pTouchDispatcher)
{
    assignRetained(m_pTouchDispatcher, pTouchDispatcher);
}

KLKeypadDispatcher* KLDirector::getKeypadDispatcher()
{
    return m_pKeypadDispatcher;
}

void KLDirector::setKeypadDispatcher(KLKeypadDispatcher* pKeypadDispatcher)
{
    assignRetained(m_pKeypadDispatcher, pKeypadDispatcher);
}

KLAccelerometer* KLDirector::getAccelerometer()
{
    return m_pAccelerometer;
}

void KLDirector::setAccelerometer(KLAccelerometer* pAccelerometer)
{
    // Takes ownership and deletes the previous accelerometer. Passing the current one changes
    // nothing; deleting it would leave the member dangling. Null deletes the current one and
    // leaves none.
    if (m_pAccelerometer != pAccelerometer)
    {
        delete m_pAccelerometer;
        m_pAccelerometer = pAccelerometer;
    }
}

float KLDirector::getDeltaTime()
{
    return m_fDeltaTime;
}

void KLDirector::setNotificationNode(KLNode* node)
{
    assignRetained(m_pNotificationNode, node);
}

void KLDirector::runWithScene(KLScene* pScene)
{
    if (pScene == nullptr)
    {
        return;
    }
    // Nothing is running yet, so no outgoing scene needs cleanup. The scene is only recorded here
    // and is entered by the next frame's setNextScene.
    m_bSendCleanupToScene = false;
    m_pobScenesStack->addObject(pScene);
    m_pNextScene = pScene;
    // Starting the animation lets mainLoop draw, and drawing installs the scene.
    startAnimation();
}

void KLDirector::replaceScene(KLScene* pScene)
{
    if (pScene == nullptr)
    {
        return;
    }
    unsigned int count = m_pobScenesStack->count();
    if (count == 0)
    {
        // No scene to replace yet: the first scene starts the director.
        runWithScene(pScene);
        return;
    }
    // The outgoing scene gets cleanup when the switch happens. For example, with two stacked
    // scenes, the one at index 1 is replaced.
    m_bSendCleanupToScene = true;
    m_pobScenesStack->replaceObjectAtIndex(count - 1, pScene);
    m_pNextScene = pScene;
}

void KLDirector::setNextScene()
{
    if (m_pRunningScene != nullptr)
    {
        // The outgoing scene hears the exit transition start, then onExit, then cleanup if
        // requested, and only then loses the director's reference.
        m_pRunningScene->onExitTransitionDidStart();
        m_pRunningScene->onExit();
        if (m_bSendCleanupToScene)
        {
            m_pRunningScene->cleanup();
        }
        m_pRunningScene->release();
    }

    // The next scene is cleared before it enters, so a switch it requests on entering waits
    // for the next frame.
    m_pRunningScene = m_pNextScene;
    m_pNextScene = nullptr;

    if (m_pRunningScene != nullptr)
    {
        // The director's own reference, given up at the next switch or in purgeDirector.
        m_pRunningScene->retain();
        m_pRunningScene->onEnter();
        m_pRunningScene->onEnterTransitionDidFinish();
    }
}

void KLDirector::setOpenGLView(KLEGLViewProtocol* pobOpenGLView)
{
    // Null or the current view changes nothing.
    if (pobOpenGLView == nullptr || pobOpenGLView == m_pobOpenGLView)
    {
        return;
    }

    KLConfiguration::sharedConfiguration()->gatherGPUInfo();

    // The previous view is owned by the director and is deleted.
    delete m_pobOpenGLView;
    m_pobOpenGLView = pobOpenGLView;

    // The size is taken before setGLDefaultValues, whose projection uses it for the viewport and
    // the matrices.
    m_obWinSizeInPoints = m_pobOpenGLView->getDesignResolutionSize();

    createStatsLabel();
    setGLDefaultValues();

    m_pobOpenGLView->setTouchDelegate(m_pTouchDispatcher);
    m_pTouchDispatcher->setDispatchEvents(true);
}

void KLDirector::setGLDefaultValues()
{
    // Takes the source colour as is and scales the destination by one minus the source alpha, the
    // blend for premultiplied alpha.
    klGLBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    klGLEnableDepthTest(false);
    // Applies the configured projection now that the window size is known.
    setProjection(m_eProjection);
    klGLClearColor(0.0f, 0.0f, 0.0f, 1.0f);
}

void KLDirector::setProjection(klDirectorProjection kProjection)
{
    const KLSize size = m_obWinSizeInPoints;

    if (m_pobOpenGLView != nullptr)
    {
        // Without a view, only the matrices are set.
        m_pobOpenGLView->setViewPortInPoints(0, 0, size.width, size.height);
    }

    switch (kProjection)
    {
    case kKLDirectorProjection2D:
    {
        kmMat4 orthoMatrix;
        kmGLMatrixMode(KM_GL_PROJECTION);
        kmGLLoadIdentity();
        // Point units map straight to GL. For example, at 480x320 the point (480, 320) is the
        // top-right corner, and depths from -1024 to 1024 stay visible.
        kmMat4OrthographicProjection(&orthoMatrix, 0, size.width, 0, size.height, -1024, 1024);
        kmGLMultMatrix(&orthoMatrix);
        kmGLMatrixMode(KM_GL_MODELVIEW);
        kmGLLoadIdentity();
        break;
    }
    case kKLDirectorProjection3D:
    {
        // For example, a height of 320 gives a zeye of about 276.7 and a far plane at about 553.4.
        const float zeye = size.height / 1.1566f;
        kmMat4 perspective;
        kmMat4 lookAt;
        kmVec3 eye;
        kmVec3 center;
        kmVec3 up;

        kmGLMatrixMode(KM_GL_PROJECTION);
        kmGLLoadIdentity();
        // A 60-degree vertical field of view at the window's aspect ratio, with the near plane at
        // 0.1.
        kmMat4PerspectiveProjection(&perspective, 60, size.width / size.height, 0.1f, zeye * 2);
        kmGLMultMatrix(&perspective);

        kmGLMatrixMode(KM_GL_MODELVIEW);
        kmGLLoadIdentity();
        // The eye sits zeye above the window's centre and looks straight down at z = 0, with y up.
        kmVec3Fill(&eye, size.width / 2, size.height / 2, zeye);
        kmVec3Fill(&center, size.width / 2, size.height / 2, 0.0f);
        kmVec3Fill(&up, 0.0f, 1.0f, 0.0f);
        kmMat4LookAt(&lookAt, &eye, &center, &up);
        kmGLMultMatrix(&lookAt);
        break;
    }
    case kKLDirectorProjectionCustom:
        // The delegate is called only while the hold yields it. With no delegate, the matrices
        // stay as they were.
        if (const auto delegate = m_projectionDelegate.hold())
        {
            delegate->updateProjection();
        }
        break;
    default:
        break;
    }

    // Recorded after the matrices in every case, including a value the switch does not handle.
    m_eProjection = kProjection;
}

KLSize KLDirector::getWinSizeInPixels() const
{
    // For example, 480x320 points at a scale of 2 give 960x640 pixels.
    return KLSize(m_obWinSizeInPoints.width * m_fContentScaleFactor,
                  m_obWinSizeInPoints.height * m_fContentScaleFactor);
}

KLSize KLDirector::getVisibleSize() const
{
    return m_pobOpenGLView != nullptr ? m_pobOpenGLView->getVisibleSize() : KLSizeZero;
}

KLPoint KLDirector::getVisibleOrigin() const
{
    return m_pobOpenGLView != nullptr ? m_pobOpenGLView->getVisibleOrigin() : KLPointZero;
}

// Maps a window point, with y growing downward, into clip space and back through the inverse of
// projection times modelview. For example, with a 480x320 design size, (240, 160) becomes clip (0,
// 0) and (0, 0) becomes clip (-1, 1).
KLPoint KLDirector::convertToGL(const KLPoint& obPoint)
{
    // Without a view the window size stands in for the design size it mirrors; a point that
    // cannot be mapped (no size, a projection without inverse) comes back as zero.
    const KLSize glSize = m_pobOpenGLView != nullptr ? m_pobOpenGLView->getDesignResolutionSize() : m_obWinSizeInPoints;
    if (glSize.width == 0.0f || glSize.height == 0.0f)
    {
        return KLPointZero;
    }

    kmMat4 projection;
    kmMat4 modelview;
    kmMat4 transform;
    kmMat4 transformInv;
    kmGLGetMatrix(KM_GL_PROJECTION, &projection);
    kmGLGetMatrix(KM_GL_MODELVIEW, &modelview);
    kmMat4Multiply(&transform, &projection, &modelview);
    if (kmMat4Inverse(&transformInv, &transform) == nullptr || transform.mat[15] == 0.0f)
    {
        return KLPointZero;
    }

    // The clip depth of the model-space origin, so the point is unprojected at the depth where the
    // origin lands.
    const float zClip = transform.mat[14] / transform.mat[15];
    kmVec3 clipCoord;
    kmVec3Fill(&clipCoord, 2.0f * obPoint.x / glSize.width - 1.0f, 1.0f - 2.0f * obPoint.y / glSize.height, zClip);
    kmVec3 glCoord;
    kmVec3TransformCoord(&glCoord, &clipCoord, &transformInv);
    return KLPoint(glCoord.x, glCoord.y);
}

void KLDirector::pause()
{
    // A second pause returns here, so the saved interval is not overwritten by the paused one.
    if (m_bPaused)
    {
        return;
    }
    m_dOldAnimationInterval = m_dAnimationInterval;
    // Four frames a second keep the screen alive while the scheduler stands still.
    setAnimationInterval(kPausedAnimationInterval);
    m_bPaused = true;
}

void KLDirector::resume()
{
    if (!m_bPaused)
    {
        return;
    }
    setAnimationInterval(m_dOldAnimationInterval);
    // Restarting the clock here keeps the paused time out of the next frame's delta.
    getTimeOfDay(&m_sLastUpdate, nullptr);
    m_bPaused = false;
    m_fDeltaTime = 0.0f;
}

void KLDirector::drawScene()
{
    // The delta is computed first, so the scheduler and the stats see this frame's time.
    calculateDeltaTime();

    // While paused, the scheduler is not stepped, and neither is the action manager scheduled on
    // it.
    if (!m_bPaused)
    {
        m_pScheduler->update(m_fDeltaTime);
    }

    klGLClear(kClearColorAndDepth);

    // Switching before the visit draws the new scene in this same frame.
    if (m_pNextScene != nullptr)
    {
        setNextScene();
    }

    // The push and pop keep the visits' modelview changes out of the next frame.
    kmGLPushMatrix();

    if (m_pRunningScene != nullptr)
    {
        m_pRunningScene->visit();
    }
    if (m_pNotificationNode != nullptr)
    {
        m_pNotificationNode->visit();
    }
    if (m_bDisplayStats)
    {
        showStats();
    }

    kmGLPopMatrix();

    ++m_uTotalFrames;

    if (m_pobOpenGLView != nullptr)
    {
        m_pobOpenGLView->swapBuffers();
    }

    if (m_bDisplayStats)
    {
        kl_timeval now;
        getTimeOfDay(&now, nullptr);
        // m_sLastUpdate holds this frame's start, so this is the time taken to draw and swap the
        // frame.
        m_fSecondsPerFrame = secondsBetween(m_sLastUpdate, now);
    }
}

void KLDirector::calculateDeltaTime()
{
    kl_timeval now;
    getTimeOfDay(&now, nullptr);

    // Set elsewhere to skip one frame's time; it is used once and then cleared.
    if (m_bNextDeltaTimeZero)
    {
        m_fDeltaTime = 0.0f;
        m_bNextDeltaTimeZero = false;
    }
    else
    {
        m_fDeltaTime = secondsBetween(m_sLastUpdate, now);
        // A clock that went backwards gives 0, not a negative step. For example, {10, 900000} to
        // {11, 100000} gives 0.2 s.
        if (m_fDeltaTime < 0.0f)
        {
            m_fDeltaTime = 0.0f;
        }
    }

    m_sLastUpdate = now;
}

void KLDirector::createStatsLabel()
{
    // Labels already made are dropped together with their glyph texture and the file cache
    // entries, so the image is decoded afresh.
    if (m_pFPSLabel != nullptr && m_pSPFLabel != nullptr)
    {
        releaseStatsLabels();
        KLTextureCache::sharedTextureCache()->removeTextureForKey("kl_fps_images");
        KLFileUtils::sharedFileUtils()->purgeCachedEntries();
    }

    const KLTexture2DPixelFormat currentFormat = KLTexture2D::defaultAlphaPixelFormat();
    // The glyph texture is made in RGBA4444, and the earlier default is restored on both exits.
    KLTexture2D::setDefaultAlphaPixelFormat(kKLTexture2DPixelFormat_RGBA4444);

    KLTexture2D* texture = nullptr;
    KLImage* image = new KLImage();
    if (image->initWithImageData(const_cast<unsigned char*>(kStatsImagePNG), static_cast<int>(kStatsImagePNGLength),
                                 KLImage::kImageFormatPNG))
    {
        texture = KLTextureCache::sharedTextureCache()->addUIImage(image, "kl_fps_images");
    }
    // The local reference goes whether or not the texture was made.
    image->release();
    if (texture == nullptr)
    {
        // Without the glyph image there is nothing to show the statistics with.
        KLTexture2D::setDefaultAlphaPixelFormat(currentFormat);
        return;
    }

    float factor = 1.0f;
    if (m_pobOpenGLView != nullptr)
    {
        // For example, a design height of 640 gives a factor of 2, so the labels are drawn twice
        // the size and spaced twice as far apart.
        factor = m_pobOpenGLView->getDesignResolutionSize().height / 320.0f;
    }

    KLLabelAtlas** labels[3] = {&m_pFPSLabel, &m_pSPFLabel, &m_pDrawsLabel};
    // Placeholder texts shaped like the values shown later.
    const char* texts[3] = {"00.0", "0.000", "000"};
    for (int k = 0; k < 3; ++k)
    {
        KLLabelAtlas* label = new KLLabelAtlas();
        label->setIgnoreContentScaleFactor(true);
        label->initWithString(texts[k], texture, 12, 32, '.');
        label->setScale(factor);
        *labels[k] = label;
    }

    KLTexture2D::setDefaultAlphaPixelFormat(currentFormat);

    const KLPoint origin = getVisibleOrigin();
    // Stacked up from the visible origin: FPS lowest, seconds per frame 17 points above it, draw
    // calls 34 points above it, each offset times the factor.
    m_pDrawsLabel->setPosition(KLPoint(origin.x, origin.y + 34.0f * factor));
    m_pSPFLabel->setPosition(KLPoint(origin.x, origin.y + 17.0f * factor));
    m_pFPSLabel->setPosition(origin);
}

void KLDirector::showStats()
{
    ++m_uFrames;
    m_fAccumDt += m_fDeltaTime;

    // If the labels are missing, for example because the glyph image failed, nothing is shown and
    // drawCallCounter keeps counting.
    if (m_bDisplayStats && m_pFPSLabel != nullptr && m_pSPFLabel != nullptr && m_pDrawsLabel != nullptr)
    {
        // The text changes at most every half second, while the labels are drawn every frame. For
        // example, 31 frames over 0.52 s show 59.6.
        if (m_fAccumDt > 0.5f)
        {
            // One buffer serves all three labels, so each text is handed to its label before the
            // buffer is written again.
            std::snprintf(m_pszFPS, sizeof(m_pszFPS), "%.3f", static_cast<double>(m_fSecondsPerFrame));
            m_pSPFLabel->setString(m_pszFPS);

            m_fFrameRate = static_cast<float>(m_uFrames) / m_fAccumDt;
            m_uFrames = 0;
            m_fAccumDt = 0.0f;

            std::snprintf(m_pszFPS, sizeof(m_pszFPS), "%.1f", static_cast<double>(m_fFrameRate));
            m_pFPSLabel->setString(m_pszFPS);

            // %4lu pads the draw count to four characters, matching the "000" placeholder width or
            // more.
            std::snprintf(m_pszFPS, sizeof(m_pszFPS), "%4lu", static_cast<unsigned long>(drawCallCounter));
            m_pDrawsLabel->setString(m_pszFPS);
        }
        m_pDrawsLabel->visit();
        m_pFPSLabel->visit();
        m_pSPFLabel->visit();
        // Counted afresh for every frame whose statistics are shown; the game, which hides
        // them, keeps its own count.
        drawCallCounter = 0;
    }
}

void KLDirector::releaseStatsLabels()
{
    releaseAndClear(m_pFPSLabel);
    releaseAndClear(m_pSPFLabel);
    releaseAndClear(m_pDrawsLabel);
}

void KLDirector::purgeDirector()
{
    // A purge that reaches purgeDirector again returns at once.
    if (m_bPurging)
    {
        return;
    }
    m_bPurging = true;
    // Scheduled callbacks and touch delegates are removed before the running scene exits.
    m_pScheduler->unscheduleAll();
    m_pTouchDispatcher->removeAllDelegates();

    if (m_pRunningScene != nullptr)
    {
        m_pRunningScene->onExitTransitionDidStart();
        m_pRunningScene->onExit();
        // Cleanup always runs here, unlike a plain switch in setNextScene.
        m_pRunningScene->cleanup();
        m_pRunningScene->release();
    }
    m_pRunningScene = nullptr;
    m_pNextScene = nullptr;
    // No frame ends after this one: a holder of the keyboard that left with the scene is asked
    // now, so its delegate hears the editing end, and let go while the caches it draws from are
    // still there.
    KLIMEDispatcher::sharedDispatcher()->closeKeyboardOffTheStage();

    // The stack stays, so a later runWithScene works.
    m_pobScenesStack->removeAllObjects();

    // Marks animation as stopped, so mainLoop draws no further frame.
    stopAnimation();

    releaseStatsLabels();

    // The caches, in the order they have to go.
    FNTConfigRemoveCache();
    klDrawFree();
    KLAnimationCache::purgeSharedAnimationCache();
    KLSpriteFrameCache::purgeSharedSpriteFrameCache();
    KLTextureCache::purgeSharedTextureCache();
    KLShaderCache::purgeSharedShaderCache();
    KLFileUtils::purgeFileUtils();
    KLConfiguration::purgeConfiguration();
    // The GL state cache is forgotten last, after the shaders it tracked have been purged.
    klGLInvalidateStateCache();

    if (KLEGLViewProtocol* pView = m_pobOpenGLView)
    {
        // The keyboard goes with the game however the quit was asked for, also when a frame's end
        // asking a holder was settling it (that frame's end finds no director to close it on).
        // The view is the director's no more, so no listener hearing it hide opens it again.
        m_pobOpenGLView = nullptr;
        pView->setIMEKeyboardState(false);
        pView->end();
    }

    // The last reference: the director is destroyed here.
    release();
}

void KLDisplayLinkDirector::setAnimationInterval(double dValue)
{
    // The interval is always stored, but it is passed on only while running. A stopped director
    // applies it at the next startAnimation.
    m_dAnimationInterval = dValue;
    if (!m_bInvalid)
    {
        stopAnimation();
        startAnimation();
    }
}

void KLDisplayLinkDirector::stopAnimation()
{
    // Only a flag: the application still calls mainLoop, which then skips the frame.
    m_bInvalid = true;
}

void KLDisplayLinkDirector::startAnimation()
{
    // The clock is restarted so the first frame's delta leaves out the time spent stopped.
    getTimeOfDay(&m_sLastUpdate, nullptr);
    m_bInvalid = false;
    KLApplication::sharedApplication()->setAnimationInterval(m_dAnimationInterval);
}

void KLDisplayLinkDirector::mainLoop()
{
    // A purge requested during a frame is carried out at the start of the next loop. Nothing else
    // runs in that loop, because the director has been released by then.
    if (m_bPurgeDirectorInNextLoop)
    {
        m_bPurgeDirectorInNextLoop = false;
        purgeDirector();
    }
    else if (!m_bInvalid)
    {
        drawScene();
        // Everything autoreleased during the frame goes now.
        KLPoolManager::sharedPoolManager()->pop();
        // Where no removal is under way and no destructor runs: a keyboard whose holder is off
        // the stage, or was destroyed with it up, closes now, while a field moved to another
        // parent during the frame keeps it; a holder that left is let go after it is asked.
        KLIMEDispatcher::sharedDispatcher()->closeKeyboardOffTheStage();
    }
}

} // namespace kiln
