/*
 * Runs the game's application object. Once launching has finished it registers and configures the
 * sharing services, sets up the director, chooses the design resolution, opens the user-data
 * store, seeds the random generator and starts on LaunchScene. goToStartScene and goToGameScene
 * then build scenes into the slot array and hand them to switchScene, the only place here that
 * calls replaceScene. Each slot holds one retain on its scene; goToGameScene swaps in a new play
 * scene each game, and cleanup, guarded by a flag, releases every slot once. The kl_ helpers at
 * the end seed rand from ORLUNE_SEED or the clock.
 */
#include "Classes/AppOrlune.h"

#include "Classes/GameConfig.h"
#include "Classes/GameScene.h"
#include "Classes/GameUtils.h"
#include "Classes/LaunchScene.h"
#include "Classes/PlatformBridge.h"
#include "Classes/ScreenLayout.h"
#include "Classes/ShareHelper.h"
#include "Classes/StartScene.h"
#include "audio/SimpleAudioEngine.h"
#include "extensions/Loom/Armature/utils/KLArmatureDataManager.h"
#include "kiln/base/KLAssert.h"
#include "kiln/base/KLDictionary.h"
#include "kiln/base/KLString.h"
#include "kiln/core/KLDirector.h"
#include "kiln/nodes/KLTransitionScene.h"
#include "kiln/platform/KLCommon.h"
#include "kiln/platform/KLEGLView.h"

#include <cstdlib>

using kiln::KLDictionary;
using kiln::KLDirector;
using kiln::KLString;
using KilnAudio::SimpleAudioEngine;

namespace
{

// Used both when the sound data is loaded and when the start scene plays its music, so the two
// always name the same file.
const char* const kBackgroundMusic = "sound/Music_BG.mp3";

// Builds a dictionary with one string value per pair, keyed by the pair's first element, in the
// form the share calls take.
KLDictionary* dictionaryOf(std::initializer_list<std::pair<const char*, std::string>> pairs)
{
    KLDictionary* dictionary = KLDictionary::create();
    for (const auto& pair : pairs)
    {
        dictionary->setObject(KLString::create(pair.second), pair.first);
    }
    return dictionary;
}

} // namespace

AppOrlune::AppOrlune()
{
    // Slots start null so that goToGameScene and cleanup can tell an empty slot from a held scene.
    for (kiln::KLScene*& slot : m_scenes)
    {
        slot = nullptr;
    }
}

AppOrlune::~AppOrlune()
{
    // If cleanup already ran before teardown, its flag makes this call do nothing.
    cleanup();
}

AppOrlune* AppOrlune::sharedAppOrlune()
{
    KL_ASSERT(sm_pSharedApplication, "sm_pSharedApplication");
    return static_cast<AppOrlune*>(sm_pSharedApplication);
}

bool AppOrlune::applicationDidFinishLaunching()
{
    initTypeNameTable();
    KLDirector* director = KLDirector::sharedDirector();
    kiln::KLEGLView* glView = kiln::KLEGLView::sharedOpenGLView();
    // The app is registered with the sharing service before configureSharePlatforms connects any
    // platform to it.
    shareRegisterApp(KLString::create(gameconfig::setting("SHARE_APP_KEY", "0a1b2c3d4e5f")), false);
    configureSharePlatforms();
    iosAuthenticateLocalUser();
    // The view must be attached before getWinSize below can report the window's size.
    director->setOpenGLView(glView);
    director->setDisplayStats(false);
    // 1/30 s between frames, so the game runs at 30 frames per second.
    director->setAnimationInterval(1.0 / 30);
    director->setProjection(kiln::kKLDirectorProjection2D);
    const kiln::KLSize winSize = director->getWinSize();
    chooseDesignResolution(winSize.width, winSize.height);
    // The store's file is enciphered with the password from gameconfig, which ORLUNE_DB_PASSWORD
    // can override.
    m_userDataStorage.init("data.db", gameconfig::databasePassword().c_str());
    // Seeding happens before the first scene exists, so with ORLUNE_SEED set everything random
    // from launch onward repeats run to run.
    kl_randseedReset();
    director->runWithScene(LaunchScene::create());
    return true;
}

void AppOrlune::configureSharePlatforms()
{
    // One redirect address is shared by the two platforms that take one.
    const std::string redirect = gameconfig::setting("SHARE_REDIRECT_URI", "https://orlune.example.org/share/callback");
    // Each platform gets its credentials as a dictionary of named strings; every value is read
    // from an ORLUNE_SHARE_ setting, with a compiled default.
    shareConnectPlatform(
        1,
        dictionaryOf({{"app_key", gameconfig::setting("SHARE_MICROBLOG_KEY", "1234567890")},
                      {"app_secret", gameconfig::setting("SHARE_MICROBLOG_SECRET", "0123456789abcdef0123456789abcdef")},
                      {"redirect_uri", redirect}}));
    shareConnectPlatform(
        23,
        dictionaryOf({{"app_id", gameconfig::setting("SHARE_CHAT_APP_ID", "wx0123456789abcdef")},
                      {"app_secret", gameconfig::setting("SHARE_CHAT_SECRET", "fedcba9876543210fedcba9876543210")}}));
    shareConnectPlatform(
        11,
        dictionaryOf({{"consumer_key", gameconfig::setting("SHARE_TWITTER_KEY", "orluneConsumerKey00000000")},
                      {"consumer_secret", gameconfig::setting("SHARE_TWITTER_SECRET",
                                                              "orluneConsumerSecret000000000000000000000000000000")},
                      {"redirect_uri", redirect}}));
}

