/*
 * Turns each starting contact into flags, chosen by the BodyType of both bodies; the listener only
 * ever sets hit, side and markerHit and never clears them itself.
 */
#include "Classes/cxContactListener.h"

#include "Classes/BodyType.h"

void cxContactListener::heroMet(const BodyType& enemy, b2Contact* contact)
{
    // Spikes and moving enemies count as deadly; any other enemy is met side-on, and where it was
    // met is recorded.
    if (enemy.sub == ENEMY_SPIKE || enemy.sub == ENEMY_MOVING)
    {
        hit = true;
        return;
    }
    side = true;
    b2WorldManifold manifold;
    contact->GetWorldManifold(&manifold);
    // Only the first manifold point is kept, scaled by 32: a world point (1.5, 2) becomes (48,
    // 64).
    sideContactPoint = kiln::KLPoint(manifold.points[0].x * 32, manifold.points[0].y * 32);
}

void cxContactListener::BeginContact(b2Contact* contact)
{
    const BodyType* a = BodyType::of(contact->GetFixtureA()->GetBody());
    const BodyType* b = BodyType::of(contact->GetFixtureB()->GetBody());
    if (a == nullptr || b == nullptr)
    {
        return;
    }
    if (a->kind == BODY_HERO && b->kind == BODY_ENEMY)
    {
        heroMet(*b, contact);
    }
    // Both orders are checked because either fixture may be the hero.
    if (b->kind == BODY_HERO && a->kind == BODY_ENEMY)
    {
        heroMet(*a, contact);
    }
    if (a->kind == BODY_ENEMY && b->kind == BODY_ENEMY)
    {
        if (a->sub == ENEMY_MOVING && b->sub == ENEMY_OBSTACLE)
        {
            markerHit = true;
            markerFloor = a->floor;
        }
        if (b->sub == ENEMY_MOVING && a->sub == ENEMY_OBSTACLE)
        {
            markerHit = true;
            markerFloor = b->floor;
        }
    }
}

void cxContactListener::EndContact(b2Contact* /*contact*/)
{
    contacts.clear();
}

void cxContactListener::PreSolve(b2Contact* /*contact*/, const b2Manifold* /*oldManifold*/) {}
