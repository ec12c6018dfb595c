#pragma once
// The game's application object: it owns the long-lived services (sound effects, player
// record, deployment record, user-data store), configures the engine and the platform services
// when launching has finished, and is the one place where the game changes screens. Screens sit
// in scene slots: the start scene in slot 2 for the whole run, each game's play scene in slot 3.

#include "Classes/GameDeploy.h"
#include "Classes/Hero.h"
#include "Classes/SoundEffect.h"
#include "Classes/UserDataStorage.h"
#include "kiln/platform/KLApplication.h"

namespace kiln
{
class KLScene;
}

enum
{
    SCENE_START = 2,
    SCENE_GAME = 3,
};

class AppOrlune : private kiln::KLApplication
{
public:
    AppOrlune();
    ~AppOrlune() override;

    // The application object; the program stops when none exists.
    static AppOrlune* sharedAppOrlune();

    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;

    void configureSharePlatforms();
    bool loadGameData();
    bool goToStartScene();
    bool switchScene(int index);
    bool goToGameScene();
    bool backToStartScene();
    // Releases the scenes and the services' data. Runs before the engine is torn down; running
    // it again (from the destructor) finds nothing left to do.
    void cleanup();

    // The engine's application interface, for the platform layer that starts and drives it.
    kiln::KLApplication* application() { return this; }
    int getCurrentSceneIndex() const { return m_currentIndex; }
    kiln::KLScene* sceneInSlot(int index) const { return m_scenes[index]; }

private:
    static constexpr int kSlotCount = 4;

    SoundEffect m_soundEffect;
    kiln::KLScene* m_scenes[kSlotCount];
    int m_currentIndex = 0;
    Hero m_hero;
    GameDeploy m_gameDeploy;
    UserDataStorage m_userDataStorage;
    bool m_cleanedUp = false;
};

// Whole seconds of the time of day.
long kl_second();
void kl_randSeed(long seed);
// Seeds the random generator from the time of day, or with ORLUNE_SEED when that is set (for
// deterministic runs).
void kl_randseedReset();
