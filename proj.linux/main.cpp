// orlune: the game. In a 640 x 960 window when a display exists, headless otherwise.
//
//   orlune [--resources DIR] [--writable DIR] [--window WxH] [--lang CODE] [--headless]
//          [--frames N] [--input FILE] [--screenshots DIR [--screenshot-every N]] [--seed N]
//          [--fixed-dt]
//
// Headless runs draw on the virtual clock, 60 frames unless --frames says otherwise. In a
// window the game runs until the window is closed or N frames have been drawn. Screenshots are
// written as DIR/frame-NNNNN.png every N frames (default: only after the last frame); DIR is
// made when missing.

#include "Classes/AppOrlune.h"
#include "audio/platform/linux/SEAudioPlayer.h"
#include "audio/platform/linux/SimpleAudioEnginePlatform.h"
#include "kiln/core/KLDirector.h"
#include "kiln/platform/KLApplication.h"
#include "kiln/platform/linux/EAGLView.h"
#include "kiln/platform/linux/KLDirectorCaller.h"
#include "kiln/platform/linux/KLFileUtilsIOS.h"
#include "kiln/platform/linux/KLInputScript.h"
#include "proj.linux/AppController.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

namespace
{

// The game's application object; constructed before main, torn down explicitly at its end.
AppOrlune s_appOrlune;

struct Options
{
    LaunchOptions launch;
    std::string resources;
    std::string writable;
    std::string language;
    std::string input;
    std::string screenshots;
    std::uint64_t frames = 0;
    bool framesGiven = false;
    std::uint64_t screenshotEvery = 0;
    std::string seed;
};

constexpr std::uint64_t kDefaultHeadlessFrames = 60;
constexpr int kMaxWindowSide = 16384;

void printUsage()
{
    std::fprintf(stderr, "usage: orlune [--resources DIR] [--writable DIR] [--window WxH] [--lang CODE] [--headless]\n"
                         "              [--frames N] [--input FILE] [--screenshots DIR [--screenshot-every N]]\n"
                         "              [--seed N] [--fixed-dt]\n");
}

template <typename T> bool parseWhole(const char* text, T* value)
{
    const char* end = text + std::strlen(text);
    const std::from_chars_result result = std::from_chars(text, end, *value);
    return result.ec == std::errc() && result.ptr == end && end != text;
}

bool parseWindowSize(const char* text, int* width, int* height)
{
    const char* x = std::strchr(text, 'x');
    if (x == nullptr)
    {
        return false;
    }
    const std::string w(text, x);
    if (!parseWhole(w.c_str(), width) || !parseWhole(x + 1, height))
    {
        return false;
    }
    // A window of no area would make the layout's aspect ratio meaningless.
    return *width > 0 && *height > 0 && *width <= kMaxWindowSide && *height <= kMaxWindowSide;
}

bool parseOptions(int argc, char** argv, Options* options)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (arg == "--headless")
        {
            options->launch.headless = true;
            continue;
        }
        if (arg == "--fixed-dt")
        {
            options->launch.fixedDt = true;
            continue;
        }
        if (value == nullptr)
        {
            return false;
        }
        ++i;
        bool ok = true;
        if (arg == "--resources")
            options->resources = value;
        else if (arg == "--writable")
            options->writable = value;
        else if (arg == "--lang")
            options->language = value;
        else if (arg == "--input")
            options->input = value;
        else if (arg == "--screenshots")
            options->screenshots = value;
        else if (arg == "--window")
            ok = parseWindowSize(value, &options->launch.width, &options->launch.height);
        else if (arg == "--frames")
            ok = (options->framesGiven = parseWhole(value, &options->frames));
        else if (arg == "--screenshot-every")
            ok = parseWhole(value, &options->screenshotEvery) && options->screenshotEvery > 0;
        else if (arg == "--seed")
        {
            long long seed = 0;
            ok = parseWhole(value, &seed);
            options->seed = value;
        }
        else
            ok = false;
        if (!ok)
        {
            return false;
        }
    }
    return options->screenshotEvery == 0 || !options->screenshots.empty();
}

