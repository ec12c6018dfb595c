#include "Classes/GameScene.h"

GameScene* GameScene::create()
{
    GameScene* scene = new GameScene();
    if (!scene->init())
    {
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    return scene;
}
