#pragma once
// The start screen's scene. Its menu layer is loaded from the UI files, which the engine cannot
// read yet: until then the scene is the screen's background colour alone.

#include "kiln/nodes/KLScene.h"

class StartScene : public kiln::KLScene
{
public:
    static StartScene* create();
};
