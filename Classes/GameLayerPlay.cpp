// The play tick, the scenery, the touch controls and the end of a game.

#include "Classes/BodyType.h"
#include "Classes/GameLayer.h"
#include "Classes/GameRandom.h"
#include "Classes/GameScene.h"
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
#include "kiln/base/KLSet.h"
#include "kiln/core/KLDirector.h"
#include "kiln/input/KLTouch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace kiln;

namespace
{

// A frame up to one and a half normal frames long (a frame a little late) is one step of play.
constexpr float kLongFrame = 1.5f;
// Four steps of a normal frame, 2/15 s at 30 frames a second, is less than a player takes to
// react to what they see.
constexpr long kMostStepsInAFrame = 4;

// The hero's walking states, as kept in direction. While direction is STOPPED, savedDirection
// holds the walking state that resumeHero restores and that turns at walls and obstacles change.
enum : unsigned char
{
    WALK_LEFT = 0,
    WALK_RIGHT = 1,
    STOPPED = 2,
};

// A point reads as set only when both coordinates are nonzero, so resetting a touch point to
// KLPointZero, as releaseDownTouch does, marks it unset.
bool isSet(const KLPoint& p)
{
    return p.x != 0 && p.y != 0;
}

KLSprite* backgroundSprite(char layer)
{
    char name[64];
    // Picks variant 1 to 3 of the layer's picture, so each call draws one number from gameRand.
    // The order of these draws is part of the sequence that the rows' layout then takes from.
    std::snprintf(name, sizeof name, "resource/image/ui_background_%c%d.png", layer, gameRand() % 3 + 1);
    KLSprite* sprite = KLSprite::create(name);
    if (sprite != nullptr)
    {
        // Anchored at the bottom-left corner, so a picture's position is its bottom edge, which
        // scrollPair measures heights up from.
        sprite->setAnchorPoint(KLPoint(0, 0));
    }
    return sprite;
}

} // namespace

// ---- Backgrounds --------------------------------------------------------------------------

void GameLayer::createBackgrounds()
{
    // Slots 0 and 1 are the A pair and slots 2 and 3 the B pair, filled in that order with one
    // draw each. k is taken from the first picture so that its width fills the design width, and h
    // from the second picture's unscaled height; both pairs use them. Example: a 320-wide,
    // 480-tall picture on a 640-wide design gives k = 2, so odd slots go to y = 958 and overlap
    // the 960-tall picture below by 2 points. A missing picture leaves its slot null, and
    // scrollPair then skips that pair.
    const float W = cxDesignWidth;
    float k = 1;
    float h = 0;
    KLSprite** slots[4] = {&backgroundA1, &backgroundA2, &backgroundB1, &backgroundB2};
    for (int i = 0; i < 4; ++i)
    {
        KLSprite* sprite = backgroundSprite(i < 2 ? 'A' : 'B');
        if (sprite == nullptr)
        {
            continue;
        }
        if (i == 0)
        {
            k = W / sprite->getContentSize().width;
        }
        if (i == 1)
        {
            h = sprite->getContentSize().height;
        }
        sprite->setPosition(i % 2 == 0 ? VisibleArea::leftBottom() : KLPoint(0, h * k - 2));
        addChild(sprite, 1);
        sprite->setScale(k);
        // Retained so the slot keeps the picture. scrollPair reuses these same four sprites,
        // reloading them rather than replacing them.
        sprite->retain();
        *slots[i] = sprite;
    }
    // Scaled to the design width and hung from the screen's top at z 11, above the backgrounds (z
    // 1) and the rows (z 10). Its scaled height also sets the line that playStep treats as a hit.
    ceiling = KLSprite::create("resource/image/game_celling.png");
    if (ceiling != nullptr)
    {
        ceiling->setScale(W / ceiling->getContentSize().width);
        ceiling->setAnchorPoint(KLPoint(0, 1));
        ceiling->setPosition(VisibleArea::leftTop());
        addChild(ceiling, 11);
        ceiling->retain();
    }
}

void GameLayer::reloadBackground(KLSprite* sprite, char layer)
{
    char name[64];
    std::snprintf(name, sizeof name, "resource/image/ui_background_%c%d.png", layer, gameRand() % 3 + 1);
    // The sprite is reinitialized in place with a new draw, so its slot and parent stay the same;
    // the anchor is set again after the reload.
    sprite->initWithFile(name);
    sprite->setAnchorPoint(KLPoint(0, 0));
}

