/*
 * Builds the result screen from one of three layout files chosen by cxLayoutType, wires its retry,
 * share and rate buttons, and localizes the captions by language and layout. init loads the
 * widgets and texts; onEnter fits the captions, raises and saves the game count, fills in the two
 * score labels and may show an interstitial; onExit turns input off again. Widgets are found by
 * name, and a missing one is skipped. The share result callback is static and only touches the
 * Hero singleton.
 */
#include "Classes/GameResultLayer.h"

#include "Classes/AppOrlune.h"
#include "Classes/GameConfig.h"
#include "Classes/GameScene.h"
#include "Classes/GameUtils.h"
#include "Classes/Hero.h"
#include "Classes/PlatformBridge.h"
#include "Classes/ScreenLayout.h"
#include "Classes/ShareHelper.h"
#include "Classes/SoundEffect.h"
#include "extensions/widgets/Button.h"
#include "extensions/widgets/Label.h"
#include "extensions/widgets/TouchGroup.h"
#include "kiln/base/KLDictionary.h"
#include "kiln/base/KLString.h"
#include "kiln/platform/KLCommon.h"

#include <cstdio>

using namespace kiln;
using kiln::ui::Label;
using kiln::ui::TouchGroup;
using kiln::ui::Widget;

namespace
{

// Fallback share sentence, used when text entry 14 comes back empty.
const char* const kEnglishShare =
    "I walked up %d floors, Before I failed on the way home. Some skills are needed if you want to go this way "
    "home smoothly.";

// The captions in the order of the size table, with their text entries; "BEST SCORE" last (never resized).
struct Caption
{
    const char* name;
    int entry;
};
const Caption kCaptions[] = {{"SCORE", 5},  {"RETRY", 11},     {"RATE US", 12},
                             {"SHARE", 13}, {"GAME OVER", 18}, {"BEST SCORE", 22}};

// Sizes of "SCORE", "RETRY", "RATE US", "SHARE", "GAME OVER" by language row and layout column.
const int kSizes[4][3][5] = {
    {{95, 85, 43, 43, 95}, {95, 80, 45, 45, 150}, {95, 90, 45, 45, 210}},
    {{100, 55, 45, 45, 100}, {100, 55, 45, 45, 150}, {100, 55, 45, 45, 210}},
    {{100, 50, 40, 40, 100}, {100, 50, 40, 40, 100}, {100, 50, 40, 40, 150}},
    {{100, 85, 33, 33, 100}, {110, 80, 33, 33, 180}, {110, 85, 33, 33, 170}},
};

// Maps a language code to a row of kSizes: 1, 5, 7 and 9 give rows 0 to 3. Any other code gives
// -1, and localizeTexts then leaves the font sizes as the layout file set them.
int sizeRow(int language)
{
    switch (language)
    {
    case 1:
        return 0;
    case 5:
        return 1;
    case 7:
        return 2;
    case 9:
        return 3;
    default:
        return -1;
    }
}

// Languages 7 and 9 get one font; every other language, unknown codes included, gets the other.
const char* labelFont(int language)
{
    return (language == 7 || language == 9) ? "MicrosoftYaHei" : "JLinXin regular";
}

void showNumber(TouchGroup* group, const char* name, int value, const char* font)
{
    Label* label = dynamic_cast<Label*>(group->getWidgetByName(name));
    if (label == nullptr)
    {
        return;
    }
    // 16 bytes hold any int in decimal, with its sign and terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    label->setText(text);
    label->setFontName(font);
}

} // namespace

GameResultLayer::~GameResultLayer()
{
    if (m_uiLayer != nullptr)
    {
        m_uiLayer->release();
    }
}

