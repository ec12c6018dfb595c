// orlune: the game. In a 640 x 960 window when a display is named (DISPLAY, WAYLAND_DISPLAY),
// headless otherwise; a named display that cannot be reached stops the run (exit 1).
//
//   orlune [--resources DIR] [--writable DIR] [--window WxH] [--lang CODE] [--headless]
//          [--frames N] [--input FILE] [--screenshots DIR [--screenshot-every N]] [--seed N]
//          [--fixed-dt] [--help]
//
// Headless runs draw on the virtual clock, 60 frames unless --frames says otherwise. In a
// window the game runs until the window is closed or N frames have been drawn. Screenshots are
// written as DIR/frame-NNNNN.png every N frames (default: only after the last frame); DIR is
// made when missing. Closing the window, SIGTERM and SIGINT end the run after the frame in
// progress, through the same orderly end (exit 0). Wrong options exit with 2, and so do a
// resource folder without the game's files and a writable or screenshot folder that cannot be
// written in. --help prints the usage, each option described, on standard output and exits
// with 0.

#include "Classes/AppOrlune.h"
#include "audio/SimpleAudioEnginePlatform.h"
#include "audio/platform/linux/SEAudioPlayer.h"
#include "audio/platform/linux/SEOpenALDevice.h"
#include "kiln/core/KLDirector.h"
#include "kiln/platform/KLApplication.h"
#include "kiln/platform/linux/EAGLView.h"
#include "kiln/platform/linux/KLDirectorCaller.h"
#include "kiln/platform/linux/KLFileUtilsIOS.h"
#include "kiln/platform/linux/KLInputScript.h"
#include "proj.linux/AppController.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <utility>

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
constexpr const char* kEndlessHeadlessRun = "--frames 0 needs a window: a run without one would never end";

// The usage: on standard error after a wrong option, on standard output when asked for.
void printUsage(std::FILE* stream)
{
    std::fputs("usage: orlune [--resources DIR] [--writable DIR] [--window WxH] [--lang CODE] [--headless]\n"
               "              [--frames N] [--input FILE] [--screenshots DIR [--screenshot-every N]]\n"
               "              [--seed N] [--fixed-dt] [--help]\n"
               "\n"
               "Plays the game in a window when a display is named (DISPLAY, WAYLAND_DISPLAY), without one\n"
               "otherwise.\n"
               "\n"
               "  --resources DIR       the game's resources (default: Resources beside the executable)\n"
               "  --writable DIR        where the saved data (data.db) and the platform's records go, made\n"
               "                        when missing (default: $XDG_DATA_HOME/orlune, else\n"
               "                        ~/.local/share/orlune)\n"
               "  --window WxH          the window's size in pixels, each side 1-16384 (default: 640x960);\n"
               "                        its shape picks the screen layout: width/height up to 0.62 (such as\n"
               "                        750x1334) the tall phone's, up to 0.7 (640x960) the phone's, wider\n"
               "                        (768x1024) the tablet's\n"
               "  --lang CODE           the language of the texts, such as en, ja or zh_CN, in any case\n"
               "                        (default: from LANGUAGE, LC_ALL, LC_MESSAGES, LANG)\n"
               "  --headless            no window, even when a display is named\n"
               "  --frames N            stop after N frames (default: 60 without a window; in a window,\n"
               "                        until it is closed, as with 0)\n"
               "  --input FILE          play the touches and application events of an input script, a\n"
               "                        regular file of at most 16 MiB\n"
               "  --screenshots DIR     write the last frame to DIR/frame-NNNNN.png (N: its number); DIR is\n"
               "                        made when missing\n"
               "  --screenshot-every N  with --screenshots: write every Nth frame as well\n"
               "  --seed N              seed the game's random choices (default: from the time of day)\n"
               "  --fixed-dt            in a window too, let each frame advance the game by 1/30 s however\n"
               "                        long it took, and draw the next at once, as without a window: runs\n"
               "                        with the same --seed and --input play the same\n"
               "  --help, -h            print this help on standard output and stop\n",
               stream);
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

// A language code as a locale names it: two or three letters, then perhaps a territory, code
// set or modifier ("en", "pt_BR", "zh-Hans", "ja_JP.UTF-8"). Case does not matter.
bool isLanguageCode(const char* text)
{
    std::size_t letters = 0;
    while (std::isalpha(static_cast<unsigned char>(text[letters])) != 0)
    {
        ++letters;
    }
    const char next = text[letters];
    return letters >= 2 && letters <= 3 && (next == '\0' || std::strchr("_-.@", next) != nullptr);
}

// One line saying which option or value is wrong and what it should be.
bool optionError(const char* format, ...) __attribute__((format(printf, 1, 2)));
bool optionError(const char* format, ...)
{
    std::fputs("orlune: ", stderr);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
    return false;
}

// What an option's value must be, for the line naming a wrong one; null for an option that
// takes no value or does not exist.
const char* expectedValue(const std::string& option)
{
    if (option == "--window")
        return "WxH, each side 1-16384";
    if (option == "--lang")
        return "a language code such as en, ja or zh_CN";
    if (option == "--frames")
        return "a whole number of frames, 0 or more (0: until the window closes)";
    if (option == "--screenshot-every")
        return "a whole number of frames, 1 or more";
    if (option == "--seed")
        return "a whole number";
    if (option == "--input")
        return "a script file";
    if (option == "--resources" || option == "--writable" || option == "--screenshots")
        return "a folder";
    return nullptr;
}

bool parseOptions(int argc, char** argv, Options* options, bool* helpAsked)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h")
        {
            *helpAsked = true;
            return true;
        }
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
        const char* expected = expectedValue(arg);
        if (expected == nullptr)
        {
            return optionError("unknown option %s", arg.c_str());
        }
        if (i + 1 >= argc)
        {
            return optionError("%s needs a value: %s", arg.c_str(), expected);
        }
        const char* value = argv[++i];
        bool ok = true;
        // An empty value is never meant: the shell lost a variable.
        if (value[0] == '\0')
            ok = false;
        else if (arg == "--resources")
            options->resources = value;
        else if (arg == "--writable")
            options->writable = value;
        else if (arg == "--lang")
            ok = isLanguageCode(value) && (options->language = value, true);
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
        if (!ok)
        {
            return optionError("%s \"%s\": expected %s", arg.c_str(), value, expected);
        }
    }
    if (options->screenshotEvery != 0 && options->screenshots.empty())
    {
        return optionError("--screenshot-every needs --screenshots DIR");
    }
    if (options->launch.headless && options->framesGiven && options->frames == 0)
    {
        return optionError("%s", kEndlessHeadlessRun);
    }
    return true;
}

