#pragma once
// Turns the world's contacts into the few flags the play tick reads: the hero hit something
// deadly, the hero ran into an obstacle (and where), a moving enemy reached an obstacle.

#include "kiln/base/KLGeometry.h"

#include <box2d/box2d.h>

#include <vector>

struct cxContact
{
    b2Fixture* fixtureA = nullptr;
    b2Fixture* fixtureB = nullptr;
};

class cxContactListener : public b2ContactListener
{
public:
    ~cxContactListener() override = default;

    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;
    void PreSolve(b2Contact* contact, const b2Manifold* oldManifold) override;

    std::vector<cxContact> contacts;
    bool hit = false;
    bool side = false;
    bool markerHit = false;
    int markerFloor = 0;
    kiln::KLPoint sideContactPoint;

private:
    void heroMet(const class BodyType& enemy, b2Contact* contact);
};
