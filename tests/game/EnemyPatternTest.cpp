/*
 * Tests the game layer's enemy placement: the scripted random draws behind it, the free spans left
 * around two blocks on a row, each numbered pattern's bodies on floor F under a fixed draw script,
 * and the wall-zone bounds. Draws come from a script installed with useScript or randScript, and
 * the tests that script draws end with setGameRandSource(nullptr). The pattern and wall tests run
 * inside a game launched at 640 × 960. They enter the game scene and check through the layer or
 * GameLayerProbe, and a failing CHILD_CHECK makes the child's exit code nonzero.
 */
#include "Classes/BodyType.h"
#include "Classes/ScreenLayout.h"
#include "kiln/textures/KLTextureCache.h"
#include "tests/game/GameTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

// Scripted draws are consumed in order. The last value, 3, reaching gameRand shows that the
// zero-count range drew nothing, so each of the first two ranges took exactly one value, 7 and
// then 6.
TEST(GameRandomTest, RangeDrawsAndTheirEdges)
{
    useScript({7, 6, 3});
    EXPECT_EQ(gameRandRange(10.9f, 20.2f), 17);
    // A range narrower than its margins: the count is negative, the position lies beyond hi.
    EXPECT_EQ(gameRandRange(10, 5), 12);
    // A count of 0 takes the lower bound and draws nothing.
    EXPECT_EQ(gameRandRange(5.9f, 4.2f), 5);
    EXPECT_EQ(gameRand(), 3);
    // Detaches the script so no later test in this process draws from it.
    setGameRandSource(nullptr);
}

// One freeSpans input: block P as [p0, p1], block C as [c0, c1], and the spans expected back, left
// to right.
struct SpanCase
{
    float p0, p1, c0, c1;
    std::vector<EnemySpan> spans;
};

// freeSpans returns the parts of the row [0, W] covered by neither block. A gap between the blocks
// is kept only when wider than g. The span before the first block is kept at any width, even the
// zero-width {0, 0} when P is the point 0.
TEST(EnemyPatternTest, FreeSpansOutsideBothBlocks)
{
    const float W = 640;
    const float g = 32;
    // Between-block gaps: 150 to 200 is 50 and kept, 168 to 200 is exactly 32 and dropped, 167 to
    // 200 is 33 and kept, and 300 to 320 is 20 and dropped.
    const SpanCase cases[] = {
        {0, 0, 200, 300, {{0, 0}, {0, 200}, {300, 640}}},       // before the first row: P is the point 0
        {220, 280, 200, 300, {{0, 200}, {300, 640}}},           // P inside C
        {250, 350, 200, 300, {{0, 200}, {350, 640}}},           // P sticks out to the right
        {150, 250, 200, 300, {{0, 150}, {300, 640}}},           // P sticks out to the left
        {50, 150, 200, 300, {{0, 50}, {150, 200}, {300, 640}}}, // gap 50 > 32
        {50, 168, 200, 300, {{0, 50}, {300, 640}}},             // gap exactly 32: no span
        {50, 167, 200, 300, {{0, 50}, {167, 200}, {300, 640}}},
        {400, 500, 200, 300, {{0, 200}, {300, 400}, {500, 640}}},
        {320, 500, 200, 300, {{0, 200}, {500, 640}}}, // gap 20
        {100, 400, 200, 300, {{0, 100}, {400, 640}}}, // P covers C
    };
    for (const SpanCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "P [" << c.p0 << ", " << c.p1 << "] C [" << c.c0 << ", " << c.c1 << "]");
        // Three entries suffice: two blocks split the row into at most three spans.
        EnemySpan out[3];
        const int count = GameLayer::freeSpans(c.p0, c.p1, c.c0, c.c1, W, g, out);
        // ASSERT ends this case on a wrong count, so the loop below never reads entries freeSpans
        // did not write.
        ASSERT_EQ(count, static_cast<int>(c.spans.size()));
        for (int i = 0; i < count; ++i)
        {
            EXPECT_EQ(out[i].start, c.spans[i].start);
            EXPECT_EQ(out[i].end, c.spans[i].end);
        }
    }
}

