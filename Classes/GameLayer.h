#pragma once
// The layer a game is played on: the physics world with its walls, the hero, the floor rows and
// their enemies, the scrolling scenery, the play UI (score, pause menu, touch hints), the touch
// controls and the end of the game. A new layer is made for every game and never reused.

#include "Classes/KLPhysicsSprite.h"
#include "extensions/widgets/Widget.h"
#include "kiln/nodes/KLLayer.h"

#include <box2d/box2d.h>

#include <map>

class GameScene;
class GLESDebugDraw;
class cxContactListener;

namespace kiln
{
class KLAction;
class KLSprite;
namespace ui
{
class Button;
class Label;
class TouchGroup;
} // namespace ui
} // namespace kiln

using kiln::extension::KLPhysicsSprite;
typedef std::map<int, std::map<int, KLPhysicsSprite*>> FloorSprites;

// A free stretch of a row, [start, end] in points.
struct EnemySpan
{
    float start = 0;
    float end = 0;
};

class GameLayer : public kiln::KLLayer
{
public:
    explicit GameLayer(GameScene* scene);
    ~GameLayer() override;

    static GameLayer* create(GameScene* scene);

    bool init() override;
    void onEnter() override;
    void onExit() override;
    void draw() override;
    void klTouchesBegan(kiln::KLSet* touches, kiln::KLEvent* event) override;
    void klTouchesMoved(kiln::KLSet* touches, kiln::KLEvent* event) override;
    void klTouchesEnded(kiln::KLSet* touches, kiln::KLEvent* event) override;
    void keyBackClicked() override;

    void onPauseButton(kiln::KLObject* sender, kiln::ui::WidgetTouchEventType type);
    void onContinueButton(kiln::KLObject* sender, kiln::ui::WidgetTouchEventType type);
    void onReturnButton(kiln::KLObject* sender, kiln::ui::WidgetTouchEventType type);

    void stopTick();
    void startTick();
    void tick(float dt);

    void showDownHint(int state);
    void showJumpHint();
    void localizeContinueLabel();

    void initPhysics();
    void createHero(const kiln::KLPoint& p);
    void destroyHero();
    void destroyAllFloors();
    void destroyAllEnemies();

    void createFloorRow(int floor);
    void moveFloor(int floor, float dy);
    void moveEnemies(int floor, float dy);
    void destroyFloorEnemies(int floor);
    void planEnemies(int floor, float newLeftWidth, float newBlockWidth);
    void spawnEnemies(int floor, int pattern, int spanCount, EnemySpan firstSpan, EnemySpan secondSpan,
                      EnemySpan thirdSpan);
    bool isNearWall(bool leftWall, float x) const;
    // What stays free of a row outside the previous row's block [p0, p1] and its own [c0, c1]:
    // two or three spans, left to right; a gap between the blocks counts only when wider than g.
    static int freeSpans(float p0, float p1, float c0, float c1, float W, float g, EnemySpan* out);

    void createBackgrounds();
    void scrollBackgrounds(float dt);

    void dropThrough();
    void deactivateFloorEnemies(int floor);

    void gameOver();
    void showDeathShards(const kiln::KLPoint& p);
    void onDeathDelayDone();

private:
    friend struct GameLayerProbe;

    struct Fixture;
    enum class Enemy
    {
        Spike,
        BoxSpike4,
        BoxSpike5,
        Obstacle,
        Moving,
        StaticMoving,
    };
    typedef std::map<int, KLPhysicsSprite*> Row;

    // The nine pieces the hero breaks into at the death.
    static const char* const kDeathShardPictures[9];

