#pragma once
// The start screen's menu between games: two pairs of background pictures scrolling down at two
// speeds under a ceiling, the menu of the start UI file (leaderboard, more games, sound, best
// score, a blinking tap-to-play picture) and, after a game when the rate rule allows it, the
// rate prompt. A tap that no menu widget claims starts a game.

#include "extensions/widgets/Widget.h"
#include "kiln/nodes/KLLayer.h"

namespace kiln
{
class KLSprite;
namespace ui
{
class Button;
class TouchGroup;
} // namespace ui
} // namespace kiln

class StartLayer : public kiln::KLLayer
{
public:
    StartLayer() = default;
    ~StartLayer() override;

    static StartLayer* create();

    bool init() override;
    void onEnter() override;
    void onExit() override;
    void klTouchesBegan(kiln::KLSet* touches, kiln::KLEvent* event) override;
    void keyBackClicked() override;

    void startGame();
    void onRankingButton(kiln::KLObject* sender, kiln::ui::WidgetTouchEventType type);
    void onMoreGamesButton(kiln::KLObject* sender, kiln::ui::WidgetTouchEventType type);
    void onSoundButton(kiln::KLObject* sender, kiln::ui::WidgetTouchEventType type);
    void enableTouch();
    void update(float dt) override;

    // The rate prompt: opened from onEnter when the rate rule allows it; yes closes it and opens
    // the product's review page, not now only closes it.
    void showRateDialog();
    void onRateYesButton(kiln::KLObject* sender, kiln::ui::WidgetTouchEventType type);
    void closeRateDialog(kiln::KLObject* sender, kiln::ui::WidgetTouchEventType type);
    void localizeRateDialog();

    kiln::ui::TouchGroup* menuGroup() const { return m_menuGroup; }
    kiln::ui::TouchGroup* rateDialog() const { return m_rateDialog; }

private:
    StartLayer(const StartLayer&) = delete;
    StartLayer& operator=(const StartLayer&) = delete;

    void createBackgrounds();
    static kiln::KLSprite* backgroundSprite(char pair);
    void localizeTexts();
    void showBestScore();
    void scrollBackgrounds(float dt);

    kiln::ui::TouchGroup* m_menuGroup = nullptr;
    kiln::ui::Button* m_soundButton = nullptr;
    kiln::ui::Button* m_rankingButton = nullptr;
    kiln::ui::Button* m_moreGamesButton = nullptr;
    kiln::ui::TouchGroup* m_rateDialog = nullptr;
    kiln::KLSprite* m_backgroundA1 = nullptr;
    kiln::KLSprite* m_backgroundA2 = nullptr;
    kiln::KLSprite* m_ceiling = nullptr;
    kiln::KLSprite* m_backgroundB1 = nullptr;
    kiln::KLSprite* m_backgroundB2 = nullptr;
    float m_backgroundScale = 1.0f;
};
