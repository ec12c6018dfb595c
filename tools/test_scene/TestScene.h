#pragma once
// The test scene: a gradient background, three colour layers (one half transparent) and two
// draw-node shapes, laid out in a 320 x 480 design resolution shown whole on any window. The
// layout is plain data so that a check of a screenshot can find each shape's colour.

#include <cstdint>

namespace orlune_tools
{

constexpr float kDesignWidth = 320.0f;
constexpr float kDesignHeight = 480.0f;

struct Rgba
{
    std::uint8_t r;
    std::uint8_t g;
    std::uint8_t b;
    std::uint8_t a;
};

// A rectangle in design points, origin at the bottom left.
struct Swatch
{
    const char* name;
    float x;
    float y;
    float width;
    float height;
    Rgba color;
};

// The background gradient runs from the top colour down to the bottom colour.
constexpr Rgba kGradientTop = {20, 40, 120, 255};
constexpr Rgba kGradientBottom = {20, 160, 160, 255};

// The colour layers, drawn in this order over the gradient.
constexpr Swatch kColorLayers[] = {
    {"red", 30.0f, 300.0f, 110.0f, 110.0f, {220, 40, 40, 255}},
    {"green", 180.0f, 300.0f, 110.0f, 110.0f, {40, 200, 60, 255}},
    {"white veil", 110.0f, 240.0f, 100.0f, 100.0f, {255, 255, 255, 128}},
};

// The draw node's filled hexagon (with an outline) and triangle.
constexpr float kHexagonCenterX = 100.0f;
constexpr float kHexagonCenterY = 120.0f;
constexpr float kHexagonRadius = 60.0f;
constexpr Rgba kHexagonFill = {240, 210, 40, 255};
constexpr Rgba kHexagonBorder = {255, 255, 255, 255};
constexpr float kHexagonBorderWidth = 3.0f;
constexpr float kTriangle[3][2] = {{190.0f, 70.0f}, {290.0f, 70.0f}, {240.0f, 170.0f}};
constexpr Rgba kTriangleFill = {200, 60, 200, 255};

} // namespace orlune_tools

namespace kiln
{
class KLScene;
}

namespace orlune_tools
{
// The scene, autoreleased.
kiln::KLScene* createTestScene();
} // namespace orlune_tools
