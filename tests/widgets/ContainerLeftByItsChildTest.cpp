// A container whose child does something to it while leaving: a row that closes the dialog holding
// it (the dialog's only owner lets go of it), or a leaving row that adds the next one. Every kind
// of widget removal finishes without reading a freed container, the container goes when the
// frame's autorelease pool drains, and a widget added meanwhile keeps its place in the lists.
#include "extensions/widgets/Layout.h"
#include "extensions/widgets/ListView.h"
#include "extensions/widgets/PageView.h"
#include "extensions/widgets/ScrollView.h"
#include "extensions/widgets/Widget.h"
#include "kiln/base/KLAutoreleasePool.h"
#include "kiln/base/KLWeakRef.h"
#include "kiln/nodes/KLNode.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

using namespace kiln;
using namespace kiln::ui;

namespace
{

// Runs `then` at the start of its onExit, before its base call, once: a widget row, or a plain node
// hosted by a widget.
template <class Base> class Leaver : public Base
{
public:
    static Leaver* create()
    {
        auto* leaver = new Leaver();
        leaver->init();
        leaver->autorelease();
        return leaver;
    }

    void onExit() override
    {
        if (then)
        {
            const std::function<void()> run = std::move(then);
            then = nullptr;
            run();
        }
        Base::onExit();
    }

    std::function<void()> then;
};

enum class Kind
{
    Widget,
    Layout,
    PageView,
    ListView,
    ScrollView
};

enum class Removal
{
    TheRow,
    AllRows,
    TheNode,
    AllNodes
};

struct Case
{
    Kind kind;
    Removal removal;
};

std::ostream& operator<<(std::ostream& out, const Case& c)
{
    static const char* const kinds[] = {"Widget", "Layout", "PageView", "ListView", "ScrollView"};
    static const char* const removals[] = {"TheRow", "AllRows", "TheNode", "AllNodes"};
    return out << kinds[static_cast<int>(c.kind)] << "_" << removals[static_cast<int>(c.removal)];
}

Widget* makeContainer(Kind kind)
{
    switch (kind)
    {
    case Kind::Widget:
        return Widget::create();
    case Kind::Layout:
        return Layout::create();
    case Kind::PageView:
        return PageView::create();
    case Kind::ListView:
        return ListView::create();
    case Kind::ScrollView:
        return ScrollView::create();
    }
    return nullptr;
}

// Adds a row the way a game fills that kind of container.
void addRow(Widget* container, Kind kind, Layout* row)
{
    switch (kind)
    {
    case Kind::PageView:
        static_cast<PageView*>(container)->addPage(row);
        break;
    case Kind::ListView:
        static_cast<ListView*>(container)->pushBackCustomItem(row);
        break;
    default:
        container->addChild(row);
        break;
    }
}

class ContainerLeftByItsChildTest : public ::testing::TestWithParam<Case>
{
protected:
    void SetUp() override
    {
        stage = KLNode::create();
        stage->retain();
        stage->onEnter();
    }
    void TearDown() override
    {
        stage->onExit();
        stage->release();
        KLPoolManager::sharedPoolManager()->pop();
    }

