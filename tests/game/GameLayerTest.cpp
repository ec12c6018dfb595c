#include "Classes/BodyType.h"
#include "Classes/GameResultLayer.h"
#include "Classes/Hero.h"
#include "Classes/ScreenLayout.h"
#include "Classes/cxContactListener.h"
#include "extensions/widgets/Button.h"
#include "extensions/widgets/Label.h"
#include "extensions/widgets/TouchGroup.h"
#include "kiln/base/KLArray.h"
#include "kiln/base/KLSet.h"
#include "kiln/input/KLTouch.h"
#include "tests/game/BackgroundCover.h"
#include "tests/game/GameTestSupport.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>

namespace
{

bool near(float a, float b, float tolerance = 1e-3f)
{
    return std::fabs(a - b) <= tolerance;
}

// A set of one touch at a design point (the window matches the design area on these layouts).
kiln::KLSet* touchAt(float x, float y)
{
    kiln::KLTouch* touch = new kiln::KLTouch();
    touch->setTouchInfo(0, x, cxDesignHeight - y);
    kiln::KLSet* set = new kiln::KLSet();
    set->addObject(touch);
    touch->release();
    set->autorelease();
    return set;
}

// The piece's displayed width, centre and body.
int checkPiece(KLPhysicsSprite* piece, float width, float x, float y, unsigned char sub)
{
    CHILD_CHECK(near(piece->getContentSize().width * piece->getScaleX(), width));
    CHILD_CHECK(near(piece->getContentSize().height * piece->getScaleY(), 32 * cxScale));
    CHILD_CHECK(near(piece->getPositionX(), x) && near(piece->getPositionY(), y));
    b2Body* body = piece->getBody();
    const BodyType* tag = BodyType::of(body);
    CHILD_CHECK(tag->kind == BODY_FLOOR && tag->sub == sub && tag->floor == 0);
    CHILD_CHECK(body->GetType() == b2_staticBody);
    CHILD_CHECK(body->GetFixtureList()->GetFilterData().groupIndex == -100);
    // The box is exactly as wide as the picture.
    const auto* box = static_cast<const b2PolygonShape*>(body->GetFixtureList()->GetShape());
    CHILD_CHECK(near((box->m_vertices[1].x - box->m_vertices[0].x) * 32, width, 0.01f));
    return 0;
}

int checkRows(GameLayerProbe& probe, float W, float H)
{
    // L = 66, B = 22: the right platform keeps 12 per cent.
    useScript({39, 5});
    probe.layer->createFloorRow(1);
    auto& first = probe.pieces()[1];
    CHILD_CHECK(first.size() == 3);
    int failed = checkPiece(first[0], W * 0.66f, W * 0.33f, 16, FLOOR_PLATFORM);
    failed = failed ? failed : checkPiece(first[2], W * 0.22f, W * 0.66f + W * 0.11f, 16, FLOOR_BLOCK);
    failed = failed ? failed : checkPiece(first[1], W * 0.12f, W - W * 0.06f, 16, FLOOR_PLATFORM);
    if (failed != 0)
    {
        return failed;
    }
    CHILD_CHECK(probe.enemies().count(1) == 0);
    CHILD_CHECK(near(probe.leftWidth(), W * 0.66f) && near(probe.blockWidth(), W * 0.22f));
    // L = 27, B = 17 on floor 2: 56 per cent, under the screen; pattern 1 draws after the widths.
    useScript({0, 0});
    probe.layer->createFloorRow(2);
    auto& second = probe.pieces()[2];
    const float y = 66 - static_cast<float>(0.2 * H);
    failed = checkPiece(second[0], W * 0.27f, W * 0.135f, y, FLOOR_PLATFORM);
    failed = failed ? failed : checkPiece(second[2], W * 0.17f, W * 0.27f + W * 0.085f, y, FLOOR_BLOCK);
    failed = failed ? failed : checkPiece(second[1], W * 0.56f, W - W * 0.28f, y, FLOOR_PLATFORM);
    CHILD_CHECK(failed == 0);
    CHILD_CHECK(probe.enemies()[2].size() == 1);
    // Moving a row moves its bodies with the pictures; a missing row is not created by a move.
    probe.layer->moveFloor(2, 10);
    probe.layer->moveEnemies(2, 10);
    CHILD_CHECK(near(second[2]->getBody()->GetPosition().y * 32, y + 10));
    probe.layer->moveFloor(77, 10);
    probe.layer->moveEnemies(77, 10);
    CHILD_CHECK(probe.pieces().count(77) == 0 && probe.enemies().count(77) == 0);
    setGameRandSource(nullptr);
    return 0;
}

TEST(FloorRowTest, RowGeometryOnBothSizeClasses)
{
    const int sizes[2][2] = {{640, 960}, {750, 1334}};
    for (const auto& size : sizes)
    {
        const std::string folder = makeTempFolder();
        const ChildResult result = launched(folder, size[0], size[1],
                                                [&](AppOrlune& app)
                                                {
                                                    GameScene* scene = enterGame(app);
                                                    GameLayerProbe probe{scene->getGameLayer()};
                                                    probe.layer->stopTick();
                                                    return checkRows(probe, cxDesignWidth, cxDesignHeight);
                                                });
        EXPECT_EQ(result.exitCode, 0) << size[0] << "x" << size[1] << "\n" << result.output;
    }
}

TEST(PlayTickTest, WallsObstaclesAndScrollBands)
{
    const std::string folder = makeTempFolder();
    const ChildResult result = launched(
        folder, 640, 960,
        [&](AppOrlune& app)
        {
            GameScene* scene = enterGame(app);
            GameLayerProbe probe{scene->getGameLayer()};
            probe.layer->stopTick();
            KLPhysicsSprite* hero = probe.hero();
            const float w = hero->getContentSize().width * hero->getScaleX();
            const int left = static_cast<int>(w / 2);
            const int right = static_cast<int>(640 - w / 2);
            struct WallCase
            {
                float x;
                unsigned char direction, saved, wantDirection, wantSaved;
            };
            const WallCase walls[] = {
                {left + 1.0f, 0, 0, 1, 0},  {left + 1.5f, 0, 0, 0, 0},  {left - 1.0f, 0, 0, 1, 0},
                {right - 1.0f, 1, 1, 0, 1}, {right + 1.5f, 1, 1, 1, 1}, {left + 0.5f, 2, 0, 2, 1},
                {right + 0.5f, 2, 1, 2, 0},
            };
            for (const WallCase& c : walls)
            {
                probe.direction() = c.direction;
                probe.savedDirection() = c.saved;
                probe.turnAtWalls(kiln::KLPoint(c.x, 300));
                CHILD_CHECK(probe.direction() == c.wantDirection && probe.savedDirection() == c.wantSaved);
            }
            // The obstacle turns the hero only when the contact is less than 8 points below its centre.
            cxContactListener* listener = probe.listener();
            const kiln::KLPoint at(200, 300);
            struct ObstacleCase
            {
                float below;
                unsigned char direction, saved, wantDirection, wantSaved;
            };
            const ObstacleCase obstacles[] = {{7.9f, 1, 1, 0, 1}, {8, 1, 1, 1, 1}, {0, 0, 0, 1, 0}, {3, 2, 1, 2, 0}};
            for (const ObstacleCase& c : obstacles)
            {
                listener->side = true;
                listener->sideContactPoint = kiln::KLPoint(200, at.y - c.below);
                probe.direction() = c.direction;
                probe.savedDirection() = c.saved;
                probe.turnAtObstacle(at);
                CHILD_CHECK(!listener->side);
                CHILD_CHECK(probe.direction() == c.wantDirection && probe.savedDirection() == c.wantSaved);
            }
            // Scroll bands by the height of the hero's row (H = 960, dt = 0.1).
            const float dt = 0.1f;
            probe.curFloor() = 1;
            probe.layer->moveFloor(1, 192 - 16);
            CHILD_CHECK(near(probe.scrollDistance(dt), 0.06f * 960 * dt * 20));
            probe.layer->moveFloor(1, 100);
            CHILD_CHECK(near(probe.scrollDistance(dt), 0.06f * 960 * dt * 10));
            probe.layer->moveFloor(1, 100);
            CHILD_CHECK(near(probe.scrollDistance(dt), 0.06f * 960 * dt));
            probe.curFloor() = 5;
            CHILD_CHECK(probe.scrollDistance(dt) == 0);
            probe.curFloor() = 6;
            CHILD_CHECK(near(probe.scrollDistance(dt), 0.12f * 960 * dt));
            return 0;
        });
    EXPECT_EQ(result.exitCode, 0) << result.output;
}

TEST(PlayTickTest, RowsRiseNewRowsComeAndTopRowsGo)
{
    const std::string folder = makeTempFolder();
    const ChildResult result = launched(folder, 640, 960,
                                            [&](AppOrlune& app)
                                            {
                                                GameScene* scene = enterGame(app);
                                                GameLayerProbe probe{scene->getGameLayer()};
                                                // The hero stands still so that it is neither carried nor lost.
                                                probe.direction() = 2;
                                                runFrames(60);
                                                CHILD_CHECK(probe.newestFloor() >= 2);
                                                CHILD_CHECK(probe.pieces().count(probe.newestFloor()) == 1);
                                                // Floor 1 reaches H - 48 and goes, with its bodies.
                                                probe.curFloor() = 99;
                                                for (int i = 0; i < 300 && probe.pieces().count(1) == 1; ++i)
                                                {
                                                    runFrames(1);
                                                }
                                                CHILD_CHECK(probe.pieces().count(1) == 0);
                                                for (auto& row : probe.pieces())
                                                {
                                                    CHILD_CHECK(row.second[0]->getPositionY() < 960 - 48);
                                                }
                                                return 0;
                                            });
    EXPECT_EQ(result.exitCode, 0) << result.output;
}

// A game stopped mid-play for seconds (Ctrl-Z then fg) goes on where it was, on the real clock
// and the real tick: the frame after the stop moves play by a few frames at most. The whole stop
// once went into that frame, which carried the walking hero into the ceiling (a stop of about
// three quarters of a second was enough while the lowest row is still catching up).
TEST(PlayTickTest, AGameStoppedForSecondsGoesOnWhereItWas)
{
    const std::string folder = makeTempFolder();
    const ChildResult result = launched(folder, 640, 960,
                                        [&](AppOrlune& app)
                                        {
                                            GameScene* scene = enterGame(app);
                                            GameLayerProbe probe{scene->getGameLayer()};
                                            // The real clock from here on, measured from now.
                                            kiln::KLDirectorCaller::sharedDirectorCaller()->setVirtualClock(false);
                                            kiln::KLDirector* director = kiln::KLDirector::sharedDirector();
                                            director->setAnimationInterval(director->getAnimationInterval());
                                            runFrames(10);
                                            CHILD_CHECK(probe.hero() != nullptr);
                                            // Another process stops this one a tenth of a second into the frames.
                                            const pid_t self = getpid();
                                            const pid_t stopper = fork();
                                            if (stopper == 0)
                                            {
                                                usleep(100 * 1000);
                                                kill(self, SIGSTOP);
                                                usleep(3000 * 1000);
                                                kill(self, SIGCONT);
                                                _exit(0);
                                            }
                                            runFrames(10);
                                            waitpid(stopper, nullptr, 0);
                                            CHILD_CHECK(probe.hero() != nullptr && probe.pieces().count(1) == 1);
                                            return 0;
                                        });
    EXPECT_EQ(result.exitCode, 0) << result.output;
}

// How far the hero's centre is above the row it is counted on; a hero standing on it is a
// little over half its height above.
float aboveItsRow(GameLayerProbe& probe)
{
    return probe.hero()->getPositionY() - probe.pieces()[probe.curFloor()][0]->getPositionY();
}

bool standsOnItsRow(GameLayerProbe& probe)
{
    const float above = aboveItsRow(probe);
    return probe.pieces().count(probe.curFloor()) == 1 && above >= 0 && above <= 50 * cxScale;
}

struct StallCase
{
    // The frame that took that long came while the player held the hero still, or let it walk.
    int ms;
    bool held;
};

void PrintTo(const StallCase& c, std::ostream* out)
{
    *out << c.ms << " ms, " << (c.held ? "held" : "walking");
}

class StalledFrameTest : public ::testing::TestWithParam<StallCase>
{
};

// A frame that takes seconds (a display that stalls, a busy machine, a debugger's pause) moves
// play no further than the frames coming on time would in a moment: the hero the player holds
// still stays on its floor, one that walks walks on, and neither dies or loses its floor for
// it. The whole stall once went into one step: the rows rose past the held hero, which dropped
// to the floor below while the game still counted the one above as its own.
TEST_P(StalledFrameTest, PlayGoesOnFromWhereItWas)
{
    const StallCase c = GetParam();
    const std::string folder = makeTempFolder();
    const ChildResult result = launched(
        folder, 640, 960,
        [&](AppOrlune& app)
        {
            GameScene* scene = enterGame(app);
            GameLayerProbe probe{scene->getGameLayer()};
            // Play until the hero walks on the first floor, away from its block, once the row has
            // risen to where it climbs slowest.
            int blockStart = 0;
            int blockEnd = 0;
            CHILD_CHECK(probe.blockSpan(1, &blockStart, &blockEnd));
            for (int i = 0; i < 300; ++i)
            {
                runFrames(1);
                const float x = probe.hero()->getPositionX();
                if (probe.pieces()[1][0]->getPositionY() > 0.45f * cxDesignHeight && standsOnItsRow(probe) &&
                    (x < blockStart - 40 || x > blockEnd + 40))
                {
                    break;
                }
            }
            CHILD_CHECK(probe.curFloor() == 1 && standsOnItsRow(probe));
            const kiln::KLPoint left(100, 300);
            if (c.held)
            {
                ::touchAt(&left, 1, 7, true);
            }
            runFrames(3);
            // The real clock from here on; the frames come on time, but for the stalled one.
            kiln::KLDirectorCaller::sharedDirectorCaller()->setVirtualClock(false);
            kiln::KLDirector* director = kiln::KLDirector::sharedDirector();
            director->setAnimationInterval(director->getAnimationInterval());
            // The longest walk of a frame on time (one of them may end at a wall).
            float frameWalk = 0;
            for (int i = 0; i < 3; ++i)
            {
                const float x = probe.hero()->getPositionX();
                runFrames(1);
                frameWalk = std::max(frameWalk, std::fabs(probe.hero()->getPositionX() - x));
            }
            const float x = probe.hero()->getPositionX();
            usleep(static_cast<useconds_t>(c.ms) * 1000);
            runFrames(1);
            CHILD_CHECK(probe.hero() != nullptr);
            const float afterStall = probe.hero()->getPositionX();
            const float walked = std::fabs(afterStall - x);
            // The pace a frame sets the hero walking at carries it in the next frame's physics
            // step: what the stalled frame made of its time shows in the frame after it.
            // That frame comes on time here, but a busy machine may still make it a few frames
            // long; it is owed its own frames' walk and no more, and the game plays at most four
            // frames in one.
            runFrames(1);
            CHILD_CHECK(probe.hero() != nullptr);
            const float walkedAfter = std::fabs(probe.hero()->getPositionX() - afterStall);
            const float framesAfter = std::min(
                4.0f, std::max(1.0f, std::ceil(director->getDeltaTime() /
                                               static_cast<float>(director->getAnimationInterval()))));
            std::printf("a stall of %d ms: the hero walked %.1f points, %.1f in the next frame of %.0f (%.1f in a "
                        "frame on time), %.1f above its row\n",
                        c.ms, walked, walkedAfter, framesAfter, frameWalk, aboveItsRow(probe));
            // A few frames' walk at most, and the next frame its own walk and one frame's pace.
            CHILD_CHECK(walked <= 5 * frameWalk + 1);
            CHILD_CHECK(walkedAfter <= (framesAfter + 1) * frameWalk + 1);
            for (int i = 0; i < 10; ++i)
            {
                CHILD_CHECK(probe.hero() != nullptr && probe.curFloor() == 1 && probe.score() == 0);
                CHILD_CHECK(standsOnItsRow(probe));
                runFrames(1);
            }
            if (c.held)
            {
                liftAt(left, 7);
            }
            return 0;
        });
    EXPECT_EQ(result.exitCode, 0) << result.output;
}

INSTANTIATE_TEST_SUITE_P(Stalls, StalledFrameTest,
                         ::testing::Values(StallCase{1000, true}, StallCase{2000, true}, StallCase{5000, true},
                                           StallCase{2000, false}));

// Stands the hero on its floor at x, at rest.
void standAt(GameLayerProbe& probe, float x, float above)
{
    KLPhysicsSprite* floor = probe.pieces()[probe.curFloor()][0];
    probe.hero()->setPosition(kiln::KLPoint(x, floor->getPositionY() + above));
    probe.hero()->getBody()->SetLinearVelocity(b2Vec2(0, 0));
}

TEST(TouchTest, JumpsBreaksStopsAndReleases)
{
    const std::string folder = makeTempFolder();
    const ChildResult result =
        launched(folder, 640, 960,
                     [&](AppOrlune& app)
                     {
                         GameScene* scene = enterGame(app);
                         GameLayerProbe probe{scene->getGameLayer()};
                         probe.layer->stopTick();
                         probe.running() = true;
                         int a = 0;
                         int b = 0;
                         CHILD_CHECK(probe.blockSpan(1, &a, &b));
                         const float over = (a + b) / 2.0f;
                         const float away = a - 30.0f;
                         b2Body* body = probe.hero()->getBody();

                         // Right half, standing: a jump; in mid-air 60 above: none.
                         standAt(probe, away, 32);
                         probe.touchBegan(kiln::KLPoint(500, 300));
                         CHILD_CHECK(near(body->GetLinearVelocity().y, 4.6f) && body->GetLinearVelocity().x == 0);
                         CHILD_CHECK(!probe.downTouchPending());
                         standAt(probe, away, 60);
                         probe.touchBegan(kiln::KLPoint(500, 300));
                         CHILD_CHECK(body->GetLinearVelocity().y == 0);
                         // Just inside the band after a drop: a jump.
                         standAt(probe, away, 192 + 10);
                         probe.touchBegan(kiln::KLPoint(320, 300));
                         CHILD_CHECK(near(body->GetLinearVelocity().y, 4.6f));

                         // Left half away from the block: the hero stops, a left-half end lets it walk on.
                         probe.direction() = 1;
                         standAt(probe, away, 32);
                         probe.layer->klTouchesBegan(touchAt(100, 300), nullptr);
                         CHILD_CHECK(probe.direction() == 2 && probe.savedDirection() == 1 && probe.downTouchPending());
                         probe.layer->klTouchesEnded(touchAt(120, 300), nullptr);
                         CHILD_CHECK(probe.direction() == 1 && !probe.downTouchPending());
                         // Stopped again; ending in the right half keeps it, a move into the right half releases.
                         probe.layer->klTouchesBegan(touchAt(100, 300), nullptr);
                         probe.layer->klTouchesEnded(touchAt(400, 300), nullptr);
                         CHILD_CHECK(probe.direction() == 2 && probe.downTouchPending());
                         probe.layer->klTouchesMoved(touchAt(200, 300), nullptr);
                         CHILD_CHECK(probe.direction() == 2);
                         probe.layer->klTouchesMoved(touchAt(330, 300), nullptr);
                         CHILD_CHECK(probe.direction() == 1 && !probe.downTouchPending());

                         // Over the block 45 above (mid-jump): the sound, no break, held.
                         standAt(probe, over, 45);
                         probe.layer->klTouchesBegan(touchAt(100, 300), nullptr);
                         CHILD_CHECK(probe.score() == 0 && probe.curFloor() == 1);
                         CHILD_CHECK(probe.holdOnBlock() && probe.downTouchHeld());
                         // Landing breaks it through the held touch.
                         standAt(probe, over, 32);
                         probe.layer->dropThrough();
                         CHILD_CHECK(probe.score() == 1 && probe.curFloor() == 2);
                         KLPhysicsSprite* block = probe.pieces()[1][2];
                         CHILD_CHECK(!block->isVisible() && !block->getBody()->IsEnabled());
                         CHILD_CHECK(std::strcmp(probe.scoreLabel()->getStringValue(), "1") == 0);
                         // Touches while paused: a began does nothing.
                         probe.running() = false;
                         probe.touchBegan(kiln::KLPoint(500, 300));
                         probe.layer->klTouchesBegan(touchAt(100, 300), nullptr);
                         CHILD_CHECK(probe.score() == 1);
                         return 0;
                     });
    EXPECT_EQ(result.exitCode, 0) << result.output;
}

TEST(TouchTest, BreakingHidesOnlyTheMovingEnemy)
{
    const std::string folder = makeTempFolder();
    const ChildResult result =
        launched(folder, 640, 960,
                     [&](AppOrlune& app)
                     {
                         GameScene* scene = enterGame(app);
                         GameLayerProbe probe{scene->getGameLayer()};
                         probe.layer->stopTick();
                         probe.running() = true;
                         useScript({0, 0, 0, 0});
                         probe.layer->spawnEnemies(1, 6, 2, {0, 250}, {330, 640}, {});
                         setGameRandSource(nullptr);
                         probe.listener()->markerHit = true;
                         int a = 0;
                         int b = 0;
                         probe.blockSpan(1, &a, &b);
                         standAt(probe, (a + b) / 2.0f, 32);
                         probe.touchBegan(kiln::KLPoint(10, 300));
                         auto& enemies = probe.enemies()[1];
                         CHILD_CHECK(!enemies[100]->isVisible() && !enemies[100]->getBody()->IsEnabled());
                         CHILD_CHECK(enemies[4]->isVisible() && enemies[4]->getBody()->IsEnabled());
                         CHILD_CHECK(!probe.listener()->markerHit);
                         return 0;
                     });
    EXPECT_EQ(result.exitCode, 0) << result.output;
}

TEST(BackgroundTest, DriftFollowsTheHeroAndPicturesWrap)
{
    const std::string folder = makeTempFolder();
    const ChildResult result =
        launched(folder, 640, 960,
                     [&](AppOrlune& app)
                     {
                         GameScene* scene = enterGame(app);
                         GameLayerProbe probe{scene->getGameLayer()};
                         probe.layer->stopTick();
                         b2Body* body = probe.hero()->getBody();
                         kiln::KLSprite* a1 = probe.background(0);
                         kiln::KLSprite* a2 = probe.background(1);
                         kiln::KLSprite* b1 = probe.background(2);
                         CHILD_CHECK(near(a1->getContentSize().width * a1->getScale(), 640));
                         CHILD_CHECK(near(a2->getPositionY(), a2->getContentSize().height * a2->getScale() - 2));
                         const float H = 960;
                         struct Drift
                         {
                             float vy;
                             float factor;
                         };
                         for (const Drift& c : {Drift{0, 1}, Drift{1, 1.5f}, Drift{-1, -1.5f}})
                         {
                             body->SetLinearVelocity(b2Vec2(0, c.vy));
                             const float yA = a1->getPositionY();
                             const float yB = b1->getPositionY();
                             probe.layer->scrollBackgrounds(0.5f);
                             CHILD_CHECK(near(a1->getPositionY() - yA, -0.036f * H * 0.5f * c.factor));
                             CHILD_CHECK(near(b1->getPositionY() - yB, -0.072f * H * 0.5f * c.factor));
                         }
                         // Nothing moves with dt 0.
                         const float before = a1->getPositionY();
                         probe.layer->scrollBackgrounds(0);
                         CHILD_CHECK(a1->getPositionY() == before);
                         // Moving down, once the upper picture's top comes below the screen's top, the lower one
                         // wraps on top of the upper one's new place, overlapping it by 2, with one new draw.
                         const float height = a2->getContentSize().height * a2->getScale();
                         body->SetLinearVelocity(b2Vec2(0, 0));
                         const float step = -0.036f * H * 0.5f;
                         a1->setPosition(kiln::KLPoint(0, -height - 300));
                         a2->setPosition(kiln::KLPoint(0, H - height - step));
                         useScript({2});
                         probe.layer->scrollBackgrounds(0.5f);
                         CHILD_CHECK(randScript().size() == 1 && near(a1->getPositionY(), -height - 300 + step));
                         probe.layer->scrollBackgrounds(0.5f);
                         CHILD_CHECK(randScript().empty());
                         CHILD_CHECK(near(a1->getPositionY(), H + step - 2));
                         CHILD_CHECK(a1->getAnchorPoint().equals(kiln::KLPoint(0, 0)));
                         // Moving up, once the lower picture's bottom comes above the screen's bottom, the upper
                         // one wraps under it, keeping its picture: no draw.
                         body->SetLinearVelocity(b2Vec2(0, -1));
                         a1->setPosition(kiln::KLPoint(0, 0));
                         a2->setPosition(kiln::KLPoint(0, height - 2));
                         kiln::KLTexture2D* picture = a2->getTexture();
                         useScript({1});
                         probe.layer->scrollBackgrounds(0.5f);
                         CHILD_CHECK(randScript().size() == 1 && a2->getTexture() == picture);
                         setGameRandSource(nullptr);
                         CHILD_CHECK(near(a2->getPositionY(), -1.5f * step - height + 2));
                         return 0;
                     });
    EXPECT_EQ(result.exitCode, 0) << result.output;
}

class PlayBackgroundTest : public ::testing::TestWithParam<Window>
{
};

// Under the real tick each background pair keeps the screen covered whichever way the hero's
// jumps and falls move it: its pictures overlap at their seam. A game left to itself falls at
// once, moving the pairs up, and lasts some nine seconds.
TEST_P(PlayBackgroundTest, PairsKeepTheScreenCovered)
{
    const Window window = GetParam();
    const std::string folder = makeTempFolder();
    const ChildResult result = launched(
        folder, window.width, window.height,
        [&](AppOrlune& app)
        {
            GameScene* scene = enterGame(app);
            GameLayerProbe probe{scene->getGameLayer()};
            CoverWatch watch{{probe.background(0), probe.background(1), probe.background(2), probe.background(3)}};
            while (watch.frames < 3000 && probe.hero() != nullptr)
            {
                watch.runFrame();
            }
            watch.print();
            CHILD_CHECK(watch.wraps[0] + watch.wraps[1] > 0);
            CHILD_CHECK(watch.worst[0] <= 0.01f && watch.worst[1] <= 0.01f);
            return 0;
        });
    EXPECT_EQ(result.exitCode, 0) << result.output;
}

INSTANTIATE_TEST_SUITE_P(Layouts, PlayBackgroundTest, eachLayoutWindow(), windowName);

TEST(PauseTest, PauseContinueAndAPauseWithinTheDelay)
{
    const std::string folder = makeTempFolder();
    const ChildResult result = launched(folder, 640, 960,
                                            [&](AppOrlune& app)
                                            {
                                                GameScene* scene = enterGame(app);
                                                GameLayerProbe probe{scene->getGameLayer()};
                                                GameLayer* layer = probe.layer;
                                                layer->keyBackClicked();
                                                CHILD_CHECK(!probe.running());
                                                CHILD_CHECK(!probe.pauseButton()->isVisible());
                                                CHILD_CHECK(probe.continueButton()->isVisible());
                                                CHILD_CHECK(probe.continueButton()->isTouchEnabled());
                                                layer->keyBackClicked();
                                                runFrames(3);
                                                // Paused again before the 0.3 s have passed: stays paused.
                                                layer->onPauseButton(nullptr, kiln::ui::WIDGET_TOUCH_BEGAN);
                                                runFrames(20);
                                                CHILD_CHECK(!probe.running());
                                                layer->onContinueButton(nullptr, kiln::ui::WIDGET_TOUCH_ENDED);
                                                runFrames(5);
                                                CHILD_CHECK(!probe.running());
                                                runFrames(10);
                                                CHILD_CHECK(probe.running());
                                                CHILD_CHECK(probe.pauseButton()->isVisible());
                                                return 0;
                                            });
    EXPECT_EQ(result.exitCode, 0) << result.output;
}

// The middle of a widget as a tap on the window reaches it.
kiln::KLPoint middleOf(kiln::ui::Widget* widget)
{
    const kiln::KLSize size = widget->getSize();
    const kiln::KLPoint anchor = widget->getAnchorPoint();
    return widget->convertToWorldSpace(kiln::KLPoint(size.width * (0.5f - anchor.x), size.height * (0.5f - anchor.y)));
}

TEST(PauseTest, TapsOnPauseWithinTheContinueDelayKeepTheGamePaused)
{
    const std::string folder = makeTempFolder();
    const ChildResult result = launched(folder, 640, 960,
                                        [&](AppOrlune& app)
                                        {
                                            GameScene* scene = enterGame(app);
                                            GameLayerProbe probe{scene->getGameLayer()};
                                            const kiln::KLPoint pause = middleOf(probe.pauseButton());
                                            const kiln::KLPoint resume = middleOf(probe.continueButton());
                                            CHILD_CHECK(probe.pauseButton()->hitTest(pause));
                                            tapAt(pause);
                                            runFrames(1);
                                            CHILD_CHECK(!probe.running());
                                            CHILD_CHECK(probe.continueButton()->hitTest(resume));
                                            // Continue, then pause 0.1 s later, while the restart still waits.
                                            tapAt(resume);
                                            runFrames(3);
                                            CHILD_CHECK(!probe.running());
                                            tapAt(pause);
                                            for (int frame = 0; frame < 30; ++frame)
                                            {
                                                runFrames(1);
                                                CHILD_CHECK(!probe.running());
                                            }
                                            CHILD_CHECK(probe.continueButton()->isVisible());
                                            CHILD_CHECK(!probe.pauseButton()->isVisible());
                                            // A continue left alone resumes play 0.3 s later.
                                            tapAt(resume);
                                            runFrames(7);
                                            CHILD_CHECK(!probe.running());
                                            runFrames(6);
                                            CHILD_CHECK(probe.running());
                                            return 0;
                                        });
    EXPECT_EQ(result.exitCode, 0) << result.output;
}

TEST(MovingEnemyTest, APatrolTurnsAtItsObstacleUnderTheRealTick)
{
    const std::string folder = makeTempFolder();
    const ChildResult result = launched(folder, 640, 960,
                                        [&](AppOrlune& app)
                                        {
                                            // Every draw 0: floor 1 and the new floor 7 have the same block (27% and
                                            // 17% of the width), so floor 7 has two spans; pattern 6 puts its moving
                                            // enemy at the start of the first span, walking right, and its obstacle at
                                            // the start of the second.
                                            useScript({});
                                            GameScene* scene = enterGame(app);
                                            GameLayerProbe probe{scene->getGameLayer()};
                                            probe.layer->createFloorRow(7);
                                            setGameRandSource(nullptr);
                                            probe.newestFloor() = 7;
                                            probe.curFloor() = 7;
                                            // The hero stands still on floor 1, out of the patrol's way.
                                            probe.direction() = 2;
                                            auto& row = probe.enemies()[7];
                                            CHILD_CHECK(row.count(100) == 1 && row.count(4) == 1);
                                            KLPhysicsSprite* enemy = row[100];
                                            const float obstacle = row[4]->getPositionX();
                                            CHILD_CHECK(enemy->getTag() == 1 && enemy->getPositionX() < obstacle - 100);
                                            float farthest = enemy->getPositionX();
                                            int frames = 0;
                                            while (enemy->getTag() == 1 && frames < 120)
                                            {
                                                runFrames(1);
                                                ++frames;
                                                farthest = std::max(farthest, enemy->getPositionX());
                                                CHILD_CHECK(probe.hero() != nullptr);
                                            }
                                            // It turned at the obstacle, not beyond it, and walks back.
                                            CHILD_CHECK(enemy->getTag() == -1 && enemy->isFlipX());
                                            CHILD_CHECK(farthest < obstacle && farthest > obstacle - 48);
                                            const float turnedAt = enemy->getPositionX();
                                            runFrames(5);
                                            CHILD_CHECK(enemy->getPositionX() < turnedAt - 20);
                                            return 0;
                                        });
    EXPECT_EQ(result.exitCode, 0) << result.output;
}

TEST(GameOverTest, NineShardsThenTheResultAfterOneSecond)
{
    const std::string folder = makeTempFolder();
    const ChildResult result =
        launched(folder, 640, 960,
                     [&](AppOrlune& app)
                     {
                         GameScene* scene = enterGame(app);
                         GameLayerProbe probe{scene->getGameLayer()};
                         probe.score() = 3;
                         probe.listener()->hit = true;
                         runFrames(1);
                         CHILD_CHECK(probe.hero() == nullptr);
                         CHILD_CHECK(!probe.uiLayer()->isTouchEnabled() && !probe.pauseButton()->isVisible());
                         int shards = 0;
                         kiln::KLArray* children = probe.layer->getChildren();
                         for (unsigned i = 0; i < children->count(); ++i)
                         {
                             auto* node = static_cast<kiln::KLNode*>(children->objectAtIndex(i));
                             if (node->getZOrder() == 50 && dynamic_cast<KLPhysicsSprite*>(node) != nullptr)
                             {
                                 ++shards;
                             }
                         }
                         CHILD_CHECK(shards == 9);
                         CHILD_CHECK(Hero::getInstance()->getBestScore() == 3 && Hero::getInstance()->getScore() == 3);
                         // Touches after death do nothing.
                         probe.layer->klTouchesBegan(touchAt(100, 300), nullptr);
                         CHILD_CHECK(probe.score() == 3);
                         runFrames(28);
                         CHILD_CHECK(scene->getResultLayer() == nullptr);
                         runFrames(3);
                         CHILD_CHECK(scene->getResultLayer() != nullptr);
                         CHILD_CHECK(!probe.uiLayer()->isVisible());
                         CHILD_CHECK(Hero::getInstance()->getTolGameNum() == 1);
                         // The world keeps stepping behind the result screen.
                         runFrames(5);
                         return 0;
                     });
    EXPECT_EQ(result.exitCode, 0) << result.output;
}

} // namespace
