#pragma once
// The scene of one game. The play layer is not built yet: until it is, the scene is empty.

#include "kiln/nodes/KLScene.h"

class GameScene : public kiln::KLScene
{
public:
    static GameScene* create();
};
