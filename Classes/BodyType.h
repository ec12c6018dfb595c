#pragma once
// The tag every game body carries as its user data: what the body is, and for moving enemies and
// obstacles the floor they belong to. The contact listener reads it to tell deadly contacts from
// turns.

#include <box2d/box2d.h>

enum
{
    BODY_HERO = 0,
    BODY_FLOOR = 1,
    BODY_ENEMY = 2,
};

enum
{
    FLOOR_PLATFORM = 0,
    FLOOR_BLOCK = 1,
};

enum
{
    ENEMY_SPIKE = 0,
    ENEMY_MOVING = 1,
    ENEMY_OBSTACLE = 2,
};

class BodyType
{
public:
    BodyType() = default;
    BodyType(int kind, unsigned char sub, int floor) : kind(kind), sub(sub), floor(floor) {}

    // A new tag; the caller stores it in the body definition and owns it.
    static BodyType* create(int kind, unsigned char sub, int floor) { return new BodyType(kind, sub, floor); }

    // The tag of a body, or null for an untagged body (the walls).
    static BodyType* of(b2Body* body) { return reinterpret_cast<BodyType*>(body->GetUserData().pointer); }

    int kind = 0;
    unsigned char sub = 0;
    int floor = 1;
};