void GameLayer::scrollPair(KLSprite*& one, KLSprite*& two, float step, char layer, float farScale)
{
    // Nothing moves unless both pictures of the pair exist.
    if (one == nullptr || two == nullptr)
    {
        return;
    }
    one->setPositionY(one->getPositionY() + step);
    two->setPositionY(two->getPositionY() + step);
    // A picture wraps to the other side of its partner when the pair would otherwise leave the
    // screen bare: moving down, once the upper picture's top comes below the screen's top, the
    // lower one goes on top of it; moving up, once the lower picture's bottom comes above the
    // screen's bottom, the upper one goes under it. Each picture is at least a screen tall, so
    // the one that wraps has left the screen by then, but for the 2 points where the pictures
    // overlap. Wrapping no sooner keeps a one-frame bump against the drift (a landing gives the
    // hero a frame of upward speed) from sending a picture back and forth, with a new draw each
    // time. Going under, a picture keeps its variant and draws no number, so that the draws, and
    // with them the rows a seed lays out, stay those of the wraps on top. Placed against the
    // other's new place, the pictures overlap by 2 points whatever the step; each wraps at most
    // once a frame.
    const float bottom = VisibleArea::leftBottom().y;
    const float top = VisibleArea::leftTop().y;
    // The pair is sorted again on each pass, since a wrap swaps which picture is lower; the loop
    // ends as soon as no wrap is due.
    for (int wraps = 0; wraps < 2; ++wraps)
    {
        KLSprite* lower = one->getPositionY() <= two->getPositionY() ? one : two;
        KLSprite* upper = lower == one ? two : one;
        // The test uses the upper picture's own scale, and the placement uses the far pair's
        // scale. Example: going down with the top at 960, an upper picture 480 tall at scale 2
        // sitting at y = -5 ends at 955. So the lower picture is reloaded and put at -5 + 960 - 2
        // = 953.
        if (step < 0 && upper->getPositionY() + upper->getContentSize().height * upper->getScaleY() < top)
        {
            reloadBackground(lower, layer);
            lower->setPosition(
                KLPoint(upper->getPositionX(), upper->getPositionY() + upper->getContentSize().height * farScale - 2));
        }
        else if (step > 0 && lower->getPositionY() > bottom)
        {
            upper->setPosition(
                KLPoint(lower->getPositionX(), lower->getPositionY() - upper->getContentSize().height * farScale + 2));
        }
        else
        {
            return;
        }
    }
}

void GameLayer::scrollBackgrounds(float dt)
{
    // The hero's vertical speed picks the drift. The hero must exist, which playStep checks before
    // calling.
    const float vy = hero->getBody()->GetLinearVelocity().y;
    // A slow downward drift, half again as fast when the hero rises and turned upward when it
    // falls. Example: with a 960-tall design and dt = 1/30, d is -1.152 at rest, -1.728 rising and
    // +1.728 falling.
    float d = -0.036f * cxDesignHeight * dt;
    if (vy > 0)
    {
        d = 1.5f * d;
    }
    else if (vy < 0)
    {
        d = -1.5f * d;
    }
    const float farScale = backgroundA2 != nullptr ? backgroundA2->getScale() : 1;
    scrollPair(backgroundA1, backgroundA2, d, 'A', farScale);
    // The B pair moves twice as far as the A pair, and both wrap using the A pair's scale.
    scrollPair(backgroundB1, backgroundB2, 2 * d, 'B', farScale);
}

// ---- Tick ---------------------------------------------------------------------------------

const GameLayer::Row* GameLayer::heroRow() const
{
    // Returns the row the hero is on, or null when floorPieces holds no row for curFloor.
    auto found = floorPieces.find(curFloor);
    return found == floorPieces.end() ? nullptr : &found->second;
}

// Key 0 is the left platform and key 2 the block, which createFloorRow places right after the left
// platform, so the block runs from w0 to w0 + w2. Example: w0 = 200 and w2 = 120 give [210, 310].
// Both values are truncated to int.
bool GameLayer::blockSpan(const Row& row, int* blockStart, int* blockEnd) const
{
    if (row.size() != 3)
    {
        return false;
    }
    const float w0 = row.at(0)->getContentSize().width * row.at(0)->getScaleX();
    const float w2 = row.at(2)->getContentSize().width * row.at(2)->getScaleX();
    *blockStart = static_cast<int>(w0 + 10);
    *blockEnd = static_cast<int>(w0 + w2 - 10);
    return true;
}

