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

// Touches at points of the design area (origin bottom left), as the view gets them in pixels.
inline void touchAt(const kiln::KLPoint* points, int count, int firstId)
{
    kiln::KLEGLView* view = kiln::KLEGLView::sharedOpenGLView();
    const float height = kiln::KLDirector::sharedDirector()->getWinSize().height;
    int ids[kiln::kKLMaxTouches];
    float xs[kiln::kKLMaxTouches];
    float ys[kiln::kKLMaxTouches];
    for (int i = 0; i < count; ++i)
    {
        ids[i] = firstId + i;
        xs[i] = points[i].x * view->getScaleX() + view->getViewPortRect().origin.x;
        ys[i] = (height - points[i].y) * view->getScaleY() + view->getViewPortRect().origin.y;
    }
    view->handleTouchesBegin(count, ids, xs, ys);
    view->handleTouchesEnd(count, ids, xs, ys);
}

inline void tapAt(const kiln::KLPoint& point)
{
    static int nextId = 1;
    touchAt(&point, 1, nextId++);
}
