#include "Classes/AppOrlune.h"
#include "Classes/GameScene.h"
#include "Classes/ScreenLayout.h"
#include "Classes/StartScene.h"

#include "kiln/core/KLDirector.h"
#include "kiln/platform/KLImage.h"
#include "kiln/platform/linux/KLDirectorCaller.h"
#include "kiln/platform/linux/KLFileUtilsIOS.h"
#include "proj.linux/AppController.h"
#include "tests/common/ChildProcess.h"
#include "tests/game/GameLaunch.h"
#include "tests/game/SavedRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

namespace
{

using kiln::KLDirector;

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
    // The launch steps in order; then the start layer asks for both banners (loaded already when
    // an earlier test of this program made the ads manager) and hides the top one, again on entering.
    const std::string launch = "analytics start policy 1 channel \"\"\n"
                               "interstitial load\n"
                               "share register app\n"
                               "share connect platform 1 keys app_key app_secret redirect_uri\n"
                               "share connect platform 23 keys app_id app_secret scene\n"
                               "share connect platform 11 keys consumer_key consumer_secret redirect_uri\n"
                               "authenticate local user\n";
    // The service events, without the system log's lines among them.
    std::string events;
    std::istringstream record(readWholeFile(folder + "platform-events.log"));
    for (std::string line; std::getline(record, line);)
    {
        if (line.compare(0, 12, "system log: ") != 0)
        {
            events += line + "\n";
        }
    }
    EXPECT_EQ(events.substr(0, launch.size()), launch);
    const std::string banners = events.substr(std::min(launch.size(), events.size()));
    EXPECT_TRUE(banners == "banner 0 load\nbanner 1 load\nbanner 1 hidden\nbanner 0 received\nbanner 1 received\n"
                           "banner 1 hidden\n" ||
                banners == "banner 1 hidden\nbanner 1 hidden\n")
        << banners;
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

struct Rgb
{
    int r, g, b;
};

Rgb pixelAt(kiln::KLImage& image, int x, int y)
{
    const int channels = image.hasAlpha() ? 4 : 3;
    const unsigned char* p = image.getData() + (static_cast<size_t>(y) * image.getWidth() + x) * channels;
    return {p[0], p[1], p[2]};
}

// The ceiling's dark strip along the top, the pale blue sky beside the menu, and the grey
// placeholder of the bottom banner: what only the start screen shows.
void expectStartScreen(const std::string& path, const char* window)
{
    kiln::KLImage image;
    ASSERT_TRUE(image.initWithImageFile(path.c_str())) << path;
    int width = 0, height = 0;
    ASSERT_EQ(std::sscanf(window, "%dx%d", &width, &height), 2);
    ASSERT_EQ(image.getWidth(), width);
    ASSERT_EQ(image.getHeight(), height);
    const Rgb ceiling = pixelAt(image, width / 2, 4);
    EXPECT_TRUE(ceiling.r < 90 && ceiling.g < 90 && ceiling.b < 120)
        << window << " ceiling " << ceiling.r << "," << ceiling.g << "," << ceiling.b;
    const Rgb sky = pixelAt(image, width * 9 / 10, height * 3 / 5);
    EXPECT_TRUE(sky.b > sky.r + 10 && sky.g > 150 && sky.b > 180)
        << window << " sky " << sky.r << "," << sky.g << "," << sky.b;
    const Rgb banner = pixelAt(image, width / 2, height - 4);
    EXPECT_TRUE(std::abs(banner.r - banner.g) < 10 && std::abs(banner.g - banner.b) < 10 && banner.r < 128)
        << window << " banner " << banner.r << "," << banner.g << "," << banner.b;
}

struct GameRunCase
{
    const char* window;
    int layout;
    // Where the screenshots go, under the test's folder; the run makes a missing folder.
    const char* shots;
};

TEST(AppOrluneTest, HeadlessGameRunWritesTheDatabaseAndScreenshots)
{
    const GameRunCase cases[] = {{"640x960", 1, ""}, {"750x1334", 2, "shots/"}, {"768x1024", 3, "new/shots/"}};
    for (const GameRunCase& c : cases)
    {
        const std::string folder = makeTempFolder();
        const std::string shots = folder + c.shots;
        const std::string command = std::string("ALSOFT_DRIVERS=null ") + ORLUNE_EXE + " --headless --frames 60" +
                                    " --window " + c.window + " --writable " + folder + "w --screenshots " + shots +
                                    " --screenshot-every 30 > " + folder + "out.txt 2> " + folder + "err.txt";
        ASSERT_EQ(std::system(command.c_str()), 0) << c.window;
        EXPECT_EQ(access((folder + "w/data.db").c_str(), F_OK), 0) << c.window;
        EXPECT_EQ(access((shots + "frame-00030.png").c_str(), F_OK), 0) << c.window;
        // Both screenshots show the start screen of the window's layout.
        for (const char* frame : {"frame-00030.png", "frame-00060.png"})
        {
            expectStartScreen(shots + frame, c.window);
        }
        // Nothing on the terminal, not even at exit: the leaderboard's, the ads' and the GL
        // surface's own messages go to the platform's system log, kept in the stand-ins' record.
        EXPECT_EQ(readWholeFile(folder + "err.txt"), "") << c.window;
        EXPECT_EQ(readWholeFile(folder + "out.txt"), "") << c.window;
        const std::string record = readWholeFile(folder + "w/platform-events.log");
        const std::string surface = std::string("system log: kiln: surface size: ") + c.window + "\n";
        for (const std::string& line : {std::string("system log: Authenticating local user...\n"),
                                        std::string("system log: Authentication changed: player authenticated.\n"),
                                        std::string("system log: Received ad\n"), surface,
                                        std::string("system log: kiln: deallocing <KLES2Renderer = ")})
        {
            EXPECT_NE(record.find(line), std::string::npos) << c.window << " " << line;
        }
    }
}

// A resource folder without the game's pictures (a wrong --resources) ends the run with a line
// naming the first picture the start screen cannot do without, instead of a crash; the missing
// sounds, which the game can do without, are said before it. (Its UI files are there: without
// them the line names the start screen's file.)
TEST(AppOrluneTest, MissingStartPicturesStopTheRunNamingTheFile)
{
    const std::string folder = makeTempFolder();
    std::filesystem::create_directory_symlink(std::string(ORLUNE_RESOURCES) + "layer", folder + "layer");
    const std::string command = std::string("ALSOFT_DRIVERS=null ") + ORLUNE_EXE + " --headless --frames 30" +
                                " --resources " + folder + " --writable " + folder + "w > " + folder + "out.txt 2> " +
                                folder + "err.txt";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string err = readWholeFile(folder + "err.txt");
    const std::string lastLine = err.substr(err.rfind('\n', err.size() - 2) + 1);
    EXPECT_EQ(lastLine.rfind("orlune: missing picture resource/image/ui_background_A", 0), 0u) << err;
}

struct BrokenResource
{
    const char* file;
    bool cut;  // cut short, else missing
    bool play; // the file is needed only once a game is over
    const char* message;
};

// A screen whose UI file does not load, or a picture that does not decode, stops the run with a
// line naming the file instead of leaving the player on a screen without buttons.
TEST(AppOrluneTest, BrokenScreenFilesAndPicturesStopTheRunNamingTheFile)
{
    const BrokenResource cases[] = {
        {"layer/start1.json", true, false, "unreadable UI file layer/start1.json"},
        {"layer/start1.json", false, false, "missing UI file layer/start1.json"},
        {"layer/end1.json", true, true, "unreadable UI file layer/end1.json"},
        {"resource/image/img_play_platform.png", true, true, "unreadable picture resource/image/img_play_platform.png"},
    };
    for (const BrokenResource& c : cases)
    {
        const std::string folder = makeTempFolder();
        mirrorResources(ORLUNE_RESOURCES, folder + "res", c.file, c.cut);
        // With seed 1: a tap to play, a jump, three floors broken, and a death on a spike about
        // frame 250 (as in the scripted run of this layout).
        FILE* input = std::fopen((folder + "input.txt").c_str(), "w");
        std::fputs("15 began 1 320 480\n16 ended 1 320 480\n32 began 2 480 720\n33 ended 2 480 720\n"
                   "109 began 3 160 720\n118 ended 3 160 720\n174 began 4 160 720\n175 ended 4 160 720\n",
                   input);
        std::fclose(input);
        const std::string command = std::string("ALSOFT_DRIVERS=null ") + ORLUNE_EXE + " --headless --seed 1" +
                                    " --frames " + (c.play ? "400" : "30") + " --window 640x960 --input " + folder +
                                    "input.txt --resources " + folder + "res --writable " + folder + "w > " + folder +
                                    "out.txt 2> " + folder + "err.txt";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << c.file;
        EXPECT_EQ(WEXITSTATUS(status), 1) << c.file;
        const std::string err = readWholeFile(folder + "err.txt");
        EXPECT_EQ(err, std::string("orlune: ") + c.message + "\n") << c.file;
    }
}

} // namespace
