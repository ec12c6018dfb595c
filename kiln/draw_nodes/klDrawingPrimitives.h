#pragma once
// Immediate drawing of untextured geometry inside some node's draw: filled rectangles and
// polygons and polygon outlines, in the position-only program with a colour uniform. Each call
// is one GL draw call. Main thread only.

#include "kiln/base/KLGeometry.h"
#include "kiln/base/KLTypes.h"

namespace kiln
{

// Fetches the program and its colour and point-size locations on first use; later calls do
// nothing.
void klDrawInit();
// Lets go of the program; the next primitive fetches it again.
void klDrawFree();

// A filled rectangle with the corners origin and destination.
void klDrawSolidRect(KLPoint origin, KLPoint destination, klColor4F color);
// A filled convex polygon, drawn as a fan from its first point.
void klDrawSolidPoly(const KLPoint* poli, unsigned int numberOfPoints, klColor4F color);
// A polygon outline in the current draw colour (white), closed or open.
void klDrawPoly(const KLPoint* vertices, unsigned int numOfVertices, bool closePolygon);

} // namespace kiln