// One expected enemy: key, x, raised (obstacle line), kind of body.
struct Expected
{
    // The entry's key in the floor's row of enemies: here 0 to 2 for spikes, 4 and 5 for
    // obstacles, and 100 for the moving enemy.
    int key;
    float x;
    // Raised sprites sit 8 points above the row's base height; the rest sit on it.
    bool raised;
    // Compared with the sub field of the body's BodyType tag.
    unsigned char sub;
    // Static for spikes and obstacles, dynamic for moving enemies except the still one of pattern
    // 5.
    b2BodyType type;
    int group;  // the fixture's group
    bool dense; // density 1 (the default fixture) or 0 (from a definition)
    // The floor recorded in the body's BodyType tag: F or 0, as each case lists.
    int tagFloor;
    // Picture under resource/image/ whose cached texture the sprite must use.
    const char* image;
};

struct PatternCase
{
    const char* name;
    // Pattern number passed to spawnEnemies.
    int pattern;
    // 3 picks the three-span set, anything else the two-span set.
    int spanCount;
    // Draws handed out in order; the test requires all of them to be used.
    std::vector<int> script;
    // Every enemy floor F must hold afterwards, and nothing else.
    std::vector<Expected> enemies;
};

// Picture names per body: 1 spike, 2 moving, 3 obstacle, and 4 and 5 the box pictures some spike
// placements use.
const char* const kSpike = "img_play_enemy_1.png";
const char* const kMoving = "img_play_enemy_2.png";
const char* const kObstacle = "img_play_enemy_3.png";
const char* const kBox4 = "img_play_enemy_4.png";
const char* const kBox5 = "img_play_enemy_5.png";
// The floor every case is placed on and the key of its row in the probe's enemy map.
const int F = 20;

