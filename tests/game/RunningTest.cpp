// The game program as a packager or a player starts and ends it: wrong options and input
// scripts, a display that cannot be reached, no sound device, a stop signal, a window destroyed
// from outside, and the memory of a long headless run.

#include "Classes/GameConfig.h"
#include "Classes/GameResultLayer.h"
#include "Classes/Hero.h"
#include "Classes/StartLayer.h"
#include "Classes/StartScene.h"
#include "Classes/UserDataStorage.h"
#include "extensions/widgets/Label.h"
#include "extensions/widgets/TouchGroup.h"
#include "kiln/platform/linux/KLFileUtilsIOS.h"
#include "tests/common/ChildProcess.h"
#include "tests/common/VirtualXServer.h"
#include "tests/game/GameLaunch.h"
#include "tests/game/GameTestSupport.h"
#include "tests/game/SavedRun.h"

#include <gtest/gtest.h>
#include <sqlcipher/sqlite3.h>
// Xlib after the test framework: its macros (None, Bool) would rename the framework's names.
#include <X11/Xlib.h>

#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

#if defined(__SANITIZE_ADDRESS__)
// The address checker's: drains the freed memory it holds back and gives it to the system.
extern "C" void __sanitizer_purge_allocator();
#endif

namespace
{

// Environment changes for one run: "NAME=VALUE" sets, "-NAME" removes.
using EnvChanges = std::vector<std::string>;

std::string variableName(const std::string& entry)
{
    return entry.substr(entry[0] == '-' ? 1 : 0, entry.find('=') - (entry[0] == '-' ? 1 : 0));
}

// The command line the game's arguments follow: a program and its arguments that start the
// game program, given last ("setpriv ... /tmp/.../orlune"); none starts the built program.
using Launcher = std::vector<std::string>;

// Starts the game program with the arguments, its output in folder/out.txt and folder/err.txt.
// Sound goes to OpenAL's null device unless the changes say otherwise.
pid_t startGame(const std::string& folder, const std::vector<std::string>& args, EnvChanges changes = {},
                const Launcher& launcher = {})
{
    changes.insert(changes.begin(), "ALSOFT_DRIVERS=null");
    // SDL's X11 video opens the desktop message bus, whose library keeps its global set-up until
    // the process ends: not a leak of the game's, so a leak checker leaves that library out.
    const std::string suppressions = folder + "leak-suppressions.txt";
    std::ofstream(suppressions) << "leak:libdbus-1.so\n";
    changes.insert(changes.begin(), "LSAN_OPTIONS=print_suppressions=0:suppressions=" + suppressions);
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        const std::string text = *entry;
        bool changed = false;
        for (const std::string& change : changes)
        {
            changed = changed || variableName(change) == text.substr(0, text.find('='));
        }
        if (!changed)
        {
            environment.push_back(text);
        }
    }
    for (const std::string& change : changes)
    {
        // A later change of the same name wins.
        for (auto it = environment.begin(); it != environment.end();)
        {
            it = variableName(*it) == variableName(change) ? environment.erase(it) : it + 1;
        }
        if (change[0] != '-')
        {
            environment.push_back(change);
        }
    }
    std::vector<char*> envp;
    for (std::string& entry : environment)
    {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    std::vector<std::string> argvText = launcher.empty() ? Launcher{ORLUNE_EXE} : launcher;
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : argvText)
    {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, (folder + "out.txt").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (folder + "err.txt").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // SIGPIPE at its default, as a shell starts a program, whatever the test runner set.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

void sleepMs(int ms)
{
    const timespec pause = {ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&pause, nullptr);
}

// The run's wait status; -1 (and the run killed) when it has not ended within the time.
int waitForGame(pid_t pid, int seconds)
{
    for (int waited = 0; waited < seconds * 20; ++waited)
    {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
        {
            return status;
        }
        sleepMs(50);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

// Waits until the file holds the text; false when the run ended or the time ran out first.
bool waitForText(pid_t pid, const std::string& path, const std::string& text, int seconds)
{
    for (int waited = 0; waited < seconds * 20; ++waited)
    {
        if (readWholeFile(path).find(text) != std::string::npos)
        {
            return true;
        }
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
        {
            return false;
        }
        sleepMs(50);
    }
    return false;
}

std::string describeStatus(int status)
{
    if (status == -1)
    {
        return "still running";
    }
    if (WIFSIGNALED(status))
    {
        return "killed by signal " + std::to_string(WTERMSIG(status));
    }
    return "exit " + std::to_string(WEXITSTATUS(status));
}

// A run that ends by itself, with its exit code (-1 when it did not exit normally).
int runGame(const std::string& folder, const std::vector<std::string>& args, const EnvChanges& changes = {},
            const Launcher& launcher = {})
{
    const pid_t pid = startGame(folder, args, changes, launcher);
    if (pid < 0)
    {
        return -1;
    }
    const int status = waitForGame(pid, 300);
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string firstLine(const std::string& text)
{
    return text.substr(0, text.find('\n'));
}

struct OptionCase
{
    std::vector<std::string> args;
    // The first line on standard error; the usage follows. In both, "@/" stands for the run's
    // own folder, which holds a file "file", an empty folder "empty" and a folder "readonly"
    // nobody but the administrator may write in.
    std::string message;
};

std::string inFolder(std::string text, const std::string& folder)
{
    for (std::size_t at = text.find("@/"); at != std::string::npos; at = text.find("@/", at))
    {
        text.replace(at, 2, folder);
    }
    return text;
}

// Each case stops the run at once (exit 2), before the game starts and saves anything, with its
// line and then the usage on standard error.
template <std::size_t N> void expectOptionErrors(const OptionCase (&cases)[N], const Launcher& launcher = {})
{
    for (const OptionCase& c : cases)
    {
        const std::string folder = makeTempFolder();
        // Open to a run as another user, which makes its data folder inside.
        chmod(folder.c_str(), 0777);
        writeFile(folder + "file", "not a folder\n");
        mkdir((folder + "empty").c_str(), 0755);
        mkdir((folder + "readonly").c_str(), 0555);
        std::vector<std::string> args = {"--writable", folder + "w"};
        for (const std::string& arg : c.args)
        {
            args.push_back(inFolder(arg, folder));
        }
        const std::string message = inFolder(c.message, folder);
        EXPECT_EQ(runGame(folder, args, {"-DISPLAY", "-WAYLAND_DISPLAY"}, launcher), 2) << message;
        const std::string err = readWholeFile(folder + "err.txt");
        EXPECT_EQ(firstLine(err), message);
        EXPECT_NE(err.find("\nusage: orlune "), std::string::npos) << err;
        EXPECT_EQ(readWholeFile(folder + "out.txt"), "") << message;
        EXPECT_NE(access((folder + "w/data.db").c_str(), F_OK), 0) << message;
    }
}

TEST(RunningTest, OptionErrorsNameTheValueAndWhatIsExpected)
{
    const OptionCase cases[] = {
        {{"--window", "abc"}, "orlune: --window \"abc\": expected WxH, each side 1-16384"},
        {{"--window", "0x960"}, "orlune: --window \"0x960\": expected WxH, each side 1-16384"},
        {{"--window", "640x16385"}, "orlune: --window \"640x16385\": expected WxH, each side 1-16384"},
        {{"--frames", "-1"},
         "orlune: --frames \"-1\": expected a whole number of frames, 0 or more (0: until the "
         "window closes)"},
        {{"--frames", "ten"},
         "orlune: --frames \"ten\": expected a whole number of frames, 0 or more (0: until the "
         "window closes)"},
        {{"--screenshots", "shots", "--screenshot-every", "0"},
         "orlune: --screenshot-every \"0\": expected a whole number of frames, 1 or more"},
        {{"--seed", "1.5"}, "orlune: --seed \"1.5\": expected a whole number"},
        {{"--lang", "english"}, "orlune: --lang \"english\": expected a language code such as en, ja or zh_CN"},
        {{"--lang", "1"}, "orlune: --lang \"1\": expected a language code such as en, ja or zh_CN"},
        {{"--resources", ""}, "orlune: --resources \"\": expected a folder"},
        {{"--writable", ""}, "orlune: --writable \"\": expected a folder"},
        {{"--input", ""}, "orlune: --input \"\": expected a script file"},
        {{"--headless", "--frames"},
         "orlune: --frames needs a value: a whole number of frames, 0 or more (0: until the window closes)"},
        {{"--window"}, "orlune: --window needs a value: WxH, each side 1-16384"},
        {{"--fullscreen"}, "orlune: unknown option --fullscreen"},
        {{"--screenshot-every", "5"}, "orlune: --screenshot-every needs --screenshots DIR"},
        {{"--headless", "--frames", "0"}, "orlune: --frames 0 needs a window: a run without one would never end"},
        // A resource folder that is not the game's once stopped the run at its first screen with
        // exit 1 and two lines on standard output naming a file inside it.
        {{"--resources", "@/none"},
         "orlune: --resources \"@/none\": expected the game's resource folder (no such folder)"},
        {{"--resources", "@/file"},
         "orlune: --resources \"@/file\": expected the game's resource folder (not a folder)"},
        {{"--resources", "@/empty"},
         "orlune: --resources \"@/empty\": expected the game's resource folder (no start screen "
         "layer/start1.json, layer/start2.json or layer/start3.json in it)"},
        // A writable folder that cannot be used once let the game play on, saving nothing.
        {{"--writable", "@/file"},
         "orlune: --writable \"@/file\": expected a folder the game can write in (not a folder)"},
        {{"--writable", "@/file/saves"},
         "orlune: --writable \"@/file/saves\": expected a folder the game can write in (a part of its path is not a "
         "folder)"},
        // Nobody, the administrator included, makes files in the kernel's process folder.
        {{"--writable", "/proc"},
         "orlune: --writable \"/proc\": expected a folder the game can write in (cannot write in it)"},
        // A screenshot folder that cannot be used once stopped the run with exit 1 after it had
        // played every frame.
        {{"--screenshots", "@/file"},
         "orlune: --screenshots \"@/file\": expected a folder the game can write in (not a folder)"},
        {{"--screenshots", "@/file/shots"},
         "orlune: --screenshots \"@/file/shots\": expected a folder the game can write in (a part of its path "
         "is not a folder)"},
        {{"--screenshots", "/proc/shots"},
         "orlune: --screenshots \"/proc/shots\": expected a folder the game can write in (cannot be made)"},
        {{"--screenshots", "/proc"},
         "orlune: --screenshots \"/proc\": expected a folder the game can write in (cannot write in it)"},
    };
    expectOptionErrors(cases);
}

// The game program where the user nobody can start it. A build in a folder nobody may enter
// (a checkout in root's home) is out of nobody's reach, so a copy in a temporary folder open to
// all is started instead; the runs that use it stop at their options, before any resource.
std::string programForNobody()
{
    namespace fs = std::filesystem;
    const std::string folder = makeTempFolder();
    chmod(folder.c_str(), 0755);
    const std::string copy = folder + "orlune";
    // A second name for the same file costs nothing where both lie on one file system.
    std::error_code error;
    fs::create_hard_link(ORLUNE_EXE, copy, error);
    if (error)
    {
        fs::copy_file(ORLUNE_EXE, copy, error);
    }
    return copy;
}

// Folders without write access. The administrator passes every permission check, so a suite
// run as root starts the game as the unprivileged user "nobody" for these rows. Those rows once
// skipped wherever the build lay in a folder nobody may enter, such as root's home.
TEST(RunningTest, FoldersWithoutWriteAccessAreWrongFolders)
{
    Launcher launcher;
    if (geteuid() == 0)
    {
        launcher = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", programForNobody()};
        std::string check;
        for (std::size_t i = 0; i + 1 < launcher.size(); ++i)
        {
            check += launcher[i] + " ";
        }
        check += "/usr/bin/test -x '" + launcher.back() + "'";
        if (access(launcher[0].c_str(), X_OK) != 0 || std::system(check.c_str()) != 0)
        {
            GTEST_SKIP() << "run as root, and the user nobody cannot start " << launcher.back();
        }
    }
    const OptionCase cases[] = {
        {{"--writable", "@/readonly"},
         "orlune: --writable \"@/readonly\": expected a folder the game can write in (cannot write in it)"},
        {{"--screenshots", "@/readonly"},
         "orlune: --screenshots \"@/readonly\": expected a folder the game can write in (cannot write in it)"},
        {{"--screenshots", "@/readonly/shots"},
         "orlune: --screenshots \"@/readonly/shots\": expected a folder the game can write in (cannot be made)"},
    };
    expectOptionErrors(cases, launcher);
}

// The options the usage's synopsis names ("[--frames N]" gives "--frames"), in its order.
std::vector<std::string> synopsisOptions(const std::string& usage)
{
    const std::string synopsis = usage.substr(0, usage.find("\n\n"));
    std::vector<std::string> options;
    for (std::size_t at = synopsis.find("[--"); at != std::string::npos; at = synopsis.find("[--", at + 1))
    {
        const std::size_t end = synopsis.find_first_of(" ]", at);
        options.push_back(synopsis.substr(at + 1, end - at - 1));
    }
    return options;
}

// The description of an option in the usage: its lines, from the one that starts with it to
// the next option's.
std::string optionHelp(const std::string& usage, const std::string& option)
{
    std::size_t at = usage.find("\n  " + option);
    while (at != std::string::npos && std::strchr(" ,", usage[at + 3 + option.size()]) == nullptr)
    {
        at = usage.find("\n  " + option, at + 1);
    }
    if (at == std::string::npos)
    {
        return "";
    }
    const std::size_t next = usage.find("\n  --", at + 1);
    return usage.substr(at + 1, next == std::string::npos ? std::string::npos : next - at);
}

struct OptionHelpCase
{
    const char* option;
    // What its description must say: what a player needs to know to use it.
    std::vector<std::string> says;
};

// The usage is asked for: it goes to standard output and the run ends there, successfully.
// Each option is described, with its default where it has one; the README describes the same
// options. Only the synopsis was printed once.
TEST(RunningTest, HelpPrintsTheUsageOnStandardOutput)
{
    const OptionHelpCase cases[] = {
        {"--resources", {"default: Resources beside the executable"}},
        {"--writable", {"saved data (data.db)", "$XDG_DATA_HOME/orlune", "~/.local/share/orlune"}},
        {"--window", {"default: 640x960", "shape picks the screen layout"}},
        {"--lang", {"LANGUAGE, LC_ALL, LC_MESSAGES, LANG"}},
        {"--frames", {"default: 60 without a window"}},
        {"--screenshots", {"DIR/frame-NNNNN.png", "made when missing"}},
        {"--seed", {"default: from the time of day"}},
        {"--fixed-dt", {"1/30 s", "same --seed and --input play the same"}},
        {"--help", {"-h", "standard output"}},
    };
    const std::string readme = readWholeFile(std::string(ORLUNE_RESOURCES) + "../README.md");
    const std::size_t run = readme.find("\n## Run\n");
    const std::string readmeRun = readme.substr(run, readme.find("\n### ", run) - run);
    for (const char* help : {"--help", "-h"})
    {
        const std::string folder = makeTempFolder();
        EXPECT_EQ(runGame(folder, {"--headless", help, "--writable", folder + "w"}, {"-DISPLAY", "-WAYLAND_DISPLAY"}),
                  0)
            << help;
        const std::string usage = readWholeFile(folder + "out.txt");
        EXPECT_EQ(usage.rfind("usage: orlune [--resources DIR]", 0), 0u) << help;
        EXPECT_EQ(readWholeFile(folder + "err.txt"), "") << help;
        // Nothing was started: not even the writable folder was made.
        EXPECT_NE(access((folder + "w").c_str(), F_OK), 0) << help;
        const std::vector<std::string> options = synopsisOptions(usage);
        EXPECT_EQ(options.size(), 12u) << usage;
        for (const std::string& option : options)
        {
            EXPECT_NE(optionHelp(usage, option), "") << option << " is not described:\n" << usage;
            EXPECT_TRUE(readmeRun.find("`" + option + " ") != std::string::npos ||
                        readmeRun.find("`" + option + "`") != std::string::npos)
                << option << " is not in the README";
        }
        for (const OptionHelpCase& c : cases)
        {
            const std::string text = optionHelp(usage, c.option);
            for (const std::string& fragment : c.says)
            {
                EXPECT_NE(text.find(fragment), std::string::npos) << c.option << ": " << fragment << "\n" << text;
            }
        }
    }
}

struct BrokenFileCase
{
    const char* file;
    bool damaged; // a copy cut to its first third, else missing
    // Frames of the phone script's run until the file is needed: the start screen's, the play
    // screen's once tapped, the result screen's after the death about frame 250.
    const char* frames;
    int exitCode;
    const char* message;
};

// A game folder without a file the run needs, or with a damaged one, stops the run when it is
// needed with one line on standard error naming the file (exit 1); without a sound or the
// statistics' font the game says so in one line and plays on. A missing screen file once gave
// the UI reader's line and the game's on standard output and nothing on standard error; a
// missing picture the game's line on standard output, or for the start screen's ceiling a crash
// (signal 11). A picture the result screen's file names (its RETRY button), a start background
// and a button the play screen animates once let the run play on (exit 0) with a button missing
// or blank; the font was said only on standard output, and a missing sound not at all. An
// enemy's picture stopped the run only when a row first needed it, mid-game, and a shard's only
// at the death, before the result screen.
TEST(RunningTest, AMissingOrDamagedGameFileIsNamedInOneLine)
{
    const BrokenFileCase cases[] = {
        {"layer/start1.json", false, "30", 1, "orlune: missing UI file layer/start1.json"},
        {"resource/image/game_celling.png", false, "30", 1, "orlune: missing picture resource/image/game_celling.png"},
        {"resource/image/img_play_platform.png", false, "60", 1,
         "orlune: missing picture resource/image/img_play_platform.png"},
        {"layer/end1.json", false, "400", 1, "orlune: missing UI file layer/end1.json"},
        {"resource/image/ui_end_button_retry.png", false, "400", 1,
         "orlune: missing picture resource/image/ui_end_button_retry.png"},
        {"resource/image/ui_background_A1.png", true, "30", 1,
         "orlune: unreadable picture resource/image/ui_background_A1.png"},
        {"resource/image/ui_game_button_jump3.png", false, "60", 1,
         "orlune: missing picture resource/image/ui_game_button_jump3.png"},
        // An enemy of a later floor and a shard of the death: the play screen checks them too.
        {"resource/image/img_play_enemy_2.png", true, "60", 1,
         "orlune: unreadable picture resource/image/img_play_enemy_2.png"},
        {"resource/image/eff_play_slice9.png", false, "60", 1,
         "orlune: missing picture resource/image/eff_play_slice9.png"},
        {"font/state_text_font.fnt", false, "60", 0,
         "orlune: missing font font/state_text_font.fnt: the game plays on without it"},
        {"sound/SoundEffect_Play_Jump.mp3", false, "60", 0,
         "orlune: missing sound sound/SoundEffect_Play_Jump.mp3: the game plays on without it"},
    };
    for (const BrokenFileCase& c : cases)
    {
        const std::string folder = makeTempFolder();
        mirrorResources(ORLUNE_RESOURCES, folder + "res", c.file, c.damaged);
        writeFile(folder + "input.txt", kPhoneScoreThreeScript);
        EXPECT_EQ(runGame(folder, {"--headless", "--seed", "1", "--window", "640x960", "--frames", c.frames, "--input",
                                   folder + "input.txt", "--resources", folder + "res", "--writable", folder + "w"}),
                  c.exitCode)
            << c.file;
        EXPECT_EQ(readWholeFile(folder + "err.txt"), std::string(c.message) + "\n") << c.file;
        EXPECT_EQ(readWholeFile(folder + "out.txt"), "") << c.file;
    }
}

// Saved data that cannot be opened (here data.db is a folder) once let the game play on without
// a word on standard error, only the engine's log line on standard output, and never save.
TEST(RunningTest, SavedDataThatCannotBeOpenedIsSaidAndTheGamePlaysOn)
{
    const std::string folder = makeTempFolder();
    std::filesystem::create_directories(folder + "w/data.db");
    EXPECT_EQ(runGame(folder, {"--headless", "--frames", "30", "--writable", folder + "w"}), 0);
    EXPECT_EQ(readWholeFile(folder + "err.txt"),
              "orlune: cannot open the saved data " + folder + "w/data.db: the scores will not be kept\n");
    EXPECT_EQ(readWholeFile(folder + "out.txt"), "");
    // Not the player's file to move aside: it stays as it was.
    EXPECT_TRUE(std::filesystem::is_directory(folder + "w/data.db"));
}

// The saved data the game makes at its first launch, in the folder.
void makeSavedData(const std::string& folder)
{
    ASSERT_EQ(runInChild(folder,
                         [&]
                         {
                             kiln::KLFileUtilsIOS::setWritablePath(folder);
                             UserDataStorage store;
                             store.init("data.db", gameconfig::databasePassword().c_str());
                             return store.getItem("BEST_SCORE") == nullptr ? 0 : 1;
                         })
                  .exitCode,
              0);
}

// Whether this process may mount in a mount namespace of its own (the administrator may).
bool canMountPrivately()
{
    const std::string folder = makeTempFolder();
    const std::string command =
        "/usr/bin/unshare -m /bin/sh -c 'mount -t tmpfs -o size=64k tmpfs " + folder + "' >/dev/null 2>&1";
    return geteuid() == 0 && std::system(command.c_str()) == 0;
}

struct FailingSaveCase
{
    const char* name;
    // Shell commands run before the game in a mount namespace of its own, so that what they
    // mount goes with the run; "@/" stands for the run's folder, whose "saved" folder holds the
    // game's saved data. Empty: the game runs as usual on a copy of that data in "w".
    std::string mounts;
    // Another program holds the file's write lock for the whole run.
    bool locked;
    // The store's own line before the game's, when a write itself failed.
    const char* storeLine;
};

// A save that fails, whatever the reason, is said once on standard error and the game plays on
// to the end of the run. The reasons: a disk that filled up before the game over, a data.db
// that is read-only, and another program (a second copy of the game busy saving) holding the
// file's lock for longer than the store waits. Each once lost every score with only the store's
// own line on standard output; on a full disk that line then came once for each failed write.
TEST(RunningTest, ASaveThatFailsIsSaidOnceAndTheGamePlaysOn)
{
    const FailingSaveCase cases[] = {
        {"full disk",
         "mount -t tmpfs -o size=256k tmpfs @/w && cp @/saved/data.db @/w/ && "
         "{ dd if=/dev/zero of=@/w/filler bs=4096 2>/dev/null; true; }",
         false, "Error in localStorage.setItem()\n"},
        // The group of writes cannot begin: no write is tried.
        {"read-only file", "mount --bind @/w/data.db @/w/data.db && mount -o remount,bind,ro @/w/data.db", false, ""},
        {"locked by another program", "", true, ""},
    };
    const bool mounts = canMountPrivately();
    for (const FailingSaveCase& c : cases)
    {
        if (!c.mounts.empty() && !mounts)
        {
            continue;
        }
        const std::string folder = makeTempFolder();
        makeSavedData(folder + "saved/");
        std::filesystem::create_directories(folder + "w");
        std::filesystem::copy_file(folder + "saved/data.db", folder + "w/data.db");
        Launcher launcher;
        if (!c.mounts.empty())
        {
            launcher = {
                "/usr/bin/unshare", "-m", "/bin/sh", "-c", inFolder(c.mounts, folder) + " && exec \"$0\" \"$@\"",
                ORLUNE_EXE};
        }
        sqlite3* holder = nullptr;
        if (c.locked)
        {
            sqlite3_open((folder + "w/data.db").c_str(), &holder);
            const std::string password = gameconfig::databasePassword();
            sqlite3_key(holder, password.data(), static_cast<int>(password.size()));
            ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE;REPLACE INTO data VALUES('game_num','40');", nullptr,
                                   nullptr, nullptr),
                      SQLITE_OK);
        }
        writeFile(folder + "input.txt", kPhoneScoreThreeScript);
        EXPECT_EQ(runGame(folder,
                          {"--headless", "--seed", "1", "--window", "640x960", "--frames", "400", "--input",
                           folder + "input.txt", "--writable", folder + "w"},
                          {}, launcher),
                  0)
            << c.name;
        EXPECT_EQ(readWholeFile(folder + "err.txt"), c.storeLine + ("orlune: cannot write the saved data " + folder +
                                                                    "w/data.db: the scores are not being kept\n"))
            << c.name;
        EXPECT_EQ(readWholeFile(folder + "out.txt"), "") << c.name;
        if (holder != nullptr)
        {
            sqlite3_exec(holder, "ROLLBACK;", nullptr, nullptr, nullptr);
            sqlite3_close(holder);
        }
    }
    if (!mounts)
    {
        GTEST_SKIP() << "the full-disk and read-only rows need to mount in a mount namespace of their own (as root)";
    }
}

// Two copies of the game on the same saved data: the one that sits on its start screen, having
// read the record of earlier games at launch, lets the other keep the score of its game. Its
// last read once held the file's lock for good, and the other's save failed.
TEST(RunningTest, ASecondCopyOfTheGameLetsTheFirstKeepItsScore)
{
    const std::string shared = makeTempFolder();
    // The record an earlier game left: a best score of 1.
    ASSERT_EQ(runInChild(shared,
                         [&]
                         {
                             kiln::KLFileUtilsIOS::setWritablePath(shared);
                             UserDataStorage store;
                             store.init("data.db", gameconfig::databasePassword().c_str());
                             store.beginTransaction();
                             for (const char* key : {"BEST_SCORE", "SOUND", "game_num", "BEST_COUNT"})
                             {
                                 store.setItem(key, "1");
                             }
                             return store.commitTransaction() ? 0 : 1;
                         })
                  .exitCode,
              0);
    ASSERT_EQ(savedBestScore(shared), 1);
    const std::string idle = makeTempFolder();
    const pid_t idlePid = startGame(idle, {"--headless", "--frames", "100000000", "--writable", shared});
    ASSERT_GT(idlePid, 0);
    ASSERT_TRUE(waitForText(idlePid, shared + "platform-events.log", "system log: Received ad", 300))
        << readWholeFile(idle + "err.txt");
    const std::string playing = makeTempFolder();
    writeFile(playing + "input.txt", kPhoneScoreThreeScript);
    EXPECT_EQ(runGame(playing, {"--headless", "--seed", "1", "--window", "640x960", "--frames", "400", "--input",
                                playing + "input.txt", "--writable", shared}),
              0);
    kill(idlePid, SIGTERM);
    const int idleStatus = waitForGame(idlePid, 60);
    EXPECT_TRUE(idleStatus != -1 && WIFEXITED(idleStatus) && WEXITSTATUS(idleStatus) == 0)
        << describeStatus(idleStatus);
    EXPECT_EQ(readWholeFile(playing + "err.txt"), "");
    EXPECT_EQ(readWholeFile(playing + "out.txt"), "");
    EXPECT_EQ(savedBestScore(shared), 3);
}

std::string labelText(kiln::ui::TouchGroup* group, const char* name)
{
    kiln::ui::Label* label = group == nullptr ? nullptr : dynamic_cast<kiln::ui::Label*>(group->getWidgetByName(name));
    return label == nullptr ? "<no label>" : label->getStringValue();
}

struct SharedRecordCase
{
    const char* name;
    // What the copy on its start screen does once the other copy's game is over: "game" plays a
    // game of 0 to its result screen and goes back, "sound" presses the sound button.
    const char* action;
    // The best scores its screens show, then the record stored at the end.
    const char* shown;
};

// One copy of the game sits on its start screen while another, the game program itself, plays
// to a best score of 3 on the same saved data. The first copy's next save, after a game of 0 or
// for its sound button, once wrote back the record it had read at launch: the next start showed
// a best score of 0 and the other's game was not counted.
TEST(RunningTest, TwoCopiesOfTheGameKeepEachOthersBestScoreAndGames)
{
    const SharedRecordCase cases[] = {
        {"a game of 0", "game", "result 3, start 3: BEST_SCORE=3 SOUND=1 game_num=2 BEST_COUNT=1"},
        {"the sound button", "sound", "start 3: BEST_SCORE=3 SOUND=0 game_num=1 BEST_COUNT=1"},
    };
    for (const SharedRecordCase& c : cases)
    {
        const std::string shared = makeTempFolder();
        const std::string other = makeTempFolder();
        writeFile(other + "input.txt", kPhoneScoreThreeScript);
        const ChildResult result = launched(
            shared, 640, 960,
            [&](AppOrlune& app)
            {
                runFrames(2);
                StartLayer* start = dynamic_cast<StartScene*>(app.sceneInSlot(SCENE_START))->startLayer();
                CHILD_CHECK(labelText(start->menuGroup(), "25") == "0");
                CHILD_CHECK(runGame(other, {"--headless", "--seed", "1", "--window", "640x960", "--frames", "400",
                                            "--input", other + "input.txt", "--writable", shared}) == 0);
                if (std::string(c.action) == "game")
                {
                    GameResultLayer* end = playToTheResult(app, 0);
                    CHILD_CHECK(end != nullptr);
                    printf("result %s, ", labelText(end->uiGroup(), "120").c_str());
                    app.backToStartScene();
                    runFrames(2);
                }
                else
                {
                    kiln::ui::Widget* sound = start->menuGroup()->getWidgetByName("ui_start_button_sound");
                    CHILD_CHECK(sound != nullptr);
                    const kiln::KLSize& size = sound->getContentSize();
                    tapAt(sound->convertToWorldSpace(kiln::KLPoint(size.width / 2, size.height / 2)));
                    CHILD_CHECK(Hero::getInstance()->getSound() == 0);
                }
                printf("start %s:", labelText(start->menuGroup(), "25").c_str());
                for (const char* key : {"BEST_SCORE", "SOUND", "game_num", "BEST_COUNT"})
                {
                    const char* text = UserDataStorage::getInstance()->getItem(key);
                    printf(" %s=%s", key, text != nullptr ? text : "<none>");
                }
                return 0;
            });
        EXPECT_EQ(result.exitCode, 0) << c.name << ": " << readWholeFile(other + "err.txt");
        EXPECT_EQ(result.output, c.shown) << c.name;
        // As the next start reads it.
        EXPECT_EQ(savedBestScore(shared), 3) << c.name;
    }
}

// A language code is a person's typing: its case does not matter.
TEST(RunningTest, LanguageCodesInAnyCaseAreTaken)
{
    for (const char* code : {"JA", "Zh_cn", "ES"})
    {
        const std::string folder = makeTempFolder();
        EXPECT_EQ(runGame(folder, {"--headless", "--frames", "2", "--lang", code, "--writable", folder + "w"}), 0)
            << code << readWholeFile(folder + "err.txt");
    }
}

struct ScriptCase
{
    const char* name;
    // The script's path, made in the folder.
    std::string (*make)(const std::string& folder);
    const char* reason;
};

// A script that cannot be used stops the run before it starts, with the line naming why: a
// folder once aborted the run (an uncaught stream exception, 134) and /dev/zero was read until
// memory ran out.
TEST(RunningTest, InputScriptsThatCannotBeUsedStopTheRunNamingTheReason)
{
    const ScriptCase cases[] = {
        {"folder", [](const std::string& folder) { return folder + "scripts"; }, "not a regular file"},
        {"device", [](const std::string&) { return std::string("/dev/zero"); }, "not a regular file"},
        {"missing", [](const std::string& folder) { return folder + "none.txt"; }, "no such file"},
        {"too large",
         [](const std::string& folder)
         {
             // Sparse: 16 MiB and one byte of nothing at all.
             const std::string path = folder + "large.txt";
             writeFile(path, "");
             EXPECT_EQ(truncate(path.c_str(), 16 * 1024 * 1024 + 1), 0);
             return path;
         },
         "larger than 16 MiB"},
        {"malformed",
         [](const std::string& folder)
         {
             const std::string path = folder + "bad.txt";
             writeFile(path, "0 resign\n# a comment\n5 tapped 1 2 3\n");
             return path;
         },
         "line 3: unknown event \"tapped\""},
    };
    for (const ScriptCase& c : cases)
    {
        const std::string folder = makeTempFolder();
        mkdir((folder + "scripts").c_str(), 0755);
        const std::string path = c.make(folder);
        EXPECT_EQ(runGame(folder, {"--headless", "--frames", "5", "--input", path, "--writable", folder + "w"}), 2)
            << c.name;
        EXPECT_EQ(readWholeFile(folder + "err.txt"),
                  "orlune: cannot use the input script " + path + " (" + c.reason + ")\n")
            << c.name;
    }
}

// A window asked for on a display that cannot be reached stops the run naming the display,
// instead of playing unseen; with no display named at all the game runs headless.
TEST(RunningTest, AWindowOnAnUnreachableDisplayStopsTheRunNamingIt)
{
    const std::string folder = makeTempFolder();
    EXPECT_EQ(runGame(folder, {"--frames", "3", "--writable", folder + "w"}, {"DISPLAY=:987", "-WAYLAND_DISPLAY"}), 1);
    EXPECT_EQ(readWholeFile(folder + "err.txt"),
              "orlune: cannot open a window on display :987 (--headless runs without one)\n");

    const std::string headless = makeTempFolder();
    EXPECT_EQ(runGame(headless, {"--frames", "3", "--writable", headless + "w"}, {"-DISPLAY", "-WAYLAND_DISPLAY"}), 0)
        << readWholeFile(headless + "err.txt");
    EXPECT_EQ(access((headless + "w/data.db").c_str(), F_OK), 0);
}

struct SoundCase
{
    const char* name;
    EnvChanges environment;
};

// Without a sound device the run says so in one line and plays on silent: none of the sound
// libraries' own messages, none of the service stand-ins' (they keep to their record), and the
// engine's lines carry one prefix.
TEST(RunningTest, NoSoundDeviceIsOneLineAndStandInsKeepToTheirRecord)
{
    const std::string alsaConfig = makeTempFolder() + "asound.conf";
    writeFile(alsaConfig, "");
    const SoundCase cases[] = {
        {"no backend", {"ALSOFT_DRIVERS=none-such"}},
        // ALSA with no card it knows of: OpenAL Soft and the ALSA library both complained.
        {"ALSA without a card", {"ALSOFT_DRIVERS=alsa", "ALSA_CONFIG_PATH=" + alsaConfig}},
    };
    for (const SoundCase& c : cases)
    {
        const std::string folder = makeTempFolder();
        EnvChanges environment = c.environment;
        environment.push_back("-ALSOFT_LOGLEVEL");
        EXPECT_EQ(runGame(folder, {"--headless", "--frames", "30", "--writable", folder + "w"}, environment), 0)
            << c.name;
        EXPECT_EQ(readWholeFile(folder + "err.txt"), "orlune: no sound device; playing without sound\n") << c.name;
        EXPECT_EQ(readWholeFile(folder + "out.txt"), "") << c.name;
        const std::string record = readWholeFile(folder + "w/platform-events.log");
        EXPECT_NE(record.find("system log: kiln: surface size: 640x960\n"), std::string::npos) << record;
        EXPECT_NE(record.find("system log: Authenticating local user...\n"), std::string::npos) << record;
        EXPECT_NE(record.find("system log: Received ad\n"), std::string::npos) << record;
    }
}

// Starts a headless run of the phone script and waits until its best score of 3 is reported.
pid_t startScoredHeadlessRun(const std::string& folder)
{
    writeFile(folder + "input.txt", kPhoneScoreThreeScript);
    const pid_t pid = startGame(folder, {"--headless", "--frames", "1000000", "--seed", "1", "--input",
                                         folder + "input.txt", "--writable", folder + "w"});
    if (pid > 0 && !waitForText(pid, folder + "w/leaderboard.txt", "orlune.bestscore 3\n", 300))
    {
        ADD_FAILURE() << "no score reported: " << readWholeFile(folder + "err.txt");
    }
    return pid;
}

// The orderly end ran: exit 0, nothing on the terminal, the renderer gone with the view and the
// score in the store.
void expectEndedInOrder(const std::string& folder, int status)
{
    EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << describeStatus(status);
    EXPECT_EQ(readWholeFile(folder + "err.txt"), "");
    EXPECT_NE(readWholeFile(folder + "w/platform-events.log").find("system log: kiln: deallocing"), std::string::npos);
    EXPECT_EQ(savedBestScore(folder + "w/"), 3);
}

// SIGTERM ends a headless run as closing the window ends a windowed one: after the frame in
// progress, through the orderly end, with exit 0 and the store intact. It used to kill the run
// (143).
TEST(RunningTest, SigtermEndsAHeadlessRunInOrder)
{
    const std::string folder = makeTempFolder();
    const pid_t pid = startScoredHeadlessRun(folder);
    ASSERT_GT(pid, 0);
    kill(pid, SIGTERM);
    expectEndedInOrder(folder, waitForGame(pid, 60));
}

// Stop signals that keep coming while the run ends (a second Ctrl-C, a service manager's late
// SIGTERM) change nothing: the handler touches nothing the end frees, and the run still ends
// in order with exit 0 and the store intact. One used to write into the freed frame pump.
TEST(RunningTest, StopSignalsDuringTheEndTouchNothingFreed)
{
    const std::string folder = makeTempFolder();
    const pid_t pid = startScoredHeadlessRun(folder);
    ASSERT_GT(pid, 0);
    // A signal every fifth of a millisecond, from the first until the process is gone: some
    // of them reach it after the engine has been torn down.
    int status = -1;
    for (int sent = 0; sent < 600000; ++sent)
    {
        kill(pid, sent % 2 == 0 ? SIGTERM : SIGINT);
        if (waitpid(pid, &status, WNOHANG) == pid)
        {
            break;
        }
        status = -1;
        const timespec pause = {0, 200000};
        nanosleep(&pause, nullptr);
    }
    expectEndedInOrder(folder, status != -1 ? status : waitForGame(pid, 10));
}

// The game's top-level windows of the given size on the display.
std::vector<Window> gameWindows(Display* display, int width, int height)
{
    std::vector<Window> found;
    Window rootReturn = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &rootReturn, &parent, &children, &count) == 0)
    {
        return found;
    }
    for (unsigned int i = 0; i < count; ++i)
    {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[i], &attributes) != 0 && attributes.width == width &&
            attributes.height == height && attributes.map_state == IsViewable)
        {
            found.push_back(children[i]);
        }
    }
    if (children != nullptr)
    {
        XFree(children);
    }
    return found;
}

