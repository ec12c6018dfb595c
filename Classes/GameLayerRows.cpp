// The floor rows and the enemies placed on them.

#include "Classes/BodyType.h"
#include "Classes/GameLayer.h"
#include "Classes/GameRandom.h"
#include "Classes/ScreenLayout.h"

using namespace kiln;

namespace
{
const char* const kPlatformImage = "resource/image/img_play_platform.png";
const char* const kBlockImage = "resource/image/img_play_block.png";
// All pieces share a negative group, so in Box2D no two of them ever collide with each other.
const int kPieceGroup = -100;
} // namespace

// How an enemy's fixture is made: the default one (density 1, group 0) or one from a definition
// with only the shape and a group set (density 0).
struct GameLayer::Fixture
{
    // When set, the fixture is made from a b2FixtureDef that holds the shape and the group. When
    // unset, the shape is added with density 1.
    bool fromDefinition;
    // The Box2D collision group. -1 keeps fixtures of that group from colliding with each other,
    // while fixtures that share group 1 always collide with each other.
    int16 group;
};

namespace
{
// Marks that mix 4 drew no second spike. spawnMix tests it with > 0, which any drawn place passes,
// since spans start at 0 or more and every draw stays a margin in.
const float kNoSecond = -1;
}

KLPhysicsSprite* GameLayer::addPiece(Row& row, int key, const char* image, unsigned char sub, float width, float x,
                                     float y)
{
    // A static floor body tagged with its sub kind and floor 0. Its half extents, width / 64 and
    // 0.5 * cxScale world units, match a sprite that is width points wide and 32 * cxScale tall at
    // 32 points a unit.
    b2Body* body = createTaggedBody(b2_staticBody, BODY_FLOOR, sub, 0);
    b2PolygonShape box;
    box.SetAsBox(width / 64, 0.5f * cxScale);
    b2FixtureDef def;
    def.shape = &box;
    def.filter.groupIndex = kPieceGroup;
    body->CreateFixture(&def);
    KLPhysicsSprite* sprite = requiredSprite(image);
    const KLSize size = sprite->getContentSize();
    sprite->setScaleX(width / size.width);
    sprite->setScaleY(32 * cxScale / size.height);
    sprite->setBody(body);
    sprite->setPtmRatio(32);
    // The position is the piece's centre.
    sprite->setPosition(KLPoint(x, y));
    addChild(sprite, 10);
    sprite->retain();
    row[key] = sprite;
    return sprite;
}

void GameLayer::createFloorRow(int floor)
{
    const float W = cxDesignWidth;
    // The left platform takes 27 to 66 percent of the width and the block 17 to 22, drawn in that
    // order; the right platform takes the rest. Example: W = 640, L = 40 and B = 20 give a left
    // platform of 256 centred at 128, a block of 128 centred at 320, and a right platform of 256
    // centred at 512.
    const int L = gameRand() % 40 + 27;
    int remaining = 100 - L;
    // Floor 1 sits at y = 16. Every later row starts 0.2 H - 50 lower, below the screen, and
    // scrolls up.
    const float offset = floor == 1 ? 0.0f : static_cast<float>(0.2 * cxDesignHeight) - 50;
    const float y = 16 - offset;
    Row row;
    const float left = W * L / 100;
    addPiece(row, 0, kPlatformImage, FLOOR_PLATFORM, left, left / 2, y);
    const int B = gameRand() % 6 + 17;
    const float block = W * B / 100;
    addPiece(row, 2, kBlockImage, FLOOR_BLOCK, block, left + block / 2, y);
    remaining -= B;
    const float right = W * remaining / 100;
    addPiece(row, 1, kPlatformImage, FLOOR_PLATFORM, right, W - right / 2, y);
    Row& stored = floorPieces[floor];
    // Any pieces already stored for this floor are removed before the new row replaces them.
    for (auto& old : stored)
    {
        removeSprite(old.second);
    }
    stored = row;
    // planEnemies compares against leftWidth and blockWidth, which still hold the previous row's
    // block, so it must run before they are updated.
    planEnemies(floor, left, block);
    leftWidth = left;
    rightWidth = right;
    blockWidth = block;
}

