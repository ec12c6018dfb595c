#pragma once
// The first scene the director runs. It draws nothing; when its layer enters the stage it asks
// the application to load the game's data and move on to the start screen, so it is on screen
// for a single frame.

#include "kiln/nodes/KLLayer.h"
#include "kiln/nodes/KLScene.h"

class LaunchScene : public kiln::KLScene
{
public:
    static LaunchScene* create();
};

class LaunchLayer : public kiln::KLLayer
{
public:
    static LaunchLayer* create();

    bool init() override;
    void onEnter() override;
    void onExit() override;
};
