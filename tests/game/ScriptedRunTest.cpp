// A whole game played by the real program from an input script, on each of the three layouts:
// start, a jump, three floors broken through, a death on a spike, the result a second later,
// retry, and the start screen again. The seed fixes the rows and the virtual clock fixes the
// frames, so the touch frames of each script hit the same spots every run.

#include "Classes/GameConfig.h"
#include "Classes/Hero.h"
#include "Classes/UserDataStorage.h"
#include "kiln/platform/KLImage.h"
#include "kiln/platform/linux/KLFileUtilsIOS.h"
#include "tests/common/ChildProcess.h"
#include "tests/game/GameLaunch.h"
#include "tests/game/SavedRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{

struct Rgb
{
    int r, g, b;
};

struct Spot
{
    int x, y;
};

Rgb pixelAt(const std::string& path, Spot at)
{
    kiln::KLImage image;
    if (!image.initWithImageFile(path.c_str()))
    {
        ADD_FAILURE() << "no picture " << path;
        return {-1, -1, -1};
    }
    const int channels = image.hasAlpha() ? 4 : 3;
    const unsigned char* p = image.getData() + (static_cast<size_t>(at.y) * image.getWidth() + at.x) * channels;
    return {p[0], p[1], p[2]};
}

bool isWhite(const Rgb& c)
{
    return c.r > 245 && c.g > 245 && c.b > 245;
}

bool isCream(const Rgb& c)
{
    return c.r > 230 && c.g > 225 && c.b > 200 && c.r >= c.b && !isWhite(c);
}

bool isSky(const Rgb& c)
{
    return c.b > c.r + 10 && c.g > 150 && c.b > 180;
}

