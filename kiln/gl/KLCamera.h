#pragma once
// A node's look-at camera, applied around the node's anchor point after the node's own
// transform. A camera at its defaults looks straight down -z and changes nothing.

#include "kiln/base/KLObject.h"
#include "kiln/kazmath/kmMat4.h"

namespace kiln
{

class KLCamera : public KLObject
{
public:
    KLCamera();
    ~KLCamera() override;

    // Rebuilds the look-at matrix when eye, centre or up changed, then multiplies the current
    // matrix of the matrix stack by it.
    void locate();

    // Each setter marks the look-at matrix for rebuilding.
    void setEyeXYZ(float x, float y, float z);
    void setCenterXYZ(float x, float y, float z);
    void setUpXYZ(float x, float y, float z);
    void getEyeXYZ(float* x, float* y, float* z) const;
    void getCenterXYZ(float* x, float* y, float* z) const;
    void getUpXYZ(float* x, float* y, float* z) const;

    bool isDirty() const { return m_bDirty; }
    void setDirty(bool dirty) { m_bDirty = dirty; }

protected:
    float m_fEyeX;
    float m_fEyeY;
    float m_fEyeZ;
    float m_fCenterX;
    float m_fCenterY;
    float m_fCenterZ;
    float m_fUpX;
    float m_fUpY;
    float m_fUpZ;
    bool m_bDirty;
    kmMat4 m_lookupMatrix;

private:
    KLCamera(const KLCamera&) = delete;
    KLCamera& operator=(const KLCamera&) = delete;
};

} // namespace kiln