// At 640 × 960 (s = 1): Z 48, m1 4.5, m2 9, m3 13.5, m4 16, r 8. Spans: three {0,200} {260,380}
// {440,640} (w1 200 ≥ wL 200), two {0,250} {330,640} (w1 250 < wL 310). A scripted 0 takes the
// low end of a draw.
const std::vector<PatternCase>& patternCases()
{
    // Built on the first call; all cases then run in turn against the same game layer.
    static const std::vector<PatternCase> cases = {
        {"1 first span", 1, 3, {0, 5}, {{0, 9, false, ENEMY_SPIKE, b2_staticBody, 0, true, 0, kSpike}}},
        {"1 first span near the wall draws again",
         1,
         3,
         {0, 20, 3},
         {{0, 55, false, ENEMY_SPIKE, b2_staticBody, 0, true, 0, kSpike}}},
        {"1 middle span unchecked", 1, 3, {1, 7}, {{0, 271, false, ENEMY_SPIKE, b2_staticBody, 0, true, 0, kSpike}}},
        {"1 second span near the right wall",
         1,
         2,
         {1, 290, 10},
         {{0, 344, false, ENEMY_SPIKE, b2_staticBody, 0, true, 0, kSpike}}},
        {"2 two spikes, wider second draw",
         2,
         3,
         {1, 0, 180, 2},
         {{0, 4, false, ENEMY_SPIKE, b2_staticBody, 0, true, 0, kSpike},
          {1, 451, false, ENEMY_SPIKE, b2_staticBody, 0, true, 0, kSpike}}},
        {"2 box spike in the wider last span",
         2,
         2,
         {0, 0},
         {{0, 339, false, ENEMY_SPIKE, b2_staticBody, 0, true, 0, kBox4}}},
        {"3 big box, single draw", 3, 2, {0, 0}, {{0, 343, false, ENEMY_SPIKE, b2_staticBody, 0, true, 0, kBox5}}},
        {"3 three spikes",
         3,
         3,
         {1, 0, 0, 0},
         {{0, 4, false, ENEMY_SPIKE, b2_staticBody, 0, true, 0, kSpike},
          {1, 264, false, ENEMY_SPIKE, b2_staticBody, 0, true, 0, kSpike},
          {2, 444, false, ENEMY_SPIKE, b2_staticBody, 0, true, 0, kSpike}}},
        {"3 box and spike, first draw dropped",
         3,
         2,
         {1, 0, 0, 0},
         {{0, 334, false, ENEMY_SPIKE, b2_staticBody, 0, true, 0, kBox4},
          {2, 4, false, ENEMY_SPIKE, b2_staticBody, 0, true, 0, kSpike}}},
        {"4 obstacle in the third span for idx 2",
         4,
         3,
         {1, 0},
         {{4, 456, true, ENEMY_OBSTACLE, b2_staticBody, 0, true, F, kObstacle}}},
        {"5 still moving enemy", 5, 3, {1, 0}, {{100, 276, true, ENEMY_MOVING, b2_staticBody, 0, true, F, kMoving}}},
        {"6 enemy and obstacle at opposite ends",
         6,
         3,
         {1, 0, 0},
         {{100, 456, false, ENEMY_MOVING, b2_dynamicBody, 0, true, F, kMoving},
          {4, 16, true, ENEMY_OBSTACLE, b2_staticBody, 0, true, F, kObstacle}}},
        {"7 two obstacles, enemy after A",
         7,
         2,
         {0, 0, 0, 0},
         {{100, 48, false, ENEMY_MOVING, b2_dynamicBody, 0, true, F, kMoving},
          {4, 16, true, ENEMY_OBSTACLE, b2_staticBody, 0, true, F, kObstacle},
          {5, 485, true, ENEMY_OBSTACLE, b2_staticBody, 0, true, F, kObstacle}}},
        {"8 enemy and spike pass through each other",
         8,
         2,
         {1, 0, 0},
         {{100, 346, false, ENEMY_MOVING, b2_dynamicBody, -1, false, F, kMoving},
          {0, 4, false, ENEMY_SPIKE, b2_staticBody, -1, false, 0, kSpike}}},
        {"11 pattern 3", 11, 2, {0, 0, 0, 0}, {{0, 343, false, ENEMY_SPIKE, b2_staticBody, 0, true, 0, kBox5}}},
        {"11 mix A",
         11,
         2,
         {0, 1, 0, 0},
         {{0, 9, false, ENEMY_SPIKE, b2_staticBody, 0, true, 0, kBox4},
          {4, 346, true, ENEMY_OBSTACLE, b2_staticBody, 0, true, 0, kObstacle}}},
        {"11 mix A three spans",
         11,
         3,
         {0, 1, 0, 0, 0},
         {{0, 444, false, ENEMY_SPIKE, b2_staticBody, 0, true, 0, kSpike},
          {1, 264, false, ENEMY_SPIKE, b2_staticBody, 0, true, 0, kSpike},
          {4, 16, true, ENEMY_OBSTACLE, b2_staticBody, 0, true, 0, kObstacle}}},
        {"11 mix B",
         11,
         2,
         {0, 2, 0, 0, 0},
         {{0, 334, false, ENEMY_SPIKE, b2_staticBody, 0, true, 0, kSpike},
          {4, 547, true, ENEMY_OBSTACLE, b2_staticBody, 0, true, 0, kObstacle},
          {5, 16, true, ENEMY_OBSTACLE, b2_staticBody, 0, true, 0, kObstacle}}},
        {"11 mix C first span",
         11,
         2,
         {1, 0, 0, 0, 0, 0},
         {{100, 16, false, ENEMY_MOVING, b2_dynamicBody, -1, false, F, kMoving},
          {0, 68, false, ENEMY_SPIKE, b2_staticBody, -1, false, 0, kSpike},
          {4, 346, true, ENEMY_OBSTACLE, b2_staticBody, 1, false, F, kObstacle}}},
        {"11 mix C second span (settled bound)",
         11,
         2,
         {1, 0, 1, 0, 280, 5, 0},
         {{100, 346, false, ENEMY_MOVING, b2_dynamicBody, -1, false, F, kMoving},
          {0, 339, false, ENEMY_SPIKE, b2_staticBody, -1, false, 0, kSpike},
          {4, 16, true, ENEMY_OBSTACLE, b2_staticBody, 1, false, F, kObstacle}}},
        {"11 mix D box spike",
         11,
         2,
         {1, 1, 0, 0, 0},
         {{100, 16, false, ENEMY_MOVING, b2_dynamicBody, -1, false, F, kMoving},
          {0, 339, false, ENEMY_SPIKE, b2_staticBody, -1, false, 0, kBox4}}},
        {"11 mix D two spikes",
         11,
         3,
         {1, 1, 2, 0, 0, 0},
         {{100, 456, false, ENEMY_MOVING, b2_dynamicBody, -1, false, F, kMoving},
          {0, 264, false, ENEMY_SPIKE, b2_staticBody, -1, false, 0, kSpike},
          {1, 4, false, ENEMY_SPIKE, b2_staticBody, -1, false, 0, kSpike}}},
        {"11 pattern 8",
         11,
         2,
         {1, 2, 0, 0, 0},
         {{100, 16, false, ENEMY_MOVING, b2_dynamicBody, -1, false, F, kMoving},
          {0, 334, false, ENEMY_SPIKE, b2_staticBody, -1, false, 0, kSpike}}},
    };
    return cases;
}

