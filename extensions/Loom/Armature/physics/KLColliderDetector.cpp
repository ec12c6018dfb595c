/*
 * Turns a display's contour outlines into transformed vertex lists. Each ColliderBody pairs a
 * retained contour with an owned array that holds one output vertex per contour vertex, made when
 * the contour is added. updateTransform rewrites those outputs from the contour's vertices, but
 * only while setActive(true) is in force. The detector owns its body list and merely points at its
 * bone.
 */
#include "extensions/Loom/Armature/physics/KLColliderDetector.h"

#include "extensions/Loom/Armature/utils/KLArmatureDefine.h"

namespace kiln
{
namespace extension
{

// The vertex array is owned by the body and released in its destructor.
ColliderBody::ColliderBody(KLContourData* data) : calculatedVertexList(new KLArray()), contourData(data)
{
    klArmatureRetain(contourData);
}

ColliderBody::~ColliderBody()
{
    klArmatureRelease(calculatedVertexList);
    klArmatureRelease(contourData);
}

KLColliderDetector* KLColliderDetector::create(KLBone* bone)
{
    KLColliderDetector* detector = new KLColliderDetector();
    detector->init(bone);
    detector->autorelease();
    return detector;
}

KLColliderDetector::~KLColliderDetector()
{
    if (colliderBodyList != nullptr)
    {
        // The bodies are emptied out of the list before it is released, so they go even if
        // something else still holds the list.
        colliderBodyList->removeAllObjects();
    }
    klArmatureRelease(colliderBodyList);
}

bool KLColliderDetector::init()
{
    // Calling init again drops the previous list and its bodies.
    klArmatureRelease(colliderBodyList);
    colliderBodyList = new KLArray();
    return true;
}

bool KLColliderDetector::init(KLBone* owner)
{
    init();
    setBone(owner);
    return true;
}

void KLColliderDetector::addContourData(KLContourData* contourData)
{
    if (contourData == nullptr)
    {
        return;
    }
    // The body starts with one reference, which the list takes over when the body is released
    // below.
    ColliderBody* body = new ColliderBody(contourData);
    KLArray* calculated = body->getCalculatedVertexList();
    // One zeroed placeholder per contour vertex; they get real values at the first active
    // updateTransform.
    for (unsigned int i = 0; i < contourData->vertexList.count(); ++i)
    {
        KLContourVertex2* vertex = new KLContourVertex2(0.0f, 0.0f);
        calculated->addObject(vertex);
        vertex->release();
    }
    colliderBodyList->addObject(body);
    body->release();
}

void KLColliderDetector::addContourDataList(KLArray* contourDataList)
{
    KLObject* object = nullptr;
    KLARRAY_FOREACH(contourDataList, object)
    {
        addContourData(static_cast<KLContourData*>(object));
    }
}

void KLColliderDetector::updateTransform(const KLAffineTransform& t)
{
    if (!active)
    {
        return;
    }
    KLObject* object = nullptr;
    KLARRAY_FOREACH(colliderBodyList, object)
    {
        ColliderBody* body = static_cast<ColliderBody*>(object);
        KLArray& vertices = body->getContourData()->vertexList;
        KLArray* calculated = body->getCalculatedVertexList();
        // Stops at the shorter of the two lists, so a contour whose vertex count changed after it
        // was added is never read or written past either end.
        const unsigned int count = vertices.count() < calculated->count() ? vertices.count() : calculated->count();
        for (unsigned int i = 0; i < count; ++i)
        {
            const KLContourVertex2* source = static_cast<KLContourVertex2*>(vertices.objectAtIndex(i));
            KLContourVertex2* target = static_cast<KLContourVertex2*>(calculated->objectAtIndex(i));
            // An affine map. With a = d = 1, b = c = 0 and tx = 3, the vertex (2, 4) becomes (5,
            // 4).
            target->x = t.a * source->x + t.c * source->y + t.tx;
            target->y = t.b * source->x + t.d * source->y + t.ty;
        }
    }
}

} // namespace extension
} // namespace kiln
