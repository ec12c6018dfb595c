// A whole game played by the real program from an input script: start, a jump, three floors
// broken through, a death on a spike, the result a second later, retry, and the start screen
// again. The seed fixes the rows and the virtual clock fixes the frames, so the touch frames of
// the script hit the same spots every run.

#include "kiln/platform/KLImage.h"
#include "tests/common/ChildProcess.h"
#include "tests/game/GameLaunch.h"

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

Rgb pixelAt(const std::string& path, int x, int y)
{
    kiln::KLImage image;
    if (!image.initWithImageFile(path.c_str()))
    {
        ADD_FAILURE() << "no picture " << path;
        return {-1, -1, -1};
    }
    const int channels = image.hasAlpha() ? 4 : 3;
    const unsigned char* p = image.getData() + (static_cast<size_t>(y) * image.getWidth() + x) * channels;
    return {p[0], p[1], p[2]};
}

bool near(const Rgb& c, int r, int g, int b)
{
    return std::abs(c.r - r) <= 24 && std::abs(c.g - g) <= 24 && std::abs(c.b - b) <= 24;
}

std::string describe(const Rgb& c)
{
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

// Layout 1 (640x960), seed 1. Frame 15: tap to play; 32: a jump (right half) once the hero has
// landed; 109: press the left half over the block of floor 1 and hold it, so the hero stands
// still, falls through and breaks floor 2 on landing as well; 118: let go; 174: a tap over the
// block of floor 3 (score 3); the hero then walks into a spike (frame 247); the result shows
// one second later; 285: retry.
const char* const kScript = "15 began 1 320 480\n"
                            "16 ended 1 320 480\n"
                            "32 began 2 480 720\n"
                            "33 ended 2 480 720\n"
                            "109 began 3 160 720\n"
                            "118 ended 3 160 720\n"
                            "174 began 4 160 720\n"
                            "175 ended 4 160 720\n"
                            "285 began 5 320 577\n"
                            "286 ended 5 320 577\n";

TEST(ScriptedRunTest, StartPlayBreakThreeFloorsDieOnASpikeRetry)
{
    const std::string folder = makeTempFolder();
    FILE* file = std::fopen((folder + "input.txt").c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs(kScript, file);
    std::fclose(file);
    const std::string command = std::string("ALSOFT_DRIVERS=null ") + ORLUNE_EXE +
                                " --headless --frames 330 --seed 1 --window 640x960 --input " + folder +
                                "input.txt --writable " + folder + "w --screenshots " + folder +
                                " --screenshot-every 10 > " + folder + "out.txt 2> " + folder + "err.txt";
    ASSERT_EQ(std::system(command.c_str()), 0) << readWholeFile(folder + "err.txt");

    // The new best score of 3 went to the leaderboard when the game ended.
    const std::string board = readWholeFile(folder + "w/leaderboard.txt");
    EXPECT_NE(board.find("orlune.bestscore 3\n"), std::string::npos) << board;

    // Start screen (frame 10): no pause button yet, sky where it will be.
    const Rgb startCorner = pixelAt(folder + "frame-00010.png", 562, 119);
    EXPECT_FALSE(near(startCorner, 255, 255, 255)) << describe(startCorner);
    // Play (frames 100 and 240): the white pause button at the top right, no result card.
    for (const char* frame : {"frame-00100.png", "frame-00240.png"})
    {
        const Rgb pause = pixelAt(folder + frame, 562, 100);
        EXPECT_TRUE(near(pause, 255, 255, 255)) << frame << " " << describe(pause);
        const Rgb middle = pixelAt(folder + frame, 120, 330);
        EXPECT_FALSE(near(middle, 255, 248, 230)) << frame << " " << describe(middle);
    }
    // Just after the death (frame 270) the result is not up yet; at frame 280 it is: the cream
    // card, the yellow retry button, the pause button gone under the dimmed screen.
    EXPECT_FALSE(near(pixelAt(folder + "frame-00270.png", 120, 330), 255, 248, 230));
    const Rgb card = pixelAt(folder + "frame-00280.png", 120, 330);
    EXPECT_TRUE(card.r > 230 && card.g > 225 && card.b > 200 && card.r >= card.b) << describe(card);
    const Rgb retry = pixelAt(folder + "frame-00280.png", 190, 577);
    EXPECT_TRUE(retry.r > 200 && retry.g > 150 && retry.b < 120) << describe(retry);
    // After retry (frame 330): the start screen again, pale sky and no result card.
    const Rgb sky = pixelAt(folder + "frame-00330.png", 576, 576);
    EXPECT_TRUE(sky.b > sky.r + 10 && sky.g > 150 && sky.b > 180) << describe(sky);
    EXPECT_FALSE(near(pixelAt(folder + "frame-00330.png", 120, 330), 255, 248, 230));
    EXPECT_FALSE(near(pixelAt(folder + "frame-00330.png", 562, 119), 255, 255, 255));
}

} // namespace