void GameLayer::turnHero(unsigned char toward)
{
    // A stopped hero keeps standing; only the direction it will resume in changes.
    if (direction == STOPPED)
    {
        savedDirection = toward;
    }
    else
    {
        direction = toward;
    }
}

void GameLayer::walkHero(float speed)
{
    b2Body* body = hero->getBody();
    b2Vec2 v = body->GetLinearVelocity();
    // The horizontal speed is the step's point speed times 1.15 / 6.5. The vertical speed is kept,
    // so jumps and falls go on.
    const float walk = speed * 1.15f / 6.5f;
    v.x = direction == WALK_LEFT ? -walk : direction == WALK_RIGHT ? walk : 0;
    if (holdOnBlock)
    {
        v.x = 0;
    }
    body->SetLinearVelocity(v);
}

void GameLayer::turnAtWalls(const KLPoint& p)
{
    const float w = hero->getContentSize().width * hero->getScaleX();
    // These are the hero's centre x when its edge meets a screen side, truncated to int. A centre
    // within 1 point of either one turns the hero away from that side.
    const int left = static_cast<int>(VisibleArea::left().x + w / 2);
    const int right = static_cast<int>(VisibleArea::right().x - w / 2);
    if (p.x - left >= -1 && p.x - left <= 1)
    {
        turnHero(WALK_RIGHT);
    }
    else if (p.x - right >= -1 && p.x - right <= 1)
    {
        turnHero(WALK_LEFT);
    }
}

void GameLayer::updateHints(const KLPoint& p)
{
    // Hints run only for the first scores; from 5 on, nothing here runs.
    if (score >= 5)
    {
        return;
    }
    const Row* row = heroRow();
    int blockStart = 0;
    int blockEnd = 0;
    if (row != nullptr && blockSpan(*row, &blockStart, &blockEnd))
    {
        // Outside the block the hint is shown in state 1 on every step. Back over the block, state
        // 0 is shown once, and not again until the hero has left the block.
        if (p.x < blockStart || p.x > blockEnd)
        {
            showDownHint(1);
            downHintStopped = true;
        }
        else if (downHintStopped)
        {
            showDownHint(0);
            downHintStopped = false;
        }
    }
    // At score 4, each of the four hint sprites that exists is faded out over 0.4 s.
    if (score == 4)
    {
        for (KLSprite* sprite : {downHint, downHintBack, jumpHint, jumpHintBack})
        {
            if (sprite != nullptr)
            {
                sprite->runAction(KLFadeOut::create(0.4f));
            }
        }
    }
}

void GameLayer::turnAtObstacle(const KLPoint& p)
{
    // Only a side contact reported by the contact listener is handled. The flag is cleared either
    // way, so each report is handled once.
    if (!contactListener->side)
    {
        return;
    }
    // The hero turns only when its centre is less than 8 points above the contact point. While the
    // hero is stopped, the saved direction is the one reversed.
    if (p.y - contactListener->sideContactPoint.y < 8)
    {
        unsigned char& turned = direction == STOPPED ? savedDirection : direction;
        if (turned == WALK_RIGHT)
        {
            turned = WALK_LEFT;
        }
        else if (turned == WALK_LEFT)
        {
            turned = WALK_RIGHT;
        }
    }
    contactListener->side = false;
}

