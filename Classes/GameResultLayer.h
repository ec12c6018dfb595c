#pragma once
// The result screen laid over the play scene after a game: score and best score, the game count
// (an interstitial after every third game), and the retry, share and rate buttons.

#include "extensions/widgets/Widget.h"
#include "kiln/nodes/KLLayer.h"

class GameScene;

namespace kiln
{
class KLDictionary;
namespace ui
{
class TouchGroup;
}
} // namespace kiln

class GameResultLayer : public kiln::KLLayer
{
public:
    explicit GameResultLayer(GameScene* scene) : m_scene(scene) {}
    ~GameResultLayer() override;

    static GameResultLayer* create(GameScene* scene);

    bool init() override;
    void onEnter() override;
    void onExit() override;
    void keyBackClicked() override;

    void localizeTexts();
    void onRetryButton(kiln::KLObject* sender, kiln::ui::WidgetTouchEventType type);
    void onShareButton(kiln::KLObject* sender, kiln::ui::WidgetTouchEventType type);
    void onRateButton(kiln::KLObject* sender, kiln::ui::WidgetTouchEventType type);
    static void onShareResult(int state, int platformType, kiln::KLDictionary* info, kiln::KLDictionary* error);

    kiln::ui::TouchGroup* uiGroup() const { return m_uiLayer; }

private:
    GameScene* m_scene;
    kiln::ui::TouchGroup* m_uiLayer = nullptr;
};