// The files the game cannot start without: its start screen, one for each screen layout. A
// folder holding none of them is not the game's resources, whatever else it holds; a game
// folder that lacks one of them, or holds a damaged one, is the game's, and the screen that
// needs the file stops the run naming it.
constexpr const char* kStartScreens[] = {"layer/start1.json", "layer/start2.json", "layer/start3.json"};

bool isRegularFile(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
    {
        return false;
    }
    struct stat info;
    const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    close(fd);
    return regular;
}

// Why the resource folder cannot be used; null when it can.
const char* resourceFolderProblem(const std::string& folder)
{
    struct stat info;
    if (stat(folder.c_str(), &info) != 0)
    {
        return errno == ENOENT || errno == ENOTDIR ? "no such folder" : "cannot be read";
    }
    if (!S_ISDIR(info.st_mode))
    {
        return "not a folder";
    }
    for (const char* screen : kStartScreens)
    {
        if (isRegularFile(folder + "/" + screen))
        {
            return nullptr;
        }
    }
    return "no start screen layer/start1.json, layer/start2.json or layer/start3.json in it";
}

// Why a folder the game writes in cannot be used; null when it can. A missing folder is made
// first, parents included.
const char* writableFolderProblem(const std::string& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    struct stat info;
    if (stat(folder.c_str(), &info) != 0)
    {
        return errno == ENOTDIR ? "a part of its path is not a folder" : "cannot be made";
    }
    if (!S_ISDIR(info.st_mode))
    {
        return "not a folder";
    }
    // Writing is tried rather than the permissions asked: they say nothing of a read-only
    // file system, and the administrator passes every permission check.
    std::string probe = folder + "/.orlune-write-check-XXXXXX";
    const int fd = mkstemp(probe.data());
    if (fd < 0)
    {
        return "cannot write in it";
    }
    close(fd);
    unlink(probe.c_str());
    return nullptr;
}

// A folder given on the command line that cannot be used stops the run before anything
// starts, as a wrong value does: the game would otherwise stop at its first screen naming a
// file inside the folder, play on saving nothing, or play every frame only to write no
// screenshot.
bool checkFolders(const Options& options)
{
    if (!options.resources.empty())
    {
        if (const char* problem = resourceFolderProblem(options.resources))
        {
            return optionError("--resources \"%s\": expected the game's resource folder (%s)",
                               options.resources.c_str(), problem);
        }
    }
    const std::pair<const char*, const std::string*> writableFolders[] = {{"--writable", &options.writable},
                                                                           {"--screenshots", &options.screenshots}};
    for (const auto& [option, folder] : writableFolders)
    {
        if (folder->empty())
        {
            continue;
        }
        if (const char* problem = writableFolderProblem(*folder))
        {
            return optionError("%s \"%s\": expected a folder the game can write in (%s)", option, folder->c_str(),
                               problem);
        }
    }
    return true;
}