void GameLayer::moveCurrentEnemy(float speed)
{
    // Only the current row's enemy under key 100 moves; addEnemy's callers put the moving-type
    // enemy there.
    auto floor = floorEnemies.find(curFloor);
    if (floor == floorEnemies.end())
    {
        return;
    }
    auto found = floor->second.find(100);
    if (found == floor->second.end() || found->second == nullptr)
    {
        return;
    }
    KLPhysicsSprite* e = found->second;
    const float W = cxDesignWidth;
    const float es = speed * 0.8f;
    const KLPoint q = e->getPosition();
    int t = e->getTag();
    // A marker report flips the enemy's direction, which is kept in the tag's sign (positive walks
    // right), but only when the report is for the current floor. The report is cleared whatever
    // its floor.
    if (contactListener->markerHit)
    {
        if (contactListener->markerFloor == curFloor)
        {
            t = -t;
            e->setTag(t);
            e->setFlipX(t <= 0);
        }
        contactListener->markerHit = false;
        contactListener->markerFloor = 0;
    }
    b2Body* body = e->getBody();
    // An enemy whose centre is back inside the screen is enabled again.
    if (q.x > 0 && q.x < W && !body->IsEnabled())
    {
        body->SetEnabled(true);
    }
    // Half of a 32-point enemy at the screen's scale. The enemy is carried by setting its place,
    // 0.8 times the hero's speed per step. Within half a width of the edge ahead its body is
    // disabled, and once it is fully past that edge it is put just outside the other side.
    // Example: with W = 640, cxScale 2 and half = 32, an enemy walking right is disabled from x =
    // 608 and moved to -32 at x = 672.
    const float half = cxScale * 32 / 2;
    if (t > 0)
    {
        e->setPosition(KLPoint(q.x + es, q.y));
        if (q.x + es >= W - half)
        {
            body->SetEnabled(false);
        }
        if (q.x + es >= W + half)
        {
            e->setPosition(KLPoint(-half, q.y));
        }
    }
    else
    {
        e->setPosition(KLPoint(q.x - es, q.y));
        if (q.x - es <= half)
        {
            body->SetEnabled(false);
        }
        if (q.x - es <= -half)
        {
            e->setPosition(KLPoint(W + half, q.y));
        }
    }
}

float GameLayer::scrollDistance(float dt) const
{
    // Rows normally rise by 0.06 H per second, and faster the lower the hero's row is: 20 times as
    // fast below a quarter of the screen, 10 times below 0.4 of it. Example: with H = 960 and dt =
    // 1/30, that is 1.92, 38.4 or 19.2 points. With no hero row, the rows rise at 0.12 H per
    // second, or stop while curFloor is 5.
    const float H = cxDesignHeight;
    const Row* row = heroRow();
    if (row == nullptr || row->empty())
    {
        return curFloor == 5 ? 0.0f : 0.12f * H * dt;
    }
    // The height of the row's first stored piece, key 0, truncated to int; all three pieces share
    // this height.
    const int y = static_cast<int>(row->begin()->second->getPositionY());
    if (y < 0.25 * H)
    {
        return static_cast<float>(0.06 * H * dt * 20);
    }
    if (y < 0.4 * H)
    {
        return static_cast<float>(0.06 * H * dt * 10);
    }
    return static_cast<float>(0.06 * H * dt);
}

void GameLayer::scrollRows(float d)
{
    const float H = cxDesignHeight;
    int newestHeight = 0;
    // Every row is moved together with its enemies. A row whose first piece reaches 48 points
    // below the design top is removed, pieces and enemies alike, and erase hands back the next row
    // so the walk goes on.
    for (auto it = floorPieces.begin(); it != floorPieces.end();)
    {
        const int floor = it->first;
        moveFloor(floor, d);
        moveEnemies(floor, d);
        const int y = it->second.empty() ? 0 : static_cast<int>(it->second.begin()->second->getPositionY());
        if (floor == newestFloor)
        {
            newestHeight = y;
        }
        if (y >= H - 48)
        {
            destroyFloorEnemies(floor);
            for (int key = 0; key < 3; ++key)
            {
                auto piece = it->second.find(key);
                if (piece != it->second.end())
                {
                    removeSprite(piece->second);
                }
            }
            it = floorPieces.erase(it);
            continue;
        }
        ++it;
    }
    // Once the newest row has risen to 50, a new row is made under it. Example: with H = 960,
    // later rows start at y = 16 - (192 - 50) = -126, so rows end up about 0.2 H - 16 = 176 points
    // apart.
    if (newestHeight >= 50)
    {
        ++newestFloor;
        createFloorRow(newestFloor);
    }
}

void GameLayer::tick(float dt)
{
    // Play moves by steps of about a normal frame. A frame that took longer (a display that
    // stalled, a busy machine, a debugger's pause, a stop) is played as steps of a normal frame's
    // length, at most kMostStepsInAFrame, and the rest is dropped: one step of the whole time
    // carried the rows past a hero held still and walked a hero seconds along at once, further
    // than the physics step follows. So a machine that misses frames keeps the game's pace, one
    // slower than that plays slower, and no stall carries play further than the player could
    // have answered it.
    const float normal = static_cast<float>(KLDirector::sharedDirector()->getAnimationInterval());
    // A normal frame is played as one step of its own length. So is any frame when the director
    // reports no positive interval.
    if (!(normal > 0) || !(dt > kLongFrame * normal))
    {
        playStep(dt);
        return;
    }
    // Example at 30 frames a second: dt = 0.06 plays 2 steps of 1/30, dt = 0.1 plays 3, and a 1 s
    // stall plays 4. dt = 0.05 is not over 1.5 frames, so it plays once with its own length.
    const long steps = std::min(std::lround(dt / normal), kMostStepsInAFrame);
    for (long i = 0; i < steps; ++i)
    {
        playStep(normal);
    }
}

