#pragma once
// How much of the screen a background pair leaves bare, read from where its two pictures are
// drawn in world points: wherever neither picture is drawn, what lies behind the pair shows.

#include "kiln/sprites/KLSprite.h"
#include "tests/game/CaptionCheck.h"
#include "tests/game/GameLaunch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>

// A window size in pixels, one per screen layout in the cover tests' rows.
struct Window
{
    int width, height;
};

inline void PrintTo(const Window& window, std::ostream* out)
{
    *out << window.width << "x" << window.height;
}

// The rows of a test run once on each screen layout, named by their window.
inline auto eachLayoutWindow()
{
    return ::testing::Values(Window{640, 960}, Window{768, 1024}, Window{750, 1334});
}

inline std::string windowName(const ::testing::TestParamInfo<Window>& info)
{
    return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
}

// The height of the visible rows that neither picture covers from the screen's left edge to
// its right edge, in points.
inline float bareHeight(kiln::KLSprite* one, kiln::KLSprite* two)
{
    const kiln::KLRect screen = visibleRect();
    float low[2] = {0, 0};
    float high[2] = {0, 0};
    int spans = 0;
    for (kiln::KLSprite* picture : {one, two})
    {
        const kiln::KLRect drawn = drawnRect(picture);
        const bool across = drawn.getMinX() <= screen.getMinX() + 0.01f && drawn.getMaxX() >= screen.getMaxX() - 0.01f;
        const float bottom = std::max(drawn.getMinY(), screen.getMinY());
        const float top = std::min(drawn.getMaxY(), screen.getMaxY());
        if (picture->isVisible() && across && bottom < top)
        {
            low[spans] = bottom;
            high[spans] = top;
            ++spans;
        }
    }
    float covered = 0;
    if (spans == 1)
    {
        covered = high[0] - low[0];
    }
    else if (spans == 2)
    {
        const float overlap = std::max(0.0f, std::min(high[0], high[1]) - std::max(low[0], low[1]));
        covered = (high[0] - low[0]) + (high[1] - low[1]) - overlap;
    }
    return screen.size.height - covered;
}

// The most of the screen a pair may leave bare: the seam between its pictures.
constexpr float kSeam = 2.01f;

// The two background pairs of a screen (A: pictures 0 and 1, B: 2 and 3) watched over frames
// of the real tick: the most each leaves bare, in how many frames it leaves more than its seam
// bare, and how often its pictures wrap.
struct CoverWatch
{
    kiln::KLSprite* pictures[4];
    float worst[2] = {0, 0};
    int worstFrame[2] = {0, 0};
    int bareFrames[2] = {0, 0};
    int wraps[2] = {0, 0};
    int frames = 0;

    void runFrame()
    {
        const float screen = visibleRect().size.height;
        float before[4];
        for (int i = 0; i < 4; ++i)
        {
            before[i] = pictures[i]->getPositionY();
        }
        runFrames(1);
        for (int pair = 0; pair < 2; ++pair)
        {
            // A wrap moves a picture by more than a screen; a frame's step is far less.
            for (int i = 2 * pair; i < 2 * pair + 2; ++i)
            {
                wraps[pair] += std::fabs(pictures[i]->getPositionY() - before[i]) > screen / 2 ? 1 : 0;
            }
            const float bare = bareHeight(pictures[2 * pair], pictures[2 * pair + 1]);
            bareFrames[pair] += bare > kSeam ? 1 : 0;
            if (bare > worst[pair])
            {
                worst[pair] = bare;
                worstFrame[pair] = frames;
            }
        }
        ++frames;
    }

    void print() const
    {
        const float screen = visibleRect().size.height;
        for (int pair = 0; pair < 2; ++pair)
        {
            std::printf("pair %c: %d wraps, at most %.2f points bare (%.1f %% of the screen, frame %d of %d), more "
                        "than its seam in %d frames\n",
                        "AB"[pair], wraps[pair], worst[pair], 100 * worst[pair] / screen, worstFrame[pair], frames,
                        bareFrames[pair]);
        }
    }
};
