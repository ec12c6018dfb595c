#pragma once
// A launched game's play layer reached through a probe, a scripted random source, and games played
// to their result screen.

#include "Classes/AppOrlune.h"
#include "Classes/GameLayer.h"
#include "Classes/GameResultLayer.h"
#include "Classes/GameRandom.h"
#include "Classes/GameScene.h"
#include "Classes/cxContactListener.h"
#include "kiln/core/KLDirector.h"
#include "kiln/platform/KLEGLView.h"
#include "kiln/platform/linux/KLDirectorCaller.h"
#include "kiln/platform/linux/KLFileUtilsIOS.h"
#include "proj.linux/AppController.h"
#include "tests/game/GameLaunch.h"

#include <GLES2/gl2.h>

#include <cstdlib>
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

// Starts a game with the given score whose hero has just hit a spike: it dies at the next tick.
inline GameScene* startDoomedGame(AppOrlune& app, int score)
{
    if (app.getCurrentSceneIndex() == SCENE_GAME)
    {
        app.backToStartScene();
        runFrames(1);
    }
    GameScene* scene = enterGame(app);
    GameLayerProbe probe{scene->getGameLayer()};
    probe.score() = score;
    probe.listener()->hit = true;
    return scene;
}

// Plays one game to its death and on to its result screen, with the given score.
inline GameResultLayer* playToTheResult(AppOrlune& app, int score = 1)
{
    GameScene* scene = startDoomedGame(app, score);
    runFrames(33);
    return scene->getResultLayer();
}

// The centre of the frame drawn last is the interstitial placeholder's grey.
inline bool centreIsPlaceholderGrey()
{
    const kiln::KLSize size = kiln::KLEGLView::sharedOpenGLView()->getFrameSize();
    GLubyte pixel[4] = {0, 0, 0, 0};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(static_cast<GLint>(size.width / 2), static_cast<GLint>(size.height / 2), 1, 1, GL_RGBA,
                 GL_UNSIGNED_BYTE, pixel);
    return std::abs(pixel[0] - 128) <= 8 && std::abs(pixel[1] - 128) <= 8 && std::abs(pixel[2] - 128) <= 8;
}
