#pragma once
// Helpers of the UI action tests: JSON text parsed into a document, a small widget tree with
// action tags, and stepping the director's action manager by hand.

#include "extensions/widgets/Widget.h"
#include "kiln/actions/KLActionManager.h"
#include "kiln/base/KLAutoreleasePool.h"
#include "kiln/core/KLDirector.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <fstream>
#include <sstream>
#include <string>

namespace kiln
{
namespace test
{

inline void parseJson(rapidjson::Document& document, const std::string& text)
{
    document.Parse(text.c_str());
    ASSERT_FALSE(document.HasParseError()) << text;
}

inline std::string readFixture(const std::string& name)
{
    std::ifstream in(std::string(ORLUNE_FIXTURES) + name);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline ui::Widget* addWidget(ui::Widget* parent, const char* name, int actionTag)
{
    ui::Widget* widget = ui::Widget::create();
    widget->setName(name);
    widget->setActionTag(actionTag);
    if (parent != nullptr)
    {
        parent->addChild(widget);
    }
    return widget;
}

// root (tag 0) ─┬─ panel (tag 5) ─── mover (tag 11)
//               ├─ decoy (tag 11, later in pre-order than mover)
//               └─ spinner (tag 12)
// The tree is on stage (running), so actions run on it unpaused.
class ActionTreeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = addWidget(nullptr, "root", 0);
        root->retain();
        panel = addWidget(root, "panel", 5);
        mover = addWidget(panel, "mover", 11);
        decoy = addWidget(root, "decoy", 11);
        spinner = addWidget(root, "spinner", 12);
        root->onEnter();
    }

    void TearDown() override
    {
        root->onExit();
        root->cleanup();
        root->release();
        KLPoolManager::sharedPoolManager()->pop();
    }

    // Steps the director's action manager in steps of 1/8 s until `seconds` after the first
    // step (which, as every first step of an interval action, counts no time).
    void startClock()
    {
        actions()->update(0.0f);
        now = 0.0f;
    }
    void advanceTo(float seconds)
    {
        while (now < seconds)
        {
            actions()->update(kStep);
            now += kStep;
        }
    }
    static KLActionManager* actions() { return KLDirector::sharedDirector()->getActionManager(); }

    static constexpr float kStep = 0.125f;
    float now = 0.0f;
    ui::Widget* root = nullptr;
    ui::Widget* panel = nullptr;
    ui::Widget* mover = nullptr;
    ui::Widget* decoy = nullptr;
    ui::Widget* spinner = nullptr;
};

} // namespace test
} // namespace kiln
