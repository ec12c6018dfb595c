#pragma once
// The three layout classes of the game, chosen at launch from the screen's aspect ratio: a
// 640-wide design for screens of about 2:3, a 960-wide design for taller phones and a
// 1536 x 2048 design for tablets. Every screen places and scales by the globals below, which
// are 0 until chooseDesignResolution has run and never change afterwards.

// Design width W and height H in points.
extern float cxDesignWidth;
extern float cxDesignHeight;
// 2.0 for the 960 and 1536 designs, 1.0 for the 640 design.
extern float cxScale;
// The UI-file variant: 1 = 640 design, 2 = 960 design, 3 = 1536 design.
extern int cxLayoutType;

// Picks the class by frameWidth / frameHeight, clamps the height to the class's range, sets
// the GL view's design resolution (show all) and the globals. Always true.
bool chooseDesignResolution(float frameWidth, float frameHeight);