// On a failed init the object is deleted outright; on success it is autoreleased, so the caller
// must retain it or add it as a child.
GameResultLayer* GameResultLayer::create(GameScene* scene)
{
    GameResultLayer* layer = new GameResultLayer(scene);
    if (!layer->init())
    {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool GameResultLayer::init()
{
    if (!KLLayer::init())
    {
        return false;
    }
    // Retained on top of addChild so that the destructor's release balances it.
    m_uiLayer = TouchGroup::create();
    m_uiLayer->retain();
    // Layout types 1 to 3 pick a file; any other type adds no layout widget to the group.
    const char* file = cxLayoutType == 3   ? "layer/end3.json"
                       : cxLayoutType == 2 ? "layer/end2.json"
                       : cxLayoutType == 1 ? "layer/end1.json"
                                           : nullptr;
    if (file != nullptr)
    {
        m_uiLayer->addWidget(requiredScreen(file));
    }
    m_uiLayer->setAnchorPoint(KLPoint(0.5f, 0.5f));
    addChild(m_uiLayer, 1);
    const struct
    {
        const char* name;
        ui::SEL_TouchEvent handler;
    } buttons[] = {
        {"ui_end_button_retry", touchevent_selector(GameResultLayer::onRetryButton)},
        {"ui_end_button_share", touchevent_selector(GameResultLayer::onShareButton)},
        {"ui_end_button_rate us", touchevent_selector(GameResultLayer::onRateButton)},
    };
    for (const auto& button : buttons)
    {
        if (Widget* widget = m_uiLayer->getWidgetByName(button.name))
        {
            widget->addTouchEventListener(this, button.handler);
        }
    }
    localizeTexts();
    return true;
}

void GameResultLayer::localizeTexts()
{
    Hero* player = Hero::getInstance();
    const int language = player->returnCurLanguage();
    const int row = sizeRow(language);
    // Layout 1 is column 0, layout 2 is column 1, and any other value is column 2. For example,
    // language 5 in layout 2 gives row 1, column 1, so RETRY gets size 55.
    const int column = cxLayoutType == 1 ? 0 : cxLayoutType == 2 ? 1 : 2;
    for (int i = 0; i < 6; ++i)
    {
        Label* label = dynamic_cast<Label*>(m_uiLayer->getWidgetByName(kCaptions[i].name));
        if (label == nullptr)
        {
            continue;
        }
        const std::string text = player->localizedText(kCaptions[i].entry);
        // An empty entry keeps the text that the layout file set.
        if (!text.empty())
        {
            label->setText(text);
        }
        label->setFontName(labelFont(language));
        // i < 5 skips BEST SCORE, which has no column in kSizes.
        if (row >= 0 && i < 5)
        {
            label->setFontSize(kSizes[row][column][i]);
        }
    }
}

void GameResultLayer::onEnter()
{
    KLLayer::onEnter();
    // Placed now: a caption longer than its space in this language is made to fit.
    for (const Caption& caption : kCaptions)
    {
        fitCaption(dynamic_cast<Label*>(m_uiLayer->getWidgetByName(caption.name)));
    }
    Hero* player = Hero::getInstance();
    // The count rises before the test below, so the interstitial comes on the 3rd, 6th, 9th game
    // and so on.
    player->addTolGameNum();
    // Saved first: the save brings in the best score of another copy of the game on the same
    // saved data.
    player->saveData();
    const char* font = labelFont(player->returnCurLanguage());
    // Both number labels also take the language's caption font.
    showNumber(m_uiLayer, "120", player->getBestScore(), font);
    showNumber(m_uiLayer, "25", player->getScore(), font);
    if (player->getTolGameNum() % 3 == 0)
    {
        iosShowInterstitial();
    }
    iosSetUpBannerHidden(false);
    setTouchEnabled(true);
    setKeypadEnabled(true);
}

void GameResultLayer::onExit()
{
    // Input is turned off before the base exit, undoing the last steps of onEnter.
    setTouchEnabled(false);
    setKeypadEnabled(false);
    stopAllActions();
    KLLayer::onExit();
}

// The back key only logs; the result screen stays.
void GameResultLayer::keyBackClicked()
{
    KLLog("start scene back");
}

void GameResultLayer::onRetryButton(KLObject* /*sender*/, ui::WidgetTouchEventType type)
{
    // Acts on touch began, so the button fires on press rather than on release.
    if (type != ui::WIDGET_TOUCH_BEGAN)
    {
        return;
    }
    SoundEffect::getInstance()->playEffect(EFFECT_UI_BUTTON, false);
    AppOrlune::sharedAppOrlune()->backToStartScene();
    Hero::getInstance()->setRestart(true);
}

void GameResultLayer::onShareButton(KLObject* /*sender*/, ui::WidgetTouchEventType type)
{
    if (type != ui::WIDGET_TOUCH_BEGAN)
    {
        return;
    }
    SoundEffect::getInstance()->playEffect(EFFECT_UI_BUTTON, false);
    Hero* player = Hero::getInstance();
    std::string sentence = player->localizedText(14);
    if (sentence.empty())
    {
        sentence = kEnglishShare;
    }
    std::string text = shareTextWithLink(sentence, player->getScore());
    // The share text's buffer of the platform side holds 1000 bytes.
    if (text.size() > 999)
    {
        text.resize(999);
    }
    KLDictionary* content = KLDictionary::create();
    content->setObject(KLString::create(text), "content");
    content->setObject(KLString::create(text), "title");
    content->setObject(KLString::create(iosGetShareImagePath()), "image");
    content->setObject(KLString::create(gameconfig::downloadLink()), "url");
    content->setObject(KLString::createWithFormat("%d", 2), "type");
    shareShowShareMenu(nullptr, content, KLPoint(560, 850), 2, GameResultLayer::onShareResult);
}

void GameResultLayer::onRateButton(KLObject* /*sender*/, ui::WidgetTouchEventType type)
{
    if (type != ui::WIDGET_TOUCH_BEGAN)
    {
        return;
    }
    iosShowRateUs();
}

void GameResultLayer::onShareResult(int state, int /*platformType*/, KLDictionary* /*info*/, KLDictionary* /*error*/)
{
    // Only state 1 enables the rate prompt; every other state leaves it as it was.
    if (state == 1)
    {
        Hero::getInstance()->setCanShowRate(true);
    }
}
