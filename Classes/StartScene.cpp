/*
 * Builds the start screen: a pale blue colour layer at z-order 1 under a start layer at 100. The
 * scene holds its own retain on the start layer as well as parenting it, and gets keypad input
 * only between onEnter and onExit.
 */
#include "Classes/StartScene.h"

#include "Classes/StartLayer.h"
#include "kiln/core/KLDirector.h"
#include "kiln/input/KLKeypadDispatcher.h"
#include "kiln/nodes/KLLayer.h"

StartScene::~StartScene()
{
    if (m_startLayer != nullptr)
    {
        // Balances the retain taken in init.
        m_startLayer->release();
    }
}

StartScene* StartScene::create()
{
    StartScene* scene = new StartScene();
    if (!scene->init())
    {
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    return scene;
}

bool StartScene::init()
{
    kiln::KLScene::init();
    addChild(kiln::KLLayerColor::create(kiln::klColor4B{181, 220, 225, 255}), 1);
    m_startLayer = StartLayer::create();
    if (m_startLayer != nullptr)
    {
        m_startLayer->retain();
        addChild(m_startLayer, 100);
    }
    return true;
}

void StartScene::onEnter()
{
    kiln::KLNode::onEnter();
    kiln::KLDirector::sharedDirector()->getKeypadDispatcher()->addDelegate(this);
}

void StartScene::onExit()
{
    // Deregistered before the base exit runs.
    kiln::KLDirector::sharedDirector()->getKeypadDispatcher()->removeDelegate(this);
    stopAllActions();
    kiln::KLNode::onExit();
}