    // A sprite that a body is sized from; the game cannot go on without its picture.
    static KLPhysicsSprite* requiredSprite(const char* fileName);
    b2Body* createTaggedBody(b2BodyType type, int kind, unsigned char sub, int floor);
    static void giveUnitMass(b2Body* body);
    // Destroys the body and frees its tag.
    void destroyBody(b2Body* body);
    void removeSprite(KLPhysicsSprite* sprite);
    KLPhysicsSprite* addPiece(Row& row, int key, const char* image, unsigned char sub, float width, float x, float y);
    void addEnemy(Row& row, int key, Enemy enemy, float x, float y, int tagFloor, const Fixture& fixture);
    void spawnPattern(Row& row, int floor, int pattern, int spanCount, const EnemySpan* spans);
    void spawnMix(Row& row, int floor, int mix, int spanCount, const EnemySpan* spans);
    float drawSpan(const EnemySpan& span, float margin) const;
    float drawLeft(const EnemySpan& span, float margin) const;
    float drawRight(const EnemySpan& span, float margin) const;
    float drawRightWith(const EnemySpan& span, float margin, float lowMargin, float highMargin) const;
    void updateEnemyLengths();
    // Moves one background pair by step and, when the pair would leave the screen bare, wraps the
    // picture that has left the screen to the other side of the other picture; a picture's
    // height there is its height times farScale, the far pair's scale.
    void scrollPair(kiln::KLSprite*& one, kiln::KLSprite*& two, float step, char layer, float farScale);
    void reloadBackground(kiln::KLSprite* sprite, char layer);

    // One step of play: the physics step, then the hero, the rows and the scenery moved by dt.
    void playStep(float dt);
    void walkHero(float speed);
    void turnAtWalls(const kiln::KLPoint& p);
    void updateHints(const kiln::KLPoint& p);
    void turnAtObstacle(const kiln::KLPoint& p);
    void moveCurrentEnemy(float speed);
    float scrollDistance(float dt) const;
    void scrollRows(float d);
    void turnHero(unsigned char toward);
    // The x range over the row's block, 10 points in from each edge; false unless the row has its
    // three pieces.
    bool blockSpan(const Row& row, int* blockStart, int* blockEnd) const;
    const Row* heroRow() const;
    void stopHero();
    void resumeHero();
    void releaseDownTouch();
    void breakBlock();
    void showScore();
    void touchBegan(const kiln::KLPoint& p);
    void setHintsVisible(bool visible);
    void dropPendingStart();

    GameScene* gameScene;
    kiln::ui::TouchGroup* uiLayer = nullptr;
    kiln::ui::Label* scoreLabel = nullptr;
    kiln::ui::Button* pauseButton = nullptr;
    kiln::ui::Button* continueButton = nullptr;
    kiln::ui::Button* returnButton = nullptr;
    kiln::KLSprite* downHint = nullptr;
    kiln::KLSprite* jumpHint = nullptr;
    kiln::KLSprite* downHintBack = nullptr;
    kiln::KLSprite* jumpHintBack = nullptr;
    bool downHintStopped = true;
    kiln::KLPoint downTouchPoint;
    kiln::KLPoint jumpTouchPoint;
    bool downTouchPending = true;
    b2World* world = nullptr;
    KLPhysicsSprite* hero = nullptr;
    FloorSprites floorPieces;
    FloorSprites floorEnemies;
    unsigned char direction = 0;
    unsigned char savedDirection = 0;
    cxContactListener* contactListener = nullptr;
    GLESDebugDraw* debugDraw = nullptr;
    int newestFloor = 1;
    int curFloor = 1;
    int score = 0;
    float leftWidth = 0;
    float rightWidth = 0;
    float blockWidth = 0;
    kiln::KLSprite* backgroundA1 = nullptr;
    kiln::KLSprite* backgroundA2 = nullptr;
    kiln::KLSprite* backgroundB1 = nullptr;
    kiln::KLSprite* backgroundB2 = nullptr;
    kiln::KLSprite* ceiling = nullptr;
    bool downTouchHeld = false;
    kiln::KLPoint downTouchHeldPoint;
    bool holdOnBlock = false;
    bool running = true;

    // The delayed restart of the tick after continue, dropped by a pause that comes first.
    kiln::KLAction* pendingStart = nullptr;
    // Lengths of the enemy placement: the zone kept clear beside a wall, the line enemies stand
    // on, how far a draw stays from a span's ends (small: spikes; box and large: box spikes;
    // body: obstacles and moving enemies), and how far a static body is raised.
    int m_wallZone = 0;
    float m_enemyLine = 0;
    float m_smallMargin = 0;
    float m_boxMargin = 0;
    float m_largeMargin = 0;
    float m_bodyMargin = 0;
    float m_raise = 0;
};
