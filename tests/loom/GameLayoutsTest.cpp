// The game's twelve screen layouts loaded through the UI file reader, as the screens load
// them: each gives a tree holding every widget the game looks up, of the kind it casts to.
#include "extensions/Loom/reader/GUIReader.h"
#include "extensions/widgets/Button.h"
#include "extensions/widgets/ImageView.h"
#include "extensions/widgets/Label.h"
#include "extensions/widgets/Layout.h"
#include "tests/loom/LayoutTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace kiln;
using namespace kiln::test;
using kiln::extension::GUIReader;

namespace
{

// One widget a screen expects: the name it searches the tree for, and a predicate that tells
// whether the found widget is of the kind the screen casts it to.
struct Required
{
    // Compared exactly by findWidgetByName, spaces and case included, so "TAP TO PLAY" and " QUIT
    // GAME?" must match the file character for character.
    const char* name;
    std::function<bool(ui::Widget*)> hasKind;
};

// Kind check used both in the Required lists and in the tree walk below; a null widget gives
// false, because dynamic_cast of a null pointer yields null.
template <typename T> bool is(ui::Widget* widget)
{
    return dynamic_cast<T*>(widget) != nullptr;
}

// The widgets each screen looks up (the lists of tests/assets/LayoutFilesTest.cpp).
const std::map<std::string, std::vector<Required>>& requiredWidgets()
{
    // Keyed by screen name without its trailing digit, so start1, start2 and start3 share one
    // list. The map is built on the first call and reused on every later call.
    static const std::map<std::string, std::vector<Required>> required = {
        {"start",
         {{"ui_start_button_ranking list", is<ui::Button>},
          {"ui_start_button_joystick", is<ui::Button>},
          {"ui_start_button_sound", is<ui::Button>},
          {"ui_start_image_tap to play", is<ui::ImageView>},
          {"TAP TO PLAY", is<ui::Label>},
          {"BEST SCORE", is<ui::Label>},
          {" QUIT GAME?", is<ui::Label>},
          {"YES", is<ui::Label>},
          {"NO", is<ui::Label>},
          {"25", is<ui::Label>}}},
        {"play",
         {{"25", is<ui::Label>},
          {"ui_normal_button_pause", is<ui::Button>},
          {"ui_pause_button_continue", is<ui::Button>},
          {"ui_pause_button_return", is<ui::Button>},
          {"Button_left", is<ui::Button>},
          {"Button_right", is<ui::Button>},
          {"CONTINUE", is<ui::Label>}}},
        {"end",
         {{"ui_end_button_retry", is<ui::Button>},
          {"ui_end_button_share", is<ui::Button>},
          {"ui_end_button_rate us", is<ui::Button>},
          {"SCORE", is<ui::Label>},
          {"RETRY", is<ui::Label>},
          {"RATE US", is<ui::Label>},
          {"SHARE", is<ui::Label>},
          {"BEST SCORE", is<ui::Label>},
          {"GAME OVER", is<ui::Label>},
          {"120", is<ui::Label>},
          {"25", is<ui::Label>}}},
        {"rate",
         {{"ui_rate_button_red", is<ui::Button>},
          {"ui_rate_button_dark", is<ui::Button>},
          {"words", is<ui::Label>},
          {"Yeah, I like it!", is<ui::Label>},
          {"Maybe, next time.", is<ui::Label>}}},
    };
    // Returned by reference; the static map lives until the program exits.
    return required;
}

// Each instance gets one layout base name, such as "play2", as its parameter; the file fixture
// base supplies the common setup.
class GameLayoutTest : public LayoutFileTest, public testing::WithParamInterface<std::string>
{
};

} // namespace

TEST_P(GameLayoutTest, HoldsEveryWidgetTheScreenLooksUp)
{
    // For "end3" this gives ORLUNE_RESOURCES + "layer/end3.json".
    const std::string file = std::string(ORLUNE_RESOURCES) + "layer/" + GetParam() + ".json";
    ui::Widget* root = GUIReader::sharedReader()->widgetFromJsonFile(file.c_str());
    // Stops the test here, so no line below dereferences a null root.
    ASSERT_NE(root, nullptr) << file;
    EXPECT_NE(dynamic_cast<ui::Layout*>(root), nullptr);
    EXPECT_GT(root->getSize().width, 0.0f);
    EXPECT_GT(root->getSize().height, 0.0f);
    // Cuts the last character: "rate2" becomes "rate". The result must be a key of
    // requiredWidgets, or at() throws.
    const std::string screen = GetParam().substr(0, GetParam().size() - 1);
    for (const Required& required : requiredWidgets().at(screen))
    {
        ui::Widget* widget = ui::WidgetSearch::findWidgetByName(root, required.name);
        // Stops at the first missing name, so the names after it go unchecked in that run.
        ASSERT_NE(widget, nullptr) << GetParam() << ": " << required.name;
        EXPECT_TRUE(required.hasKind(widget)) << GetParam() << ": " << required.name;
    }
    // The drawn buttons ("ui_...") show their images; the others are bare touch areas.
    std::vector<ui::Widget*> pending{root};
    // Depth-first walk over the whole tree, root included, using an explicit stack instead of
    // recursion.
    while (!pending.empty())
    {
        ui::Widget* widget = pending.back();
        pending.pop_back();
        // rfind from position 0 matches only when "ui_" starts the name.
        if (is<ui::Button>(widget) && std::string(widget->getName()).rfind("ui_", 0) == 0)
        {
            // The first state renderer gets a positive width only when its image loaded.
            EXPECT_GT(stateRenderers(widget).front()->getContentSize().width, 0.0f) << widget->getName();
        }
        KLObject* child = nullptr;
        // Children come back as KLObject; the static_cast relies on every child in these files
        // being a widget.
        KLARRAY_FOREACH(widget->getChildren(), child)
        {
            pending.push_back(static_cast<ui::Widget*>(child));
        }
    }
}

// Twelve files, three per screen, each run and reported as its own test.
INSTANTIATE_TEST_SUITE_P(Screens, GameLayoutTest,
                         testing::Values("start1", "start2", "start3", "play1", "play2", "play3", "end1", "end2",
                                         "end3", "rate1", "rate2", "rate3"));