void GameLayer::moveFloor(int floor, float dy)
{
    auto found = floorPieces.find(floor);
    // Only a row that has its three pieces moves.
    if (found == floorPieces.end() || found->second.size() != 3)
    {
        return;
    }
    for (auto& piece : found->second)
    {
        const KLPoint p = piece.second->getPosition();
        piece.second->setPosition(KLPoint(p.x, p.y + dy));
    }
}

void GameLayer::moveEnemies(int floor, float dy)
{
    auto found = floorEnemies.find(floor);
    if (found == floorEnemies.end())
    {
        return;
    }
    // Every enemy of the row moves, hidden ones included.
    for (auto& enemy : found->second)
    {
        const KLPoint p = enemy.second->getPosition();
        enemy.second->setPosition(KLPoint(p.x, p.y + dy));
    }
}

void GameLayer::destroyFloorEnemies(int floor)
{
    auto found = floorEnemies.find(floor);
    if (found == floorEnemies.end())
    {
        return;
    }
    for (auto& enemy : found->second)
    {
        removeSprite(enemy.second);
    }
    floorEnemies.erase(found);
}

bool GameLayer::isNearWall(bool leftWall, float x) const
{
    // True from 10 points off the chosen wall up to, but not including, m_wallZone. Example: with
    // cxScale 2 and a zone of 96, x = 50 is near the left wall and x = 5 is not.
    const float distance = leftWall ? x : cxDesignWidth - x;
    return distance >= 10 && distance < m_wallZone;
}

void GameLayer::planEnemies(int floor, float newLeftWidth, float newBlockWidth)
{
    // Floor 1 gets pattern 0, which places nothing. Floors 2 to 9 get patterns 1 to 8 in turn,
    // floors 10 to 12 a random one of those, and floors from 13 on the mixes (11).
    int pattern = 0;
    if (floor >= 2 && floor <= 9)
    {
        pattern = floor - 1;
    }
    else if (floor >= 10 && floor <= 12)
    {
        pattern = gameRand() % 8 + 1;
    }
    else if (floor >= 13)
    {
        pattern = 11;
    }
    EnemySpan spans[3];
    // The spans left free by the previous row's block and this row's. A gap between the blocks
    // counts when it is wider than one 32-point body at the screen's scale.
    const int count = freeSpans(leftWidth, leftWidth + blockWidth, newLeftWidth, newLeftWidth + newBlockWidth,
                                cxDesignWidth, 32 * cxScale, spans);
    spawnEnemies(floor, pattern, count, spans[0], spans[1], spans[2]);
}

// Spans come out left to right and cover the width outside both blocks, except a gap too narrow to
// count. Example: with W = 640 and g = 32, a previous block [100, 200] and a new one [300, 400]
// give [0, 100], [200, 300] and [400, 640]. A previous [260, 350] with a new [300, 400] overlap
// and give [0, 260] and [400, 640].
int GameLayer::freeSpans(float p0, float p1, float c0, float c1, float W, float g, EnemySpan* out)
{
    const bool p0In = c0 <= p0 && p0 <= c1;
    const bool p1In = c0 <= p1 && p1 <= c1;
    auto two = [out](float a, float b, float c, float d)
    {
        out[0] = {a, b};
        out[1] = {c, d};
        return 2;
    };
    // The previous block lies inside the new one.
    if (p0In && p1In)
    {
        return two(0, c0, c1, W);
    }
    if (p0In)
    {
        return two(0, c0, p1, W);
    }
    if (p1In)
    {
        return two(0, p0, c1, W);
    }
    // The blocks are apart, with the previous one on the left. That gives three spans when the gap
    // is wider than g; otherwise the gap is left out.
    if (p1 < c0)
    {
        if (c0 - p1 > g)
        {
            out[2] = {c1, W};
            return two(0, p0, p1, c0) + 1;
        }
        return two(0, p0, c1, W);
    }
    // The same, with the previous block on the right.
    if (p0 > c1)
    {
        if (p0 - c1 > g)
        {
            out[2] = {p1, W};
            return two(0, c0, c1, p0) + 1;
        }
        return two(0, c0, p1, W);
    }
    // The new block lies inside the previous one.
    return two(0, p0, p1, W);
}