std::string describe(const Rgb& c)
{
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

// One layout's run, seed 1. `play` holds the touches from the tap to play to the last floor
// broken; the hero then walks into a spike between `lastPlayShot` and the screenshot after it.
// The result is up at `resultShot` (not ten frames earlier), retry is pressed five frames later
// and the start screen is back 45 frames after that. Spots are window pixels: on the pause
// button's white ring, on the result card's cream, on the retry button's yellow beside its text.
struct ScriptedRun
{
    const char* window;
    const char* play;
    int lastPlayShot;
    int resultShot;
    Spot pause;
    Spot card;
    Spot retry;
};

// Layout 1 (640x960): the phone run to a score of 3.
const ScriptedRun kPhone = {"640x960",
                            kPhoneScoreThreeScript,
                            240,
                            280,
                            {562, 100},
                            {120, 330},
                            {190, 577}};

// Layout 2 (750x1334, the tall phone): a jump at 34, then a tap over the block of each floor as
// the hero walks over it.
const ScriptedRun kTallPhone = {"750x1334",
                                "15 began 1 375 667\n"
                                "16 ended 1 375 667\n"
                                "34 began 2 562 1000\n"
                                "35 ended 2 562 1000\n"
                                "123 began 3 187 1000\n"
                                "124 ended 3 187 1000\n"
                                "186 began 4 187 1000\n"
                                "187 ended 4 187 1000\n"
                                "232 began 5 187 1000\n"
                                "233 ended 5 187 1000\n",
                                280,
                                320,
                                {656, 164},
                                {140, 469},
                                {220, 773}};

// Layout 3 (768x1024, the tablet): a jump at 38, floor 1 at 88; two jumps (105, 113) carry the
// hero over the spike of floor 2, whose block is broken at 124; floor 3 at 134.
const ScriptedRun kTablet = {"768x1024",
                             "15 began 1 384 512\n"
                             "16 ended 1 384 512\n"
                             "38 began 2 576 768\n"
                             "39 ended 2 576 768\n"
                             "88 began 3 192 768\n"
                             "89 ended 3 192 768\n"
                             "105 began 4 576 768\n"
                             "106 ended 4 576 768\n"
                             "113 began 5 576 768\n"
                             "114 ended 5 576 768\n"
                             "124 began 6 192 768\n"
                             "125 ended 6 192 768\n"
                             "134 began 7 192 768\n"
                             "135 ended 7 192 768\n",
                             180,
                             220,
                             {655, 127},
                             {168, 360},
                             {250, 607}};

std::string shot(const std::string& folder, int frame)
{
    char name[32];
    std::snprintf(name, sizeof name, "frame-%05d.png", frame);
    return folder + name;
}

void playScriptedRun(const ScriptedRun& run)
{
    SCOPED_TRACE(run.window);
    const std::string folder = makeTempFolder();
    const int retryFrame = run.resultShot + 5;
    const int lastFrame = retryFrame + 45;
    FILE* file = std::fopen((folder + "input.txt").c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs(run.play, file);
    std::fprintf(file, "%d began 99 %d %d\n%d ended 99 %d %d\n", retryFrame, run.retry.x, run.retry.y, retryFrame + 1,
                 run.retry.x, run.retry.y);
    std::fclose(file);
    // The screenshot folder does not exist yet: the run makes it.
    const std::string shots = folder + "shots/run/";
    const std::string command = std::string("ALSOFT_DRIVERS=null ") + ORLUNE_EXE + " --headless --frames " +
                                std::to_string(lastFrame) + " --seed 1 --window " + run.window + " --input " + folder +
                                "input.txt --writable " + folder + "w --screenshots " + shots +
                                " --screenshot-every 10 > " + folder + "out.txt 2> " + folder + "err.txt";
    ASSERT_EQ(std::system(command.c_str()), 0) << readWholeFile(folder + "err.txt");

    // The new best score of 3 is in the game's own database and went to the leaderboard.
    EXPECT_EQ(savedBestScore(folder + "w/"), 3);
    const std::string board = readWholeFile(folder + "w/leaderboard.txt");
    EXPECT_NE(board.find("orlune.bestscore 3\n"), std::string::npos) << board;

    // Start screen (frame 10): no pause button yet.
    EXPECT_FALSE(isWhite(pixelAt(shot(shots, 10), run.pause)));
    // Play (frame 100 and the last shot before the death): the pause button, no result card.
    for (const int frame : {100, run.lastPlayShot})
    {
        const Rgb pause = pixelAt(shot(shots, frame), run.pause);
        EXPECT_TRUE(isWhite(pause)) << frame << " " << describe(pause);
        const Rgb card = pixelAt(shot(shots, frame), run.card);
        EXPECT_FALSE(isCream(card)) << frame << " " << describe(card);
    }
    // Just after the death the result is not up yet; a second after it, it is: the cream card
    // and the yellow retry button.
    EXPECT_FALSE(isCream(pixelAt(shot(shots, run.resultShot - 10), run.card)));
    const Rgb card = pixelAt(shot(shots, run.resultShot), run.card);
    EXPECT_TRUE(isCream(card)) << describe(card);
    const Rgb retry = pixelAt(shot(shots, run.resultShot), run.retry);
    EXPECT_TRUE(retry.r > 200 && retry.g > 150 && retry.b < 120) << describe(retry);
    // After retry: the start screen again, with sky where the card was and no pause button.
    const Rgb sky = pixelAt(shot(shots, lastFrame), run.card);
    EXPECT_TRUE(isSky(sky)) << describe(sky);
    EXPECT_FALSE(isWhite(pixelAt(shot(shots, lastFrame), run.pause)));
}

TEST(ScriptedRunTest, PhoneStartPlayBreakThreeFloorsDieOnASpikeRetry)
{
    playScriptedRun(kPhone);
}

TEST(ScriptedRunTest, TallPhoneStartPlayBreakThreeFloorsDieOnASpikeRetry)
{
    playScriptedRun(kTallPhone);
}

TEST(ScriptedRunTest, TabletStartPlayBreakThreeFloorsDieOnASpikeRetry)
{
    playScriptedRun(kTablet);
}

} // namespace