bool saveScreenshot(kiln::EAGLView* view, const std::string& folder, std::uint64_t frame)
{
    char name[32];
    std::snprintf(name, sizeof(name), "/frame-%05llu.png", static_cast<unsigned long long>(frame));
    const std::string path = folder + name;
    if (!view->saveScreenshot(path.c_str()))
    {
        std::fprintf(stderr, "orlune: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

// The screenshot folder is made when missing, parents included, so that a run asked for
// pictures does not play all its frames only to write none of them.
bool makeScreenshotFolder(const std::string& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error || !std::filesystem::is_directory(folder, error))
    {
        std::fprintf(stderr, "orlune: cannot make the screenshot folder %s\n", folder.c_str());
        return false;
    }
    return true;
}

// Runs `frames` frames (0: until the window closes) of which the last is kept for a screenshot:
// in a window its back buffer is gone once swapped. Returns the number of frames run.
std::uint64_t runFramesKeepingTheLast(kiln::EAGLView* view, std::uint64_t frames)
{
    std::uint64_t ran = 0;
    if (frames == 0)
    {
        // Which frame is the last one only shows afterwards: every one is kept.
        view->setKeepsFrames(true);
        ran = kiln::KLDirectorCaller::sharedDirectorCaller()->runMainLoop(0);
        view->setKeepsFrames(false);
        return ran;
    }
    if (frames > 1)
    {
        ran = kiln::KLDirectorCaller::sharedDirectorCaller()->runMainLoop(frames - 1);
        if (ran < frames - 1 || view->isQuitRequested())
        {
            return ran;
        }
    }
    view->setKeepsFrames(true);
    ran += kiln::KLDirectorCaller::sharedDirectorCaller()->runMainLoop(1);
    view->setKeepsFrames(false);
    return ran;
}

// Runs the frames, saving a screenshot every `every` frames and after the last one.
bool runFrames(kiln::EAGLView* view, const Options& options, std::uint64_t frames)
{
    kiln::KLDirectorCaller* caller = kiln::KLDirectorCaller::sharedDirectorCaller();
    if (options.screenshots.empty())
    {
        caller->runMainLoop(frames);
        return true;
    }
    if (!makeScreenshotFolder(options.screenshots))
    {
        return false;
    }
    std::uint64_t done = 0;
    bool saved = true;
    const std::uint64_t step = options.screenshotEvery > 0 ? options.screenshotEvery : frames;
    while (frames == 0 || done < frames)
    {
        const std::uint64_t chunk = frames == 0 ? step : std::min(step, frames - done);
        const std::uint64_t ran = runFramesKeepingTheLast(view, chunk);
        done += ran;
        if (ran > 0)
        {
            saved = saveScreenshot(view, options.screenshots, done) && saved;
        }
        // A closed window ends the run, however many frames were asked for.
        if (ran < chunk || chunk == 0 || view->isQuitRequested())
        {
            break;
        }
    }
    return saved;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parseOptions(argc, argv, &options))
    {
        printUsage();
        return 2;
    }
    if (!options.resources.empty())
    {
        kiln::KLFileUtilsIOS::setResourceRoot(options.resources);
    }
    if (!options.writable.empty())
    {
        kiln::KLFileUtilsIOS::setWritablePath(options.writable);
    }
    if (!options.language.empty())
    {
        kiln::KLApplication::setPreferredLanguage(options.language.c_str());
    }
    if (!options.seed.empty())
    {
        setenv("ORLUNE_SEED", options.seed.c_str(), 1);
    }

    AppController* controller = AppController::sharedDelegate();
    if (!controller->didFinishLaunching(options.launch))
    {
        std::fprintf(stderr, "orlune: cannot make the game's view\n");
        return 1;
    }
    kiln::EAGLView* view = controller->glView();
    if (!options.input.empty())
    {
        std::unique_ptr<kiln::KLInputScript> script(new kiln::KLInputScript());
        if (!script->loadFile(options.input))
        {
            std::fprintf(stderr, "orlune: cannot use the input script %s (line %zu)\n", options.input.c_str(),
                         script->errorLine());
            return 2;
        }
        view->setInputScript(std::move(script));
    }

    const std::uint64_t frames =
        options.framesGiven ? options.frames : (view->isInWindow() ? 0 : kDefaultHeadlessFrames);
    int status = 0;
    if (!view->isInWindow() && frames == 0)
    {
        // Headless there is no window to close: an endless run would never end.
        printUsage();
        status = 2;
    }
    else if (!runFrames(view, options, frames))
    {
        status = 1;
    }

    // The scenes go while the GL context and the engine are still there; the object's own
    // destructor at exit then finds nothing left.
    s_appOrlune.cleanup();
    kiln::KLDirector::sharedDirector()->purgeDirector();
    // The audio device closes before exit, so the audio library has nothing to complain of.
    KilnAudio::platform::SimpleAudioEngine::end();
    KilnAudio::platform::SEMusicOutput::close();
    view->release();
    return status;
}
