// Taps on the interstitial in a real window, read after it has gone: the player's clicks reach
// the game through the X server and the window's events, as they do in play.

#include "Classes/GameResultLayer.h"
#include "Classes/GameScene.h"
#include "Classes/Hero.h"
#include "Classes/cxContactListener.h"
#include "kiln/platform/linux/EAGLView.h"
#include "tests/common/VirtualXServer.h"
#include "tests/game/CaptionCheck.h"
#include "tests/game/GameTestSupport.h"

#include <gtest/gtest.h>
// Xlib (through SDL's window-system header) after the test framework: its macros (None, Bool)
// would rename the framework's names.
#include <SDL.h>
#include <SDL_syswm.h>

#include <dlfcn.h>
#include <time.h>

#include <cstdlib>
#include <string>

namespace
{

void sleepMs(int ms)
{
    const timespec pause = {ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&pause, nullptr);
}

// The game's window as the X server knows it; false when there is none.
bool gameWindow(Display** display, Window* window)
{
    for (Uint32 id = 1; id < 16; ++id)
    {
        SDL_Window* sdlWindow = SDL_GetWindowFromID(id);
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (sdlWindow != nullptr && SDL_GetWindowWMInfo(sdlWindow, &info) == SDL_TRUE &&
            info.subsystem == SDL_SYSWM_X11)
        {
            *display = info.info.x11.display;
            *window = info.info.x11.window;
            return true;
        }
    }
    return false;
}

// The X server's input-faking extension, as `xdotool click` uses it: the server makes the
// events, stamped with its own time, as if a mouse had done it. Its library is loaded at run
// time (only the library, no headers, is installed).
struct FakeInput
{
    int (*motion)(Display*, int screen, int x, int y, unsigned long delay) = nullptr;
    int (*button)(Display*, unsigned int button, Bool press, unsigned long delay) = nullptr;

    bool load()
    {
        void* library = dlopen("libXtst.so.6", RTLD_NOW);
        if (library == nullptr)
        {
            return false;
        }
        motion = reinterpret_cast<decltype(motion)>(dlsym(library, "XTestFakeMotionEvent"));
        button = reinterpret_cast<decltype(button)>(dlsym(library, "XTestFakeButtonEvent"));
        return motion != nullptr && button != nullptr;
    }
};

// A left click at a window pixel: the pointer moves there, then the button goes down and up.
bool clickInWindow(const FakeInput& input, const kiln::KLPoint& pixel)
{
    Display* display = nullptr;
    Window window = 0;
    if (!gameWindow(&display, &window))
    {
        return false;
    }
    int x = 0;
    int y = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), static_cast<int>(pixel.x),
                          static_cast<int>(pixel.y), &x, &y, &child);
    input.motion(display, DefaultScreen(display), x, y, 0);
    input.button(display, Button1, True, 0);
    input.button(display, Button1, False, 0);
    XSync(display, False);
    return true;
}

// A point of the design area (origin bottom left) as a window pixel (origin top left).
kiln::KLPoint windowPixel(const kiln::KLPoint& point)
{
    kiln::KLEGLView* view = kiln::KLEGLView::sharedOpenGLView();
    const float height = kiln::KLDirector::sharedDirector()->getWinSize().height;
    return kiln::KLPoint(point.x * view->getScaleX() + view->getViewPortRect().origin.x,
                         (height - point.y) * view->getScaleY() + view->getViewPortRect().origin.y);
}

kiln::KLPoint centreOf(const kiln::KLRect& rect)
{
    return kiln::KLPoint(rect.origin.x + rect.size.width / 2, rect.origin.y + rect.size.height / 2);
}

int countOf(const std::string& text, const std::string& what)
{
    int count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    {
        ++count;
    }
    return count;
}

// Plays a game to its death and on until the interstitial comes up over its result screen.
GameResultLayer* playUntilTheAd(AppOrlune& app)
{
    GameScene* scene = startDoomedGame(app, 1);
    // Frame by frame: a loaded machine draws few frames in the ad's second.
    for (int frame = 0; frame < 300 && !AppController::sharedDelegate()->interstitial()->isShowing(); ++frame)
    {
        runFrames(1);
    }
    return scene->getResultLayer();
}

struct StalledTapCase
{
    const char* name;
    const char* button;
    // Made once the ad's second is over, the game still stopped: its last frame is on the screen.
    bool madeAfterItsSecond;
    // Whether the button's act has happened, with the platform's record so far.
    bool (*acted)(AppOrlune& app, const std::string& events);
};