// Does `act` to the game's one top-level window of the given size, through a connection of the
// test's own.
::testing::AssertionResult onTheGameWindow(const std::string& displayName, int width, int height,
                                           int (*act)(Display*, XID))
{
    Display* display = XOpenDisplay(displayName.c_str());
    if (display == nullptr)
    {
        return ::testing::AssertionFailure() << "cannot open " << displayName;
    }
    const std::vector<Window> windows = gameWindows(display, width, height);
    if (windows.size() == 1)
    {
        act(display, windows[0]);
        XSync(display, False);
    }
    XCloseDisplay(display);
    return windows.size() == 1 ? ::testing::AssertionSuccess()
                               : ::testing::AssertionFailure() << windows.size() << " game windows";
}

enum class WindowEnd
{
    DestroyedByAnotherClient,
    // With screenshots every many frames: the window goes between two of them.
    DestroyedBetweenScreenshots,
    Sigterm,
};

void endAWindowedRun(WindowEnd end);

// SIGTERM ends a windowed run after the frame in progress, with exit 0, as closing it does.
TEST(RunningTest, ASigtermEndsAWindowedRunInOrder)
{
    endAWindowedRun(WindowEnd::Sigterm);
}

// A window destroyed by another client (a window manager's kill, xkill) is the player closing
// it: the run ends in order with exit 0, where an X error used to end it with 1.
TEST(RunningTest, AWindowDestroyedByAnotherClientEndsTheRunInOrder)
{
    endAWindowedRun(WindowEnd::DestroyedByAnotherClient);
}

