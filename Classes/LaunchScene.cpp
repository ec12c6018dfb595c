/*
 * Builds the launch scene with its single empty layer; the layer hands control to the
 * application's start scene as soon as it enters, and logs the texture cache's contents when it
 * leaves.
 */
#include "Classes/LaunchScene.h"

#include "Classes/AppOrlune.h"
#include "kiln/textures/KLTextureCache.h"

LaunchScene* LaunchScene::create()
{
    LaunchScene* scene = new LaunchScene();
    if (!scene->KLScene::init())
    {
        delete scene;
        return nullptr;
    }
    // Autoreleased only once init succeeds; a failed scene is deleted outright instead.
    scene->autorelease();
    scene->addChild(LaunchLayer::create());
    return scene;
}

LaunchLayer* LaunchLayer::create()
{
    LaunchLayer* layer = new LaunchLayer();
    if (!layer->init())
    {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool LaunchLayer::init()
{
    return kiln::KLLayer::init();
}

void LaunchLayer::onEnter()
{
    kiln::KLLayer::onEnter();
    AppOrlune::sharedAppOrlune()->goToStartScene();
}

void LaunchLayer::onExit()
{
    kiln::KLTextureCache::sharedTextureCache()->dumpCachedTextureInfo();
    kiln::KLLayer::onExit();
}
