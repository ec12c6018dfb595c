// bench-module: kiln_loom
// Loading a layout of about 200 widgets (panels holding buttons with titles, images and
// labels) through the UI file reader, against a bare parse of the same file's text, so that
// the share of the widgets' own work is plain. The headless GL view is made as the game makes
// it; text is drawn by the labels for real.
#include "extensions/Loom/reader/GUIReader.h"
#include "extensions/widgets/Widget.h"
#include "kiln/base/KLAutoreleasePool.h"
#include "kiln/core/KLDirector.h"
#include "kiln/platform/KLEGLView.h"
#include "kiln/platform/linux/EAGLView.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace
{

// 25 panels of 7 children make 175 widgets; adding the 25 panels and the root Layout gives 201.
constexpr int kPanels = 25; // 25 panels of 7 widgets each, plus labels on the buttons' rows

std::string widget(const std::string& classname, const std::string& options, const std::string& children = "")
{
    // Builds one widget's JSON text: its class name, the options pasted in as object members, and
    // a children array that is empty by default.
    return R"({"classname": ")" + classname + R"(", "options": {)" + options + R"(}, "children": [)" + children + "]}";
}

std::string layoutText()
{
    std::ostringstream panels;
    // count goes up before each child's actiontag and once more after each panel. Panel 0's
    // children get tags 2 to 8, panel 1's children start at 10, and no tag repeats.
    int count = 1;
    for (int p = 0; p < kPanels; ++p)
    {
        std::ostringstream children;
        for (int i = 0; i < 7; ++i)
        {
            const std::string name = "\"name\": \"w" + std::to_string(p) + "_" + std::to_string(i) + "\"";
            const std::string common = name + ", \"x\": " + std::to_string(i * 10) +
                                       ", \"actiontag\": " + std::to_string(++count) +
                                       ", \"colorR\": 200, \"colorG\": 100, \"colorB\": 50";
            // Every child after the first is preceded by a comma, which keeps the children array
            // valid JSON.
            children << (i > 0 ? "," : "");
            // Children 0, 3 and 6 are buttons, 1 and 4 are image views, and 2 and 5 are labels, so
            // each panel holds 3 buttons, 2 images and 2 labels.
            switch (i % 3)
            {
            case 0:
                children << widget("Button", common + R"(, "text": "PLAY", "fontSize": 20, "fontName": "DejaVu Sans")");
                break;
            case 1:
                children << widget("ImageView", common + R"(, "scale9Enable": true, "scale9Width": 40)");
                break;
            default:
                children << widget("Label", common + R"(, "text": "SCORE 120", "fontSize": 18)");
                break;
            }
        }
        panels << (p > 0 ? "," : "")
               << widget("Panel", "\"name\": \"panel" + std::to_string(p) + "\", \"width\": 100, \"height\": 50",
                         children.str());
        ++count;
    }
    // The widget tree sits under a top-level object that also holds a version and a 640 by 960
    // design size.
    return R"({"version": "1.2.0.0", "designWidth": 640, "designHeight": 960, "widgetTree": )" +
           widget("Layout", R"("name": "root", "width": 640, "height": 960)", panels.str()) + "}";
}

const std::string& layoutPath()
{
    static const std::string path = []
    {
        // The process id in the file name keeps concurrent benchmark processes from writing to the
        // same file.
        const std::string file = "/tmp/orlune-layout-bench-" + std::to_string(getpid()) + ".json";
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before any reader opens it.
        std::ofstream(file) << layoutText();
        return file;
    }();
    return path;
}

void makeViewOnce()
{
    // The view is attempted once. If it fails, the load benchmark still runs, with no view set on
    // the director.
    static const bool made = []
    {
        kiln::EAGLView* view = kiln::EAGLView::viewWithFrame(kiln::KLRect(0, 0, 64, 64), kiln::kEAGLColorFormat565,
                                                             GL_DEPTH24_STENCIL8_OES, false, nullptr, false, 0);
        if (view == nullptr)
        {
            return false;
        }
        view->retain();
        // The director gets the shared GL view, as the game sets it up, before any widget is
        // built.
        kiln::KLDirector::sharedDirector()->setOpenGLView(kiln::KLEGLView::sharedOpenGLView());
        return true;
    }();
    (void)made;
}

void BM_LoadLayoutOf200Widgets(benchmark::State& state)
{
    makeViewOnce();
    const std::string& path = layoutPath();
    for (auto _ : state)
    {
        kiln::ui::Widget* root = kiln::extension::GUIReader::sharedReader()->widgetFromJsonFile(path.c_str());
        benchmark::DoNotOptimize(root);
        // Popping after each load lets go of the objects autoreleased while that load ran, before
        // the next load starts.
        kiln::KLPoolManager::sharedPoolManager()->pop();
    }
}
BENCHMARK(BM_LoadLayoutOf200Widgets)->Unit(benchmark::kMillisecond);

void BM_BareParseOfTheSameFile(benchmark::State& state)
{
    const std::string& path = layoutPath();
    for (auto _ : state)
    {
        // The file is reread every iteration, so the bare parse is timed with the same file
        // reading the reader does.
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        const std::string bytes = text.str();
        rapidjson::Document document;
        // The iterative flag makes rapidjson parse with an explicit stack instead of recursion.
        document.Parse<rapidjson::kParseIterativeFlag>(bytes.data(), bytes.size());
        benchmark::DoNotOptimize(document.IsObject());
    }
}
BENCHMARK(BM_BareParseOfTheSameFile)->Unit(benchmark::kMillisecond);

} // namespace
