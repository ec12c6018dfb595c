// Runs the test-scene program without a window and checks the PNG it writes: every layer and
// shape of the scene shows its colour where the layout puts it, inside show-all borders.

#include "tools/test_scene/TestScene.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <vector>

using namespace orlune_tools;

namespace
{

// RGB565 keeps 5 or 6 bits per channel; blending and interpolation add a little more.
constexpr int kTolerance = 10;

// 160 x 300 shows the 320 x 480 design area at half size with 30-pixel borders above and below.
constexpr int kWidth = 160;
constexpr int kHeight = 300;
constexpr float kScale = 0.5f;
constexpr float kBorder = 30.0f;

int runTestScene(const std::string& arguments)
{
    // The executable path is wrapped in single quotes and standard output is discarded. The result
    // is the program's exit code, or -1 when the shell's status shows it did not exit normally.
    const std::string command = std::string("'") + TEST_SCENE_EXE + "' " + arguments + " > /dev/null";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Decoded screenshot: 8-bit RGBA, four bytes per pixel, row-major, with row 0 at the top as
// libpng's simplified API writes it by default.
struct Image
{
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;

    // A design point (origin bottom left) to its pixel.
    const unsigned char* atDesignPoint(float x, float y) const
    {
        // The pixel column is the design x at half scale, truncated. For example, x 160 gives
        // column 80.
        const int px = static_cast<int>(x * kScale);
        // Flips the bottom-left design origin to the top-down rows and skips the bottom border.
        // With height 300, y 10 gives row 300 - 30 - 5 = 265, and y 470 gives row 35.
        const int py = static_cast<int>(static_cast<float>(height) - kBorder - y * kScale);
        return &rgba[(static_cast<std::size_t>(py) * static_cast<std::size_t>(width) + static_cast<std::size_t>(px)) *
                     4];
    }
};

// Uses libpng's simplified API. The struct must be zeroed and given its version before begin.
// Returns false if the file cannot be opened or decoding fails.
bool readPng(const std::string& path, Image* image)
{
    png_image png;
    std::memset(&png, 0, sizeof(png));
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&png, path.c_str()) == 0)
    {
        return false;
    }
    // The format is set after the header is read, so libpng converts any stored format to 8-bit
    // RGBA. PNG_IMAGE_SIZE then sizes the buffer for that format.
    png.format = PNG_FORMAT_RGBA;
    image->width = static_cast<int>(png.width);
    image->height = static_cast<int>(png.height);
    image->rgba.resize(PNG_IMAGE_SIZE(png));
    const bool ok = png_image_finish_read(&png, nullptr, image->rgba.data(), 0, nullptr) != 0;
    png_image_free(&png);
    return ok;
}

// Linear blend from a (t 0) to b (t 1), rounded by adding 0.5 before truncation. Alpha is always
// opaque. For example, a.r 0, b.r 100 and t 0.25 give 25.5, which truncates to 25.
Rgba mix(const Rgba& a, const Rgba& b, float t)
{
    auto channel = [t](int x, int y) { return static_cast<std::uint8_t>(x + (y - x) * t + 0.5f); };
    return Rgba{channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b), 255};
}

// The background at a design height.
Rgba gradientAt(float y)
{
    // t grows as y falls, so y equal to kDesignHeight gives kGradientTop and y 0 gives
    // kGradientBottom.
    return mix(kGradientTop, kGradientBottom, (kDesignHeight - y) / kDesignHeight);
}

// One sampled design point, the colour expected there, and a label printed on failure.
struct Probe
{
    const char* what;
    float x;
    float y;
    Rgba expected;
};

// Formats the first three channels for failure messages. 32 characters fit three three-digit
// values.
std::string describe(const unsigned char* p)
{
    char text[32];
    std::snprintf(text, sizeof(text), "(%d, %d, %d)", p[0], p[1], p[2]);
    return text;
}

} // namespace

