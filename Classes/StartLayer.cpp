#include "Classes/StartLayer.h"

#include "Classes/AppOrlune.h"
#include "Classes/GameUtils.h"
#include "Classes/Hero.h"
#include "Classes/PlatformBridge.h"
#include "Classes/ScreenLayout.h"
#include "Classes/SoundEffect.h"
#include "Classes/VisibleArea.h"
#include "audio/SimpleAudioEngine.h"
#include "extensions/widgets/Button.h"
#include "extensions/widgets/ImageView.h"
#include "extensions/widgets/Label.h"
#include "extensions/widgets/TouchGroup.h"
#include "kiln/actions/KLActionInstant.h"
#include "kiln/actions/KLActionInterval.h"
#include "kiln/actions/KLActionSequence.h"
#include "kiln/base/KLSelectors.h"
#include "kiln/base/KLString.h"
#include "kiln/platform/KLCommon.h"
#include "kiln/sprites/KLSprite.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

using kiln::ui::Button;
using kiln::ui::Label;
using kiln::ui::TouchGroup;

namespace
{

const char* const kSoundOnImage = "resource/image/ui_start_button_sound_normal.png";
const char* const kSoundOffImage = "resource/image/ui_start_button_sound_unable.png";
const char* const kCyrillicKanaFont = "font/msyh_0.ttf";
const char* const kLatinFont = "font/JLinXin.ttf";

// The menu labels, by name (their English texts), with the entry of the language's text table
// that replaces each; -1 keeps the file's text.
struct LocalizedLabel
{
    const char* name;
    int text;
};

const LocalizedLabel kMenuLabels[] = {
    {"TAP TO PLAY", 0}, {"BEST SCORE", 1}, {" QUIT GAME?", 15}, {"YES", 16}, {"NO", 17}, {"25", -1},
};
constexpr int kMenuLabelCount = sizeof(kMenuLabels) / sizeof(kMenuLabels[0]);

const LocalizedLabel kRateLabels[] = {{"words", 19}, {"Yeah, I like it!", 20}, {"Maybe, next time.", 21}};
constexpr int kRateLabelCount = sizeof(kRateLabels) / sizeof(kRateLabels[0]);

// Font sizes of the languages whose texts need their own, by layout; other languages keep the
// file's sizes.
struct MenuFontSizes
{
    int language;
    int sizes[3][kMenuLabelCount];
};

const MenuFontSizes kMenuFontSizes[] = {
    {1, {{70, 45, 100, 65, 65, 55}, {70, 70, 100, 70, 70, 85}, {70, 90, 100, 70, 70, 110}}},
    {5, {{53, 50, 105, 65, 65, 55}, {53, 75, 100, 70, 70, 85}, {53, 100, 100, 70, 70, 110}}},
    {7, {{55, 38, 115, 60, 60, 40}, {55, 50, 115, 60, 60, 60}, {55, 90, 115, 60, 60, 95}}},
    {9, {{70, 45, 130, 60, 60, 45}, {70, 75, 150, 62, 62, 75}, {70, 90, 150, 62, 62, 95}}},
};

struct RateFontSizes
{
    int language;
    int sizes[2][kRateLabelCount];
};

const RateFontSizes kRateFontSizes[] = {
    {1, {{69, 70, 70}, {69, 70, 70}}},
    {5, {{48, 50, 50}, {49, 50, 50}}},
    {7, {{48, 48, 48}, {48, 48, 48}}},
    {9, {{48, 60, 60}, {48, 60, 60}}},
};

const char* fontForLanguage(int language)
{
    return language == 7 || language == 9 ? kCyrillicKanaFont : kLatinFont;
}

// The UI file of the current layout: "<stem>1.json", "<stem>2.json" or "<stem>3.json".
std::string layoutFile(const char* stem)
{
    const int layout = cxLayoutType == 3 ? 3 : (cxLayoutType == 2 ? 2 : 1);
    return std::string(stem) + std::to_string(layout) + ".json";
}

// A new touch group holding the layout's UI file.
TouchGroup* loadGroup(const char* stem)
{
    TouchGroup* group = TouchGroup::create();
    if (group == nullptr)
    {
        return nullptr;
    }
    group->addWidget(requiredScreen(layoutFile(stem).c_str()));
    return group;
}

template <class T> T* findWidget(TouchGroup* group, const char* name)
{
    return group == nullptr ? nullptr : dynamic_cast<T*>(group->getWidgetByName(name));
}

// Fits the captions among the labels to their space once the group shows.
template <int N> void fitCaptions(TouchGroup* group, const LocalizedLabel (&labels)[N])
{
    for (const LocalizedLabel& entry : labels)
    {
        if (entry.text >= 0)
        {
            fitCaption(findWidget<Label>(group, entry.name));
        }
    }
}

// Texts, fonts and sizes of labels found by name in the group; a label that is missing is skipped.
template <int N> void localizeLabels(TouchGroup* group, const LocalizedLabel (&labels)[N], const int* sizes)
{
    Hero* hero = Hero::getInstance();
    const int language = hero->returnCurLanguage();
    for (int i = 0; i < N; ++i)
    {
        Label* label = findWidget<Label>(group, labels[i].name);
        if (label == nullptr)
        {
            continue;
        }
        const std::string text = labels[i].text >= 0 ? hero->localizedText(labels[i].text) : std::string();
        if (!text.empty())
        {
            label->setText(text);
        }
        label->setFontName(fontForLanguage(language));
        if (sizes != nullptr)
        {
            label->setFontSize(sizes[i]);
        }
    }
}

// A random picture of a background pair ('A' or 'B'): one of three.
std::string randomBackground(char pair)
{
    char name[48];
    std::snprintf(name, sizeof(name), "resource/image/ui_background_%c%d.png", pair, rand() % 3 + 1);
    return name;
}

float heightOf(const kiln::KLSprite* picture)
{
    return picture->getContentSize().height * picture->getScaleY();
}

float topOf(const kiln::KLSprite* picture)
{
    return picture->getPositionY() + heightOf(picture);
}

// Moves a background pair down by `distance` points and wraps each picture that has left the
// screen, its top below the screen's bottom: it goes `gap` points above the other's top, with a
// new picture of the pair. Each picture is at least a screen tall, so the other covers the screen
// up to that seam then; placed on the other's new top, the seam keeps its width whatever the
// distance. A turn of the pair (both pictures and both gaps) wraps each picture once: the first
// turn stands the pair as every later one leaves it, so of a longer distance only one turn and
// the rest past whole turns are moved. A frame of any length then costs a few wraps and leaves
// the pair exactly where frames on time would have; the pictures the skipped turns would have
// drawn are never seen.
void scrollPair(kiln::KLSprite* first, kiln::KLSprite* second, char pair, double distance, float gap)
{
    const double turn = static_cast<double>(heightOf(first)) + heightOf(second) + 2.0 * gap;
    if (turn > 0 && distance > turn)
    {
        distance = turn + std::fmod(distance - turn, turn);
    }
    const float step = static_cast<float>(distance);
    first->setPositionY(first->getPositionY() - step);
    second->setPositionY(second->getPositionY() - step);
    const float bottom = VisibleArea::leftBottom().y;
    // Less than two turns: each picture wraps at most twice.
    for (int wraps = 0; wraps < 4; ++wraps)
    {
        kiln::KLSprite* lower = first->getPositionY() <= second->getPositionY() ? first : second;
        kiln::KLSprite* upper = lower == first ? second : first;
        if (topOf(lower) > bottom)
        {
            return;
        }
        lower->initWithFile(randomBackground(pair).c_str());
        lower->setAnchorPoint(kiln::KLPoint(0, 0));
        lower->setPosition(upper->getPositionX(), topOf(upper) + gap);
    }
}

// The start screen's sizes and places are computed from its pictures: one that cannot be used
// stops the run naming it.
kiln::KLSprite* requiredPicture(const char* fileName)
{
    kiln::KLSprite* sprite = kiln::KLSprite::create(fileName);
    if (sprite == nullptr)
    {
        stopForUnusablePicture(fileName);
    }
    return sprite;
}

void setVolumes(float volume)
{
    KilnAudio::SimpleAudioEngine* engine = KilnAudio::SimpleAudioEngine::sharedEngine();
    engine->setBackgroundMusicVolume(volume);
    engine->setEffectsVolume(volume);
}

void loadNormalImage(Button* button, const char* image)
{
    if (button != nullptr)
    {
        button->loadTextureNormal(image, kiln::ui::TEXTURE_RES_LOCAL);
    }
}

} // namespace

