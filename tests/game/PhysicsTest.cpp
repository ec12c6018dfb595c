/*
 * Checks the game's physics glue against Box2D. A table of body pairs shows which flags the
 * contact listener raises when two tagged boxes overlap in a single world step. A three-body world
 * shows that two rules can fire in the same step. Two tests run in a child process with a GL
 * context: one checks that a physics sprite takes its position, angle and transform from its body,
 * the other that the debug drawer fills shapes at half strength under full-colour outlines.
 * addBody stores each BodyType in storage the caller owns and hangs only its address on the body,
 * so that storage must outlive the world.
 */
#include "Classes/BodyType.h"
#include "Classes/GLESDebugDraw.h"
#include "Classes/KLPhysicsSprite.h"
#include "Classes/cxContactListener.h"
#include "kiln/gl/klGLStateCache.h"
#include "tests/game/TestInChild.h"

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace
{

struct Tag
{
    // False leaves the body's user data unset, as for the untagged wall row.
    bool present;
    int kind;
    unsigned char sub;
    int floor;
};

// Makes a one-metre box (half extents 0.5) of density 1. The BodyType is written into caller
// storage rather than a local because the body keeps only the raw address in its user data.
b2Body* addBody(b2World& world, const Tag& tag, b2BodyType type, const b2Vec2& at, BodyType* storage)
{
    b2BodyDef def;
    def.type = type;
    def.position = at;
    if (tag.present)
    {
        *storage = BodyType(tag.kind, tag.sub, tag.floor);
        def.userData.pointer = reinterpret_cast<uintptr_t>(storage);
    }
    b2Body* body = world.CreateBody(&def);
    b2PolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    body->CreateFixture(&box, 1);
    return body;
}

// One row: which tag sits on the falling body and which on the fixed one, and the four listener
// fields expected after the first step.
struct ContactCase
{
    const char* name;
    Tag moving; // the dynamic body, above
    Tag still;  // the static body, below
    bool hit;
    bool side;
    bool markerHit;
    int markerFloor;
};

// Two overlapping bodies touch in the first step; the listener's flags afterwards.
TEST(PhysicsTest, ContactRulesSetTheTickFlags)
{
    const Tag hero{true, BODY_HERO, 0, 0};
    const Tag spike{true, BODY_ENEMY, ENEMY_SPIKE, 0};
    // The moving enemy is on floor 7 and the obstacle on floor 9, so the marker rows show whose
    // floor the listener keeps: 7 in either order.
    const Tag moving{true, BODY_ENEMY, ENEMY_MOVING, 7};
    const Tag obstacle{true, BODY_ENEMY, ENEMY_OBSTACLE, 9};
    const Tag platform{true, BODY_FLOOR, FLOOR_PLATFORM, 0};
    const Tag wall{false, 0, 0, 0};
    const ContactCase cases[] = {
        {"hero on spike", hero, spike, true, false, false, 0},
        {"spike falls on hero", spike, hero, true, false, false, 0},
        {"hero meets moving enemy", hero, moving, true, false, false, 0},
        {"hero meets obstacle", hero, obstacle, false, true, false, 0},
        {"obstacle falls on hero", obstacle, hero, false, true, false, 0},
        {"moving enemy at obstacle", moving, obstacle, false, false, true, 7},
        {"obstacle at moving enemy", obstacle, moving, false, false, true, 7},
        {"hero on platform", hero, platform, false, false, false, 0},
        {"hero at wall", hero, wall, false, false, false, 0},
        {"two spikes", spike, spike, false, false, false, 0},
    };
    // Each row gets a fresh world and listener, so no flag carries over from the row before.
    for (const ContactCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // No gravity: the boxes touch only because they overlap from the start.
        b2World world(b2Vec2(0, 0));
        cxContactListener listener;
        world.SetContactListener(&listener);
        BodyType tags[2];
        // The fixed box spans y -0.5 to 0.5 and the dynamic one, placed 0.9 above, spans 0.4 to
        // 1.4, so they overlap by 0.1 metre at once.
        addBody(world, c.still, b2_staticBody, b2Vec2(0, 0), &tags[0]);
        addBody(world, c.moving, b2_dynamicBody, b2Vec2(0, 0.9f), &tags[1]);
        // One step of 0.2 s with 8 velocity and 1 position iterations is enough for the overlap to
        // begin a contact.
        world.Step(0.2f, 8, 1);
        EXPECT_EQ(listener.hit, c.hit);
        EXPECT_EQ(listener.side, c.side);
        EXPECT_EQ(listener.markerHit, c.markerHit);
        EXPECT_EQ(listener.markerFloor, c.markerFloor);
        // Only side rows have a point to check. The overlap runs from y 0.4 to 0.5 metres, whose
        // middle is 0.45, and times 32 that gives 14.4 points, checked within 3.2.
        if (c.side)
        {
            // The contact lies between the two boxes, in points.
            EXPECT_NEAR(listener.sideContactPoint.y, 0.45f * 32, 0.1f * 32);
        }
    }
}

// The hero box spans x -0.5 to 0.5, the spike -1.1 to -0.1 and the obstacle 0.1 to 1.1, so the
// hero overlaps both by 0.4. Both rules must raise their flags in the same step, neither hiding
// the other.
TEST(PhysicsTest, SpikeAndObstacleInOneStepSetBothFlags)
{
    b2World world(b2Vec2(0, 0));
    cxContactListener listener;
    world.SetContactListener(&listener);
    BodyType tags[3];
    addBody(world, {true, BODY_ENEMY, ENEMY_SPIKE, 0}, b2_staticBody, b2Vec2(-0.6f, 0), &tags[0]);
    addBody(world, {true, BODY_ENEMY, ENEMY_OBSTACLE, 3}, b2_staticBody, b2Vec2(0.6f, 0), &tags[1]);
    addBody(world, {true, BODY_HERO, 0, 0}, b2_dynamicBody, b2Vec2(0, 0.9f), &tags[2]);
    world.Step(0.2f, 8, 1);
    EXPECT_TRUE(listener.hit);
    EXPECT_TRUE(listener.side);
    EXPECT_FALSE(listener.markerHit);
}

using kiln::extension::KLPhysicsSprite;

// ORLUNE_RESOURCES is the resource folder given at build time.
std::string image(const char* name)
{
    return std::string(ORLUNE_RESOURCES) + "resource/image/" + name;
}

void spriteFollowsTheBody()
{
    EXPECT_EQ(KLPhysicsSprite::create("no/such/picture.png"), nullptr);
    b2World world(b2Vec2(0, -10));
    b2BodyDef def;
    def.type = b2_dynamicBody;
    b2Body* body = world.CreateBody(&def);
    KLPhysicsSprite* sprite = KLPhysicsSprite::create(image("img_play_block.png").c_str());
    ASSERT_NE(sprite, nullptr);
    sprite->setBody(body);
    sprite->setPtmRatio(32);
    // The ratio is set before the position because the position is turned into metres by it: (64,
    // 96) points at 32 a metre is (2, 3).
    sprite->setPosition(kiln::KLPoint(64, 96));
    EXPECT_FLOAT_EQ(body->GetPosition().x, 2);
    EXPECT_FLOAT_EQ(body->GetPosition().y, 3);
    EXPECT_FLOAT_EQ(sprite->getPositionY(), 96);
    // The body moves on its own: the sprite follows.
    body->SetTransform(b2Vec2(1, 1), 0);
    // Nothing sets the sprite here: its position is read from the body, so (1, 1) metres reads
    // back as (32, 32) points.
    EXPECT_TRUE(sprite->getPosition().equals(kiln::KLPoint(32, 32)));
    EXPECT_TRUE(sprite->isDirty());

    // 90 degrees reaches the body as pi/2 radians and reads back as 90.
    sprite->setRotation(90);
    EXPECT_NEAR(body->GetAngle(), 1.5707963f, 1e-6);
    EXPECT_NEAR(sprite->getRotation(), 90, 1e-4);
    const kiln::KLSize size = sprite->getContentSize();
    sprite->setScale(2);
    const kiln::KLAffineTransform t = sprite->nodeToParentTransform();
    // Turned a quarter about the body: the anchor (half the picture, doubled) swings around it.
    EXPECT_NEAR(t.a, 0, 1e-5);
    EXPECT_NEAR(t.b, 2, 1e-5);
    EXPECT_NEAR(t.c, -2, 1e-5);
    EXPECT_NEAR(t.d, 0, 1e-5);
    // The anchor, the picture's centre (w/2, h/2), must land on the body at (32, 32). This matrix
    // sends it to (-h + tx, w + ty), so tx = 32 + h and ty = 32 - w.
    EXPECT_NEAR(t.tx, 32 + size.height, 1e-3);
    EXPECT_NEAR(t.ty, 32 - size.width, 1e-3);
}

TEST(PhysicsSpriteTest, PositionAndTransformComeFromTheBody)
{
    runTestBodyInChild(
        []
        {
            ChildTextureGL gl;
            // If making the GL context failed fatally, the sprite checks are not run.
            ASSERT_FALSE(::testing::Test::HasFatalFailure());
            spriteFollowsTheBody();
        });
}

void debugDrawFillsAndOutlines()
{
    // With blending off the pixel holds the colour as written, so the half-strength fill reads as
    // 128 rather than a mix with what lay behind.
    glDisable(GL_BLEND);
    // The play layer enables the position attribute around the world's drawing.
    kiln::klGLEnableVertexAttribs(kiln::kKLVertexAttribFlag_Position);
    // 32 points a metre, so the square below covers pixels 8 to 40.
    GLESDebugDraw draw(32);
    const unsigned before = kiln::drawCallCounter;
    // A square from 8 to 40 pixels (0.25 to 1.25 metres).
    const b2Vec2 square[4] = {{0.25f, 0.25f}, {1.25f, 0.25f}, {1.25f, 1.25f}, {0.25f, 1.25f}};
    draw.DrawSolidPolygon(square, 4, b2Color(1, 0, 1));
    // A solid polygon is two draws: the fill, then the outline.
    EXPECT_EQ(kiln::drawCallCounter - before, 2u);
    EXPECT_TRUE(ChildTextureGL::pixelNear(24, 24, {128, 0, 128, 255}));
    // A line on a pixel edge lands on one of its two neighbours.
    EXPECT_TRUE(ChildTextureGL::pixelNear(7, 24, {255, 0, 255, 255}) ||
                ChildTextureGL::pixelNear(8, 24, {255, 0, 255, 255}));
    // (50, 50) lies outside the square and stays black.
    EXPECT_TRUE(ChildTextureGL::pixelNear(50, 50, {0, 0, 0, 255}));

    // A segment of one metre is 32 points long.
    draw.DrawSegment(b2Vec2(0.25f, 1.75f), b2Vec2(1.25f, 1.75f), b2Color(0, 1, 0));
    // y 1.75 metres is pixel 56, and x 20 lies between the segment's ends at 8 and 40. (44, 56),
    // past the end, stays black.
    EXPECT_TRUE(ChildTextureGL::pixelNear(20, 55, {0, 255, 0, 255}) ||
                ChildTextureGL::pixelNear(20, 56, {0, 255, 0, 255}));
    EXPECT_TRUE(ChildTextureGL::pixelNear(44, 56, {0, 0, 0, 255}));

    const unsigned beforeCircle = kiln::drawCallCounter;
    // The centre (1.5, 0.5) metres is pixel (48, 16) and the radius 8 pixels, so (46, 18) lies in
    // the half-strength yellow fill.
    draw.DrawSolidCircle(b2Vec2(1.5f, 0.5f), 0.25f, b2Vec2(1, 0), b2Color(1, 1, 0));
    // Fill, outline and the axis segment.
    EXPECT_EQ(kiln::drawCallCounter - beforeCircle, 3u);
    EXPECT_TRUE(ChildTextureGL::pixelNear(46, 18, {128, 128, 0, 255}));
    draw.DrawPolygon(square, 4, b2Color(0, 0, 1));
    // The outline-only polygon adds just one draw to the circle's three.
    EXPECT_EQ(kiln::drawCallCounter - beforeCircle, 4u);
}

TEST(DebugDrawTest, FillsAtHalfStrengthUnderFullColourOutlines)
{
    runTestBodyInChild(
        []
        {
            ChildTextureGL gl;
            ASSERT_FALSE(::testing::Test::HasFatalFailure());
            debugDrawFillsAndOutlines();
        });
}

} // namespace