// Compares floor F's row with the case. It returns 0 when every check holds, else the nonzero
// value of the failing CHILD_CHECK, which the caller prints as a line number.
int checkEnemies(GameLayerProbe& probe, const PatternCase& c)
{
    // Row base height for a screen 960 points tall: 90 − 0.2 × 960 = −102, so raised sprites are
    // expected at −94.
    const float Y = 90 - 0.2f * 960;
    // operator[] would add an empty row if F had none; the size check right after then fails,
    // since every case expects at least one enemy.
    auto& row = probe.enemies()[F];
    CHILD_CHECK(row.size() == c.enemies.size());
    for (const Expected& e : c.enemies)
    {
        // Checked first so that row[e.key] below reads an existing entry instead of inserting a
        // null one.
        CHILD_CHECK(row.count(e.key) == 1);
        KLPhysicsSprite* sprite = row[e.key];
        CHILD_CHECK(std::fabs(sprite->getPositionX() - e.x) < 1e-3);
        CHILD_CHECK(std::fabs(sprite->getPositionY() - (e.raised ? Y + 8 : Y)) < 1e-3);
        b2Body* body = sprite->getBody();
        const BodyType* tag = BodyType::of(body);
        CHILD_CHECK(tag->kind == BODY_ENEMY && tag->sub == e.sub && tag->floor == e.tagFloor);
        CHILD_CHECK(body->GetType() == e.type);
        b2Fixture* fixture = body->GetFixtureList();
        // 0 by default; −1 in pattern 8 and mixes C and D, where Box2D's negative group keeps
        // those bodies from colliding with each other.
        CHILD_CHECK(fixture->GetFilterData().groupIndex == e.group);
        CHILD_CHECK((fixture->GetDensity() == 1) == e.dense);
        // Every enemy is a direct child of the game layer at z-order 10.
        CHILD_CHECK(sprite->getParent() == probe.layer && sprite->getZOrder() == 10);
        if (e.sub == ENEMY_MOVING)
        {
            // The walking direction from the side it starts on.
            CHILD_CHECK(sprite->getTag() == (e.x <= 320 ? 1 : -1));
            // 320 is the middle of the 640-point row: one starting at 276 has tag 1 and is
            // unflipped, one at 456 has tag −1 and is flipped.
            CHILD_CHECK(sprite->isFlipX() == (e.x > 320));
        }
        const std::string image = std::string("resource/image/") + e.image;
        // The texture cache hands back the texture already loaded for a path, so pointer equality
        // means the sprite shows that picture.
        CHILD_CHECK(sprite->getTexture() == kiln::KLTextureCache::sharedTextureCache()->addImage(image.c_str()));
    }
    return 0;
}