// The interstitial shows for a second of the run's clock. The player taps RETRY or RATE US on
// it; the game's frames then stall (the process stopped, here by sleeping) until the ad's time
// is over, and the taps are read after it has gone. They were made on the ad: they reach
// nothing. Before, the view let touches through or not by when it read them, and RETRY left the
// result screen and RATE US opened the store. A tap made after the ad's second but before the
// game drew and presented a frame without it is on the ad too (it opened the store while the
// view judged by the second alone). A tap made after the ad still acts.
TEST(InterstitialTouchTest, TapsMadeOnTheAdAndReadAfterItReachNothing)
{
    const StalledTapCase cases[] = {
        {"RETRY", "ui_end_button_retry", false,
         [](AppOrlune& app, const std::string&) { return app.getCurrentSceneIndex() == SCENE_START; }},
        {"RATE US", "ui_end_button_rate us", false,
         [](AppOrlune&, const std::string& events) { return countOf(events, "open url itms-apps://") > 0; }},
        {"RATE US after its second", "ui_end_button_rate us", true,
         [](AppOrlune&, const std::string& events) { return countOf(events, "open url itms-apps://") > 0; }},
    };
    FakeInput input;
    if (!input.load())
    {
        GTEST_SKIP() << "no X input-faking library to click with";
    }
    for (const StalledTapCase& c : cases)
    {
        VirtualXServer server;
        if (!server.start("700x1000x24"))
        {
            GTEST_SKIP() << "no Xvfb to open a window on";
        }
        const std::string folder = makeTempFolder();
        const ChildResult result =
            runInChild(folder,
                       [&]
                       {
                           setenv("DISPLAY", server.display().c_str(), 1);
                           unsetenv("WAYLAND_DISPLAY");
                           kiln::KLFileUtilsIOS::setWritablePath(folder);
                           kiln::KLFileUtilsIOS::setResourceRoot(ORLUNE_RESOURCES);
                           AppOrlune app;
                           LaunchOptions options;
                           options.width = 640;
                           options.height = 960;
                           if (!AppController::sharedDelegate()->didFinishLaunching(options))
                           {
                               return 99;
                           }
                           AppController* controller = AppController::sharedDelegate();
                           // The run's own clock, as a player's window run has it.
                           CHILD_CHECK(controller->glView()->isInWindow());
                           CHILD_CHECK(!kiln::KLDirectorCaller::sharedDirectorCaller()->isVirtualClock());
                           playToTheResult(app);
                           playToTheResult(app);
                           GameResultLayer* layer = playUntilTheAd(app);
                           CHILD_CHECK(layer != nullptr);
                           const kiln::KLRect button = drawnRect(layer->uiGroup(), c.button);
                           CHILD_CHECK(button.size.width > 0);
                           const std::string eventsPath = folder + "platform-events.log";

                           InterstitialAd* ad = controller->interstitial();
                           CHILD_CHECK(ad->isShowing());
                           if (!c.madeAfterItsSecond)
                           {
                               CHILD_CHECK(clickInWindow(input, windowPixel(centreOf(button))));
                           }
                           while (ad->isShowing())
                           {
                               sleepMs(20);
                           }
                           sleepMs(100);
                           if (c.madeAfterItsSecond)
                           {
                               CHILD_CHECK(clickInWindow(input, windowPixel(centreOf(button))));
                               sleepMs(100);
                           }
                           runFrames(3);
                           CHILD_CHECK(!c.acted(app, readWholeFile(eventsPath)));
                           CHILD_CHECK(!Hero::getInstance()->getRestart());
                           CHILD_CHECK(controller->glView()->openTouchCount() == 0);

                           // The same tap once the ad has gone acts: the window's clicks do reach the game.
                           CHILD_CHECK(drawnRect(layer->uiGroup(), c.button).equals(button));
                           CHILD_CHECK(clickInWindow(input, windowPixel(centreOf(button))));
                           runFrames(3);
                           CHILD_CHECK(c.acted(app, readWholeFile(eventsPath)));
                           app.cleanup();
                           kiln::KLDirector::sharedDirector()->purgeDirector();
                           return 0;
                       });
        EXPECT_EQ(result.exitCode, 0) << c.name << "\n" << result.output;
    }
}

} // namespace
