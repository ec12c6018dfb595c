/*
 * Builds a scene sized to the window: create runs init, which reads the director's window size,
 * then autoreleases the scene, or deletes it when init fails.
 */
#include "kiln/nodes/KLScene.h"

#include "kiln/core/KLDirector.h"

namespace kiln
{

KLScene::KLScene()
{
    ignoreAnchorPointForPosition(true);
    setAnchorPoint(KLPoint(0.5f, 0.5f));
}

KLScene::~KLScene() {}

KLScene* KLScene::create()
{
    KLScene* scene = new KLScene();
    if (!scene->init())
    {
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    return scene;
}

bool KLScene::init()
{
    setContentSize(KLDirector::sharedDirector()->getWinSize());
    return true;
}

} // namespace kiln
