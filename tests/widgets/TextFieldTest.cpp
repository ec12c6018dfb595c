// The text field: typing through the text-input dispatcher with a maximum length, password
// mode and its mask, the events one frame after each keyboard action, touches that open the
// keyboard, the touch area, and cloning.
#include "extensions/widgets/TextField.h"
#include "extensions/widgets/TouchGroup.h"
#include "kiln/core/KLDirector.h"
#include "kiln/core/KLScheduler.h"
#include "kiln/input/KLIMEDispatcher.h"
#include "tests/common/TextureTestSupport.h"
#include "tests/widgets/WidgetTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

using namespace kiln;
using kiln::test::TextureGLTest;
using kiln::ui::TextField;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace
{

const char kPlaceHolder[] = "input words here";

// Logs "<name>:e<event>" for each text-field event.
class FieldListener : public KLObject
{
public:
    explicit FieldListener(test::Log* log) : m_log(log) {}

    void onEvent(KLObject* sender, ui::TextFieldEventType event)
    {
        m_log->push_back(std::string(static_cast<ui::Widget*>(sender)->getName()) + ":e" + std::to_string(event));
    }

private:
    test::Log* m_log;
};

// What the input label shows (the input, its mask or the placeholder).
std::string shown(TextField* field)
{
    return static_cast<KLLabelTTF*>(field->getVirtualRenderer())->KLLabelTTF::getString();
}

// A field named "f" at (160, 240) on stage in a touch group, with both listeners on one log.
// Touches go through the GL view's touch entry as on a 320 × 480 screen.
class TextFieldTest : public TextureGLTest
{
protected:
    void SetUp() override
    {
        TextureGLTest::SetUp();
        if (HasFatalFailure())
        {
            return;
        }
        view = test::makeTouchScreen(kScreenHeight);
        group = ui::TouchGroup::create();
        group->retain();
        field = TextField::create();
        ASSERT_NE(field, nullptr);
        field->setName("f");
        field->setPosition(KLPoint(160, 240));
        touches.listenTo(field);
        field->addEventListenerTextField(&events, textfieldeventselector(FieldListener::onEvent));
        group->addWidget(field);
        group->onEnter();
        group->onEnterTransitionDidFinish();
    }

    void TearDown() override
    {
        if (group != nullptr)
        {
            int ids[] = {1};
            float zeros[1] = {};
            view->handleTouchesCancel(1, ids, zeros, zeros);
            group->onExit();
            group->release();
        }
        KLPoolManager::sharedPoolManager()->pop();
        KLDirector::sharedDirector()->purgeDirector();
        delete view;
        TextureGLTest::TearDown();
    }

    // One frame of the scheduler: the field reports its flags.
    static void frame() { KLDirector::sharedDirector()->getScheduler()->update(1.0f / 30.0f); }

    static void type(const char* text)
    {
        KLIMEDispatcher::sharedDispatcher()->dispatchInsertText(text, std::strlen(text));
    }

    static void deleteKey() { KLIMEDispatcher::sharedDispatcher()->dispatchDeleteBackward(); }

    // A tap at a GL point (origin bottom left).
    void tap(float x, float y)
    {
        int ids[] = {1};
        float xs[] = {x};
        float ys[] = {kScreenHeight - y};
        view->handleTouchesBegin(1, ids, xs, ys);
        view->handleTouchesEnd(1, ids, xs, ys);
    }

    // Opens the keyboard with a tap on the field and lets its event pass.
    void attach()
    {
        tap(160, 240);
        frame();
        log.clear();
    }

    static constexpr float kScreenHeight = 480.0f;
    test::TouchView* view = nullptr;
    ui::TouchGroup* group = nullptr;
    TextField* field = nullptr;
    test::Log log;
    test::TouchListener touches{&log};
    FieldListener events{&log};
};

TEST_F(TextFieldTest, ANewFieldShowsItsPlaceholderAndSizesItselfByIt)
{
    EXPECT_EQ(field->getDescription(), "TextField");
    EXPECT_TRUE(field->isTouchEnabled());
    EXPECT_STREQ(field->getStringValue(), "");
    EXPECT_EQ(shown(field), kPlaceHolder);
    auto* label = static_cast<KLLabelTTF*>(field->getVirtualRenderer());
    EXPECT_STREQ(label->getFontName(), "Thonburi");
    EXPECT_FLOAT_EQ(label->getFontSize(), 20);
    EXPECT_FALSE(field->isMaxLengthEnabled());
    EXPECT_FALSE(field->isPasswordEnabled());
    const float placeholderWidth = field->getSize().width;
    EXPECT_GT(placeholderWidth, 0);

    field->setText("ab");
    EXPECT_LT(field->getSize().width, placeholderWidth);
    EXPECT_FLOAT_EQ(field->getSize().width, label->getContentSize().width);
}

TEST_F(TextFieldTest, TypingIsCutAtTheMaximumAndReportedOnTheNextFrame)
{
    field->setMaxLengthEnabled(true);
    field->setMaxLength(5);
    field->setText("abc");
    attach();

    type("defg");
    EXPECT_STREQ(field->getStringValue(), "abcde");
    EXPECT_THAT(log, IsEmpty());
    frame();
    EXPECT_THAT(log, ElementsAre("f:e2"));

    log.clear();
    type("x"); // a full field takes nothing and reports nothing
    frame();
    EXPECT_STREQ(field->getStringValue(), "abcde");
    EXPECT_THAT(log, IsEmpty());

    deleteKey();
    frame();
    type("\n"); // the return key detaches without an insert event
    frame();
    frame();
    EXPECT_STREQ(field->getStringValue(), "abcd");
    EXPECT_THAT(log, ElementsAre("f:e3", "f:e1"));
    type("z"); // detached: nothing reaches the field
    EXPECT_STREQ(field->getStringValue(), "abcd");
}

TEST_F(TextFieldTest, SetTextKeepsWholeCharactersUpToTheMaximum)
{
    const struct
    {
        const char* text;
        const char* kept;
    } cases[] = {
        {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", "\xE6\x97\xA5\xE6\x9C\xAC"}, // three 3-byte characters
        {"a\xC3\xA9 b", "a\xC3\xA9"},
        {"x", "x"},
    };
    field->setMaxLengthEnabled(true);
    field->setMaxLength(2);
    for (const auto& c : cases)
    {
        field->setText(c.text);
        EXPECT_STREQ(field->getStringValue(), c.kept) << c.text;
    }

    // Enabling the limit leaves the text; a shorter maximum cuts it at once.
    field->setMaxLengthEnabled(false);
    field->setText("abcdef");
    field->setMaxLengthEnabled(true);
    EXPECT_STREQ(field->getStringValue(), "abcdef");
    field->setMaxLength(3);
    EXPECT_STREQ(field->getStringValue(), "abc");
}

TEST_F(TextFieldTest, PasswordModeMasksTheDisplayAndKeepsTheInput)
{
    field->setPasswordEnabled(true);
    field->setText("abc");
    EXPECT_EQ(shown(field), "***");
    EXPECT_STREQ(field->getStringValue(), "abc");
    // Set while on stage, the text went in as if typed.
    frame();
    EXPECT_THAT(log, ElementsAre("f:e2"));

    attach();
    deleteKey();
    EXPECT_EQ(shown(field), "**");
    deleteKey();
    deleteKey();
    EXPECT_EQ(shown(field), kPlaceHolder);
    type("\xC3\xA9z");
    EXPECT_EQ(shown(field), "**");

    // Only one printable ASCII character becomes the mask.
    field->setPasswordStyleText("#");
    EXPECT_EQ(shown(field), "##");
    for (const char* refused : {"##", " ", "", "\x7f", "\xC3\xA9"})
    {
        field->setPasswordStyleText(refused);
        EXPECT_EQ(shown(field), "##") << refused;
    }

    // The mask is capped at the maximum length, and a full field shows it again.
    field->setMaxLengthEnabled(true);
    field->setMaxLength(3);
    type("qrs");
    EXPECT_STREQ(field->getStringValue(), "\xC3\xA9zq");
    EXPECT_EQ(shown(field), "###");
    field->setPasswordEnabled(false);
    EXPECT_EQ(shown(field), "\xC3\xA9zq");
}

TEST_F(TextFieldTest, ATouchOpensTheKeyboardAndATouchOnAnOpenFieldReattachesIt)
{
    tap(160, 240);
    EXPECT_THAT(log, ElementsAre("f:0", "f:2"));
    frame();
    EXPECT_THAT(log, ElementsAre("f:0", "f:2", "f:e0"));

    // The field lets the keyboard go and takes it again: the last event says it has it.
    log.clear();
    tap(160, 240);
    frame();
    EXPECT_THAT(log, ElementsAre("f:0", "f:2", "f:e1", "f:e0"));
    type("k");
    EXPECT_STREQ(field->getStringValue(), "k");
    frame();

    log.clear();
    field->detachWithIME();
    frame();
    frame();
    EXPECT_THAT(log, ElementsAre("f:e1"));
}

// What the player does within one frame, and the events the next frame reports: the last one
// says whether the field has the keyboard, as for a second tap on an open field.
struct OneFrameCase
{
    const char* title;
    bool attachedBefore;
    std::vector<std::string> steps;
    std::vector<std::string> events;
};

std::ostream& operator<<(std::ostream& os, const OneFrameCase& c)
{
    return os << c.title;
}

const OneFrameCase kOneFrameCases[] = {
    {"EnterThenTap", true, {"enter", "tap"}, {"f:e1", "f:e0"}},
    {"TapThenEnter", false, {"tap", "enter"}, {"f:e0", "f:e1"}},
};

class TextFieldOneFrameTest : public TextFieldTest, public ::testing::WithParamInterface<OneFrameCase>
{
};

TEST_P(TextFieldOneFrameTest, TheLastEventSaysWhetherTheFieldHasTheKeyboard)
{
    const OneFrameCase& c = GetParam();
    if (c.attachedBefore)
    {
        attach();
    }
    for (const std::string& step : c.steps)
    {
        if (step == "tap")
        {
            tap(160, 240);
        }
        else
        {
            type("\n");
        }
    }
    log.clear();
    frame();
    EXPECT_EQ(log, c.events);
    // Typing reaches the field only while it has the keyboard.
    type("k");
    EXPECT_STREQ(field->getStringValue(), c.events.back() == "f:e0" ? "k" : "");
    field->detachWithIME();
}

INSTANTIATE_TEST_SUITE_P(Cases, TextFieldOneFrameTest, ::testing::ValuesIn(kOneFrameCases),
                         [](const ::testing::TestParamInfo<OneFrameCase>& info) { return info.param.title; });

TEST_F(TextFieldTest, TheTouchAreaReplacesTheSizeForHits)
{
    const float halfWidth = field->getSize().width / 2;
    const float outside = 160 + halfWidth + 20;
    field->setTouchSize(KLSize(2 * halfWidth + 60, 100));
    tap(outside, 240);
    EXPECT_THAT(log, IsEmpty());

    field->setTouchAreaEnabled(true);
    EXPECT_FLOAT_EQ(field->getTouchSize().height, 100);
    tap(outside, 285);
    EXPECT_THAT(log, ElementsAre("f:0", "f:2"));
    log.clear();
    tap(outside, 295);
    EXPECT_THAT(log, IsEmpty());
}

TEST_F(TextFieldTest, ACloneCopiesTextFontAndLimits)
{
    field->setPlaceHolder("name");
    field->setFontName("DejaVu Sans");
    field->setFontSize(14);
    field->setMaxLengthEnabled(true);
    field->setMaxLength(4);
    field->setPasswordStyleText("+");
    field->setPasswordEnabled(true);
    field->setText("secret");

    auto* copy = dynamic_cast<TextField*>(field->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->getStringValue(), "secr");
    EXPECT_EQ(shown(copy), "++++");
    auto* label = static_cast<KLTextFieldTTF*>(copy->getVirtualRenderer());
    EXPECT_STREQ(label->getPlaceHolder(), "name");
    EXPECT_STREQ(label->getFontName(), "DejaVu Sans");
    EXPECT_FLOAT_EQ(label->getFontSize(), 14);
    EXPECT_TRUE(copy->isMaxLengthEnabled());
    EXPECT_EQ(copy->getMaxLength(), 4);
    EXPECT_TRUE(copy->isPasswordEnabled());
}

} // namespace
