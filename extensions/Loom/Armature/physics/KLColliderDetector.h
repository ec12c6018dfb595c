#pragma once
// The contour outlines of a sprite display, kept transformed into the armature's parent space
// while the display is its bone's current one. Only queries and debug drawing use them: no
// physics engine is involved.

#include "extensions/Loom/Armature/datas/KLDatas.h"
#include "kiln/base/KLAffineTransform.h"
#include "kiln/base/KLArray.h"
#include "kiln/base/KLObject.h"

namespace kiln
{
namespace extension
{

class KLBone;

// One contour and its vertices as last transformed.
class ColliderBody : public KLObject
{
public:
    // Retains the contour.
    explicit ColliderBody(KLContourData* contourData);
    ~ColliderBody() override;

    // KLContourVertex2 records, one per contour vertex.
    virtual KLArray* getCalculatedVertexList() { return calculatedVertexList; }
    KLContourData* getContourData() { return contourData; }

private:
    KLArray* calculatedVertexList;
    KLContourData* contourData;

    ColliderBody(const ColliderBody&) = delete;
    ColliderBody& operator=(const ColliderBody&) = delete;
};

class KLColliderDetector : public KLObject
{
public:
    static KLColliderDetector* create(KLBone* bone);

    KLColliderDetector() = default;
    ~KLColliderDetector() override;

    virtual bool init();
    virtual bool init(KLBone* bone);
    virtual KLBone* getBone() { return bone; }
    virtual void setBone(KLBone* value) { bone = value; }

    void addContourData(KLContourData* contourData);
    // Each contour of the list in order; a null list adds nothing.
    void addContourDataList(KLArray* contourDataList);
    // Stores the flag only; vertices are recomputed at the next dirty display update.
    void setActive(bool value) { active = value; }
    bool getActive() { return active; }
    KLArray* getColliderBodyList() { return colliderBodyList; }
    // Maps every contour vertex through t, only while active.
    void updateTransform(const KLAffineTransform& t);

private:
    KLArray* colliderBodyList = nullptr;
    KLBone* bone = nullptr;
    bool active = false;

    KLColliderDetector(const KLColliderDetector&) = delete;
    KLColliderDetector& operator=(const KLColliderDetector&) = delete;
};

} // namespace extension
} // namespace kiln