TEST(EnemyPatternTest, PatternsPlaceTheirBodiesByScriptedDraws)
{
    const std::string folder = makeTempFolder();
    const ChildResult result = launched(
        folder, 640, 960,
        [&](AppOrlune& app)
        {
            // Enters the game scene inside the child; a null scene ends the child at the check
            // below.
            GameScene* scene = enterGame(app);
            CHILD_CHECK(scene != nullptr);
            GameLayerProbe probe{scene->getGameLayer()};
            // Stops the layer's tick before any case, so only the spawnEnemies calls below put
            // bodies on floor F.
            probe.layer->stopTick();
            int index = 0;
            for (const PatternCase& c : patternCases())
            {
                ++index;
                // Installs an empty script first, then fills it with this case's draws in order.
                useScript(std::initializer_list<int>());
                randScript().assign(c.script.begin(), c.script.end());
                // The span sets described above patternCases. The two-span set pads its third slot
                // with {0, 0}, which spawnEnemies receives but is told not to count.
                const EnemySpan three[3] = {{0, 200}, {260, 380}, {440, 640}};
                const EnemySpan two[3] = {{0, 250}, {330, 640}, {0, 0}};
                const EnemySpan* spans = c.spanCount == 3 ? three : two;
                probe.layer->spawnEnemies(F, c.pattern, c.spanCount, spans[0], spans[1], spans[2]);
                const int failed = checkEnemies(probe, c);
                if (failed != 0)
                {
                    std::printf("case %d (%s) failed at line %d\n", index, c.name, failed);
                    return failed;
                }
                // Left-over numbers mean the pattern drew fewer times than the case lists.
                CHILD_CHECK(randScript().empty());
                // destroyFloorEnemies removes one world body per enemy: a case with three enemies
                // drops the count by 3.
                const size_t bodies = static_cast<size_t>(probe.world()->GetBodyCount());
                probe.layer->destroyFloorEnemies(F);
                CHILD_CHECK(static_cast<size_t>(probe.world()->GetBodyCount()) == bodies - c.enemies.size());
                // A second call on an emptied floor must not fail, and the floor's entry must be
                // gone; count is used so the check does not re-create it.
                probe.layer->destroyFloorEnemies(F);
                CHILD_CHECK(probe.enemies().count(F) == 0);
            }
            // Pattern 0 and unknown numbers place nothing and store no entry.
            probe.layer->spawnEnemies(F, 0, 2, {0, 250}, {330, 640}, {});
            probe.layer->spawnEnemies(F, 9, 2, {0, 250}, {330, 640}, {});
            CHILD_CHECK(probe.enemies().count(F) == 0);
            // A span too narrow for its margins at any count (0 included) does not stop the game.
            useScript({0, 0});
            // Both spans are 9 points wide, narrower than their margins, and the two scripted
            // zeros are the only draws.
            probe.layer->spawnEnemies(F, 1, 2, {0, 9}, {631, 640}, {});
            CHILD_CHECK(probe.enemies()[F].size() == 1);
            // Detaches the script before the child returns.
            setGameRandSource(nullptr);
            return 0;
        });
    // On failure the child's output is shown, including the failing case's name and line.
    EXPECT_EQ(result.exitCode, 0) << result.output;
}

// isNearWall's zones on the 640-point row: the left one is [10, 48) and the right one (592, 630],
// mirrored as 640 − 48 and 640 − 10, as the edge checks below show.
TEST(EnemyPatternTest, WallZoneEdges)
{
    const std::string folder = makeTempFolder();
    const ChildResult result = launched(folder, 640, 960,
                                            [&](AppOrlune& app)
                                            {
                                                GameScene* scene = enterGame(app);
                                                GameLayer* layer = scene->getGameLayer();
                                                // Pattern 0 places nothing, so floor F holds no
                                                // enemies during the wall checks.
                                                layer->spawnEnemies(F, 0, 2, {0, 1}, {1, 640}, {});
                                                CHILD_CHECK(!layer->isNearWall(true, 9.9f));
                                                CHILD_CHECK(layer->isNearWall(true, 10));
                                                CHILD_CHECK(layer->isNearWall(true, 47.9f));
                                                CHILD_CHECK(!layer->isNearWall(true, 48));
                                                CHILD_CHECK(layer->isNearWall(false, 630));
                                                CHILD_CHECK(!layer->isNearWall(false, 630.5f));
                                                // 592 is 640 − 48, the right zone's open inner edge.
                                                CHILD_CHECK(!layer->isNearWall(false, 592));
                                                return 0;
                                            });
    EXPECT_EQ(result.exitCode, 0) << result.output;
}

} // namespace
