/*
 * Builds the play scene: a solid background, the GameLayer, and a debug overlay that attaches
 * itself above them; a result layer is added on the first showResultLayer call only. The scene
 * retains the game and result layers besides adding them as children, and its destructor releases
 * both. cxStateLayer counts frames and seconds on each tick and, once a second, writes the frame
 * rate and the draw call count into two hidden labels.
 */
#include "Classes/GameScene.h"

#include "Classes/GameLayer.h"
#include "Classes/GameResultLayer.h"
#include "Classes/GameUtils.h"
#include "Classes/ScreenLayout.h"
#include "kiln/gl/klGLStateCache.h"
#include "kiln/labels/KLLabelBMFont.h"
#include "kiln/platform/KLCommon.h"
#include "kiln/textures/KLTexture2D.h"

#include <cstdio>

using namespace kiln;

namespace
{
const char* const kStateFont = "font/state_text_font.fnt";
}

GameScene::~GameScene()
{
    if (m_gameLayer != nullptr)
    {
        m_gameLayer->release();
    }
    if (m_resultLayer != nullptr)
    {
        m_resultLayer->release();
    }
}

GameScene* GameScene::create()
{
    GameScene* scene = new GameScene();
    if (!scene->init())
    {
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    // The overlay adds itself to the scene; a failure is ignored, and the scene runs without it.
    cxStateLayer::create(scene);
    return scene;
}

bool GameScene::init()
{
    KLScene::init();
    addChild(KLLayerColor::create(klColor4BMake(181, 220, 225, 255)));
    m_gameLayer = GameLayer::create(this);
    if (m_gameLayer != nullptr)
    {
        m_gameLayer->retain();
        addChild(m_gameLayer);
    }
    // Returns true even when GameLayer::create fails; the scene then has only its background.
    return true;
}

void GameScene::onEnter()
{
    KLNode::onEnter();
}

void GameScene::onExit()
{
    stopAllActions();
    KLNode::onExit();
}

void GameScene::showResultLayer()
{
    // A second call changes nothing, so at most one result layer exists per scene.
    if (m_resultLayer != nullptr)
    {
        return;
    }
    m_resultLayer = GameResultLayer::create(this);
    if (m_resultLayer != nullptr)
    {
        m_resultLayer->retain();
        addChild(m_resultLayer);
    }
}

void GameScene::onBlockTouched(int /*score*/) {}

cxStateLayer::~cxStateLayer()
{
    if (m_fpsLabel != nullptr)
    {
        m_fpsLabel->release();
    }
    if (m_drawLabel != nullptr)
    {
        m_drawLabel->release();
    }
}

// Returns only success or failure: on success, the scene's child list is what keeps the
// autoreleased layer alive.
bool cxStateLayer::create(GameScene* scene)
{
    cxStateLayer* layer = new cxStateLayer();
    if (!layer->init(scene))
    {
        delete layer;
        return false;
    }
    layer->autorelease();
    return true;
}

KLLabelBMFont* cxStateLayer::makeLabel(const char* text)
{
    KLLabelBMFont* label = KLLabelBMFont::create(text, kStateFont);
    if (label == nullptr)
    {
        // The statistics are never shown in play: the scene runs on without them.
        reportUnusableFont(kStateFont);
        return nullptr;
    }
    label->setColor(klColor3B{255, 255, 255});
    label->setAnchorPoint(KLPoint(0, 0));
    return label;
}

bool cxStateLayer::init(GameScene* scene)
{
    if (scene == nullptr)
    {
        KLLog("load %s faild", "error init cxStateLayer");
        return false;
    }
    if (!KLLayer::init())
    {
        return false;
    }
    m_fpsLabel = makeLabel("FPS : ");
    if (m_fpsLabel == nullptr)
    {
        return false;
    }
    // Top left: y is the design height less the label's height.
    m_fpsLabel->setPosition(KLPoint(0, cxDesignHeight - m_fpsLabel->getContentSize().height));
    addChild(m_fpsLabel);
    m_fpsLabel->setVisible(false);
    m_fpsLabel->retain();
    m_drawLabel = makeLabel("DP : ");
    // If the second label fails, deleting the layer runs the destructor, which releases the first
    // label.
    if (m_drawLabel == nullptr)
    {
        return false;
    }
    const KLSize fps = m_fpsLabel->getContentSize();
    // The DP label sits to the right of the FPS label, with a gap as wide as that label is tall.
    m_drawLabel->setPosition(KLPoint(fps.width + fps.height, cxDesignHeight - m_drawLabel->getContentSize().height));
    addChild(m_drawLabel);
    m_drawLabel->setVisible(false);
    m_drawLabel->retain();
    klTexParams params = {GL_NEAREST, GL_NEAREST, GL_REPEAT, GL_REPEAT};
    m_fpsLabel->getTexture()->setTexParameters(&params);
    scene->addChild(this, 128);
    return true;
}

void cxStateLayer::onEnter()
{
    KLLayer::onEnter();
    setTouchEnabled(false);
    schedule(schedule_selector(cxStateLayer::updateStats));
    m_frames = 0;
    m_elapsed = 0;
}

void cxStateLayer::onExit()
{
    KLLayer::onExit();
    unschedule(schedule_selector(cxStateLayer::updateStats));
}

void cxStateLayer::updateStats(float dt)
{
    ++m_frames;
    m_elapsed += dt;
    // For example, 60 ticks adding up to 1.0 s give "FPS : 60.00"; the counters then restart.
    if (m_elapsed >= 1.0f)
    {
        char text[32];
        std::snprintf(text, sizeof text, "FPS : %.2f", static_cast<float>(m_frames) / m_elapsed);
        m_fpsLabel->setString(text);
        m_frames = 0;
        m_elapsed = 0;
        std::snprintf(text, sizeof text, "DP : %d", static_cast<int>(drawCallCounter));
        m_drawLabel->setString(text);
        const KLSize fps = m_fpsLabel->getContentSize();
        // Moved again because the FPS text, and so its width, changes.
        m_drawLabel->setPosition(
            KLPoint(fps.width + fps.height, cxDesignHeight - m_drawLabel->getContentSize().height));
    }
    // Zeroed on every tick, so DP shows the draw calls counted since the previous tick.
    drawCallCounter = 0;
}
