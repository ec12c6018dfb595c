#include "Classes/AppOrlune.h"
#include "Classes/GameScene.h"
#include "Classes/ScreenLayout.h"
#include "Classes/StartScene.h"

#include "kiln/core/KLDirector.h"
#include "kiln/platform/linux/KLDirectorCaller.h"
#include "kiln/platform/linux/KLFileUtilsIOS.h"
#include "proj.linux/AppController.h"
#include "tests/common/ChildProcess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace
{

using kiln::KLDirector;

void runFrames(int frames)
{
    kiln::KLDirectorCaller::sharedDirectorCaller()->runMainLoop(frames);
}

// The whole launch on a headless view, in a process of its own (one application per process).
template <class Body> ChildResult launched(const std::string& folder, int width, int height, Body body)
{
    return runInChild(folder,
                      [&]
                      {
                          kiln::KLFileUtilsIOS::setWritablePath(folder);
                          // The play scene builds its bodies from the game's pictures.
                          kiln::KLFileUtilsIOS::setResourceRoot(ORLUNE_RESOURCES);
                          AppOrlune app;
                          LaunchOptions options;
                          options.width = width;
                          options.height = height;
                          options.headless = true;
                          if (!AppController::sharedDelegate()->didFinishLaunching(options))
                          {
                              return 99;
                          }
                          const int code = body(app);
                          app.cleanup();
                          KLDirector::sharedDirector()->purgeDirector();
                          return code;
                      });
}

TEST(AppOrluneTest, LaunchRunsItsStepsInOrderAndReachesTheStartScene)
{
    const std::string folder = makeTempFolder();
    const ChildResult result =
        launched(folder, 640, 960,
                 [&](AppOrlune& app)
                 {
                     KLDirector* director = KLDirector::sharedDirector();
                     CHILD_CHECK(AppOrlune::sharedAppOrlune() == &app);
                     CHILD_CHECK(!director->isDisplayStats());
                     CHILD_CHECK(std::fabs(director->getAnimationInterval() - 1.0 / 30) < 1e-9);
                     CHILD_CHECK(director->getProjection() == kiln::kKLDirectorProjection2D);
                     CHILD_CHECK(cxLayoutType == 1 && cxDesignWidth == 640 && cxDesignHeight == 960);
                     CHILD_CHECK(access((folder + "data.db").c_str(), F_OK) == 0);
                     CHILD_CHECK(app.getCurrentSceneIndex() == 0);
                     runFrames(1);
                     // The launch layer entered in the first frame and asked for the start scene.
                     CHILD_CHECK(app.getCurrentSceneIndex() == SCENE_START);
                     runFrames(1);
                     CHILD_CHECK(director->getRunningScene() == app.sceneInSlot(SCENE_START));
                     CHILD_CHECK(dynamic_cast<StartScene*>(director->getRunningScene()) != nullptr);
                     return 0;
                 });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(readWholeFile(folder + "platform-events.log"),
              "analytics start policy 1 channel \"\"\n"
              "interstitial load\n"
              "share register app\n"
              "share connect platform 1 keys app_key app_secret redirect_uri\n"
              "share connect platform 23 keys app_id app_secret scene\n"
              "share connect platform 11 keys consumer_key consumer_secret redirect_uri\n"
              "authenticate local user\n");
}

TEST(AppOrluneTest, SceneSlotsAndTheirSwitches)
{
    const std::string folder = makeTempFolder();
    const ChildResult result =
        launched(folder, 750, 1334,
                 [&](AppOrlune& app)
                 {
                     KLDirector* director = KLDirector::sharedDirector();
                     CHILD_CHECK(cxLayoutType == 2);
                     runFrames(2);
                     kiln::KLScene* start = app.sceneInSlot(SCENE_START);
                     // Switching to the slot already shown changes nothing.
                     app.switchScene(SCENE_START);
                     runFrames(1);
                     CHILD_CHECK(director->getRunningScene() == start);

                     app.goToGameScene();
                     kiln::KLScene* firstGame = app.sceneInSlot(SCENE_GAME);
                     CHILD_CHECK(dynamic_cast<GameScene*>(firstGame) != nullptr);
                     runFrames(1);
                     CHILD_CHECK(director->getRunningScene() == firstGame && app.getCurrentSceneIndex() == SCENE_GAME);
                     app.backToStartScene();
                     runFrames(1);
                     CHILD_CHECK(director->getRunningScene() == start);
                     // Only the slot holds the finished game now, so storing the next one destroys it.
                     CHILD_CHECK(firstGame->retainCount() == 1);
                     app.goToGameScene();
                     CHILD_CHECK(app.sceneInSlot(SCENE_GAME) != firstGame);
                     runFrames(1);

                     // Background stops drawing; foreground starts it again.
                     AppController::sharedDelegate()->applicationDidEnterBackground();
                     AppController::sharedDelegate()->applicationWillEnterForeground();
                     AppController::sharedDelegate()->applicationWillResignActive();
                     CHILD_CHECK(director->isPaused());
                     AppController::sharedDelegate()->applicationDidBecomeActive();
                     CHILD_CHECK(!director->isPaused());

                     app.cleanup();
                     for (int slot = 0; slot < 4; ++slot)
                     {
                         CHILD_CHECK(app.sceneInSlot(slot) == nullptr);
                     }
                     CHILD_CHECK(app.getCurrentSceneIndex() == 0);
                     app.cleanup();
                     return 0;
                 });
    EXPECT_EQ(result.exitCode, 0);
}

TEST(AppOrluneTest, SeedSettingMakesTheRandomSequenceRepeatable)
{
    setenv("ORLUNE_SEED", "42", 1);
    kl_randseedReset();
    const int first = rand();
    kl_randseedReset();
    EXPECT_EQ(rand(), first);
    unsetenv("ORLUNE_SEED");
    kl_randSeed(kl_second());
}

struct GameRunCase
{
    const char* window;
    int layout;
};

TEST(AppOrluneTest, HeadlessGameRunWritesTheDatabaseAndScreenshots)
{
    const GameRunCase cases[] = {{"640x960", 1}, {"750x1334", 2}, {"768x1024", 3}};
    for (const GameRunCase& c : cases)
    {
        const std::string folder = makeTempFolder();
        const std::string command = std::string("ALSOFT_DRIVERS=null ") + ORLUNE_EXE + " --headless --frames 60" +
                                    " --window " + c.window + " --writable " + folder + "w --screenshots " + folder +
                                    " --screenshot-every 30 > " + folder + "out.txt 2> " + folder + "err.txt";
        ASSERT_EQ(std::system(command.c_str()), 0) << c.window;
        EXPECT_EQ(access((folder + "w/data.db").c_str(), F_OK), 0) << c.window;
        EXPECT_EQ(access((folder + "frame-00030.png").c_str(), F_OK), 0) << c.window;
        EXPECT_EQ(access((folder + "frame-00060.png").c_str(), F_OK), 0) << c.window;
        // Nothing but the leaderboard's own messages, and no complaint at exit.
        EXPECT_EQ(readWholeFile(folder + "err.txt"),
                  "Authenticating local user...\nAuthentication changed: player authenticated.\n")
            << c.window;
    }
}

} // namespace
