#pragma once
// The seam between the layers below the director (the view, the frame pump, touches, textures
// and GL programs) and the director above them. The director's layer installs the calls before
// main whenever its library is linked; each call reaches the shared director, creating it when
// none exists. Without them (a program without the director's layer) the calls answer as a
// director without a view would and change nothing. Main thread only.

#include "kiln/base/KLGeometry.h"

namespace kiln
{

struct KLDirectorCalls
{
    // One tick of the director's main loop.
    void (*mainLoop)();
    // The view's design resolution changed: the window size follows it and the view-dependent
    // state is rebuilt.
    void (*designResolutionChanged)(const KLSize& designSize);
    // A point in view coordinates (origin top left) in GL coordinates (origin bottom left).
    KLPoint (*convertToGL)(const KLPoint& point);
    float (*contentScaleFactor)();
    // The running time in seconds: frames drawn so far times the animation interval.
    double (*runningTime)();
    // Closes the text keyboard on the director's view; nothing while there is no director (this
    // call makes none) or it has no view.
    void (*closeTextKeyboard)();
    // The application was away (the machine slept, or the clock was set: the time of day moved
    // apart from the monotonic clock): the next frame gets no time, as the first one after a
    // resume. A stop of the process is no absence: the frame after it is a long one.
    void (*returnedFromAway)();
};

const KLDirectorCalls& klDirectorCalls();
// Every member must be set.
void klSetDirectorCalls(const KLDirectorCalls& calls);

} // namespace kiln