void GameLayer::playStep(float dt)
{
    // The world steps by a fixed 0.2 whatever dt is, and it does so before the running check. So
    // bodies left after the hero is gone, such as the death shards, go on moving.
    world->Step(0.2f, 8, 1);
    world->ClearForces();
    if (!running || hero == nullptr)
    {
        return;
    }
    // The walking speed in points for this step: 0.48 of the design width per second, plus a
    // quarter at scale 2. Example: W = 640 and dt = 1/30 give 10.24, or 12.8 at scale 2.
    float speed = 0.48f * cxDesignWidth * dt;
    if (cxScale == 2)
    {
        speed *= 1.25f;
    }
    // A block broken here sets holdOnBlock before walkHero runs, so the hero gets no horizontal
    // speed in the same step.
    dropThrough();
    walkHero(speed);
    const KLPoint p = hero->getPosition();
    turnAtWalls(p);
    // Reaching the ceiling's lower edge counts as a hit. It is handled together with any contact
    // hit at the end of the step.
    if (ceiling != nullptr && p.y >= cxDesignHeight - ceiling->getContentSize().height * ceiling->getScaleY())
    {
        contactListener->hit = true;
    }
    scrollBackgrounds(dt);
    updateHints(p);
    turnAtObstacle(p);
    moveCurrentEnemy(speed);
    const float d = scrollDistance(dt);
    scrollRows(d);
    // A walking hero is moved up with the rows by the same d; a stopped hero is not.
    if (direction == WALK_LEFT || direction == WALK_RIGHT)
    {
        const KLPoint now = hero->getPosition();
        hero->setPosition(KLPoint(now.x, now.y + d));
    }
    // The game ends only after the whole step has been played. The flag is cleared first, so it is
    // acted on once.
    if (contactListener->hit)
    {
        contactListener->hit = false;
        gameOver();
    }
}

// ---- Touches ------------------------------------------------------------------------------

void GameLayer::stopHero()
{
    // The walking state is saved only while the hero is walking, so stopping twice still keeps the
    // direction to resume.
    if (direction != STOPPED)
    {
        savedDirection = direction;
    }
    direction = STOPPED;
}

void GameLayer::resumeHero()
{
    if (direction == STOPPED)
    {
        direction = savedDirection;
    }
}

void GameLayer::releaseDownTouch()
{
    // Ends a down touch: the hero walks again and all down-touch state is cleared. The points go
    // to KLPointZero, so isSet reads them as unset.
    resumeHero();
    holdOnBlock = false;
    downTouchHeld = false;
    downTouchHeldPoint = KLPointZero;
    downTouchPoint = KLPointZero;
}

void GameLayer::showScore()
{
    if (scoreLabel != nullptr)
    {
        char text[16];
        std::snprintf(text, sizeof text, "%d", score);
        scoreLabel->setText(text);
    }
}

void GameLayer::deactivateFloorEnemies(int floor)
{
    // Only the row's moving-type enemy, under key 100, is hidden and disabled. Any marker report
    // not yet handled is dropped.
    auto found = floorEnemies.find(floor);
    if (found == floorEnemies.end())
    {
        return;
    }
    auto moving = found->second.find(100);
    if (moving != found->second.end())
    {
        moving->second->setVisible(false);
        moving->second->getBody()->SetEnabled(false);
        contactListener->markerHit = false;
    }
}

void GameLayer::breakBlock()
{
    // The current row's block is disabled and hidden rather than destroyed, so the hero falls to
    // the next row, which becomes current as the score goes up. Callers check blockSpan on this
    // same row first.
    KLPhysicsSprite* block = floorPieces[curFloor][2];
    block->getBody()->SetEnabled(false);
    block->setVisible(false);
    deactivateFloorEnemies(curFloor);
    ++curFloor;
    ++score;
}