    KLNode* stage = nullptr;
};

TEST_P(ContainerLeftByItsChildTest, TheRemovalEndsOnTheContainerThatGoesWhenTheFrameEnds)
{
    const Case c = GetParam();
    Widget* dialog = makeContainer(c.kind);
    stage->addChild(dialog);
    auto* row = Leaver<Layout>::create();
    addRow(dialog, c.kind, row);
    auto* node = Leaver<KLNode>::create();
    dialog->addNode(node);
    KLPoolManager::sharedPoolManager()->pop();
    const KLWeakRef<Widget> alive(dialog);

    // The stage is the dialog's only owner: closing it from inside the removal frees it unless the
    // removal holds it.
    const std::function<void()> closeTheDialog = [dialog] { dialog->removeFromParent(); };
    switch (c.removal)
    {
    case Removal::TheRow:
        row->then = closeTheDialog;
        dialog->removeChild(row);
        break;
    case Removal::AllRows:
        row->then = closeTheDialog;
        dialog->removeAllChildren();
        break;
    case Removal::TheNode:
        node->then = closeTheDialog;
        dialog->removeNode(node);
        break;
    case Removal::AllNodes:
        node->then = closeTheDialog;
        dialog->removeAllNodes();
        break;
    }

    if (c.kind == Kind::ScrollView || c.kind == Kind::ListView)
    {
        // The view hands the removal to its content and reads nothing of itself afterwards: it may
        // go at once.
        KLPoolManager::sharedPoolManager()->pop();
        EXPECT_EQ(alive.get(), nullptr);
        return;
    }
    ASSERT_NE(alive.get(), nullptr) << "freed inside the removal";
    EXPECT_EQ(dialog->getParent(), nullptr);
    const bool rows = c.removal == Removal::TheRow || c.removal == Removal::AllRows;
    EXPECT_EQ(dialog->getChildrenCount(), rows ? 0u : 1u);
    EXPECT_EQ(dialog->getNodes()->count(), rows ? 1u : 0u);
    KLPoolManager::sharedPoolManager()->pop();
    EXPECT_EQ(alive.get(), nullptr);
}

std::vector<Case> everyRemovalOfEveryContainer()
{
    std::vector<Case> cases;
    for (const Kind kind : {Kind::Widget, Kind::Layout, Kind::PageView, Kind::ListView, Kind::ScrollView})
    {
        for (const Removal removal : {Removal::TheRow, Removal::AllRows, Removal::TheNode, Removal::AllNodes})
        {
            cases.push_back({kind, removal});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Containers, ContainerLeftByItsChildTest, ::testing::ValuesIn(everyRemovalOfEveryContainer()),
                         [](const ::testing::TestParamInfo<Case>& info)
                         {
                             std::ostringstream name;
                             name << info.param;
                             return name.str();
                         });

// A row that leaves as its container is emptied adds the next one (a list refilled as it is
// cleared): the new row stays on the stage and in every list that names the container's widgets.
class RowAddedWhileEmptiedTest : public ContainerLeftByItsChildTest
{
};

TEST_P(RowAddedWhileEmptiedTest, TheNewRowIsInTheWidgetListAndTheItems)
{
    const Kind kind = GetParam().kind;
    Widget* list = makeContainer(kind);
    stage->addChild(list);
    auto* old = Leaver<Layout>::create();
    old->setName("old");
    addRow(list, kind, old);
    Layout* next = Layout::create();
    next->setName("next");
    old->then = [list, kind, next] { addRow(list, kind, next); };

    list->removeAllChildren();

    EXPECT_EQ(old->getParent(), nullptr);
    EXPECT_TRUE(next->isRunning());
    ASSERT_EQ(list->getChildrenCount(), 1u);
    EXPECT_EQ(list->getChildren()->objectAtIndex(0), next);
    EXPECT_EQ(list->getChildByName("next"), next);
    EXPECT_EQ(list->getChildByName("old"), nullptr);
    if (kind == Kind::ListView)
    {
        KLArray* items = static_cast<ListView*>(list)->getItems();
        ASSERT_EQ(items->count(), 1u);
        EXPECT_EQ(items->objectAtIndex(0), next);
    }
    if (kind == Kind::PageView)
    {
        KLArray* pages = static_cast<PageView*>(list)->getPages();
        ASSERT_EQ(pages->count(), 1u);
        EXPECT_EQ(pages->objectAtIndex(0), next);
    }
}

INSTANTIATE_TEST_SUITE_P(Containers, RowAddedWhileEmptiedTest,
                         ::testing::Values(Case{Kind::Widget, Removal::AllRows}, Case{Kind::Layout, Removal::AllRows},
                                           Case{Kind::PageView, Removal::AllRows},
                                           Case{Kind::ListView, Removal::AllRows},
                                           Case{Kind::ScrollView, Removal::AllRows}),
                         [](const ::testing::TestParamInfo<Case>& info)
                         {
                             std::ostringstream name;
                             name << info.param;
                             return name.str();
                         });

} // namespace
