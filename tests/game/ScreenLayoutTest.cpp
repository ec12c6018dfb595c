/*
 * Checks how a frame size is turned into a design resolution, each test in a child process so the
 * shared view and the globals that chooseDesignResolution sets stay out of later tests. The table
 * test gives the shared view a frame, chooses the design for it, and compares the globals and the
 * view's design and visible sizes with each row. The second test reads the VisibleArea points
 * after the design is set, then chooses a second design and shows that the points keep their first
 * values.
 */
#include "Classes/ScreenLayout.h"
#include "Classes/VisibleArea.h"

#include "kiln/platform/KLEGLView.h"
#include "tests/common/ChildProcess.h"
#include "tests/game/TestInChild.h"

#include <gtest/gtest.h>

namespace
{

// One row: the frame size going in, then the design width, height, scale and layout type expected
// back.
struct LayoutCase
{
    float frameWidth;
    float frameHeight;
    float width;
    float height;
    float scale;
    int layoutType;
};

void designResolutionTable()
{
    // Free heights follow from the fixed width, as in 540x1000 giving 960 * 1000 / 540 = 1777.78
    // and 620x1000 giving 640 * 1000 / 620 = 1032.258.
    const LayoutCase cases[] = {
        {640, 960, 640, 960, 1, 1},
        {700, 1000, 640, 960, 1, 1},       // 0.7 in float lies below the double 0.7
        {620, 1000, 640, 1032.258f, 1, 1}, // 0.62 in float lies above the double 0.62
        {640, 1136, 960, 1708, 2, 2},
        {750, 1334, 960, 1708, 2, 2},
        {1080, 1920, 960, 1708, 2, 2},
        {1242, 2208, 960, 1708, 2, 2},
        {300, 1000, 960, 1920, 2, 2},       // taller than the class: clamped to its
                                            // maximum
        {540, 1000, 960, 1777.7778f, 2, 2}, // inside the tall-phone range
        {640, 1000, 640, 1000, 1, 1},       // inside the phone range
        {768, 1024, 1536, 2048, 2, 3},
        {1536, 2048, 1536, 2048, 2, 3},
        {1000, 1000, 1536, 2048, 2, 3},
        {1200, 1000, 1536, 2048, 2, 3},
    };
    kiln::KLEGLView* view = kiln::KLEGLView::sharedOpenGLView();
    for (const LayoutCase& c : cases)
    {
        // The view gets the same frame first, so the design and visible sizes it reports
        // afterwards belong to this row.
        view->setFrameSize(c.frameWidth, c.frameHeight);
        EXPECT_TRUE(chooseDesignResolution(c.frameWidth, c.frameHeight));
        const std::string name = std::to_string(int(c.frameWidth)) + "x" + std::to_string(int(c.frameHeight));
        EXPECT_EQ(cxDesignWidth, c.width) << name;
        // Heights come from a division, so they are compared within a tolerance rather than
        // exactly.
        EXPECT_NEAR(cxDesignHeight, c.height, 0.001f) << name;
        EXPECT_EQ(cxScale, c.scale) << name;
        EXPECT_EQ(cxLayoutType, c.layoutType) << name;
        // Show all: the whole design area is visible.
        EXPECT_EQ(view->getDesignResolutionSize().width, c.width) << name;
        EXPECT_NEAR(view->getVisibleSize().height, c.height, 0.001f) << name;
    }
}

// The shared view and the design it is given stay in the child.
TEST(ScreenLayoutTest, DesignResolutionTable)
{
    runTestBodyInChild(designResolutionTable);
}

TEST(ScreenLayoutTest, VisibleAreaIsReadOnceAfterTheDesignIsSet)
{
    const std::string folder = makeTempFolder();
    const ChildResult result = runInChild(folder,
                                          []
                                          {
                                              kiln::KLEGLView* view = kiln::KLEGLView::sharedOpenGLView();
                                              view->setFrameSize(750, 1334);
                                              chooseDesignResolution(750, 1334);
                                              CHILD_CHECK(VisibleArea::leftBottom().equals(kiln::KLPoint(0, 0)));
                                              CHILD_CHECK(VisibleArea::rightTop().equals(kiln::KLPoint(960, 1708)));
                                              // Each point comes from the 960x1708 design of the
                                              // 750x1334 frame, so the center is half of it, (480,
                                              // 854).
                                              CHILD_CHECK(VisibleArea::center().equals(kiln::KLPoint(480, 854)));
                                              CHILD_CHECK(VisibleArea::left().equals(kiln::KLPoint(0, 854)));
                                              CHILD_CHECK(VisibleArea::right().equals(kiln::KLPoint(960, 854)));
                                              CHILD_CHECK(VisibleArea::leftTop().equals(kiln::KLPoint(0, 1708)));
                                              CHILD_CHECK(VisibleArea::rightBottom().equals(kiln::KLPoint(960, 0)));
                                              // Never refreshed.
                                              view->setFrameSize(768, 1024);
                                              chooseDesignResolution(768, 1024);
                                              // The tablet design (1536x2048 in the table) is
                                              // chosen, yet the first reading stays.
                                              CHILD_CHECK(VisibleArea::rightTop().equals(kiln::KLPoint(960, 1708)));
                                              // Reaching this return gives exit code 0, which the
                                              // parent expects.
                                              return 0;
                                          });
    EXPECT_EQ(result.exitCode, 0);
}

} // namespace
