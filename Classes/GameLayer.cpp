/*
 * Runs the play screen's layer. init builds the widgets from the layout file picked by
 * cxLayoutType, checks the pictures it will need, and places two animated touch hints. The
 * constructor creates a Box2D world with side walls, a contact listener and a debug drawer. Every
 * body carries a heap BodyType tag that destroyBody, or the destructor for bodies still left,
 * deletes before the body goes. onEnter adds the hero, the first floor row and the backgrounds and
 * schedules tick; onExit removes them again. Pause stops tick; continue restarts it 0.3 s later
 * through a retained pending action.
 */
#include "Classes/GameLayer.h"

#include "Classes/AppOrlune.h"
#include "Classes/BodyType.h"
#include "Classes/GLESDebugDraw.h"
#include "Classes/GameRandom.h"
#include "Classes/GameUtils.h"
#include "Classes/Hero.h"
#include "Classes/ScreenLayout.h"
#include "Classes/SoundEffect.h"
#include "Classes/VisibleArea.h"
#include "Classes/cxContactListener.h"
#include "extensions/widgets/Button.h"
#include "extensions/widgets/Label.h"
#include "extensions/widgets/TouchGroup.h"
#include "kiln/actions/KLActionInstant.h"
#include "kiln/actions/KLActionInterval.h"
#include "kiln/actions/KLActionSequence.h"
#include "kiln/core/KLDirector.h"
#include "kiln/gl/klGLStateCache.h"
#include "kiln/kazmath/kmGLMatrix.h"
#include "kiln/platform/KLCommon.h"
#include "kiln/sprites/KLAnimation.h"
#include "kiln/textures/KLTextureCache.h"

#include <cstdio>
#include <cstdlib>

using namespace kiln;
using kiln::ui::Button;
using kiln::ui::Label;
using kiln::ui::TouchGroup;
using kiln::ui::Widget;

namespace
{

const char* const kPlayLayouts[] = {"layer/play1.json", "layer/play2.json", "layer/play3.json"};
// The jump hint's looping animation carries this tag.
const int kJumpHintActionTag = 100;

const char* const kDownHintFrames[] = {
    "resource/image/ui_game_button_down.png",  "resource/image/ui_game_button_down2.png",
    "resource/image/ui_game_button_down3.png", "resource/image/ui_game_button_down4.png",
    "resource/image/ui_game_button_down5.png", "resource/image/ui_game_button_down6.png",
};
const char* const kJumpHintFrames[] = {
    "resource/image/ui_game_button_jump2.png", "resource/image/ui_game_button_jump3.png",
    "resource/image/ui_game_button_jump4.png", "resource/image/ui_game_button_jump5.png",
    "resource/image/ui_game_button_jump6.png",
};
// Pictures the play screen loads without a check of its own: the ceiling and the hints' looks.
const char* const kPlayPictures[] = {
    "resource/image/game_celling.png",
    "resource/image/ui_game_button_background.png",
    "resource/image/ui_game_button_jump1.png",
    "resource/image/ui_game_button_stop.png",
};

// The enemies' looks, each loaded when a row first needs it.
const char* const kEnemyPictures[] = {
    "resource/image/img_play_enemy_1.png", "resource/image/img_play_enemy_2.png", "resource/image/img_play_enemy_3.png",
    "resource/image/img_play_enemy_4.png", "resource/image/img_play_enemy_5.png",
};

// Languages 7 and 9 get the first font and every other language the second.
const char* labelFont(int language)
{
    return (language == 7 || language == 9) ? "MicrosoftYaHei" : "JLinXin regular";
}

// The extra retain keeps the sprite alive after it leaves the layer, until dropSprite releases it
// in onExit.
KLSprite* retainedSprite(const char* file)
{
    KLSprite* sprite = KLSprite::create(file);
    if (sprite != nullptr)
    {
        sprite->retain();
    }
    return sprite;
}

void dropSprite(KLSprite*& sprite)
{
    if (sprite != nullptr)
    {
        sprite->release();
        sprite = nullptr;
    }
}

KLAnimate* loopedAnimation(const char* const* frames, int count)
{
    KLAnimation* animation = KLAnimation::create();
    for (int i = 0; i < count; ++i)
    {
        animation->addSpriteFrameWithFileName(frames[i]);
    }
    // Frames change every 0.1 s. The loop count is the largest unsigned 32-bit value, and the
    // original frame is restored when the action stops.
    animation->setDelayPerUnit(0.1f);
    animation->setRestoreOriginalFrame(true);
    animation->setLoops(0xFFFFFFFF);
    return KLAnimate::create(animation);
}

// Returns null when no widget has that name or the widget is of another type; callers test for
// that.
template <class T> T* widgetAs(TouchGroup* group, const char* name)
{
    return dynamic_cast<T*>(group->getWidgetByName(name));
}

} // namespace