// The window destroyed between two screenshots leaves no frame to read for the last one: it is
// said, and the run ends in order with exit 0. Reading the gone window for it crashed the run
// in the GL driver (signal 11) in most runs.
TEST(RunningTest, AWindowDestroyedBetweenScreenshotsEndsTheRunInOrder)
{
    endAWindowedRun(WindowEnd::DestroyedBetweenScreenshots);
}

void endAWindowedRun(WindowEnd end)
{
    {
        const char* name = end == WindowEnd::Sigterm ? "SIGTERM" : "destroyed";
        VirtualXServer server;
        if (!server.start("640x480x24"))
        {
            GTEST_SKIP() << "no Xvfb to open a window on";
        }
        const std::string folder = makeTempFolder();
        std::vector<std::string> args = {"--window", "240x360", "--frames", "0", "--writable", folder + "w"};
        const bool screenshots = end == WindowEnd::DestroyedBetweenScreenshots;
        if (screenshots)
        {
            args.insert(args.end(), {"--screenshots", folder + "shots", "--screenshot-every", "1000"});
        }
        const pid_t pid = startGame(folder, args, {"DISPLAY=" + server.display(), "-WAYLAND_DISPLAY"});
        ASSERT_GT(pid, 0);
        // Frames are being drawn once the ads have answered.
        ASSERT_TRUE(waitForText(pid, folder + "w/platform-events.log", "banner 1 received", 300))
            << name << readWholeFile(folder + "err.txt");
        if (end == WindowEnd::Sigterm)
        {
            kill(pid, SIGTERM);
        }
        else
        {
            ASSERT_TRUE(onTheGameWindow(server.display(), 240, 360, XDestroyWindow)) << name;
        }
        const int status = waitForGame(pid, 120);
        EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << name << ": " << describeStatus(status) << "\n"
            << readWholeFile(folder + "err.txt");
        const std::string err = readWholeFile(folder + "err.txt");
        if (screenshots)
        {
            const std::string said = "orlune: no screenshot " + folder + "shots/frame-";
            const std::string why = ".png: the window was gone before its frame could be read\n";
            EXPECT_EQ(err.rfind(said, 0), 0u) << err;
            EXPECT_TRUE(err.size() > why.size() && err.compare(err.size() - why.size(), why.size(), why) == 0 &&
                        err.find('\n') == err.size() - 1)
                << err;
        }
        else
        {
            EXPECT_EQ(err, "") << name;
        }
        EXPECT_NE(readWholeFile(folder + "w/platform-events.log").find("system log: kiln: deallocing"),
                  std::string::npos)
            << name;
        EXPECT_EQ(access((folder + "w/data.db").c_str(), F_OK), 0) << name;
    }
}

