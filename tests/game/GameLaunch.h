#pragma once
// The whole launch on a headless view, in a process of its own (one application per process),
// and what the tests of the screens need to drive it: frames and touches.

#include "Classes/AppOrlune.h"
#include "kiln/core/KLDirector.h"
#include "kiln/platform/KLApplication.h"
#include "kiln/platform/KLEGLView.h"
#include "kiln/platform/linux/KLDirectorCaller.h"
#include "kiln/platform/linux/KLFileUtilsIOS.h"
#include "proj.linux/AppController.h"
#include "tests/common/ChildProcess.h"

#include <string>

inline void runFrames(int frames)
{
    kiln::KLDirectorCaller::sharedDirectorCaller()->runMainLoop(frames);
}

// The language, when given, stands for the device's first preferred language.
template <class Body>
ChildResult launched(const std::string& folder, int width, int height, Body body, const char* language = nullptr)
{
    return runInChild(folder,
                      [&]
                      {
                          kiln::KLFileUtilsIOS::setWritablePath(folder);
                          // The play scene builds its bodies from the game's pictures.
                          kiln::KLFileUtilsIOS::setResourceRoot(ORLUNE_RESOURCES);
                          if (language != nullptr)
                          {
                              kiln::KLApplication::setPreferredLanguage(language);
                          }
                          AppOrlune app;
                          LaunchOptions options;
                          options.width = width;
                          options.height = height;
                          options.headless = true;
                          if (!AppController::sharedDelegate()->didFinishLaunching(options))
                          {
                              return 99;
                          }
                          const int code = body(app);
                          app.cleanup();
                          kiln::KLDirector::sharedDirector()->purgeDirector();
                          return code;
                      });
}

// A point of the design area (origin bottom left) in the view's pixels (origin top left).
inline void toViewPixels(const kiln::KLPoint& point, float* x, float* y)
{
    kiln::KLEGLView* view = kiln::KLEGLView::sharedOpenGLView();
    const float height = kiln::KLDirector::sharedDirector()->getWinSize().height;
    *x = point.x * view->getScaleX() + view->getViewPortRect().origin.x;
    *y = (height - point.y) * view->getScaleY() + view->getViewPortRect().origin.y;
}

// Touches at points of the design area, as the view gets them: each begins, and ends at once
// unless `keepDown` (liftAt ends one kept down).
inline void touchAt(const kiln::KLPoint* points, int count, int firstId, bool keepDown = false)
{
    int ids[kiln::kKLMaxTouches];
    float xs[kiln::kKLMaxTouches];
    float ys[kiln::kKLMaxTouches];
    for (int i = 0; i < count; ++i)
    {
        ids[i] = firstId + i;
        toViewPixels(points[i], &xs[i], &ys[i]);
    }
    kiln::KLEGLView* view = kiln::KLEGLView::sharedOpenGLView();
    view->handleTouchesBegin(count, ids, xs, ys);
    if (!keepDown)
    {
        view->handleTouchesEnd(count, ids, xs, ys);
    }
}

inline void liftAt(const kiln::KLPoint& point, int id)
{
    float x = 0;
    float y = 0;
    toViewPixels(point, &x, &y);
    kiln::KLEGLView::sharedOpenGLView()->handleTouchesEnd(1, &id, &x, &y);
}

inline void tapAt(const kiln::KLPoint& point)
{
    static int nextId = 1;
    touchAt(&point, 1, nextId++);
}