void GameLayer::updateEnemyLengths()
{
    const float s = cxScale;
    m_wallZone = static_cast<int>(32 * s * 1.5f);
    // An absolute y close to where createFloorRow starts a new row below the screen; the enemies
    // then rise with their row through moveEnemies.
    m_enemyLine = 48 + 32 * s - static_cast<float>(0.2 * cxDesignHeight) + (s == 1 ? 10 : 0);
    m_smallMargin = s * 18 / 72 * 18;
    m_boxMargin = 2 * m_smallMargin;
    m_largeMargin = 3 * m_smallMargin;
    m_bodyMargin = 16 * s;
    m_raise = 8 * s;
}

float GameLayer::drawSpan(const EnemySpan& span, float margin) const
{
    // A place kept margin in from both ends of the span.
    return gameRandRange(span.start + margin, span.end - margin);
}

float GameLayer::drawLeft(const EnemySpan& span, float margin) const
{
    // A first draw that lands in the left wall zone is replaced once by a draw that starts the
    // zone past the span's start. The second draw is not checked.
    const float x = drawSpan(span, margin);
    if (!isNearWall(true, x))
    {
        return x;
    }
    return gameRandRange(span.start + margin + m_wallZone, span.end - margin);
}

float GameLayer::drawRightWith(const EnemySpan& span, float margin, float lowMargin, float highMargin) const
{
    // The same for the right wall, with separate margins for the redraw.
    const float x = drawSpan(span, margin);
    if (!isNearWall(false, x))
    {
        return x;
    }
    return gameRandRange(span.start + lowMargin, span.end - highMargin - m_wallZone);
}

float GameLayer::drawRight(const EnemySpan& span, float margin) const
{
    return drawRightWith(span, margin, margin, margin);
}

