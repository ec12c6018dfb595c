/*
 * Picks a layout class from the frame's aspect ratio, derives the design height by clamping the
 * frame's height-to-width ratio to that class's range, then writes the four globals and hands the
 * size to the GL view.
 */
#include "Classes/ScreenLayout.h"

#include "kiln/platform/KLEGLView.h"

float cxDesignWidth = 0.0f;
float cxDesignHeight = 0.0f;
float cxScale = 0.0f;
int cxLayoutType = 0;

namespace
{

struct LayoutClass
{
    float width;
    float minHeight;
    float maxHeight;
    float scale;
    int layoutType;
};

const LayoutClass kTallPhone = {960.0f, 1708.0f, 1920.0f, 2.0f, 2};
const LayoutClass kPhone = {640.0f, 960.0f, 1180.0f, 1.0f, 1};
const LayoutClass kTablet = {1536.0f, 2048.0f, 2048.0f, 2.0f, 3};

// The ratio is a float but compared as a double, which decides the values right at 0.62 and 0.7.
const LayoutClass& layoutClassFor(float ratio)
{
    const double r = ratio;
    if (r > 0.0 && r <= 0.62)
    {
        return kTallPhone;
    }
    // Ratios of zero or below also land here, since only the first test requires a positive ratio.
    if (r <= 0.7)
    {
        return kPhone;
    }
    return kTablet;
}

} // namespace

bool chooseDesignResolution(float frameWidth, float frameHeight)
{
    const LayoutClass& layout = layoutClassFor(frameWidth / frameHeight);
    cxScale = layout.scale;
    cxLayoutType = layout.layoutType;
    const float minRatio = layout.minHeight / layout.width;
    const float maxRatio = layout.maxHeight / layout.width;
    float f = frameHeight / frameWidth;
    // For example a 640 x 1136 frame (ratio 0.563) takes the tall-phone class: 1.775 is below 1708
    // / 960, so the design becomes 960 x 1708; a tablet-class frame always ends at 1536 x 2048,
    // its range being one ratio.
    if (f >= maxRatio)
    {
        f = maxRatio;
    }
    else if (f < minRatio)
    {
        f = minRatio;
    }
    cxDesignWidth = layout.width;
    cxDesignHeight = layout.width * f;
    kiln::KLEGLView::sharedOpenGLView()->setDesignResolutionSize(cxDesignWidth, cxDesignHeight,
                                                                 kiln::kResolutionShowAll);
    return true;
}