bool AppOrlune::loadGameData()
{
    m_soundEffect.preloadEffects();
    SoundEffect::reportUnusableSound(kBackgroundMusic);
    m_gameDeploy.init();
    // The result is the hero's init alone; the earlier steps report nothing back.
    return m_hero.init();
}

bool AppOrlune::goToStartScene()
{
    loadGameData();
    // The start scene is built once and retained here, so it survives being replaced by the play
    // scene and can be shown again by backToStartScene; only cleanup releases it.
    m_scenes[SCENE_START] = StartScene::create();
    if (m_scenes[SCENE_START] != nullptr)
    {
        m_scenes[SCENE_START]->retain();
    }
    switchScene(SCENE_START);
    return true;
}

bool AppOrlune::switchScene(int index)
{
    // Asking for the scene already shown does nothing. For example, calling backToStartScene while
    // on the start scene leaves m_currentIndex at 2.
    if (index == m_currentIndex)
    {
        return true;
    }
    KLDirector* director = KLDirector::sharedDirector();
    // While a transition scene is running, the request is dropped but still reports true, so the
    // caller cannot tell it was ignored.
    if (dynamic_cast<kiln::KLTransitionScene*>(director->getRunningScene()) != nullptr)
    {
        return true;
    }
    if (index == SCENE_START)
    {
        // The music restarts, looping, only when entering the start scene; entering the play scene
        // leaves it as it is.
        SimpleAudioEngine::sharedEngine()->playBackgroundMusic(kBackgroundMusic, true);
    }
    director->replaceScene(m_scenes[index]);
    // The index is recorded only once the switch has actually been requested, so the early returns
    // above leave it unchanged.
    m_currentIndex = index;
    return true;
}

bool AppOrlune::goToGameScene()
{
    // Each game gets a fresh play scene. The new one is retained before the old one is released,
    // so the slot never holds an unretained scene.
    kiln::KLScene* scene = GameScene::create();
    if (scene != nullptr)
    {
        scene->retain();
    }
    kiln::KLScene* previous = m_scenes[SCENE_GAME];
    m_scenes[SCENE_GAME] = scene;
    if (previous != nullptr)
    {
        previous->release();
    }
    switchScene(SCENE_GAME);
    return true;
}

bool AppOrlune::backToStartScene()
{
    return switchScene(SCENE_START);
}

void AppOrlune::applicationDidEnterBackground()
{
    KLDirector::sharedDirector()->stopAnimation();
    SimpleAudioEngine::sharedEngine()->pauseBackgroundMusic();
    SimpleAudioEngine::sharedEngine()->pauseAllEffects();
}

void AppOrlune::applicationWillEnterForeground()
{
    KLDirector::sharedDirector()->startAnimation();
    // Only the music is resumed here; effects paused on entering the background are left paused.
    SimpleAudioEngine::sharedEngine()->resumeBackgroundMusic();
}

void AppOrlune::cleanup()
{
    // The flag makes cleanup run once, whether it is called directly or from the destructor.
    if (m_cleanedUp)
    {
        return;
    }
    m_cleanedUp = true;
    m_hero.cleanup();
    m_soundEffect.unloadEffects();
    m_gameDeploy.cleanup();
    for (kiln::KLScene*& slot : m_scenes)
    {
        if (slot != nullptr)
        {
            // This release balances the retain taken when the scene was stored; nulling the slot
            // keeps a second pass from releasing it again.
            slot->release();
            slot = nullptr;
        }
    }
    // With the index reset, a later switchScene to either slot is not mistaken for the scene
    // already shown.
    m_currentIndex = 0;
    kiln::extension::KLArmatureDataManager::sharedArmatureDataManager();
    kiln::extension::KLArmatureDataManager::purge();
}

long kl_second()
{
    kiln::kl_timeval now;
    kiln::getTimeOfDay(&now, nullptr);
    // Only the seconds field of getTimeOfDay is kept; the microseconds are dropped.
    return static_cast<long>(now.tv_sec);
}

void kl_randSeed(long seed)
{
    // The seed is narrowed to unsigned int before it reaches srand.
    srand(static_cast<unsigned int>(seed));
}

void kl_randseedReset()
{
    const std::string seed = gameconfig::setting("SEED", "");
    // An unset or empty ORLUNE_SEED falls back to the clock. ORLUNE_SEED=42 calls srand(42); a
    // value with no leading digits gives atol's 0.
    kl_randSeed(seed.empty() ? kl_second() : atol(seed.c_str()));
}
