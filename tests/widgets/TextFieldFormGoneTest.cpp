// A panel whose text field the player tapped leaves the screen while the keyboard is up, for
// good or kept by the game: the keyboard closes by the end of that frame, the player's taps
// reach the game again, and the field's listener hears the editing end there, once, even when
// the game let go of the panel; a panel shown again later reports nothing stale.

#include "extensions/widgets/TextField.h"
#include "extensions/widgets/TouchGroup.h"
#include "tests/common/KeyboardScreenSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

using namespace kiln;
using kiln::test::FormGoes;

namespace
{

// The game's side of a panel's field: it logs "e<event>" and may act on typed text.
class FieldListener : public KLObject
{
public:
    void onEvent(KLObject*, ui::TextFieldEventType event)
    {
        log.push_back("e" + std::to_string(event));
        if (event == ui::TEXTFIELD_EVENT_INSERT_TEXT && onInsert)
        {
            onInsert();
        }
    }

    std::vector<std::string> log;
    std::function<void()> onInsert;
};

// How the editing ends as the panel goes.
enum class Ending
{
    ClosedWhileTyping, // the game closes the panel while the keyboard is up
    CodeComplete,      // the panel closes itself when its fourth digit is reported
    SentThenClosed,    // a send button lets the keyboard go and closes the panel in one frame
};

struct PanelRow
{
    Ending ending;
    FormGoes goes;
};

void PrintTo(const PanelRow& row, std::ostream* os)
{
    const char* endings[] = {"ClosedWhileTyping", "CodeComplete", "SentThenClosed"};
    *os << endings[static_cast<int>(row.ending)] << row.goes;
}

class TextFieldFormGoneTest : public kiln::test::FormGoingScreen<PanelRow>
{
protected:
    // A field in a panel filling the form, tapped by the player, with "12" typed; the listener
    // has heard the attach and the insert.
    ui::TextField* panelFieldTyping()
    {
        ui::TouchGroup* panel = ui::TouchGroup::create();
        ui::TextField* field = ui::TextField::create();
        EXPECT_NE(field, nullptr);
        field->setPosition(KLPoint(160, 240));
        field->addEventListenerTextField(&listener, textfieldeventselector(FieldListener::onEvent));
        panel->addWidget(field);
        form->addChild(panel);
        frame();
        // The player taps the field, in the middle of the 320 × 480 view.
        const EAGLTouch finger{1, 160, 240};
        platformView->touchesBegan(&finger, 1);
        platformView->touchesEnded(&finger, 1);
        frame();
        platformView->insertText("12");
        frame();
        EXPECT_EQ(listener.log, (std::vector<std::string>{"e0", "e2"}));
        return field;
    }

    FieldListener listener;
};

TEST_P(TextFieldFormGoneTest, TheListenerHearsTheEditingEndOnceAndNothingStaleLater)
{
    ui::TextField* field = panelFieldTyping();
    const KLWeakRef<ui::TextField> fieldRef(field);
    std::vector<std::string> heard = {"e0", "e2", "e1"};
    switch (GetParam().ending)
    {
    case Ending::ClosedWhileTyping:
        formGoesWithTheKeyboardUp(fieldRef);
        EXPECT_EQ(taps, 1) << "the tap on the field was the panel's";
        break;
    case Ending::CodeComplete:
        listener.onInsert = [this, field]
        {
            if (std::string(field->getStringValue()).size() >= 4 && form != nullptr)
            {
                formLeaves();
            }
        };
        platformView->insertText("34");
        frame();
        // A scene replaced goes with the next frame.
        frame();
        heard = {"e0", "e2", "e2", "e1"};
        break;
    case Ending::SentThenClosed:
        field->detachWithIME();
        formGoes();
        break;
    }
    EXPECT_EQ(listener.log, heard);
    EXPECT_FALSE(platformView->isKeyboardShown());
    EXPECT_EQ(fieldRef.get() != nullptr, keepsTheForm(goes())) << "the game's hold alone keeps the field";

    if (keepsTheForm(goes()))
    {
        keptFormComesBack();
        frame();
        EXPECT_EQ(listener.log, heard);
    }
}

std::vector<PanelRow> everyRow()
{
    std::vector<PanelRow> rows;
    for (Ending ending : {Ending::ClosedWhileTyping, Ending::CodeComplete, Ending::SentThenClosed})
    {
        for (FormGoes goes : kiln::test::kEveryWayTheFormGoes)
        {
            rows.push_back({ending, goes});
        }
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Cases, TextFieldFormGoneTest, ::testing::ValuesIn(everyRow()),
                         ::testing::PrintToStringParamName());

} // namespace