GameLayer::GameLayer(GameScene* scene) : gameScene(scene)
{
    setTouchEnabled(true);
    setAccelerometerEnabled(true);
    // The world exists before init and onEnter run, so both can create bodies.
    initPhysics();
}

GameLayer::~GameLayer()
{
    if (pendingStart != nullptr)
    {
        pendingStart->release();
    }
    // The shards' bodies (and any the stage exit left) still carry their tags.
    for (b2Body* body = world->GetBodyList(); body != nullptr; body = body->GetNext())
    {
        // Tags are read through the live bodies, so they are deleted before the world that owns
        // the bodies. Wall bodies have no tag, and deleting their null is harmless.
        delete BodyType::of(body);
    }
    delete world;
    delete contactListener;
    delete debugDraw;
    if (uiLayer != nullptr)
    {
        uiLayer->release();
    }
}

GameLayer* GameLayer::create(GameScene* scene)
{
    GameLayer* layer = new GameLayer(scene);
    if (!layer->init())
    {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool GameLayer::init()
{
    if (!KLLayer::init())
    {
        return false;
    }
    uiLayer = TouchGroup::create();
    uiLayer->retain();
    // Only layout types 1 to 3 have a layout file; type 2 loads "layer/play2.json". Any other
    // value leaves the UI layer without widgets, and every lookup below then finds nothing.
    if (cxLayoutType >= 1 && cxLayoutType <= 3)
    {
        uiLayer->addWidget(requiredScreen(kPlayLayouts[cxLayoutType - 1]));
    }
    // At z-order 12 the UI sits above the hero at 10 but below the hints at 99 and 100.
    addChild(uiLayer, 12);
    // A hint's frame, the stop look or a background missing later would leave them blank; an
    // enemy's or a shard's would stop the run mid-game or at the death.
    requirePictures(kPlayPictures);
    requirePictures(kDownHintFrames);
    requirePictures(kJumpHintFrames);
    requirePictures(kEnemyPictures);
    requirePictures(kDeathShardPictures);
    requireBackgroundPictures();

    const int language = Hero::getInstance()->returnCurLanguage();
    // The score label is found by the widget name "25" and starts at "0".
    scoreLabel = widgetAs<Label>(uiLayer, "25");
    if (scoreLabel != nullptr)
    {
        scoreLabel->setText("0");
        scoreLabel->setFontName(labelFont(language));
    }
    pauseButton = widgetAs<Button>(uiLayer, "ui_normal_button_pause");
    if (pauseButton != nullptr)
    {
        pauseButton->addTouchEventListener(this, touchevent_selector(GameLayer::onPauseButton));
    }
    returnButton = widgetAs<Button>(uiLayer, "ui_pause_button_return");
    if (returnButton != nullptr)
    {
        returnButton->addTouchEventListener(this, touchevent_selector(GameLayer::onReturnButton));
        // Return and continue start hidden and disabled; onPauseButton shows them.
        returnButton->disable();
        returnButton->setVisible(false);
    }
    continueButton = widgetAs<Button>(uiLayer, "ui_pause_button_continue");
    if (continueButton != nullptr)
    {
        continueButton->addTouchEventListener(this, touchevent_selector(GameLayer::onContinueButton));
        continueButton->disable();
        continueButton->setVisible(false);
    }

    const KLSize visible = KLDirector::sharedDirector()->getVisibleSize();
    const KLPoint origin = KLDirector::sharedDirector()->getVisibleOrigin();
    // A quarter of the visible width sets both the hints' inset from the corners and their size.
    // With a visible width of 960, q is 240, and a down hint 120 points wide gets a scale of 2.
    const float q = visible.width / 4;
    const KLPoint downAt(origin.x + q, origin.y + q);
    const KLPoint jumpAt(origin.x + visible.width - q, origin.y + q);
    // The jump hint reuses the down hint's scale, and stays at 1 if the down picture could not be
    // made.
    float s = 1;
    downHint = retainedSprite("resource/image/ui_game_button_down.png");
    if (downHint != nullptr)
    {
        s = q / downHint->getContentSize().width;
        downHint->setScale(s);
        downHint->setPosition(downAt);
        addChild(downHint, 100);
    }
    downHintBack = retainedSprite("resource/image/ui_game_button_background.png");
    if (downHintBack != nullptr)
    {
        downHintBack->setPosition(downAt);
        // Backgrounds are 1.2 times the hint's scale and drawn at z 99, just below the hints at
        // 100.
        downHintBack->setScale(s * 1.2f);
        addChild(downHintBack, 99);
    }
    jumpHint = retainedSprite("resource/image/ui_game_button_jump1.png");
    if (jumpHint != nullptr)
    {
        jumpHint->setScale(s);
        jumpHint->setPosition(jumpAt);
        addChild(jumpHint, 100);
    }
    jumpHintBack = retainedSprite("resource/image/ui_game_button_background.png");
    if (jumpHintBack != nullptr)
    {
        jumpHintBack->setPosition(jumpAt);
        jumpHintBack->setScale(s * 1.2f);
        addChild(jumpHintBack, 99);
    }
    for (const char* name : {"Button_left", "Button_right"})
    {
        if (Widget* widget = uiLayer->getWidgetByName(name))
        {
            // These layout buttons are disabled and play no part here.
            widget->disable();
        }
    }
    showDownHint(0);
    showJumpHint();
    localizeContinueLabel();
    return true;
}

void GameLayer::showDownHint(int state)
{
    if (downHint == nullptr)
    {
        return;
    }
    if (state == 0)
    {
        downHint->runAction(loopedAnimation(kDownHintFrames, 6));
    }
    else if (state == 1)
    {
        // The stop picture replaces the down hint's texture; the texture cache loads the file only
        // once.
        KLTexture2D* texture = KLTextureCache::sharedTextureCache()->addImage("resource/image/ui_game_button_stop.png");
        if (texture != nullptr)
        {
            downHint->setTexture(texture);
        }
    }
}

void GameLayer::showJumpHint()
{
    if (jumpHint == nullptr)
    {
        return;
    }
    KLAnimate* animate = loopedAnimation(kJumpHintFrames, 5);
    animate->setTag(kJumpHintActionTag);
    jumpHint->runAction(animate);
}

void GameLayer::localizeContinueLabel()
{
    Label* label = widgetAs<Label>(uiLayer, "CONTINUE");
    if (label == nullptr)
    {
        return;
    }
    Hero* player = Hero::getInstance();
    const int language = player->returnCurLanguage();
    // Text 10 is used only when it is not empty; otherwise the layout's own caption stays.
    const std::string text = player->localizedText(10);
    if (!text.empty())
    {
        label->setText(text);
    }
    label->setFontName(labelFont(language));
    switch (language)
    {
    case 1:
    case 5:
        label->setFontSize(100);
        break;
    case 7:
        label->setFontSize(90);
        break;
    case 9:
        // Language 9 gets size 100 on layout 2 and 110 on the other layouts.
        label->setFontSize(cxLayoutType == 2 ? 100 : 110);
        break;
    default:
        break;
    }
}

void GameLayer::setHintsVisible(bool visible)
{
    // Both hints and both of their backgrounds share the same visibility.
    for (KLSprite* sprite : {downHint, jumpHint, downHintBack, jumpHintBack})
    {
        if (sprite != nullptr)
        {
            sprite->setVisible(visible);
        }
    }
}

void GameLayer::onPauseButton(KLObject* /*sender*/, ui::WidgetTouchEventType /*type*/)
{
    if (pauseButton != nullptr)
    {
        pauseButton->setVisible(false);
        pauseButton->disable();
    }
    for (Button* button : {returnButton, continueButton})
    {
        if (button != nullptr)
        {
            button->setVisible(true);
            button->active();
        }
    }
    setHintsVisible(false);
    // A continue pressed just before would otherwise restart the tick under the pause menu.
    dropPendingStart();
    // Unscheduling tick freezes the game while the pause menu shows; running records that state
    // for keyBackClicked.
    stopTick();
}

void GameLayer::dropPendingStart()
{
    if (pendingStart != nullptr)
    {
        stopAction(pendingStart);
        pendingStart->release();
        pendingStart = nullptr;
    }
}

void GameLayer::onContinueButton(KLObject* /*sender*/, ui::WidgetTouchEventType /*type*/)
{
    if (pauseButton != nullptr)
    {
        pauseButton->setVisible(true);
        pauseButton->active();
    }
    if (returnButton != nullptr)
    {
        returnButton->setVisible(false);
        returnButton->disable();
    }
    setHintsVisible(true);
    if (continueButton != nullptr)
    {
        continueButton->setVisible(false);
        continueButton->disable();
    }
    // A tap reaches this handler on touch began and again on ended (and on each move): only
    // the newest restart stays queued, so a pause can always find and drop it.
    dropPendingStart();
    // The restart waits 0.3 s so the game does not resume under the finger that pressed continue.
    pendingStart = runAction(KLSequence::create(
        KLDelayTime::create(0.3f), KLCallFunc::create(this, callfunc_selector(GameLayer::startTick)), nullptr));
    // The action is retained so that dropPendingStart or onExit can still stop and release it
    // after runAction hands it over.
    pendingStart->retain();
}

void GameLayer::onReturnButton(KLObject* /*sender*/, ui::WidgetTouchEventType /*type*/)
{
    AppOrlune::sharedAppOrlune()->backToStartScene();
}

void GameLayer::keyBackClicked()
{
    // Back pauses a running game and resumes a paused one, using the same handlers as the buttons.
    if (running)
    {
        onPauseButton(nullptr, ui::WIDGET_TOUCH_BEGAN);
    }
    else
    {
        onContinueButton(nullptr, ui::WIDGET_TOUCH_ENDED);
    }
}

void GameLayer::stopTick()
{
    unschedule(schedule_selector(GameLayer::tick));
    running = false;
}

void GameLayer::startTick()
{
    // The delayed action has done its work once this runs, so the reference held for it is let go.
    if (pendingStart != nullptr)
    {
        pendingStart->release();
        pendingStart = nullptr;
    }
    schedule(schedule_selector(GameLayer::tick));
    running = true;
}

void GameLayer::onEnter()
{
    KLLayer::onEnter();
    fitCaption(widgetAs<Label>(uiLayer, "CONTINUE"));
    const KLPoint centre = VisibleArea::center();
    // The hero starts a quarter of the design height to the right of the visible centre.
    createHero(KLPoint(centre.x + cxDesignHeight / 4, centre.y));
    schedule(schedule_selector(GameLayer::tick));
    setTouchEnabled(true);
    setKeypadEnabled(true);
    createFloorRow(1);
    createBackgrounds();
    // The first direction is 0 or 1, drawn from gameRand, and is recorded as both current and
    // saved.
    direction = savedDirection = static_cast<unsigned char>(gameRand() % 2);
    downTouchPoint = KLPointZero;
    jumpTouchPoint = KLPointZero;
}

void GameLayer::onExit()
{
    // Stopping all actions first keeps a pending restart from calling startTick after the layer
    // has left.
    stopAllActions();
    if (pendingStart != nullptr)
    {
        pendingStart->release();
        pendingStart = nullptr;
    }
    SoundEffect::getInstance()->stopAllEffects();
    setTouchEnabled(false);
    unschedule(schedule_selector(GameLayer::tick));
    // The hero, the floors and the enemies go before the sprites below are dropped; each removal
    // deletes a body and its tag.
    destroyHero();
    destroyAllFloors();
    destroyAllEnemies();
    for (KLSprite** sprite : {&backgroundA1, &backgroundA2, &backgroundB1, &backgroundB2, &ceiling, &downHint,
                              &jumpHint, &downHintBack, &jumpHintBack})
    {
        dropSprite(*sprite);
    }
    KLLayer::onExit();
}

void GameLayer::draw()
{
    KLLayer::draw();
    klGLEnableVertexAttribs(kKLVertexAttribFlag_Position);
    // The debug shapes are drawn with the layer's current matrix, pushed and popped so the
    // engine's stack is left as it was.
    kmGLPushMatrix();
    world->DebugDraw();
    kmGLPopMatrix();
}

void GameLayer::initPhysics()
{
    // Gravity points down and grows with cxScale, the same factor that sizes the hero.
    world = new b2World(b2Vec2(0, -3.6f * cxScale));
    world->SetAllowSleeping(true);
    world->SetContinuousPhysics(true);
    contactListener = new cxContactListener();
    world->SetContactListener(contactListener);

    b2BodyDef wallDef;
    // A default body definition makes the walls static and untagged, so BodyType::of reports null
    // for them.
    b2Body* walls = world->CreateBody(&wallDef);
    const float ratio = 32;
    // 32 points per metre; a point at (64, 320) becomes (2, 10) m.
    auto metres = [ratio](const KLPoint& p) { return b2Vec2(p.x / ratio, p.y / ratio); };
    b2EdgeShape edge;
    // Two-sided edges along the visible left and right borders keep bodies on screen sideways;
    // there is no floor or ceiling edge.
    edge.SetTwoSided(metres(VisibleArea::leftTop()), metres(VisibleArea::leftBottom()));
    walls->CreateFixture(&edge, 0);
    edge.SetTwoSided(metres(VisibleArea::rightBottom()), metres(VisibleArea::rightTop()));
    walls->CreateFixture(&edge, 0);

    debugDraw = new GLESDebugDraw(ratio);
    world->SetDebugDraw(debugDraw);
    // Only shapes are drawn, not joints, boxes or centres of mass.
    debugDraw->SetFlags(b2Draw::e_shapeBit);
}

KLPhysicsSprite* GameLayer::requiredSprite(const char* fileName)
{
    KLPhysicsSprite* sprite = KLPhysicsSprite::create(fileName);
    if (sprite == nullptr)
    {
        // When the picture cannot be made, its name goes to stopForUnusablePicture and create's
        // result is returned as it is.
        stopForUnusablePicture(fileName);
    }
    return sprite;
}

b2Body* GameLayer::createTaggedBody(b2BodyType type, int kind, unsigned char sub, int floor)
{
    b2BodyDef def;
    def.type = type;
    // The tag is heap memory owned by the body's user data, and is freed in destroyBody or in the
    // destructor.
    def.userData.pointer = reinterpret_cast<uintptr_t>(BodyType::create(kind, sub, floor));
    return world->CreateBody(&def);
}

// A dynamic body whose fixtures have no density gets no mass from Box2D 2.4 and then ignores
// gravity; the hero and the shards are made that way and must fall, so they weigh one unit
// without rotational inertia (they never turn).
void GameLayer::giveUnitMass(b2Body* body)
{
    if (body->GetMass() == 0)
    {
        b2MassData mass;
        mass.mass = 1;
        mass.center = b2Vec2(0, 0);
        mass.I = 0;
        body->SetMassData(&mass);
    }
}

void GameLayer::destroyBody(b2Body* body)
{
    // The tag is read through the body, so it must be deleted before DestroyBody frees that body.
    delete BodyType::of(body);
    world->DestroyBody(body);
}

void GameLayer::removeSprite(KLPhysicsSprite* sprite)
{
    destroyBody(sprite->getBody());
    removeChild(sprite, true);
    // This release balances the retain the creator took, as createHero does, after the parent has
    // let go of its reference.
    sprite->release();
}

void GameLayer::createHero(const KLPoint& p)
{
    hero = requiredSprite("resource/image/anm_play_player.png");
    b2Body* body = createTaggedBody(b2_dynamicBody, BODY_HERO, 0, 0);
    b2CircleShape circle;
    // The circle is 1 × cxScale m across, which at 32 points per metre is 32 × cxScale points, the
    // height the scale below gives the picture.
    circle.m_radius = 0.5f * cxScale;
    b2FixtureDef fixture;
    fixture.shape = &circle;
    fixture.friction = 0.3f;
    body->CreateFixture(&fixture);
    giveUnitMass(body);
    hero->setScale(cxScale * 32 / hero->getContentSize().height);
    hero->setBody(body);
    hero->setPtmRatio(32);
    hero->setPosition(p);
    addChild(hero, 10);
    hero->retain();
}

void GameLayer::destroyHero()
{
    if (hero == nullptr)
    {
        return;
    }
    removeSprite(hero);
    hero = nullptr;
}

void GameLayer::destroyAllFloors()
{
    for (auto& entry : floorPieces)
    {
        // Only rows holding exactly three pieces have them removed, keys 0 to 2; the map is then
        // emptied either way.
        if (entry.second.size() == 3)
        {
            for (int key = 0; key < 3; ++key)
            {
                removeSprite(entry.second[key]);
            }
        }
    }
    floorPieces.clear();
}

void GameLayer::destroyAllEnemies()
{
    for (auto& entry : floorEnemies)
    {
        for (auto& enemy : entry.second)
        {
            // Each enemy of each floor row is removed along with its body and tag.
            removeSprite(enemy.second);
        }
    }
    floorEnemies.clear();
}
