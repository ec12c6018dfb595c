// The twelve screen layouts: each loads with the current reader, holds every widget the game
// looks up with the kind the game casts it to, takes touches only where the game wants them,
// and names only pictures that exist.

#include "kiln/platform/KLImage.h"
#include "proj.linux/GameFonts.h"
#include "tests/assets/LayoutModel.h"
#include "tests/common/TextureTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace
{

using assets::LayoutFile;
using assets::WidgetRecord;

// One widget the screen code looks up: its name in the layout file and the class it must have
// there, since the code casts it to that class.
struct Required
{
    const char* name;
    const char* classname;
};

// What the screens look up, by the kind they cast to.
const std::map<std::string, std::vector<Required>>& requiredWidgets()
{
    // Keyed by screen name, which is the file-name prefix that LayoutFile::load stores in screen,
    // so at() in the tests finds an entry for each of the four screens the suite runs.
    static const std::map<std::string, std::vector<Required>> required = {
        {"start",
         {{"ui_start_button_ranking list", "Button"},
          {"ui_start_button_joystick", "Button"},
          {"ui_start_button_sound", "Button"},
          {"ui_start_image_tap to play", "ImageView"},
          {"TAP TO PLAY", "Label"},
          {"BEST SCORE", "Label"},
          {" QUIT GAME?", "Label"},
          {"YES", "Label"},
          {"NO", "Label"},
          {"25", "Label"}}},
        {"play",
         {{"25", "Label"},
          {"ui_normal_button_pause", "Button"},
          {"ui_pause_button_continue", "Button"},
          {"ui_pause_button_return", "Button"},
          {"Button_left", "Button"},
          {"Button_right", "Button"},
          {"CONTINUE", "Label"}}},
        {"end",
         {{"ui_end_button_retry", "Button"},
          {"ui_end_button_share", "Button"},
          {"ui_end_button_rate us", "Button"},
          {"SCORE", "Label"},
          {"RETRY", "Label"},
          {"RATE US", "Label"},
          {"SHARE", "Label"},
          {"BEST SCORE", "Label"},
          {"GAME OVER", "Label"},
          {"120", "Label"},
          {"25", "Label"}}},
        {"rate",
         {{"ui_rate_button_red", "Button"},
          {"ui_rate_button_dark", "Button"},
          {"words", "Label"},
          {"Yeah, I like it!", "Label"},
          {"Maybe, next time.", "Label"}}},
    };
    return required;
}

// Buttons whose listeners act as soon as the screen is up.
const std::map<std::string, std::vector<std::string>>& liveButtons()
{
    // Each button listed here must be touchable and not hidden in the file. A button whose
    // listener acts only after the code shows it, such as the pause menu's continue and return,
    // belongs in hiddenInFile instead.
    static const std::map<std::string, std::vector<std::string>> live = {
        {"start", {"ui_start_button_ranking list", "ui_start_button_joystick", "ui_start_button_sound"}},
        {"play", {"ui_normal_button_pause"}},
        {"end", {"ui_end_button_retry", "ui_end_button_share", "ui_end_button_rate us"}},
        {"rate", {"ui_rate_button_red", "ui_rate_button_dark"}},
    };
    return live;
}

// Widgets the file itself must hide: nothing in the code hides them (the quit labels) or the
// code shows and activates them later (the pause menu).
const std::map<std::string, std::vector<std::string>>& hiddenInFile()
{
    // Screens missing from this map have nothing that must start hidden; the test looks them up
    // with find rather than at() for that reason.
    static const std::map<std::string, std::vector<std::string>> hidden = {
        {"start", {" QUIT GAME?", "YES", "NO"}},
        {"play", {"ui_pause_button_continue", "ui_pause_button_return", "CONTINUE"}},
    };
    return hidden;
}

// Labels whose file text is their English text, which is also their name.
const std::set<std::string>& captionLabels()
{
    // The heading comment's rule is checked only for labels in this set; other labels, such as the
    // score digits named "25" or "120", may hold any text.
    static const std::set<std::string> captions = {"TAP TO PLAY",
                                                   "BEST SCORE",
                                                   " QUIT GAME?",
                                                   "YES",
                                                   "NO",
                                                   "CONTINUE",
                                                   "SCORE",
                                                   "RETRY",
                                                   "RATE US",
                                                   "SHARE",
                                                   "GAME OVER",
                                                   "Yeah, I like it!",
                                                   "Maybe, next time."};
    return captions;
}

// Returns null when the key is absent, so callers can tell a missing option from one set to its
// default.
const rapidjson::Value* option(const WidgetRecord& widget, const char* key)
{
    const auto found = widget.options->FindMember(key);
    return found == widget.options->MemberEnd() ? nullptr : &found->value;
}

// A missing key or a non-numeric value both give the fallback; an integer value is read as a
// float.
float floatOption(const WidgetRecord& widget, const char* key, float fallback)
{
    const rapidjson::Value* value = option(widget, key);
    return value != nullptr && value->IsNumber() ? value->GetFloat() : fallback;
}

// "layer/../resource/image/x.png" -> "resource/image/x.png"; empty when it leaves the root.
std::string normalise(const std::string& path)
{
    // Segments kept so far; a ".." pops the last one, and "." or empty segments, from doubled or
    // trailing slashes, are dropped.
    std::vector<std::string> parts;
    size_t start = 0;
    // The test is <= so that the text after the last slash is read as a segment: when find returns
    // npos, min clamps slash to the size and the final substr takes the tail.
    while (start <= path.size())
    {
        const size_t slash = std::min(path.find('/', start), path.size());
        const std::string part = path.substr(start, slash - start);
        if (part == "..")
        {
            if (parts.empty())
            {
                // A ".." with nothing to pop climbs above the root, e.g. "layer/../../x.png" pops
                // "layer" and then finds parts empty, so the result is empty and the caller
                // reports the path.
                return std::string();
            }
            parts.pop_back();
        }
        else if (!part.empty() && part != ".")
        {
            parts.push_back(part);
        }
        // Steps past the slash; after the last segment this makes start size + 1 and ends the
        // loop.
        start = slash + 1;
    }
    std::string joined;
    for (const std::string& part : parts)
    {
        // Joins with single slashes and no leading one, so the result can be appended straight to
        // resourceRoot().
        joined += (joined.empty() ? "" : "/") + part;
    }
    return joined;
}

// One parameter of the suite: a screen name and a layout number from 1 to 3, which together pick
// the file layer/<screen><layout>.json.
struct LayoutCase
{
    const char* screen;
    int layout;
};

// gtest calls this to print the parameter in failure messages, e.g. "play2", instead of dumping
// raw bytes.
void PrintTo(const LayoutCase& c, std::ostream* os)
{
    *os << c.screen << c.layout;
}

// Gives each instance a readable suffix such as "end3"; gtest needs these names to be unique and
// alphanumeric, which the twelve values meet.
std::string caseName(const ::testing::TestParamInfo<LayoutCase>& info)
{
    return std::string(info.param.screen) + std::to_string(info.param.layout);
}

class LayoutFilesTest : public kiln::test::TextureGLTest, public ::testing::WithParamInterface<LayoutCase>
{
protected:
    // The base set-up runs first, so the GL context the base prepares exists before any test in
    // the suite decodes a picture.
    void SetUp() override
    {
        kiln::test::TextureGLTest::SetUp();
        // A fatal failure in SetUp keeps gtest from running the test body, so each test can use
        // m_file as loaded; the problems list is printed to show why loading failed.
        ASSERT_TRUE(m_file.load(GetParam().screen, GetParam().layout)) << ::testing::PrintToString(m_file.problems);
    }

    // Filled by SetUp for each test. Its widgets hold pointers into its own document, so the
    // records stay valid only while m_file lives.
    LayoutFile m_file;
};

TEST_P(LayoutFilesTest, LoadsWithTheCurrentReaderAndStrictValueKinds)
{
    // A missing or non-string version is fatal here because versionInteger needs the text.
    const auto version = m_file.document.FindMember("version");
    ASSERT_NE(version, m_file.document.MemberEnd());
    ASSERT_TRUE(version->value.IsString());
    EXPECT_GE(assets::versionInteger(version->value.GetString()), 250);
    for (const char* key : {"designWidth", "designHeight"})
    {
        const auto size = m_file.document.FindMember(key);
        ASSERT_NE(size, m_file.document.MemberEnd()) << key;
        EXPECT_TRUE(size->value.IsNumber() && size->value.GetFloat() > 0.0f) << key;
    }
    // The file's design width must equal the width of its layout number's class, since the other
    // tests place widgets against that class.
    EXPECT_EQ(m_file.document["designWidth"].GetFloat(), assets::layoutClass(GetParam().layout).width);
    // problems holds the kind and resource-type findings of the walk, which do not make load fail;
    // here any of them fails the test.
    EXPECT_TRUE(m_file.problems.empty()) << ::testing::PrintToString(m_file.problems);
}

TEST_P(LayoutFilesTest, HoldsEveryWidgetTheScreenLooksUp)
{
    // Names must be unique because LayoutFile::find, like the lookup it mirrors, returns only the
    // first match; a second widget of the same name would never be found.
    std::set<std::string> names;
    for (const WidgetRecord& widget : m_file.widgets)
    {
        EXPECT_TRUE(names.insert(widget.name).second) << "two widgets named \"" << widget.name << "\"";
    }
    // at() throws for a screen missing from the table; each of the four screens in the suite has
    // an entry.
    for (const Required& required : requiredWidgets().at(m_file.screen))
    {
        const WidgetRecord* widget = m_file.find(required.name);
        ASSERT_NE(widget, nullptr) << "\"" << required.name << "\"";
        EXPECT_EQ(widget->classname, required.classname) << "\"" << required.name << "\"";
    }
    if (m_file.screen == "play")
    {
        // Pause and continue show or hide the three buttons only: the caption hides with its button.
        EXPECT_EQ(m_file.find("CONTINUE")->parent, "ui_pause_button_continue");
    }
    for (const WidgetRecord& widget : m_file.widgets)
    {
        // The class check keeps a widget of another kind that happens to share a caption's name
        // out of this rule.
        if (widget.classname == "Label" && captionLabels().count(widget.name) != 0)
        {
            const rapidjson::Value* text = option(widget, "text");
            ASSERT_NE(text, nullptr) << widget.name;
            EXPECT_EQ(std::string(text->GetString()), widget.name);
        }
    }
}

TEST_P(LayoutFilesTest, OnlyButtonsTakeTouchesAndNothingHiddenDoes)
{
    // The walk stores widgets in pre-order starting with the widget tree's top entry, so front()
    // is the root.
    const WidgetRecord& root = m_file.widgets.front();
    const bool rate = m_file.screen == "rate";
    EXPECT_TRUE(root.classname == "Layout" || root.classname == "Panel");
    for (const WidgetRecord& widget : m_file.widgets)
    {
        if (widget.touchable)
        {
            // Only buttons may take touches, except the rate screen's root, which must take them;
            // the address comparison picks the root itself and not a widget that shares its name.
            const bool allowed = widget.classname == "Button" || (rate && &widget == &root);
            EXPECT_TRUE(allowed) << "\"" << widget.name << "\" (" << widget.classname << ") takes touches";
            EXPECT_FALSE(widget.hiddenInFile) << "\"" << widget.name << "\" is hidden and takes touches";
        }
    }
    // The rate prompt's root covers the whole screen and swallows the taps beside the prompt;
    // every other root lets them through to the screen's layer.
    EXPECT_EQ(root.touchable, rate);
    // at() expects every screen in the suite to have a live-button entry.
    for (const std::string& name : liveButtons().at(m_file.screen))
    {
        const WidgetRecord* button = m_file.find(name);
        ASSERT_NE(button, nullptr) << name;
        EXPECT_TRUE(button->touchable) << name;
        EXPECT_FALSE(button->hiddenInFile) << name;
    }
    // hiddenInFile counts a widget as hidden when it or any ancestor has visible false, so a child
    // of a hidden group passes here too.
    const auto hidden = hiddenInFile().find(m_file.screen);
    if (hidden != hiddenInFile().end())
    {
        for (const std::string& name : hidden->second)
        {
            EXPECT_TRUE(m_file.find(name)->hiddenInFile) << name;
        }
    }
    // Both buttons exist because requiredWidgets lists them for play and the test above would have
    // failed otherwise.
    if (m_file.screen == "play")
    {
        // The code disables them so that touches there reach the play layer.
        EXPECT_FALSE(m_file.find("Button_left")->touchable);
        // If either took touches, the invisible button would take the taps meant for the layer
        // below it.
        EXPECT_FALSE(m_file.find("Button_right")->touchable);
    }
}

TEST_P(LayoutFilesTest, RootFillsTheScreenAndItsChildrenFollowItsHeight)
{
    // The root must either adapt to the screen or be at least as large as the class's widest and
    // tallest design, so that no screen shows past its edge.
    const WidgetRecord& root = m_file.widgets.front();
    const rapidjson::Value* adapt = option(root, "adaptScreen");
    const assets::LayoutClass screen = assets::layoutClass(GetParam().layout);
    // A missing adaptScreen counts as false; the walk already reports a non-bool value as a
    // problem.
    const bool adapts = adapt != nullptr && adapt->GetBool();
    const bool coversTallest =
        floatOption(root, "width", 0.0f) >= screen.width && floatOption(root, "height", 0.0f) >= screen.maxHeight;
    EXPECT_TRUE(adapts || coversTallest);
    // x, y and both anchors must be 0, a missing key counting as 0, so the root's lower-left
    // corner sits at the screen's origin.
    EXPECT_EQ(floatOption(root, "x", 0.0f), 0.0f);
    EXPECT_EQ(floatOption(root, "y", 0.0f), 0.0f);
    EXPECT_EQ(floatOption(root, "anchorPointX", 0.0f), 0.0f);
    EXPECT_EQ(floatOption(root, "anchorPointY", 0.0f), 0.0f);
    // The root must not carry positionType or sizeType at all.
    EXPECT_EQ(option(root, "positionType"), nullptr);
    EXPECT_EQ(option(root, "sizeType"), nullptr);
    for (const WidgetRecord& widget : m_file.widgets)
    {
        // Only direct children of the root are checked; deeper widgets move with their parent and
        // may use absolute positions.
        if (widget.parent == root.name && &widget != &root)
        {
            // The design height varies within a layout class: place by percent of the root.
            EXPECT_TRUE(widget.percentPosition) << widget.name;
            for (const char* key : {"positionPercentX", "positionPercentY"})
            {
                // A missing percent reads as -1 and so fails, as does anything outside 0 to 1.
                const float percent = floatOption(widget, key, -1.0f);
                EXPECT_TRUE(percent >= 0.0f && percent <= 1.0f) << widget.name << " " << key;
            }
        }
    }
}

TEST_P(LayoutFilesTest, PicturesExistAndStayOnScreenAtEveryHeight)
{
    // Ends with a separator by contract of resourceRoot, so relative paths append directly.
    const std::string root = assets::resourceRoot();
    std::map<std::string, kiln::KLSize> sizes;
    for (const std::string& path : m_file.imagePaths())
    {
        // Paths in a layout are relative to the layer folder that holds it, so "layer/" is
        // prepended before ".." segments are resolved.
        const std::string name = normalise("layer/" + path);
        ASSERT_FALSE(name.empty()) << path << " leaves the resource root";
        kiln::KLImage* image = new kiln::KLImage();
        EXPECT_TRUE(image->initWithImageFile((root + name).c_str(), kiln::KLImage::kImageFormatPNG)) << name;
        // Keyed by the raw path as written in the file, which is also how the placement loop below
        // looks sizes up.
        sizes[path] = kiln::KLSize(image->getWidth(), image->getHeight());
        image->release();
    }
    // The ceiling covers the top of every screen; the pictures and groups under the root stay
    // between it and the bottom edge at the smallest and the tallest height of the class.
    const assets::LayoutClass screen = assets::layoutClass(GetParam().layout);
    // Scales the ceiling's 48 points for a 640-wide design to the class's width: 48 at 640, 72 at
    // 960 and 115.2 at 1536.
    const float ceiling = 48.0f * screen.width / 640.0f;
    const WidgetRecord& rootWidget = m_file.widgets.front();
    for (const WidgetRecord& widget : m_file.widgets)
    {
        // Labels are skipped because their drawn size depends on their text and font, not on a
        // picture.
        if (widget.parent != rootWidget.name || &widget == &rootWidget || widget.classname == "Label")
        {
            continue;
        }
        // Starts from the widget's own width and height options; a picture named in normalData or
        // fileNameData replaces them, and fileNameData, read last, wins when both are present.
        kiln::KLSize size(floatOption(widget, "width", 0.0f), floatOption(widget, "height", 0.0f));
        for (const char* key : {"normalData", "fileNameData"})
        {
            const rapidjson::Value* ref = option(widget, key);
            if (ref != nullptr && ref->FindMember("path") != ref->MemberEnd() &&
                sizes.count(ref->FindMember("path")->value.GetString()))
            {
                size = sizes[ref->FindMember("path")->value.GetString()];
            }
        }
        // Sizes are halved below, which assumes the default centre anchor: a 100-high picture at
        // scaleY 0.5 spans 25 points on each side of its position.
        const float w = size.width * floatOption(widget, "scaleX", 1.0f);
        const float h = size.height * floatOption(widget, "scaleY", 1.0f);
        // x depends only on the width, which is fixed within a class, while y moves with the
        // height, so the vertical bounds are checked at both ends of the range.
        for (const float height : {screen.minHeight, screen.maxHeight})
        {
            const float x = floatOption(widget, "positionPercentX", 0.0f) * screen.width;
            // E.g. positionPercentY 0.9 with a drawn height of 100 at height 960 gives y 864 and a
            // top of 914, above 960 − 48 = 912, so the check below fails.
            const float y = floatOption(widget, "positionPercentY", 0.0f) * height;
            EXPECT_GE(x - w / 2, 0.0f) << widget.name << " at height " << height;
            EXPECT_LE(x + w / 2, screen.width) << widget.name << " at height " << height;
            EXPECT_GE(y - h / 2, 0.0f) << widget.name << " at height " << height;
            EXPECT_LE(y + h / 2, height - ceiling) << widget.name << " at height " << height;
        }
    }
}

TEST_P(LayoutFilesTest, LabelsNameFontsTheGameMaps)
{
    size_t count = 0;
    // gameFontAliases writes the length of the array it returns into count.
    const GameFontAlias* aliases = gameFontAliases(&count);
    std::set<std::string> names;
    for (size_t i = 0; i < count; ++i)
    {
        names.insert(aliases[i].name);
    }
    for (const WidgetRecord& widget : m_file.widgets)
    {
        if (widget.classname == "Label")
        {
            const rapidjson::Value* font = option(widget, "fontName");
            ASSERT_NE(font, nullptr) << widget.name;
            // The set holds each alias name once, so a count of 1 means the label's font is one of
            // the names the game maps.
            EXPECT_EQ(names.count(font->GetString()), 1u) << widget.name << ": " << font->GetString();
        }
    }
}

// Four screens times three layout numbers make twelve instances, one per layout file.
INSTANTIATE_TEST_SUITE_P(Screens, LayoutFilesTest,
                         ::testing::Values(LayoutCase{"start", 1}, LayoutCase{"start", 2}, LayoutCase{"start", 3},
                                           LayoutCase{"play", 1}, LayoutCase{"play", 2}, LayoutCase{"play", 3},
                                           LayoutCase{"end", 1}, LayoutCase{"end", 2}, LayoutCase{"end", 3},
                                           LayoutCase{"rate", 1}, LayoutCase{"rate", 2}, LayoutCase{"rate", 3}),
                         caseName);

TEST(LayoutVersionTest, VersionTextsGiveTheReadersNumbers)
{
    // The four fields are weighted 1000, 100, 10 and 1.
    EXPECT_EQ(assets::versionInteger("1.6.0.0"), 1600);
    EXPECT_EQ(assets::versionInteger("1.2.0.0"), 1200);
    EXPECT_EQ(assets::versionInteger("0.2.4.0"), 240);
    EXPECT_EQ(assets::versionInteger("1.5.0.10"), 1510);
    // A fifth field is ignored, and "1.20.0" is only six characters long, below the seven that
    // versionInteger requires, so it gives 0.
    EXPECT_EQ(assets::versionInteger("1.0.0.0.7"), 1000);
    EXPECT_EQ(assets::versionInteger("1.20.0"), 0);
}

} // namespace