void GameLayer::addEnemy(Row& row, int key, Enemy enemy, float x, float y, int tagFloor, const Fixture& fixture)
{
    const float s = cxScale;
    // The defaults are those of a spike: the first picture, 18 points times the scale tall, on a
    // static body.
    const char* image = "resource/image/img_play_enemy_1.png";
    float height = 18 * s;
    unsigned char sub = ENEMY_SPIKE;
    b2BodyType type = b2_staticBody;
    switch (enemy)
    {
    case Enemy::Spike:
        break;
    case Enemy::BoxSpike4:
        image = "resource/image/img_play_enemy_4.png";
        break;
    case Enemy::BoxSpike5:
        image = "resource/image/img_play_enemy_5.png";
        break;
    case Enemy::Obstacle:
        image = "resource/image/img_play_enemy_3.png";
        height = 32 * s;
        sub = ENEMY_OBSTACLE;
        break;
    case Enemy::Moving:
    case Enemy::StaticMoving:
        image = "resource/image/img_play_enemy_2.png";
        height = 32 * s;
        sub = ENEMY_MOVING;
        type = enemy == Enemy::Moving ? b2_dynamicBody : b2_staticBody;
        break;
    }
    KLPhysicsSprite* sprite = requiredSprite(image);
    // The sprite is scaled to the enemy's height, keeping its proportions.
    const float scale = height / sprite->getContentSize().height;
    sprite->setScale(scale);
    // Spikes are tagged with floor 0 and other kinds with tagFloor.
    b2Body* body = createTaggedBody(type, BODY_ENEMY, sub, sub == ENEMY_SPIKE ? 0 : tagFloor);
    // A moving enemy is carried by setting its place, which wakes nothing: asleep, it would meet
    // no static body, walk through its obstacle and never turn. The weightless ones (density
    // 0) stay awake too, for the same reason: they turn at obstacles (mix C) and must still meet
    // a hero that stands still.
    if (type == b2_dynamicBody)
    {
        body->SetSleepingAllowed(false);
    }

    b2PolygonShape polygon;
    b2CircleShape circle;
    b2Shape* shape = &polygon;
    if (enemy == Enemy::Spike)
    {
        // A triangle with its base on the body's origin and its point above it.
        const b2Vec2 corners[3] = {b2Vec2(-10 * s / 64, 0), b2Vec2(10 * s / 64, 0), b2Vec2(0, 15 * s / 64)};
        polygon.Set(corners, 3);
    }
    else if (enemy == Enemy::BoxSpike4 || enemy == Enemy::BoxSpike5)
    {
        const KLSize size = sprite->getContentSize();
        // The half extents are the scaled size over 64, so at 32 points a unit the box is the
        // sprite's size.
        polygon.SetAsBox(size.width * scale / 64, size.height * scale / 64);
    }
    else if (enemy == Enemy::Obstacle)
    {
        // Half extents of 0.5 * cxScale units make a box 32 * cxScale points across, the sprite's
        // height.
        polygon.SetAsBox(0.5f * s, 0.5f * s);
    }
    else
    {
        // A radius of 0.5 * cxScale units gives a circle 32 * cxScale points across, the sprite's
        // height.
        circle.m_radius = 0.5f * s;
        shape = &circle;
    }
    if (fixture.fromDefinition)
    {
        b2FixtureDef def;
        def.shape = shape;
        def.filter.groupIndex = fixture.group;
        body->CreateFixture(&def);
    }
    else
    {
        body->CreateFixture(shape, 1);
    }
    sprite->setBody(body);
    sprite->setPtmRatio(32);
    sprite->setPosition(KLPoint(x, y));
    if (sub == ENEMY_MOVING)
    {
        // A moving-type enemy carries its direction in the tag's sign. One in the left half walks
        // right, and one in the right half walks left, flipped to face that way.
        const bool walksRight = x <= cxDesignWidth / 2;
        sprite->setTag(walksRight ? 1 : -1);
        sprite->setFlipX(!walksRight);
    }
    addChild(sprite, 10);
    sprite->retain();
    row[key] = sprite;
}

void GameLayer::spawnEnemies(int floor, int pattern, int spanCount, EnemySpan firstSpan, EnemySpan secondSpan,
                             EnemySpan thirdSpan)
{
    // The lengths follow cxScale and the design height, and are recomputed before each layout.
    updateEnemyLengths();
    const EnemySpan spans[3] = {firstSpan, secondSpan, thirdSpan};
    Row row;
    if (pattern == 11)
    {
        // Pattern 11 draws r (0 or 1), then t (1 to 3). r 0 with t 1 plays pattern 3, and r 1 with
        // t 3 plays pattern 8, each through a call that stores its own row. r 0 with t 2 or 3
        // gives mix 1 or 2, and r 1 with t 1 or 2 gives mix 3 or 4.
        const int r = gameRand() % 2;
        const int t = gameRand() % 3 + 1;
        if (r == 0 && t == 1)
        {
            spawnEnemies(floor, 3, spanCount, firstSpan, secondSpan, thirdSpan);
            return;
        }
        if (r == 1 && t == 3)
        {
            spawnEnemies(floor, 8, spanCount, firstSpan, secondSpan, thirdSpan);
            return;
        }
        spawnMix(row, floor, r == 0 ? t - 1 : t + 2, spanCount, spans);
    }
    else
    {
        spawnPattern(row, floor, pattern, spanCount, spans);
    }
    // A row with no enemies leaves no entry, which moveEnemies and destroyFloorEnemies treat as
    // nothing to do.
    if (!row.empty())
    {
        floorEnemies[floor] = row;
    }
}

