/*
 * Keeps the most recently constructed GameDeploy reachable through getInstance.
 */
#include "Classes/GameDeploy.h"

namespace
{
GameDeploy* s_instance = nullptr;
}

GameDeploy::GameDeploy()
{
    s_instance = this;
}

GameDeploy::~GameDeploy()
{
    cleanup();
}

GameDeploy* GameDeploy::getInstance()
{
    return s_instance;
}
