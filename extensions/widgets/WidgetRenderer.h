#pragma once
// Steps that every concrete widget takes on its renderer nodes, each of which is a plain sprite
// or, in scale-9 mode, a nine-slice sprite: making one, loading an image into it by name and
// texture type, flipping it and handing it cap insets or a size. Main thread only.

#include "kiln/base/KLGeometry.h"

namespace kiln
{

class KLNode;

namespace ui
{
namespace renderer
{

// A new, empty renderer (autoreleased): a nine-slice sprite when scale9, else a plain sprite.
KLNode* create(bool scale9);

// Initialises the renderer from the image file (type 0) or the sprite frame of that name
// (type 1); other types load nothing. A nine-slice renderer then gets the cap insets. A name
// that does not load leaves the renderer showing what it showed; false then.
bool loadTexture(KLNode* renderer, const char* name, int texType, const KLRect& capInsets);

// Flips a plain sprite; a nine-slice sprite is mirrored by a scale of −1 on that axis.
void setFlippedX(KLNode* renderer, bool flipped);
void setFlippedY(KLNode* renderer, bool flipped);

// Nothing for a plain sprite.
void setCapInsets(KLNode* renderer, const KLRect& capInsets);
void setPreferredSize(KLNode* renderer, const KLSize& size);

// Fits a plain sprite to the size: scale size ÷ textureSize per axis, x then y, written to
// *scaleX and *scaleY when given; scale 1 (and nothing written) for a texture without a positive
// width and height.
void scaleToSize(KLNode* renderer, const KLSize& textureSize, const KLSize& size, float* scaleX = nullptr,
                 float* scaleY = nullptr);

// The whole image a plain sprite showed right after its load, kept so that the sprite can be cut
// to a share of the image's width again and again. A trimmed sprite-sheet frame lies inside its
// untrimmed image: its rectangle starts `left` points from the image's left end.
struct WholeImage
{
    KLRect rect;
    KLSize untrimmedSize;
    float left = 0.0f;
};

// What a freshly loaded plain sprite shows; empty for any other renderer.
WholeImage wholeImageOf(KLNode* renderer);

// Shows the share (0 to 1) of the whole untrimmed image from its left end, each pixel where the
// uncut image has it: the frame's rectangle is cut where that share ends, never past its own
// right end. Nothing for a renderer other than a plain sprite.
void showShareOf(KLNode* renderer, const WholeImage& image, float share);

} // namespace renderer
} // namespace ui
} // namespace kiln
