#pragma once
// The scene of one game: a sky-coloured backdrop, the play layer, and from game over on the result
// layer on top of it; plus a hidden statistics overlay that keeps counting.

#include "kiln/nodes/KLLayer.h"
#include "kiln/nodes/KLScene.h"

class GameLayer;
class GameResultLayer;

namespace kiln
{
class KLLabelBMFont;
}

class GameScene : public kiln::KLScene
{
public:
    GameScene() = default;
    ~GameScene() override;

    static GameScene* create();

    bool init() override;
    void onEnter() override;
    void onExit() override;
    virtual void sceneHook() {}

    void showResultLayer();
    void onBlockTouched(int score);

    GameLayer* getGameLayer() const { return m_gameLayer; }
    GameResultLayer* getResultLayer() const { return m_resultLayer; }

private:
    GameLayer* m_gameLayer = nullptr;
    GameResultLayer* m_resultLayer = nullptr;
};

// Frames per second and draw calls, measured every second; created hidden.
class cxStateLayer : public kiln::KLLayer
{
public:
    ~cxStateLayer() override;

    static bool create(GameScene* scene);
    bool init(GameScene* scene);
    void onEnter() override;
    void onExit() override;
    void updateStats(float dt);

    kiln::KLLabelBMFont* fpsLabel() const { return m_fpsLabel; }

private:
    kiln::KLLabelBMFont* makeLabel(const char* text);

    kiln::KLLabelBMFont* m_fpsLabel = nullptr;
    kiln::KLLabelBMFont* m_drawLabel = nullptr;
    float m_elapsed = 0;
    int m_frames = 0;
};