void GameLayer::spawnPattern(Row& row, int floor, int pattern, int spanCount, const EnemySpan* spans)
{
    // Keys 0 to 2 hold spikes and box spikes, 4 and 5 obstacles, and 100 the moving-type enemy
    // that moveCurrentEnemy carries.
    const Fixture plain{false, 0};
    const EnemySpan& first = spans[0];
    const EnemySpan& last = spans[spanCount - 1];
    const int w1 = static_cast<int>(first.end - first.start);
    const int wL = static_cast<int>(last.end - last.start);
    const float Y = m_enemyLine;
    const float Z = static_cast<float>(m_wallZone);
    // Maps the first span to the last and back; a middle span maps to itself.
    auto opposite = [spanCount](int idx) { return idx == 1 ? spanCount : (idx == spanCount ? 1 : idx); };
    switch (pattern)
    {
    case 1:
    {
        // One spike in a random span. In the first span it keeps off the left wall, in the last
        // off the right wall, and in a middle span it keeps just its margins.
        const int idx = gameRand() % spanCount + 1;
        const float x = idx == 1                       ? drawLeft(first, m_smallMargin)
                        : (idx == 2 && spanCount == 3) ? drawSpan(spans[1], m_smallMargin)
                                                       : drawRight(spans[idx - 1], m_smallMargin);
        addEnemy(row, 0, Enemy::Spike, x, Y, floor, plain);
        break;
    }
    case 2:
    {
        // Either one box spike in the wider of the end spans, or a spike in each end span.
        const int t = gameRand() % 2 + 1;
        if (t == 1)
        {
            const float x = w1 >= wL ? drawLeft(first, m_boxMargin) : drawRight(last, m_boxMargin);
            addEnemy(row, 0, Enemy::BoxSpike4, x, Y, floor, plain);
        }
        else
        {
            const float a = drawLeft(first, m_smallMargin);
            const float b = spanCount == 3 ? drawRightWith(last, m_smallMargin, m_boxMargin, m_boxMargin)
                                           : drawRight(last, m_smallMargin);
            addEnemy(row, 0, Enemy::Spike, a, Y, floor, plain);
            addEnemy(row, 1, Enemy::Spike, b, Y, floor, plain);
        }
        break;
    }
    case 3:
    {
        // The first choice is a tall box spike in the wider end span. With two spans and the last
        // one wider, its place is drawn at once, keeping the wall zone from the end. Otherwise,
        // three spans get a spike each, and two spans get a box spike in the wider span and a
        // spike in the other.
        const int t = gameRand() % 2 + 1;
        if (t == 1)
        {
            float x;
            if (w1 >= wL)
            {
                x = drawLeft(first, m_largeMargin);
            }
            else if (spanCount == 3)
            {
                x = drawRight(last, m_largeMargin);
            }
            else
            {
                x = gameRandRange(last.start + m_largeMargin, last.end - m_largeMargin - Z);
            }
            addEnemy(row, 0, Enemy::BoxSpike5, x, Y, floor, plain);
            break;
        }
        const float x = drawLeft(first, m_smallMargin);
        if (spanCount == 3)
        {
            addEnemy(row, 0, Enemy::Spike, x, Y, floor, plain);
            addEnemy(row, 1, Enemy::Spike, drawSpan(spans[1], m_smallMargin), Y, floor, plain);
            addEnemy(row, 2, Enemy::Spike, drawRight(last, m_smallMargin), Y, floor, plain);
            break;
        }
        float box;
        float spike;
        if (w1 >= wL)
        {
            box = drawLeft(first, m_boxMargin);
            spike = drawRight(last, m_smallMargin);
        }
        else
        {
            spike = drawLeft(first, m_smallMargin);
            box = drawRight(last, m_smallMargin);
        }
        addEnemy(row, 0, Enemy::BoxSpike4, box, Y, floor, plain);
        addEnemy(row, 2, Enemy::Spike, spike, Y, floor, plain);
        break;
    }
    case 4:
    {
        // With three spans, draws 2 and 3 both pick the last span, so the raised obstacle goes
        // there two times in three.
        const int idx = gameRand() % spanCount + 1;
        const EnemySpan& span = idx == 1 ? first : last;
        addEnemy(row, 4, Enemy::Obstacle, drawSpan(span, m_bodyMargin), Y + m_raise, floor, plain);
        break;
    }
    case 5:
    {
        const int idx = gameRand() % spanCount + 1;
        // A static body of the moving kind, stored at key 100, so moveCurrentEnemy still carries
        // it.
        addEnemy(row, 100, Enemy::StaticMoving, drawSpan(spans[idx - 1], m_bodyMargin), Y + m_raise, floor, plain);
        break;
    }
    case 6:
    {
        int idx = gameRand() % spanCount + 1;
        // A middle draw becomes the last span, so the moving enemy starts in an end span and its
        // obstacle sits in the other one.
        if (idx == 2 && spanCount == 3)
        {
            idx = 3;
        }
        const float x = drawSpan(spans[idx - 1], m_bodyMargin);
        const float o = drawSpan(spans[opposite(idx) - 1], m_bodyMargin);
        addEnemy(row, 100, Enemy::Moving, x, Y, floor, plain);
        addEnemy(row, 4, Enemy::Obstacle, o, Y + m_raise, floor, plain);
        break;
    }
    case 7:
    {
        const int idx = gameRand() % spanCount + 1;
        // a goes in the first span's left half and b in the last span's right half. The moving
        // enemy goes between them: after a in the first span, in the middle span, or in the last
        // span's left half. Example: for a first span [0, 200], a falls in [bodyMargin, 100], and
        // with idx 1 the enemy falls in [a + 32, 200].
        const float a = gameRandRange(first.start + m_bodyMargin, first.start + w1 / 2);
        const float b = gameRandRange(last.start + wL / 2, last.end - m_bodyMargin);
        float x;
        if (idx == 1)
        {
            x = gameRandRange(a + 32, first.end);
        }
        else if (idx == 2 && spanCount == 3)
        {
            x = drawSpan(spans[1], m_bodyMargin);
        }
        else
        {
            x = gameRandRange(last.start + m_bodyMargin, last.start + wL / 2 - m_bodyMargin);
        }
        addEnemy(row, 100, Enemy::Moving, x, Y, floor, plain);
        addEnemy(row, 4, Enemy::Obstacle, a, Y + m_raise, floor, plain);
        addEnemy(row, 5, Enemy::Obstacle, b, Y + m_raise, floor, plain);
        break;
    }
    case 8:
    {
        // The moving enemy and the spike share group -1, so they never collide with each other.
        // With three spans, a middle draw puts both in the last span.
        const Fixture apart{true, -1};
        const int idx = gameRand() % spanCount + 1;
        const float x = drawSpan(idx == 1 ? first : (idx == 2 && spanCount == 2) ? spans[1] : last, m_bodyMargin);
        const int o = opposite(idx);
        const float spike = o == 1 ? drawLeft(first, m_smallMargin) : drawRight(last, m_smallMargin);
        addEnemy(row, 100, Enemy::Moving, x, Y, floor, apart);
        addEnemy(row, 0, Enemy::Spike, spike, Y, floor, apart);
        break;
    }
    default:
        break;
    }
}

