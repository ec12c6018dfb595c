#pragma once
// The start screen's scene: the pale blue background and the start layer. The application
// object makes it once and keeps it in its start slot, so it is entered again after every game.

#include "kiln/input/KLKeypadDelegate.h"
#include "kiln/nodes/KLScene.h"

class StartLayer;

class StartScene : public kiln::KLScene, public kiln::KLKeypadDelegate
{
public:
    StartScene() = default;
    ~StartScene() override;

    static StartScene* create();

    bool init() override;
    void onEnter() override;
    void onExit() override;

    StartLayer* startLayer() const { return m_startLayer; }

private:
    StartScene(const StartScene&) = delete;
    StartScene& operator=(const StartScene&) = delete;

    StartLayer* m_startLayer = nullptr;
};
