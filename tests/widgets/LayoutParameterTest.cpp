/*
 * Checks the layout parameter classes without drawing anything. Margins are shown to copy all four
 * sides, and each parameter made by create() reports its own kind and empty defaults. The tests
 * then follow clone and copyProperties as they carry settings from one parameter to another.
 * Parameters come from create() and are autoreleased, so the fixture pops the shared pool after
 * each test to release them.
 */
#include "extensions/widgets/LayoutParameter.h"
#include "kiln/base/KLAutoreleasePool.h"

#include <gtest/gtest.h>

using namespace kiln;
using namespace kiln::ui;

namespace
{

// Uses exact equality, which holds here because each expected side is a whole number stored
// unchanged.
void expectMargin(const Margin& m, float left, float top, float right, float bottom)
{
    EXPECT_EQ(m.left, left);
    EXPECT_EQ(m.top, top);
    EXPECT_EQ(m.right, right);
    EXPECT_EQ(m.bottom, bottom);
}

class LayoutParameterTest : public ::testing::Test
{
protected:
    // Pops the pool that holds the autoreleased parameters made in the test, releasing them before
    // the next test starts.
    void TearDown() override { KLPoolManager::sharedPoolManager()->pop(); }
};

} // namespace

TEST_F(LayoutParameterTest, MarginsCopyFieldByField)
{
    expectMargin(Margin(), 0, 0, 0, 0);
    expectMargin(MarginZero, 0, 0, 0, 0);
    Margin m;
    m = Margin(1, 2, 3, 4);
    expectMargin(m, 1, 2, 3, 4);
    expectMargin(Margin(m), 1, 2, 3, 4);
}

TEST_F(LayoutParameterTest, NewParametersCarryTheirKind)
{
    EXPECT_EQ(LayoutParameter::create()->getLayoutType(), LAYOUT_PARAMETER_NONE);
    LinearLayoutParameter* linear = LinearLayoutParameter::create();
    EXPECT_EQ(linear->getLayoutType(), LAYOUT_PARAMETER_LINEAR);
    EXPECT_EQ(linear->getGravity(), LINEAR_GRAVITY_NONE);
    RelativeLayoutParameter* relative = RelativeLayoutParameter::create();
    EXPECT_EQ(relative->getLayoutType(), LAYOUT_PARAMETER_RELATIVE);
    EXPECT_EQ(relative->getAlign(), RELATIVE_ALIGN_NONE);
    EXPECT_STREQ(relative->getRelativeName(), "");
    EXPECT_STREQ(relative->getRelativeToWidgetName(), "");
    EXPECT_FALSE(relative->isPut());
    expectMargin(relative->getMargin(), 0, 0, 0, 0);
}

TEST_F(LayoutParameterTest, ClonesCopyEverythingButThePutFlag)
{
    RelativeLayoutParameter* relative = RelativeLayoutParameter::create();
    relative->setAlign(14);
    relative->setRelativeName("me");
    relative->setRelativeToWidgetName("other");
    relative->setMargin(Margin(1, 2, 3, 4));
    // The put flag is set so that the clone's cleared flag below is a real difference from its
    // source.
    relative->setPut(true);
    auto* copy = dynamic_cast<RelativeLayoutParameter*>(relative->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getAlign(), 14);
    EXPECT_STREQ(copy->getRelativeName(), "me");
    EXPECT_STREQ(copy->getRelativeToWidgetName(), "other");
    expectMargin(copy->getMargin(), 1, 2, 3, 4);
    EXPECT_FALSE(copy->isPut());

    LinearLayoutParameter* linear = LinearLayoutParameter::create();
    linear->setGravity(LINEAR_GRAVITY_RIGHT);
    auto* linearCopy = dynamic_cast<LinearLayoutParameter*>(linear->clone());
    ASSERT_NE(linearCopy, nullptr);
    EXPECT_EQ(linearCopy->getGravity(), LINEAR_GRAVITY_RIGHT);

    // From a model of the other kind only the margin comes across.
    linearCopy->copyProperties(relative);
    // Gravity survives because the relative source has no gravity to give; the margin 1, 2, 3, 4
    // replaces the linear copy's zero margin.
    EXPECT_EQ(linearCopy->getGravity(), LINEAR_GRAVITY_RIGHT);
    expectMargin(linearCopy->getMargin(), 1, 2, 3, 4);
}
