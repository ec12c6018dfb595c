#pragma once
// A launched game's play layer reached through a probe, and a scripted random source.

#include "Classes/AppOrlune.h"
#include "Classes/GameLayer.h"
#include "Classes/GameRandom.h"
#include "Classes/GameScene.h"
#include "kiln/core/KLDirector.h"
#include "kiln/platform/linux/KLDirectorCaller.h"
#include "kiln/platform/linux/KLFileUtilsIOS.h"
#include "proj.linux/AppController.h"
#include "tests/game/GameLaunch.h"

#include <deque>

// The values the next draws return, in order; an empty script draws 0.
inline std::deque<int>& randScript()
{
    static std::deque<int> values;
    return values;
}

inline int scriptedRand()
{
    std::deque<int>& values = randScript();
    if (values.empty())
    {
        return 0;
    }
    const int value = values.front();
    values.pop_front();
    return value;
}

inline void useScript(std::initializer_list<int> values)
{
    randScript().assign(values.begin(), values.end());
    setGameRandSource(scriptedRand);
}

// Starts a game and lets its layer enter the stage and tick once.
inline GameScene* enterGame(AppOrlune& app)
{
    runFrames(2);
    app.goToGameScene();
    runFrames(2);
    return dynamic_cast<GameScene*>(app.sceneInSlot(SCENE_GAME));
}

struct GameLayerProbe
{
    GameLayer* layer;

    FloorSprites& pieces() { return layer->floorPieces; }
    FloorSprites& enemies() { return layer->floorEnemies; }
    KLPhysicsSprite*& hero() { return layer->hero; }
    cxContactListener* listener() { return layer->contactListener; }
    b2World* world() { return layer->world; }
    unsigned char& direction() { return layer->direction; }
    unsigned char& savedDirection() { return layer->savedDirection; }
    int& curFloor() { return layer->curFloor; }
    int& newestFloor() { return layer->newestFloor; }
    int& score() { return layer->score; }
    float& leftWidth() { return layer->leftWidth; }
    float& blockWidth() { return layer->blockWidth; }
    bool& running() { return layer->running; }
    bool& holdOnBlock() { return layer->holdOnBlock; }
    bool& downTouchHeld() { return layer->downTouchHeld; }
    bool& downTouchPending() { return layer->downTouchPending; }
    kiln::KLPoint& downTouchPoint() { return layer->downTouchPoint; }
    kiln::KLSprite* background(int i)
    {
        kiln::KLSprite* all[4] = {layer->backgroundA1, layer->backgroundA2, layer->backgroundB1, layer->backgroundB2};
        return all[i];
    }
    kiln::KLSprite* ceiling() { return layer->ceiling; }
    kiln::ui::TouchGroup* uiLayer() { return layer->uiLayer; }
    kiln::ui::Button* pauseButton() { return layer->pauseButton; }
    kiln::ui::Button* continueButton() { return layer->continueButton; }
    kiln::ui::Label* scoreLabel() { return layer->scoreLabel; }
    void touchBegan(const kiln::KLPoint& p) { layer->touchBegan(p); }
    void turnAtWalls(const kiln::KLPoint& p) { layer->turnAtWalls(p); }
    float scrollDistance(float dt) { return layer->scrollDistance(dt); }
    void turnAtObstacle(const kiln::KLPoint& p) { layer->turnAtObstacle(p); }
    bool blockSpan(int floor, int* a, int* b) { return layer->blockSpan(layer->floorPieces[floor], a, b); }
};
