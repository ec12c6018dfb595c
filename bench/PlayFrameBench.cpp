// bench-module: orlune_platform
// The play scene's frame CPU time over one scripted game: the layout-1 run of the headless run
// test (640 x 960 headless view, seed 1, virtual clock), from just after the tap to play until
// the frame before the hero dies on a spike, three floors broken through on the way.
//
// A frame's span runs from the start of the frame (the input script's touches of that frame)
// through the scheduler's update (actions, the physics step, the game's tick) and the visit of
// the running scene, and stops where the platform overlay is visited. It is the main thread's
// CPU time: the CPU side of the GL calls made on that thread is in it, but not the drawing,
// which llvmpipe does on its own threads when the frame is flushed, nor the overlay, the buffer
// swap or the glFinish that the benchmark runs after every frame so that one frame's drawing
// never overlaps the next frame's span.
//
// One game per repetition, played in a child process (one application per process). The time
// reported is the game's median frame; the counters hold its 90th percentile and mean. The CPU
// column is the parent's own time (starting and waiting for the child), not the frames'.

#include "Classes/AppOrlune.h"
#include "Classes/GameScene.h"
#include "Classes/Hero.h"
#include "kiln/core/KLDirector.h"
#include "kiln/nodes/KLNode.h"
#include "kiln/platform/linux/EAGLView.h"
#include "kiln/platform/linux/KLDirectorCaller.h"
#include "kiln/platform/linux/KLFileUtilsIOS.h"
#include "kiln/platform/linux/KLInputScript.h"
#include "proj.linux/AppController.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{

// The layout-1 script of the headless run test: tap to play, a jump, floors 1 and 2 broken by
// one held touch, floor 3 by a tap; the hero walks into a spike at frame 247.
const char kScript[] = "15 began 1 320 480\n"
                       "16 ended 1 320 480\n"
                       "32 began 2 480 720\n"
                       "33 ended 2 480 720\n"
                       "109 began 3 160 720\n"
                       "118 ended 3 160 720\n"
                       "174 began 4 160 720\n"
                       "175 ended 4 160 720\n";
constexpr int kFirstMeasured = 20;
constexpr int kDeathFrame = 247;
constexpr int kScore = 3;

std::int64_t threadCpuNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Stands in for the director's notification node: notes the time when the running scene has
// been visited, then visits the overlay it wraps.
class SpanEnd : public kiln::KLNode
{
public:
    explicit SpanEnd(kiln::KLNode* inner) : m_inner(inner)
    {
        if (m_inner != nullptr)
        {
            m_inner->retain();
        }
    }
    ~SpanEnd() override
    {
        if (m_inner != nullptr)
        {
            m_inner->release();
        }
    }
    void visit() override
    {
        end = threadCpuNanoseconds();
        if (m_inner != nullptr)
        {
            m_inner->visit();
        }
    }
    std::int64_t end = 0;

private:
    kiln::KLNode* m_inner;
};

// Plays the game and writes one span per measured frame (nanoseconds) to `out`. Returns 0, or
// the step that went wrong.
int playAndMeasure(int out, const std::string& writable)
{
    setenv("ORLUNE_SEED", "1", 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    kiln::KLFileUtilsIOS::setWritablePath(writable);
    kiln::KLFileUtilsIOS::setResourceRoot(ORLUNE_RESOURCES);
    AppOrlune app;
    LaunchOptions options;
    options.headless = true;
    AppController* controller = AppController::sharedDelegate();
    if (!controller->didFinishLaunching(options))
    {
        return 1;
    }
    std::unique_ptr<kiln::KLInputScript> script(new kiln::KLInputScript());
    if (!script->parse(kScript, std::strlen(kScript)))
    {
        return 2;
    }
    controller->glView()->setInputScript(std::move(script));
    kiln::KLDirector* director = kiln::KLDirector::sharedDirector();
    SpanEnd* spanEnd = new SpanEnd(director->getNotificationNode());
    director->setNotificationNode(spanEnd);
    spanEnd->release();

    kiln::KLDirectorCaller* caller = kiln::KLDirectorCaller::sharedDirectorCaller();
    std::vector<std::int64_t> spans;
    spans.reserve(kDeathFrame);
    for (int frame = 0; frame <= kDeathFrame; ++frame)
    {
        const std::int64_t start = threadCpuNanoseconds();
        if (caller->runMainLoop(1) != 1)
        {
            return 3;
        }
        const std::int64_t end = spanEnd->end;
        glFinish();
        if (frame >= kFirstMeasured && frame < kDeathFrame)
        {
            if (dynamic_cast<GameScene*>(director->getRunningScene()) == nullptr)
            {
                return 4;
            }
            spans.push_back(end - start);
        }
    }
    // The game went as scripted: it ended on the death frame with three floors broken.
    if (Hero::getInstance()->getScore() != kScore || Hero::getInstance()->getBestScore() != kScore)
    {
        return 5;
    }
    const size_t bytes = spans.size() * sizeof(std::int64_t);
    return write(out, spans.data(), bytes) == static_cast<ssize_t>(bytes) ? 0 : 6;
}

// One game in a child process; false with `error` set when it did not go as scripted.
bool measureOneGame(std::vector<std::int64_t>* spans, std::string* error)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "orlune_bench_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
    {
        *error = "no temporary folder";
        return false;
    }
    const std::string writable = pattern + "/";
    int fds[2];
    if (pipe(fds) != 0)
    {
        *error = "no pipe";
        return false;
    }
    const pid_t pid = fork();
    if (pid == 0)
    {
        close(fds[0]);
        // The game's own messages (leaderboard, ads) would break up the benchmark's table.
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
        const int code = playAndMeasure(fds[1], writable);
        close(fds[1]);
        _exit(code);
    }
    close(fds[1]);
    std::int64_t span = 0;
    while (read(fds[0], &span, sizeof span) == static_cast<ssize_t>(sizeof span))
    {
        spans->push_back(span);
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    std::error_code ignored;
    std::filesystem::remove_all(writable, ignored);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || spans->empty())
    {
        *error = "the scripted game failed (child status " + std::to_string(status) + ")";
        return false;
    }
    return true;
}

double percentile(std::vector<std::int64_t> spans, double p)
{
    const size_t at = static_cast<size_t>(p * static_cast<double>(spans.size() - 1));
    std::nth_element(spans.begin(), spans.begin() + static_cast<std::ptrdiff_t>(at), spans.end());
    return static_cast<double>(spans[at]);
}

void BM_PlayFrameOverScriptedGame(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::vector<std::int64_t> spans;
        std::string error;
        if (!measureOneGame(&spans, &error))
        {
            state.SkipWithError(error.c_str());
            return;
        }
        double total = 0;
        for (const std::int64_t span : spans)
        {
            total += static_cast<double>(span);
        }
        state.SetIterationTime(percentile(spans, 0.5) * 1e-9);
        state.counters["p90_us"] = percentile(spans, 0.9) * 1e-3;
        state.counters["mean_us"] = total / static_cast<double>(spans.size()) * 1e-3;
        state.counters["frames"] = static_cast<double>(spans.size());
    }
}
BENCHMARK(BM_PlayFrameOverScriptedGame)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(1)->Repetitions(5);

} // namespace
