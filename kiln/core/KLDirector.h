#pragma once
// The director owns the frame loop: the running scene and the scene stack, the scheduler and
// the action manager, the input dispatchers, the GL view, the projection and the window size.
// One director exists at a time; the frame pump calls its mainLoop once per tick, and each tick
// that is not stopped draws one frame and then drains the autorelease pool. Main thread only.

#include "kiln/base/KLDelegateRef.h"
#include "kiln/base/KLGeometry.h"
#include "kiln/base/KLObject.h"
#include "kiln/base/TypeInfo.h"
#include "kiln/platform/KLCommon.h"

namespace kiln
{

class KLAccelerometer;
class KLActionManager;
class KLArray;
class KLEGLViewProtocol;
class KLKeypadDispatcher;
class KLLabelAtlas;
class KLNode;
class KLScene;
class KLScheduler;
class KLTouchDispatcher;

// The projection kinds of setProjection.
enum klDirectorProjection : int
{
    kKLDirectorProjection2D = 0,
    kKLDirectorProjection3D = 1,
    kKLDirectorProjectionCustom = 2,
    kKLDirectorProjectionDefault = kKLDirectorProjection3D,
};

// The projection a settings text names: "3d", "2d" or "custom"; any other text, or none,
// gives the fallback.
klDirectorProjection klProjectionForName(const char* name, klDirectorProjection fallback);

// Supplies the matrices of the custom projection.
class KLDirectorDelegate : public KLTrackedDelegate
{
public:
    virtual void updateProjection() = 0;

protected:
    ~KLDirectorDelegate() = default;
};

class KLDirector : public KLObject, public TypeInfo
{
public:
    // The single director; the first call creates and initialises it.
    static KLDirector* sharedDirector();
    // The shared director, or null while there is none; unlike sharedDirector it makes none.
    static KLDirector* sharedDirectorIfAny();

    KLDirector();
    ~KLDirector() override;

    virtual bool init();
    long getClassTypeInfo() override;

    // The frame-loop control: supplied by the concrete director.
    virtual void setAnimationInterval(double dValue) = 0;
    virtual void stopAnimation() = 0;
    virtual void startAnimation() = 0;
    virtual void mainLoop() = 0;

    virtual KLScheduler* getScheduler();
    virtual void setScheduler(KLScheduler* pScheduler);
    virtual KLActionManager* getActionManager();
    virtual void setActionManager(KLActionManager* pActionManager);
    virtual KLTouchDispatcher* getTouchDispatcher();
    virtual void setTouchDispatcher(KLTouchDispatcher* pTouchDispatcher);
    virtual KLKeypadDispatcher* getKeypadDispatcher();
    virtual void setKeypadDispatcher(KLKeypadDispatcher* pKeypadDispatcher);
    virtual KLAccelerometer* getAccelerometer();
    // The director owns the accelerometer: the previous one is deleted.
    virtual void setAccelerometer(KLAccelerometer* pAccelerometer);
    // Seconds between the last two frames.
    virtual float getDeltaTime();

    // Scenes. A requested switch takes effect inside the next drawn frame, after the
    // scheduler update and before the visit.
    KLScene* getRunningScene() const { return m_pRunningScene; }
    // The scene that the next drawn frame switches to, null when no switch waits.
    KLScene* getNextScene() const { return m_pNextScene; }
    void runWithScene(KLScene* pScene);
    // Replaces the top of the scene stack; with no scene yet it behaves as runWithScene.
    void replaceScene(KLScene* pScene);

    // The view the frames are presented through. The director owns it: a view replaced by
    // another is deleted. A null view is ignored.
    KLEGLViewProtocol* getOpenGLView() const { return m_pobOpenGLView; }
    void setOpenGLView(KLEGLViewProtocol* pobOpenGLView);
    // Blending, depth test, projection and clear colour as every frame expects them.
    void setGLDefaultValues();

    double getAnimationInterval() const { return m_dAnimationInterval; }
    bool isDisplayStats() const { return m_bDisplayStats; }
    void setDisplayStats(bool bDisplayStats) { m_bDisplayStats = bDisplayStats; }
    float getSecondsPerFrame() const { return m_fSecondsPerFrame; }
    bool isNextDeltaTimeZero() const { return m_bNextDeltaTimeZero; }
    bool isPaused() const { return m_bPaused; }
    unsigned int getTotalFrames() const { return m_uTotalFrames; }
    bool isSendCleanupToScene() const { return m_bSendCleanupToScene; }