TEST(TestScene, HeadlessScreenshotShowsEveryLayerAndShapeInsideShowAllBorders)
{
    const std::string path = std::string(TEST_SCENE_OUTPUT_DIR) + "test_scene_headless.png";
    // An old screenshot is deleted first so that a stale file cannot make the checks pass.
    std::remove(path.c_str());
    // The window size matches kWidth and kHeight, and the program must exit with 0.
    ASSERT_EQ(runTestScene("--headless --window 160x300 --frames 3 --screenshot '" + path + "'"), 0);

    Image image;
    ASSERT_TRUE(readPng(path, &image));
    ASSERT_EQ(image.width, kWidth);
    ASSERT_EQ(image.height, kHeight);

    const Swatch& red = kColorLayers[0];
    const Swatch& green = kColorLayers[1];
    const Swatch& veil = kColorLayers[2];
    // The veil's alpha scaled to 0..1 serves as the blend factor: each veil probe expects the veil
    // mixed over whatever lies beneath it.
    const float veilAlpha = veil.color.a / 255.0f;
    // The centroid of the three vertices lies inside the triangle, so it is a point that must show
    // the fill.
    const float triangleX = (kTriangle[0][0] + kTriangle[1][0] + kTriangle[2][0]) / 3;
    const float triangleY = (kTriangle[0][1] + kTriangle[1][1] + kTriangle[2][1]) / 3;
    const Probe probes[] = {
        {"gradient top", 5.0f, 470.0f, gradientAt(470.0f)},
        {"gradient bottom", 5.0f, 10.0f, gradientAt(10.0f)},
        {"gradient middle", 160.0f, 450.0f, gradientAt(450.0f)},
        {"red layer", red.x + red.width / 2, red.y + red.height / 2, red.color},
        {"green layer", green.x + green.width / 2, green.y + green.height / 2, green.color},
        {"veil over the gradient", 160.0f, 260.0f, mix(gradientAt(260.0f), veil.color, veilAlpha)},
        {"veil over the red layer", 125.0f, 320.0f, mix(red.color, veil.color, veilAlpha)},
        {"hexagon", kHexagonCenterX, kHexagonCenterY, kHexagonFill},
        {"triangle", triangleX, triangleY, kTriangleFill},
    };
    // Only R, G and B are compared, each within kTolerance. Alpha is not checked.
    for (const Probe& probe : probes)
    {
        const unsigned char* p = image.atDesignPoint(probe.x, probe.y);
        const Rgba& e = probe.expected;
        EXPECT_NEAR(p[0], e.r, kTolerance) << probe.what << " " << describe(p);
        EXPECT_NEAR(p[1], e.g, kTolerance) << probe.what << " " << describe(p);
        EXPECT_NEAR(p[2], e.b, kTolerance) << probe.what << " " << describe(p);
    }

    // The borders of the show-all policy stay at the clear colour, black.
    for (const int row : {5, kHeight - 5})
    {
        // Rows are counted from the top of the buffer. Rows 5 and 295 both fall inside the
        // 30-pixel borders, and the column is the middle one.
        const unsigned char* p = &image.rgba[(static_cast<std::size_t>(row) * kWidth + kWidth / 2) * 4];
        // A channel sum of at most 3 allows slight noise while still demanding black.
        EXPECT_LE(p[0] + p[1] + p[2], 3) << "border row " << row << " " << describe(p);
    }
}

TEST(TestScene, RejectsBadOptions)
{
    // Covers an unknown option, a zero dimension, a missing height, a third dimension, a negative
    // frame count, a missing value and zero frames in headless mode. Each is expected to make the
    // program exit with code 2.
    const char* const badArguments[] = {
        "--bogus",     "--window 0x10", "--window 640",          "--window 640x960x2",
        "--frames -1", "--frames",      "--headless --frames 0",
    };
    for (const char* arguments : badArguments)
    {
        EXPECT_EQ(runTestScene(arguments), 2) << arguments;
    }
}
