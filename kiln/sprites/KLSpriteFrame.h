#pragma once
// A named region of a texture that a sprite can show: its rectangle (in pixels and in
// points), whether it is stored rotated 90 degrees clockwise in the texture, and how it was
// trimmed (the offset of its centre from the untrimmed image's centre and the untrimmed
// size). A frame either holds its texture or knows only the image's file name and asks the
// texture cache for it on demand. Point values are the pixel values divided by the
// director's content scale factor at initialisation. Main thread only.

#include "kiln/base/KLGeometry.h"
#include "kiln/base/KLObject.h"

#include <string>

namespace kiln
{

class KLTexture2D;

class KLSpriteFrame : public KLObject
{
public:
    KLSpriteFrame();
    // Releases the texture.
    ~KLSpriteFrame() override;

    // The whole rect (in points) of the texture, not rotated, untrimmed; autoreleased.
    static KLSpriteFrame* createWithTexture(KLTexture2D* pobTexture, const KLRect& rect);
    // Every value in pixels; autoreleased.
    static KLSpriteFrame* createWithTexture(KLTexture2D* pobTexture, const KLRect& rect, bool rotated,
                                            const KLPoint& offset, const KLSize& originalSize);

    // Retains the texture (null allowed) and stores the pixel values with their point
    // equivalents.
    bool initWithTexture(KLTexture2D* pobTexture, const KLRect& rect, bool rotated, const KLPoint& offset,
                         const KLSize& originalSize);
    // As initWithTexture, with only the image's file name known.
    bool initWithTextureFilename(const char* filename, const KLRect& rect, bool rotated, const KLPoint& offset,
                                 const KLSize& originalSize);

    // A new frame (reference count 1) with the same file name and pixel values that shares
    // the texture.
    KLObject* copyWithZone(KLZone* pZone) override;

    // The texture when the frame holds one, else the texture cache's texture of the file name
    // (not kept by the frame), else null.
    KLTexture2D* getTexture();
    // Retains the new texture, releases the old.
    void setTexture(KLTexture2D* pobTexture);

    const KLRect& getRectInPixels() const { return m_obRectInPixels; }
    bool isRotated() const { return m_bRotated; }
    const KLRect& getRect() const { return m_obRect; }
    const KLPoint& getOffsetInPixels() const { return m_obOffsetInPixels; }
    const KLPoint& getOffset() const { return m_obOffset; }
    const KLSize& getOriginalSizeInPixels() const { return m_obOriginalSizeInPixels; }
    const KLSize& getOriginalSize() const { return m_obOriginalSize; }

private:
    KLSpriteFrame(const KLSpriteFrame&) = delete;
    KLSpriteFrame& operator=(const KLSpriteFrame&) = delete;

    // Stores the pixel values and their point equivalents.
    void setGeometry(const KLRect& rect, bool rotated, const KLPoint& offset, const KLSize& originalSize);

    KLPoint m_obOffset;
    KLSize m_obOriginalSize;
    KLRect m_obRectInPixels;
    bool m_bRotated;
    KLRect m_obRect;
    KLPoint m_obOffsetInPixels;
    KLSize m_obOriginalSizeInPixels;
    KLTexture2D* m_pobTexture;
    std::string m_strTextureFilename;
};

} // namespace kiln