    klDirectorProjection getProjection() const { return m_eProjection; }
    void setProjection(klDirectorProjection kProjection);

    // Visited after the running scene in every frame; retained.
    KLNode* getNotificationNode() const { return m_pNotificationNode; }
    void setNotificationNode(KLNode* node);
    // The supplier of the custom projection; not retained.
    // Null once the delegate has gone.
    KLDirectorDelegate* getDelegate() const { return m_projectionDelegate.get(); }
    // Not retained, and forgotten when it goes.
    void setDelegate(KLDirectorDelegate* pDelegate) { m_projectionDelegate = pDelegate; }

    // The window in points, and in pixels (× the content scale factor).
    KLSize getWinSize() const { return m_obWinSizeInPoints; }
    KLSize getWinSizeInPixels() const;
    // The part of the design area the view shows; zero without a view.
    KLSize getVisibleSize() const;
    KLPoint getVisibleOrigin() const;
    float getContentScaleFactor() const { return m_fContentScaleFactor; }

    // A point in view coordinates (origin top left, design points) to GL coordinates.
    KLPoint convertToGL(const KLPoint& obPoint);

    // Saves the interval and slows the loop to 0.25 s per frame without scheduler updates.
    void pause();
    // Restores the saved interval; the next frame measures its delta time from here.
    void resume();

    // Stops everything, releases the scenes, purges the caches, closes the view's keyboard, ends
    // the view and releases the director, which is then destroyed; the next sharedDirector
    // creates a new one. A purge asked for while one runs (by a listener it calls) adds nothing.
    void purgeDirector();

    // The statistics labels (frame rate, seconds per frame, draw calls), rebuilt whenever the
    // view or its design resolution changes.
    void createStatsLabel();

protected:
    // Sets the window size when the view's design resolution changes.
    friend struct KLDirectorCallsInstall;

    // Reads the start-up settings from the configuration.
    void setDefaultValues();
    void drawScene();
    void calculateDeltaTime();
    void setNextScene();
    void showStats();
    // Releases and forgets the three statistics labels.
    void releaseStatsLabels();

    KLScheduler* m_pScheduler;
    KLActionManager* m_pActionManager;
    KLTouchDispatcher* m_pTouchDispatcher;
    KLKeypadDispatcher* m_pKeypadDispatcher;
    KLAccelerometer* m_pAccelerometer;
    float m_fDeltaTime;
    // When set, the next mainLoop purges the director.
    bool m_bPurgeDirectorInNextLoop;
    // The purge has begun: the director goes when it ends, and a purge asked for meanwhile (from
    // a listener the purge calls) adds nothing.
    bool m_bPurging = false;
    KLEGLViewProtocol* m_pobOpenGLView;
    double m_dAnimationInterval;
    double m_dOldAnimationInterval;
    bool m_bDisplayStats;
    float m_fAccumDt;
    float m_fFrameRate;
    KLLabelAtlas* m_pFPSLabel;
    KLLabelAtlas* m_pSPFLabel;
    KLLabelAtlas* m_pDrawsLabel;
    bool m_bPaused;
    unsigned int m_uTotalFrames;
    unsigned int m_uFrames;
    float m_fSecondsPerFrame;
    KLScene* m_pRunningScene;
    // Not retained: the scene stack holds it.
    KLScene* m_pNextScene;
    bool m_bSendCleanupToScene;
    KLArray* m_pobScenesStack;
    kl_timeval m_sLastUpdate;
    bool m_bNextDeltaTimeZero;
    klDirectorProjection m_eProjection;
    KLSize m_obWinSizeInPoints;
    float m_fContentScaleFactor;
    // Scratch text of the statistics labels.
    char m_pszFPS[32];
    KLNode* m_pNotificationNode;
    KLDelegateRef<KLDirectorDelegate> m_projectionDelegate;

private:
    KLDirector(const KLDirector&) = delete;
    KLDirector& operator=(const KLDirector&) = delete;
};

// The director of this platform: the frame pump calls mainLoop once per tick.
class KLDisplayLinkDirector : public KLDirector
{
public:
    KLDisplayLinkDirector() : m_bInvalid(false) {}

    // Stores the interval; a running animation is restarted with it.
    void setAnimationInterval(double dValue) override;
    // Ticks keep coming but neither draw nor drain the pool until startAnimation.
    void stopAnimation() override;
    void startAnimation() override;
    void mainLoop() override;

    bool isInvalid() const { return m_bInvalid; }

protected:
    bool m_bInvalid;
};

} // namespace kiln