enum class ConnectionEnd
{
    KilledByAnotherClient,
    ServerGone,
    // The game's next request is written to a connection already closed for writing, as when
    // the server closes it between the client library's look at the socket and its write.
    WriteRefused,
};

// Closes the writing side of the game's connections to the display, through copies of them
// taken from the game: its next request fails as a write to a closed connection does. False when
// the game's descriptors cannot be taken or none of them is such a connection.
bool refuseTheGamesWrites(pid_t game, const std::string& display)
{
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, game, 0));
    if (pidfd < 0)
    {
        return false;
    }
    const std::string socketPath = "/tmp/.X11-unix/X" + display.substr(1);
    int refused = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(game) + "/fd", error))
    {
        const int fd = static_cast<int>(syscall(SYS_pidfd_getfd, pidfd, std::stoi(entry.path().filename()), 0));
        if (fd < 0)
        {
            continue;
        }
        sockaddr_un peer{};
        socklen_t length = sizeof(peer);
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0 && peer.sun_family == AF_UNIX &&
            length > offsetof(sockaddr_un, sun_path))
        {
            const std::size_t pathLength = length - offsetof(sockaddr_un, sun_path);
            std::string path(peer.sun_path, pathLength);
            // The server's socket by its abstract name, which Xlib tries first, or by its file.
            if (!path.empty() && path[0] == '\0')
            {
                path.erase(0, 1);
            }
            path.erase(std::find(path.begin(), path.end(), '\0'), path.end());
            if (path == socketPath && shutdown(fd, SHUT_WR) == 0)
            {
                ++refused;
            }
        }
        close(fd);
    }
    close(pidfd);
    return refused > 0;
}

