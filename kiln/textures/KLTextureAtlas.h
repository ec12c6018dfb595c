#pragma once
// The quad buffer behind every batched drawing: a CPU array of textured, coloured quads on
// one texture, the indices that turn each quad into two triangles, and the GL vertex buffer,
// index buffer and vertex-array object through which a range of quads is drawn in one call.
// The vertex buffer is uploaded again only when the quads changed (the dirty flag).
//
// Indices are 16-bit, so an atlas holds at most kKLTextureAtlasMaxQuads quads; a larger
// capacity is refused. Quad indices outside the capacity are ignored. Main thread only.

#include "kiln/base/KLObject.h"
#include "kiln/base/KLTypes.h"

#include <GLES2/gl2.h>

namespace kiln
{

class KLTexture2D;

// The quads whose vertex numbers 16-bit indices can address (4 vertices each).
constexpr unsigned int kKLTextureAtlasMaxQuads = 65536 / 4;

class KLTextureAtlas : public KLObject
{
public:
    KLTextureAtlas();
    // Frees the arrays, deletes the GL buffers and the vertex-array object, releases the
    // texture.
    ~KLTextureAtlas() override;

    virtual unsigned int getTotalQuads() { return m_uTotalQuads; }
    virtual unsigned int getCapacity() { return m_uCapacity; }
    virtual KLTexture2D* getTexture() { return m_pTexture; }
    // Retains the new texture, releases the old.
    virtual void setTexture(KLTexture2D* texture);
    // The quad array. The atlas counts as changed: a caller who takes the array is presumed
    // to write into it.
    virtual klV3F_C4B_T2F_Quad* getQuads();
    // Stores the pointer; the atlas neither frees nor copies it.
    virtual void setQuads(klV3F_C4B_T2F_Quad* quads) { m_pQuads = quads; }

    // A new atlas, autoreleased; null when it cannot be initialised.
    static KLTextureAtlas* create(KLTexture2D* texture, unsigned int capacity);
    // Zero-filled room for `capacity` quads on the texture (null allowed). False, with the
    // texture released, when the capacity is above kKLTextureAtlasMaxQuads or memory runs out.
    bool initWithTexture(KLTexture2D* texture, unsigned int capacity);

    // Copies the quad to the index; the total becomes at least index + 1. Nothing for an
    // index not below the capacity.
    void updateQuad(const klV3F_C4B_T2F_Quad* quad, unsigned int index);
    // Moves the quads from the index up by one and copies the quad there; the total grows by
    // one. Nothing when the atlas is full or the index is not below the capacity.
    void insertQuad(const klV3F_C4B_T2F_Quad* quad, unsigned int index);
    // Moves the quads after the index down by one; the total shrinks by one. Nothing for an
    // index not in use.
    void removeQuadAtIndex(unsigned int index);
    // The total becomes 0; the dirty flag is left alone.
    void removeAllQuads();
    // Grows or shrinks the storage, keeping the quads that fit. False when the capacity is
    // above kKLTextureAtlasMaxQuads or memory runs out; the atlas then keeps its old storage,
    // quads and capacity.
    bool resizeCapacity(unsigned int newCapacity);
    // Raises the total (never beyond the capacity); nothing else changes.
    void increaseTotalQuadsWith(unsigned int amount);

    // Draws every quad in use.
    void drawQuads();
    // Draws quads start to start + n - 1 (clipped to the capacity) with the texture bound;
    // the caller has set the program and the blend function. Nothing without a texture.
    void drawNumberOfQuads(unsigned int n, unsigned int start);

    bool isDirty() const { return m_bDirty; }

private:
    KLTextureAtlas(const KLTextureAtlas&) = delete;
    KLTextureAtlas& operator=(const KLTextureAtlas&) = delete;

    void setupIndices();
    void setupVBOandVAO();
    // Refills both GL buffers after the capacity changed.
    void mapBuffers();
    // Puts the first `count` quads into the vertex buffer, orphaning its old storage.
    void uploadQuads(unsigned int count);

    GLushort* m_pIndices;
    GLuint m_uVAOname;
    GLuint m_pBuffersVBO[2];
    bool m_bDirty;
    unsigned int m_uTotalQuads;
    unsigned int m_uCapacity;
    KLTexture2D* m_pTexture;
    klV3F_C4B_T2F_Quad* m_pQuads;
    // How many quads the vertex buffer holds from the last upload; a draw reaching beyond
    // them uploads again.
    unsigned int m_uUploadedQuads;
};

} // namespace kiln
