#include "Classes/StartScene.h"

#include "kiln/nodes/KLLayer.h"

StartScene* StartScene::create()
{
    StartScene* scene = new StartScene();
    if (!scene->init())
    {
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    scene->addChild(kiln::KLLayerColor::create(kiln::klColor4B{181, 220, 225, 255}), 1);
    return scene;
}