void GameLayer::touchBegan(const KLPoint& p)
{
    // Any new touch ends a hold on a block.
    holdOnBlock = false;
    const Row* row = heroRow();
    if (row == nullptr || row->empty())
    {
        return;
    }
    const float W = cxDesignWidth;
    const KLPoint at = hero->getPosition();
    // The hero's height above its row. A jump is allowed only within 50 points times the scale
    // above the row, or within the same width above 0.2 H. Example: with H = 960 and cxScale 2, h
    // must lie in [0, 100] or in [192, 292].
    const float h = at.y - row->begin()->second->getPositionY();
    const float band = static_cast<float>(0.2 * cxDesignHeight);
    const bool nearFloor = (h >= 0 && h <= 50 * cxScale) || (h >= band && h <= band + 50 * cxScale);
    // A touch on the right half jumps: the body gets a straight-up speed, and walkHero sets the
    // horizontal speed again on the next step. A pending down touch also ends.
    if (nearFloor && p.x >= W / 2 && p.x <= W)
    {
        jumpTouchPoint = p;
        SoundEffect::getInstance()->playEffect(EFFECT_JUMP, false);
        hero->getBody()->SetLinearVelocity(b2Vec2(0, cxScale == 1 ? 4.6f : 8.4f));
        downTouchPending = false;
    }
    int blockStart = 0;
    int blockEnd = 0;
    // The left half acts only on a row that has its three pieces; any other touch ends here.
    if (!blockSpan(*row, &blockStart, &blockEnd) || p.x < 0 || p.x > W / 2)
    {
        return;
    }
    downTouchPending = true;
    downTouchPoint = p;
    // Off the block, the hero just stops and the touch is kept as pending. Over the block, the
    // stone sound plays, and the block breaks at once when the hero is lower than 40 points times
    // the scale.
    if (at.x < blockStart || at.x > blockEnd)
    {
        stopHero();
        return;
    }
    SoundEffect::getInstance()->playEffect(EFFECT_STONE_CRUSH, false);
    if (h < 40 * cxScale)
    {
        breakBlock();
    }
    // The hold is kept even when the block has not broken yet; dropThrough breaks it once the hero
    // rests low enough.
    holdOnBlock = true;
    downTouchHeld = true;
    downTouchHeldPoint = p;
    showScore();
    // The scene is told of the touch, with the score, whether or not the block broke.
    gameScene->onBlockTouched(score);
}

void GameLayer::klTouchesBegan(KLSet* touches, KLEvent* /*event*/)
{
    // Touches are ignored while the game is stopped or after the hero is gone.
    if (!running || hero == nullptr)
    {
        return;
    }
    for (KLObject* object : *touches)
    {
        touchBegan(static_cast<KLTouch*>(object)->getLocation());
    }
}

void GameLayer::klTouchesMoved(KLSet* touches, KLEvent* /*event*/)
{
    // Only a pending down touch is watched. The first touch found in the right half ends it, and
    // releases the hold when a down point is set.
    if (hero == nullptr || !downTouchPending)
    {
        return;
    }
    for (KLObject* object : *touches)
    {
        if (static_cast<KLTouch*>(object)->getLocation().x >= cxDesignWidth / 2)
        {
            if (isSet(downTouchPoint))
            {
                releaseDownTouch();
            }
            downTouchPending = false;
            return;
        }
    }
}

void GameLayer::klTouchesEnded(KLSet* touches, KLEvent* /*event*/)
{
    if (hero == nullptr)
    {
        return;
    }
    for (KLObject* object : *touches)
    {
        // A touch that ends while the hero's row lacks its three pieces changes nothing.
        const Row* row = heroRow();
        if (row == nullptr || row->size() != 3)
        {
            continue;
        }
        const KLPoint p = static_cast<KLTouch*>(object)->getLocation();
        // A touch ending on the right half, or off the screen, keeps a set down touch pending; one
        // ending on the left half releases it.
        if (p.x < 0 || p.x > cxDesignWidth / 2)
        {
            if (isSet(downTouchPoint))
            {
                downTouchPending = true;
            }
        }
        else if (isSet(downTouchPoint))
        {
            releaseDownTouch();
            downTouchPending = false;
        }
        // Every ending touch that is handled clears the jump point.
        if (isSet(jumpTouchPoint))
        {
            jumpTouchPoint = KLPointZero;
        }
    }
}