StartLayer::~StartLayer()
{
    kiln::KLObject* owned[] = {m_menuGroup, m_rateDialog,   m_backgroundA1, m_backgroundA2,
                               m_ceiling,   m_backgroundB1, m_backgroundB2};
    for (kiln::KLObject* object : owned)
    {
        if (object != nullptr)
        {
            object->release();
        }
    }
}

StartLayer* StartLayer::create()
{
    StartLayer* layer = new StartLayer();
    if (!layer->init())
    {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool StartLayer::init()
{
    if (!kiln::KLLayer::init())
    {
        return false;
    }
    m_menuGroup = loadGroup("layer/start");
    if (m_menuGroup != nullptr)
    {
        m_menuGroup->retain();
        addChild(m_menuGroup, 2);
    }

    m_rankingButton = findWidget<Button>(m_menuGroup, "ui_start_button_ranking list");
    m_moreGamesButton = findWidget<Button>(m_menuGroup, "ui_start_button_joystick");
    m_soundButton = findWidget<Button>(m_menuGroup, "ui_start_button_sound");
    if (m_rankingButton != nullptr)
    {
        m_rankingButton->addTouchEventListener(this, touchevent_selector(StartLayer::onRankingButton));
    }
    if (m_moreGamesButton != nullptr)
    {
        m_moreGamesButton->addTouchEventListener(this, touchevent_selector(StartLayer::onMoreGamesButton));
    }
    if (m_soundButton != nullptr)
    {
        m_soundButton->addTouchEventListener(this, touchevent_selector(StartLayer::onSoundButton));
    }

    // The saved setting holds before the start screen's music begins.
    if (Hero::getInstance()->getSound() == 0)
    {
        loadNormalImage(m_soundButton, kSoundOffImage);
        setVolumes(0.0f);
    }

    // The backgrounds drawn as they scroll and the sound button's other look are shown later.
    requireBackgroundPictures();
    requirePictures({kSoundOffImage});
    createBackgrounds();
    localizeTexts();

    iosStartRequestBanner();
    iosStartRequestUpBanner();
    iosSetUpBannerHidden(true);
    return true;
}

kiln::KLSprite* StartLayer::backgroundSprite(char pair)
{
    return requiredPicture(randomBackground(pair).c_str());
}

void StartLayer::createBackgrounds()
{
    m_backgroundA1 = backgroundSprite('A');
    m_backgroundA1->setPosition(VisibleArea::leftBottom());
    m_backgroundA1->retain();
    m_backgroundA1->setAnchorPoint(kiln::KLPoint(0, 0));
    addChild(m_backgroundA1, 1);
    m_backgroundScale = cxDesignWidth / m_backgroundA1->getContentSize().width;
    const float s = m_backgroundScale;
    m_backgroundA1->setScale(s);

    m_backgroundA2 = backgroundSprite('A');
    const float h = m_backgroundA2->getContentSize().height;
    m_backgroundA2->setPosition(kiln::KLPoint(0, h * s + 2));
    m_backgroundA2->retain();
    m_backgroundA2->setAnchorPoint(kiln::KLPoint(0, 0));
    addChild(m_backgroundA2, 1);
    m_backgroundA2->setScale(s);

    m_backgroundB1 = backgroundSprite('B');
    m_backgroundB1->setPosition(VisibleArea::leftBottom());
    m_backgroundB1->retain();
    m_backgroundB1->setAnchorPoint(kiln::KLPoint(0, 0));
    addChild(m_backgroundB1, 1);
    m_backgroundB1->setScale(s);

    m_backgroundB2 = backgroundSprite('B');
    m_backgroundB2->setPosition(kiln::KLPoint(0, h * s - 2));
    m_backgroundB2->retain();
    m_backgroundB2->setAnchorPoint(kiln::KLPoint(0, 0));
    addChild(m_backgroundB2, 1);
    m_backgroundB2->setScale(s);

    m_ceiling = requiredPicture("resource/image/game_celling.png");
    m_ceiling->setScale(cxDesignWidth / m_ceiling->getContentSize().width);
    m_ceiling->setAnchorPoint(kiln::KLPoint(0, 1));
    m_ceiling->setPosition(VisibleArea::leftTop());
    m_ceiling->retain();
    addChild(m_ceiling, 100);
}

void StartLayer::localizeTexts()
{
    const int language = Hero::getInstance()->returnCurLanguage();
    const int layout = cxLayoutType == 1 ? 0 : (cxLayoutType == 2 ? 1 : 2);
    const int* sizes = nullptr;
    for (const MenuFontSizes& entry : kMenuFontSizes)
    {
        if (entry.language == language)
        {
            sizes = entry.sizes[layout];
        }
    }
    localizeLabels(m_menuGroup, kMenuLabels, sizes);
}

void StartLayer::onEnter()
{
    kiln::KLLayer::onEnter();
    fitCaptions(m_menuGroup, kMenuLabels);
    iosSetUpBannerHidden(true);

    showBestScore();

    // Taps on the screen wait 0.3 s; the menu buttons belong to the menu group and work at once.
    setTouchEnabled(false);
    runAction(kiln::KLSequence::create(kiln::KLDelayTime::create(0.3f),
                                       kiln::KLCallFunc::create(this, callfunc_selector(StartLayer::enableTouch)),
                                       nullptr));

    if (kiln::ui::ImageView* tapToPlay = findWidget<kiln::ui::ImageView>(m_menuGroup, "ui_start_image_tap to play"))
    {
        kiln::KLFiniteTimeAction* blink = kiln::KLSequence::create(
            kiln::KLFadeIn::create(0.8f), kiln::KLDelayTime::create(0.4f), kiln::KLFadeOut::create(0.8f), nullptr);
        tapToPlay->runAction(kiln::KLRepeat::create(blink, 4294967295u));
    }

    Hero* hero = Hero::getInstance();
    if (hero->getRestart() && hero->checkShowRate())
    {
        showRateDialog();
        hero->setCanShowRate(false);
    }

    setKeypadEnabled(true);
    schedule(schedule_selector(StartLayer::update));
}

void StartLayer::onExit()
{
    setTouchEnabled(false);
    setKeypadEnabled(false);
    stopAllActions();
    unschedule(schedule_selector(StartLayer::update));
    kiln::KLLayer::onExit();
}

void StartLayer::klTouchesBegan(kiln::KLSet* touches, kiln::KLEvent* event)
{
    (void)touches;
    (void)event;
    // An open rate dialog waits for one of its buttons: a tap beside it starts no game.
    if (m_rateDialog != nullptr)
    {
        return;
    }
    SoundEffect::getInstance()->playEffect(EFFECT_UI_BUTTON, false);
    startGame();
}

void StartLayer::keyBackClicked()
{
    kiln::KLLog("start scene back");
}

void StartLayer::startGame()
{
    AppOrlune::sharedAppOrlune()->goToGameScene();
}

void StartLayer::onRankingButton(kiln::KLObject* sender, kiln::ui::WidgetTouchEventType type)
{
    (void)sender;
    if (type == kiln::ui::WIDGET_TOUCH_BEGAN)
    {
        iosShowLeaderboard();
    }
}

void StartLayer::onMoreGamesButton(kiln::KLObject* sender, kiln::ui::WidgetTouchEventType type)
{
    (void)sender;
    if (type == kiln::ui::WIDGET_TOUCH_BEGAN)
    {
        iosShowAppStore();
    }
}

void StartLayer::onSoundButton(kiln::KLObject* sender, kiln::ui::WidgetTouchEventType type)
{
    if (type != kiln::ui::WIDGET_TOUCH_BEGAN)
    {
        return;
    }
    Hero* hero = Hero::getInstance();
    Button* button = dynamic_cast<Button*>(sender);
    if (KilnAudio::SimpleAudioEngine::sharedEngine()->getBackgroundMusicVolume() > 0)
    {
        setVolumes(0.0f);
        hero->setSound(0);
        loadNormalImage(button, kSoundOffImage);
    }
    else
    {
        setVolumes(1.0f);
        hero->setSound(1);
        loadNormalImage(button, kSoundOnImage);
    }
    hero->saveData();
    // The save brings in the best score of another copy of the game on the same saved data.
    showBestScore();
}

void StartLayer::showBestScore()
{
    if (Label* best = findWidget<Label>(m_menuGroup, "25"))
    {
        best->setText(kiln::KLString::createWithFormat("%d", Hero::getInstance()->getBestScore())->getCString());
    }
}

void StartLayer::enableTouch()
{
    setTouchEnabled(true);
}

void StartLayer::update(float dt)
{
    scrollBackgrounds(dt);
}

void StartLayer::scrollBackgrounds(float dt)
{
    // Only time that has passed moves the pairs: an endless time, or no number, has no place to
    // put them. In double even the largest float time is a finite distance.
    if (!(dt > 0) || !std::isfinite(dt))
    {
        return;
    }
    const double d = 0.036 * cxDesignHeight * static_cast<double>(dt);
    // A wrapped A picture stands 2 points above the other, a wrapped B picture right on it.
    scrollPair(m_backgroundA1, m_backgroundA2, 'A', d, 2.0f);
    scrollPair(m_backgroundB1, m_backgroundB2, 'B', 2 * d, 0.0f);
}

void StartLayer::showRateDialog()
{
    // One dialog at a time: the rule may allow another while the first is still open.
    if (m_rateDialog != nullptr)
    {
        return;
    }
    m_rateDialog = loadGroup("layer/rate");
    if (m_rateDialog == nullptr)
    {
        return;
    }
    addChild(m_rateDialog, 100);
    m_rateDialog->retain();
    if (Button* yes = findWidget<Button>(m_rateDialog, "ui_rate_button_red"))
    {
        yes->addTouchEventListener(this, touchevent_selector(StartLayer::onRateYesButton));
    }
    if (Button* notNow = findWidget<Button>(m_rateDialog, "ui_rate_button_dark"))
    {
        notNow->addTouchEventListener(this, touchevent_selector(StartLayer::closeRateDialog));
    }
    localizeRateDialog();
}

void StartLayer::localizeRateDialog()
{
    const int language = Hero::getInstance()->returnCurLanguage();
    const int layout = cxLayoutType == 1 ? 0 : 1;
    const int* sizes = nullptr;
    for (const RateFontSizes& entry : kRateFontSizes)
    {
        if (entry.language == language)
        {
            sizes = entry.sizes[layout];
        }
    }
    localizeLabels(m_rateDialog, kRateLabels, sizes);
    fitCaptions(m_rateDialog, kRateLabels);
}

void StartLayer::closeRateDialog(kiln::KLObject* sender, kiln::ui::WidgetTouchEventType type)
{
    (void)sender;
    if (type != kiln::ui::WIDGET_TOUCH_BEGAN || m_rateDialog == nullptr)
    {
        return;
    }
    removeChild(m_rateDialog, true);
    m_rateDialog->release();
    m_rateDialog = nullptr;
}

void StartLayer::onRateYesButton(kiln::KLObject* sender, kiln::ui::WidgetTouchEventType type)
{
    if (type != kiln::ui::WIDGET_TOUCH_BEGAN)
    {
        return;
    }
    closeRateDialog(sender, kiln::ui::WIDGET_TOUCH_BEGAN);
    iosShowRateUs();
}