// SIGTERM (a service manager, a session ending) and SIGINT (Ctrl-C) end the run as closing
// the window does: after the frame in progress, through the same orderly end that closes the
// store. A signal comes at any moment, on any of the process's threads, also while the engine
// is being torn down and after it is gone: the handler only records it, and the frame pump
// hears of it from the next run-loop pass, within one frame interval.
std::atomic<int> s_stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the stop signal is set from a signal handler");

void onStopSignal(int signal)
{
    s_stopSignal = signal;
}

void installStopSignals()
{
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

// Each frame's platform work, then a stop signal that came in since the last pass.
void runLoopSource()
{
    AppController::runLoopSource();
    if (s_stopSignal != 0)
    {
        kiln::KLDirectorCaller::sharedDirectorCaller()->stop();
    }
}

void reportMissingSoundDevice()
{
    std::fputs("orlune: no sound device; playing without sound\n", stderr);
}

const char* inputScriptProblem(const kiln::KLInputScript& script)
{
    switch (script.loadError())
    {
    case kiln::KLInputScript::LoadError::Missing:
        return "no such file";
    case kiln::KLInputScript::LoadError::NotRegularFile:
        return "not a regular file";
    case kiln::KLInputScript::LoadError::TooLarge:
        return "larger than 16 MiB";
    case kiln::KLInputScript::LoadError::Unreadable:
        return "cannot be read";
    case kiln::KLInputScript::LoadError::Malformed:
    case kiln::KLInputScript::LoadError::None:
        break;
    }
    return nullptr;
}

bool saveScreenshot(kiln::EAGLView* view, const std::string& folder, std::uint64_t frame)
{
    char name[32];
    std::snprintf(name, sizeof(name), "/frame-%05llu.png", static_cast<unsigned long long>(frame));
    const std::string path = folder + name;
    if (!view->saveScreenshot(path.c_str()))
    {
        // A window destroyed by another program since the last kept frame has nothing left to
        // read: the run still ends in order, as it does without screenshots.
        if (view->isWindowGone())
        {
            std::fprintf(stderr, "orlune: no screenshot %s: the window was gone before its frame could be read\n",
                         path.c_str());
            return true;
        }
        std::fprintf(stderr, "orlune: cannot write %s\n", path.c_str());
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
    std::uint64_t done = 0;
    bool saved = true;
    const std::uint64_t step = options.screenshotEvery > 0 ? options.screenshotEvery : frames;
    while ((frames == 0 || done < frames) && s_stopSignal == 0)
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
    // Before any thread runs: this may set the sound library's log level in the environment.
    KilnAudio::platform::SEOpenALDevice::quietLibraryLogs();
    KilnAudio::platform::SEOpenALDevice::setMissingDeviceHandler(reportMissingSoundDevice);

    Options options;
    bool helpAsked = false;
    if (!parseOptions(argc, argv, &options, &helpAsked) || (!helpAsked && !checkFolders(options)))
    {
        printUsage(stderr);
        return 2;
    }
    if (helpAsked)
    {
        printUsage(stdout);
        return 0;
    }
    // A script that cannot be used stops the run before a window opens.
    std::unique_ptr<kiln::KLInputScript> script;
    if (!options.input.empty())
    {
        script.reset(new kiln::KLInputScript());
        if (!script->loadFile(options.input))
        {
            if (const char* problem = inputScriptProblem(*script))
            {
                std::fprintf(stderr, "orlune: cannot use the input script %s (%s)\n", options.input.c_str(), problem);
            }
            else
            {
                std::fprintf(stderr, "orlune: cannot use the input script %s (line %zu: %s)\n", options.input.c_str(),
                             script->errorLine(), script->errorReason().c_str());
            }
            return 2;
        }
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
    installStopSignals();

    AppController* controller = AppController::sharedDelegate();
    if (!controller->didFinishLaunching(options.launch))
    {
        if (controller->windowUnavailable())
        {
            std::fprintf(stderr, "orlune: cannot open a window on display %s (--headless runs without one)\n",
                         AppController::namedDisplay().c_str());
        }
        else
        {
            std::fprintf(stderr, "orlune: cannot make the game's view\n");
        }
        return 1;
    }
    kiln::EAGLView* view = controller->glView();
    if (script != nullptr)
    {
        view->setInputScript(std::move(script));
    }
    kiln::KLDirectorCaller::sharedDirectorCaller()->setRunLoopSource(&runLoopSource);

    const std::uint64_t frames =
        options.framesGiven ? options.frames : (view->isInWindow() ? 0 : kDefaultHeadlessFrames);
    int status = 0;
    if (!view->isInWindow() && frames == 0)
    {
        // Headless there is no window to close: an endless run would never end.
        optionError("%s", kEndlessHeadlessRun);
        printUsage(stderr);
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