// The X connection cut under a windowed run, by another client killing it (a window manager's
// kill, `xdotool windowkill`), by the server going away (a logout) or under a request the game
// writes, ends the run at once with one line naming the display and exit 1. Xlib's own end ran
// the exit handlers while the sound mixer's thread still ran, which OpenAL Soft at times
// answered with an assertion (exit 134). The game starts with SIGPIPE at its default, as from a
// shell: a write to the cut connection must not end it silently by that signal. The best score
// saved at game over stays.
TEST(RunningTest, ACutXConnectionEndsTheRunWithOneLineNamingTheDisplay)
{
    for (ConnectionEnd end :
         {ConnectionEnd::KilledByAnotherClient, ConnectionEnd::ServerGone, ConnectionEnd::WriteRefused})
    {
        const char* name = end == ConnectionEnd::ServerGone     ? "server gone"
                           : end == ConnectionEnd::WriteRefused ? "write refused"
                                                                : "killed";
        VirtualXServer server;
        if (!server.start("700x1000x24"))
        {
            GTEST_SKIP() << "no Xvfb to open a window on";
        }
        const std::string folder = makeTempFolder();
        writeFile(folder + "input.txt", kPhoneScoreThreeScript);
        const pid_t pid = startGame(folder,
                                    {"--window", "640x960", "--frames", "0", "--fixed-dt", "--seed", "1", "--input",
                                     folder + "input.txt", "--writable", folder + "w"},
                                    {"DISPLAY=" + server.display(), "-WAYLAND_DISPLAY"});
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(waitForText(pid, folder + "w/leaderboard.txt", "orlune.bestscore 3\n", 300))
            << name << readWholeFile(folder + "err.txt");
        int status = -1;
        if (end == ConnectionEnd::KilledByAnotherClient)
        {
            // What `xdotool windowkill` does: the server closes the connection that made the window.
            ASSERT_TRUE(onTheGameWindow(server.display(), 640, 960, XKillClient)) << name;
        }
        else if (end == ConnectionEnd::ServerGone)
        {
            server.stop();
        }
        else
        {
            // The server holds still meanwhile: it would otherwise close the connection on
            // reading its end, and the game would read that before it writes again.
            server.pause();
            const bool refused = refuseTheGamesWrites(pid, server.display());
            for (int waited = 0; refused && status == -1 && waited < 200; ++waited)
            {
                int ended = 0;
                if (waitpid(pid, &ended, WNOHANG) == pid)
                {
                    status = ended;
                }
                sleepMs(50);
            }
            server.resume();
            if (!refused)
            {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
                GTEST_SKIP() << "the game's connection could not be taken from it";
            }
        }
        status = status != -1 ? status : waitForGame(pid, 60);
        EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 1)
            << name << ": " << describeStatus(status) << "\n"
            << readWholeFile(folder + "err.txt");
        EXPECT_EQ(readWholeFile(folder + "err.txt"),
                  "orlune: lost the connection to display " + server.display() + "\n")
            << name;
        EXPECT_EQ(savedBestScore(folder + "w/"), 3) << name;
    }
}

