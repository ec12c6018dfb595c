/*
 * Builds the scene from the header's layout data: a gradient background, then the colour layers in
 * table order, then one draw node holding the hexagon and triangle. Children are added in that
 * order, so later ones draw over earlier ones. A part whose creation fails is left out, and only a
 * failed scene creation returns null.
 */
#include "tools/test_scene/TestScene.h"

#include "kiln/draw_nodes/KLDrawNode.h"
#include "kiln/nodes/KLLayer.h"
#include "kiln/nodes/KLScene.h"

#include <cmath>

namespace orlune_tools
{

namespace
{

kiln::klColor4B color4B(const Rgba& c)
{
    return kiln::klColor4BMake(c.r, c.g, c.b, c.a);
}

kiln::klColor4F color4F(const Rgba& c)
{
    // Maps each 0–255 channel to 0–1; the veil's alpha of 128 becomes about 0.502.
    return kiln::klColor4F{c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
}

kiln::KLLayerColor* createColorLayer(const Swatch& swatch)
{
    kiln::KLLayerColor* layer = new kiln::KLLayerColor();
    if (!layer->initWithColor(color4B(swatch.color), swatch.width, swatch.height))
    {
        // Drops the reference from new, since a layer that failed to initialise is not returned.
        layer->release();
        return nullptr;
    }
    layer->autorelease();
    layer->setPosition(swatch.x, swatch.y);
    return layer;
}

kiln::KLDrawNode* createShapes()
{
    kiln::KLDrawNode* shapes = kiln::KLDrawNode::create();
    if (shapes == nullptr)
    {
        return nullptr;
    }
    kiln::KLPoint hexagon[6];
    for (int i = 0; i < 6; ++i)
    {
        // Vertices are 60 degrees apart: vertex 0 sits at (160, 120) and vertex 3 at (40, 120).
        const float angle = static_cast<float>(M_PI) / 3.0f * static_cast<float>(i);
        hexagon[i] = kiln::KLPoint(kHexagonCenterX + kHexagonRadius * std::cos(angle),
                                   kHexagonCenterY + kHexagonRadius * std::sin(angle));
    }
    shapes->drawPolygon(hexagon, 6, color4F(kHexagonFill), kHexagonBorderWidth, color4F(kHexagonBorder));

    kiln::KLPoint triangle[3];
    for (int i = 0; i < 3; ++i)
    {
        triangle[i] = kiln::KLPoint(kTriangle[i][0], kTriangle[i][1]);
    }
    // A zero border width and a transparent border colour leave the triangle without an outline.
    shapes->drawPolygon(triangle, 3, color4F(kTriangleFill), 0.0f, kiln::klColor4F{0.0f, 0.0f, 0.0f, 0.0f});
    return shapes;
}

} // namespace

kiln::KLScene* createTestScene()
{
    kiln::KLScene* scene = kiln::KLScene::create();
    if (scene == nullptr)
    {
        return nullptr;
    }

    kiln::KLLayerGradient* background = new kiln::KLLayerGradient();
    // The direction (0, -1) points down, so kGradientTop is at the top and kGradientBottom at the
    // bottom.
    if (background->initWithColor(color4B(kGradientTop), color4B(kGradientBottom), kiln::KLPoint(0.0f, -1.0f)))
    {
        background->setContentSize(kiln::KLSize(kDesignWidth, kDesignHeight));
        scene->addChild(background);
    }
    // Drops the reference from new, whether or not the layer was initialised and added.
    background->release();

    for (const Swatch& swatch : kColorLayers)
    {
        if (kiln::KLLayerColor* layer = createColorLayer(swatch))
        {
            scene->addChild(layer);
        }
    }

    if (kiln::KLDrawNode* shapes = createShapes())
    {
        scene->addChild(shapes);
    }
    return scene;
}

} // namespace orlune_tools