// Mixes of the deep floors: 1 and 2 (spikes with obstacles), 3 (a moving enemy, a spike and an
// obstacle) and 4 (a moving enemy with spikes).
void GameLayer::spawnMix(Row& row, int floor, int mix, int spanCount, const EnemySpan* spans)
{
    const Fixture plain{false, 0};
    const EnemySpan& first = spans[0];
    const EnemySpan& second = spans[1];
    const EnemySpan& last = spans[spanCount - 1];
    const int w1 = static_cast<int>(first.end - first.start);
    const int wL = static_cast<int>(last.end - last.start);
    const float Y = m_enemyLine;
    // In the mixes, obstacles are raised, and they are tagged with floor 0 in every mix except mix
    // 3.
    const float Yr = m_enemyLine + m_raise;
    const float Z = static_cast<float>(m_wallZone);
    // With three spans, spikes go in the narrower end span and the middle, and the obstacle in the
    // wider end. With two spans, a box spike goes in the narrower span and the obstacle in the
    // wider.
    if (mix == 1)
    {
        if (spanCount == 3)
        {
            const bool wide = w1 >= wL;
            const float a = wide ? drawRight(last, m_smallMargin) : drawLeft(first, m_smallMargin);
            const float b = drawSpan(second, m_smallMargin);
            const float o = drawSpan(wide ? first : last, m_bodyMargin);
            addEnemy(row, 0, Enemy::Spike, a, Y, floor, plain);
            addEnemy(row, 1, Enemy::Spike, b, Y, floor, plain);
            addEnemy(row, 4, Enemy::Obstacle, o, Yr, 0, plain);
            return;
        }
        const bool wide = w1 >= wL;
        const float box = wide ? drawRight(second, m_boxMargin) : drawLeft(first, m_boxMargin);
        const float o = drawSpan(wide ? first : second, m_bodyMargin);
        addEnemy(row, 0, Enemy::BoxSpike4, box, Y, floor, plain);
        addEnemy(row, 4, Enemy::Obstacle, o, Yr, 0, plain);
        return;
    }
    if (mix == 2)
    {
        float o1;
        float spike;
        float o2;
        // With three spans, obstacles go in both end spans and the spike in the middle.
        if (spanCount == 3)
        {
            const bool wide = w1 >= wL;
            o1 = drawSpan(wide ? last : first, m_bodyMargin);
            spike = drawSpan(second, m_smallMargin);
            o2 = drawSpan(wide ? first : last, m_bodyMargin);
        }
        else if (w1 >= wL)
        {
            // With two spans, the wider span holds an obstacle in its wall-side 30 percent and the
            // spike at least the wall zone past it; the other span holds the second obstacle.
            // Example: for a first span [0, 300], o1 falls in [bodyMargin, 90], and the spike from
            // o1 + Z + smallMargin to 300 - smallMargin.
            o1 = gameRandRange(first.start + m_bodyMargin, first.end - 0.7f * w1);
            spike = gameRandRange(o1 + Z + m_smallMargin, first.end - m_smallMargin);
            o2 = drawSpan(second, m_bodyMargin);
        }
        else
        {
            o1 = gameRandRange(second.start + 0.7f * wL, second.end - m_bodyMargin);
            spike = gameRandRange(second.start + m_smallMargin, o1 - Z - m_smallMargin);
            o2 = drawSpan(first, m_bodyMargin);
        }
        addEnemy(row, 0, Enemy::Spike, spike, Y, floor, plain);
        addEnemy(row, 4, Enemy::Obstacle, o1, Yr, 0, plain);
        addEnemy(row, 5, Enemy::Obstacle, o2, Yr, 0, plain);
        return;
    }
    const Fixture apart{true, -1};
    const int idx = gameRand() % spanCount + 1;
    if (mix == 3)
    {
        // The obstacle uses group 1, apart from the -1 that the enemy and the spike share.
        const Fixture together{true, 1};
        float moving;
        float spike;
        float o;
        if (idx == 1 && spanCount == 3)
        {
            moving = drawSpan(first, m_bodyMargin);
            // One more draw sets the order of the spike and the obstacle over the middle and last
            // spans.
            if (gameRand() % 2 + 1 == 1)
            {
                spike = drawSpan(second, m_smallMargin);
                o = drawSpan(last, m_bodyMargin);
            }
            else
            {
                o = drawSpan(second, m_bodyMargin);
                spike = drawSpan(last, m_smallMargin);
            }
        }
        else if (idx == 1)
        {
            // The enemy goes in the first third of the first span, the spike after it past the
            // wall zone, and the obstacle in the other span.
            moving = gameRandRange(first.start + m_bodyMargin, first.start + w1 / 3);
            spike = gameRandRange(moving + m_smallMargin + Z, first.end - m_smallMargin);
            o = drawSpan(second, m_bodyMargin);
        }
        else if (idx == 2 && spanCount == 3)
        {
            moving = drawSpan(second, m_bodyMargin);
            // u picks the end span for the spike, and the obstacle takes the other end.
            const int u = gameRand() % 2 + 1;
            spike = u == 1 ? drawLeft(first, m_smallMargin) : drawRight(last, m_smallMargin);
            o = drawSpan(u == 1 ? last : first, m_bodyMargin);
        }
        else if (idx == 2)
        {
            // Open case settled: the spike right of the enemy, inside the span, kept off the wall.
            moving = gameRandRange(second.start + m_bodyMargin, second.end - wL / 2);
            spike = gameRandRange(moving + m_smallMargin, second.end - m_smallMargin);
            if (isNearWall(false, spike))
            {
                spike = gameRandRange(second.start + m_smallMargin, second.end - m_smallMargin - Z);
            }
            o = drawSpan(first, m_bodyMargin);
        }
        else
        {
            // idx 3, which only three spans allow.
            moving = drawSpan(last, m_bodyMargin);
            spike = drawSpan(second, m_smallMargin);
            o = drawSpan(first, m_bodyMargin);
        }
        addEnemy(row, 100, Enemy::Moving, moving, Y, floor, apart);
        addEnemy(row, 0, Enemy::Spike, spike, Y, floor, apart);
        addEnemy(row, 4, Enemy::Obstacle, o, Yr, floor, together);
        return;
    }
    float moving;
    float spike1;
    // Mix 4 places a moving enemy with two spikes when there are three spans, or with one box
    // spike when there are two.
    float spike2 = kNoSecond;
    if (idx == 1)
    {
        moving = drawSpan(first, m_bodyMargin);
        if (spanCount == 3)
        {
            spike1 = drawSpan(second, m_smallMargin);
            spike2 = drawRight(last, m_smallMargin);
        }
        else
        {
            spike1 = drawRightWith(second, m_boxMargin, m_boxMargin, m_smallMargin);
        }
    }
    else if (idx == 2)
    {
        moving = drawSpan(second, m_bodyMargin);
        if (spanCount == 3)
        {
            spike1 = drawLeft(first, m_smallMargin);
            spike2 = drawRight(last, m_smallMargin);
        }
        else
        {
            spike1 = drawLeft(first, m_boxMargin);
        }
    }
    else
    {
        moving = drawSpan(last, m_bodyMargin);
        spike1 = drawSpan(second, m_smallMargin);
        spike2 = drawLeft(first, m_smallMargin);
    }
    addEnemy(row, 100, Enemy::Moving, moving, Y, floor, apart);
    // When a second spike was drawn, both are spikes; otherwise the single draw becomes a box
    // spike.
    if (spike2 > 0)
    {
        addEnemy(row, 0, Enemy::Spike, spike1, Y, floor, apart);
        addEnemy(row, 1, Enemy::Spike, spike2, Y, floor, apart);
    }
    else
    {
        addEnemy(row, 0, Enemy::BoxSpike4, spike1, Y, floor, apart);
    }
}