long residentKilobytes()
{
#if defined(__SANITIZE_ADDRESS__)
    // The address checker holds freed memory back for a while: that is not the program's size.
    __sanitizer_purge_allocator();
#endif
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
    {
        if (line.compare(0, 6, "VmRSS:") == 0)
        {
            return std::atol(line.c_str() + 6);
        }
    }
    return -1;
}

// Headless frames are shown nowhere; the software renderer must still be given each frame's
// work, or it queues every frame and the process grows by hundreds of kilobytes a frame (over a
// gigabyte in 1,800 idle frames).
TEST(RunningTest, HeadlessRunStaysTheSameSizeOverThousandsOfFrames)
{
    constexpr int kSettle = 300;
    constexpr int kMore = 2000;
    const std::string folder = makeTempFolder();
    const ChildResult result = launched(folder, 320, 480,
                                        [&](AppOrlune&)
                                        {
                                            runFrames(kSettle);
                                            const long settled = residentKilobytes();
                                            runFrames(kMore);
                                            const long later = residentKilobytes();
                                            std::printf("resident %ld kB after %d frames, %ld kB after %d\n", settled,
                                                        kSettle, later, kSettle + kMore);
                                            // Far above noise, far below the growth it had.
                                            return settled > 0 && later - settled < 48 * 1024 ? 0 : 1;
                                        });
    EXPECT_EQ(result.exitCode, 0) << result.output;
}

} // namespace