void GameLayer::dropThrough()
{
    // Acts only while a down touch is held and the hero has no vertical speed at all, that is,
    // while it rests. The check runs on every step, so a hold that began in the air breaks the
    // block once the hero lands.
    if (!downTouchHeld || hero->getBody()->GetLinearVelocity().y != 0)
    {
        return;
    }
    const Row* row = heroRow();
    int blockStart = 0;
    int blockEnd = 0;
    if (row == nullptr || !blockSpan(*row, &blockStart, &blockEnd))
    {
        return;
    }
    const KLPoint at = hero->getPosition();
    const float h = at.y - row->at(0)->getPositionY();
    // Nothing happens yet while the hero is 34 points times the scale or more above its row, or
    // while the held point lies outside the left half.
    if (h >= 34 * cxScale || downTouchHeldPoint.x < 0 || downTouchHeldPoint.x > cxDesignWidth / 2)
    {
        return;
    }
    // Outside the block, the hero stops and waits.
    if (at.x < blockStart || at.x > blockEnd)
    {
        stopHero();
        return;
    }
    SoundEffect::getInstance()->playEffect(EFFECT_STONE_CRUSH, false);
    // downTouchHeld stays set, so a held touch also breaks the block of each next row where the
    // hero comes to rest over that block.
    breakBlock();
    holdOnBlock = true;
    showScore();
}

// ---- Game over ----------------------------------------------------------------------------

void GameLayer::gameOver()
{
    // Records the score and hides or disables the play UI and hints. The hero is then broken into
    // shards at its place before destroyHero runs, since the shards are placed from the hero's
    // position. The result layer follows after 1 s.
    SoundEffect::getInstance()->playEffect(EFFECT_FAIL, false);
    Hero* player = Hero::getInstance();
    player->setScore(score);
    player->updateBestScore(score);
    if (pauseButton != nullptr)
    {
        pauseButton->setVisible(false);
    }
    uiLayer->setTouchEnabled(false);
    setHintsVisible(false);
    hero->stopAllActions();
    showDeathShards(hero->getPosition());
    destroyHero();
    runAction(KLSequence::create(KLDelayTime::create(1),
                                 KLCallFunc::create(this, callfunc_selector(GameLayer::onDeathDelayDone)), nullptr));
}

void GameLayer::onDeathDelayDone()
{
    uiLayer->setVisible(false);
    gameScene->showResultLayer();
}

const char* const GameLayer::kDeathShardPictures[9] = {
    "resource/image/eff_play_slice1.png", "resource/image/eff_play_slice2.png", "resource/image/eff_play_slice3.png",
    "resource/image/eff_play_slice4.png", "resource/image/eff_play_slice5.png", "resource/image/eff_play_slice6.png",
    "resource/image/eff_play_slice7.png", "resource/image/eff_play_slice8.png", "resource/image/eff_play_slice9.png",
};

void GameLayer::showDeathShards(const KLPoint& p)
{
    // Launch speeds for the shards, in the same order as kDeathShardPictures.
    static const b2Vec2 velocities[9] = {{-5, 1}, {-4, 6},  {1, 5},  {5, 2}, {5, -4},
                                         {5, -5}, {-3, -6}, {1, -2}, {-1, 2}};
    // Each shard is scaled by cxScale * 32 / 78. Its circle's radius, r / 64 in world units, is
    // half the shard's scaled width at 32 points a unit. Example: cxScale 2 and a 78-wide picture
    // give r = 64 and a radius of 1, that is 32 points.
    const float k = cxScale * 32 / 78;
    for (int n = 1; n <= 9; ++n)
    {
        KLPhysicsSprite* shard = requiredSprite(kDeathShardPictures[n - 1]);
        const float r = shard->getContentSize().width * k;
        // Each shard is tagged as a hero body on floor 0.
        b2Body* body = createTaggedBody(b2_dynamicBody, BODY_HERO, 0, 0);
        b2CircleShape circle;
        circle.m_radius = r / 64;
        b2FixtureDef def;
        def.shape = &circle;
        def.friction = 0.06f;
        body->CreateFixture(&def);
        giveUnitMass(body);
        body->SetLinearVelocity(velocities[n - 1]);
        shard->setScale(k);
        shard->setBody(body);
        shard->setPtmRatio(32);
        shard->setPosition(p);
        addChild(shard, 50);
    }
}
