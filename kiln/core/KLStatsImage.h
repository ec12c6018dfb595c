#pragma once
// The glyph strip of the director's statistics display, carried as constant data so that the
// display needs no resource file: a 256 × 32 RGBA PNG with ".", "/" and "0" to "9" in cells
// 12 pixels wide from the left edge.

namespace kiln
{

extern const unsigned char kStatsImagePNG[];
extern const unsigned int kStatsImagePNGLength;

} // namespace kiln
