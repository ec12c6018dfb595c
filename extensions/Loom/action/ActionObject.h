#pragma once
// One named UI action list of a layout file: the timelines (action nodes) of the widgets it
// animates, the unit time that turns frame indices into seconds, and the total time of the
// longest timeline. Reading binds every node to its widget and builds its engine action, so a
// loaded object can be played, stepped or stopped through its nodes. Main thread only.

#include "kiln/base/KLObject.h"

#include <rapidjson/document.h>

#include <cstdint>
#include <string>

namespace kiln
{

class KLArray;
class KLScheduler;

namespace extension
{

class ActionNode;
class LoomLoader;
class LoomNode;

class ActionObject : public KLObject
{
public:
    // Takes (and retains) the shared director's scheduler.
    ActionObject();
    ~ActionObject() override;

    // Reads one item of "actionlist"; `root` is the widget tree the nodes bind to.
    void loadFromJson(const rapidjson::Value& dic, KLObject* root);
    // The binary form of the same; the keys may come in any order, and an absent "unittime"
    // keeps 0.1.
    void loadFromBinary(LoomLoader* loader, LoomNode* node, KLObject* root);

    // A null name is taken as empty.
    void setName(const char* name);
    const char* getName() const { return m_name.c_str(); }
    void setLoop(bool loop) { m_bLoop = loop; }
    bool getLoop() const { return m_bLoop; }
    // Also rebuilds the engine action of every node already held; a play under way goes on as it
    // started until its nodes stop it or play again.
    void setUnitTime(float unitTime);
    float getUnitTime() const { return m_fUnitTime; }
    // The unit time times the longest frame-index span of the nodes.
    float getTotalTime() const { return m_fTotalTime; }
    // The ActionNodes, in file order.
    KLArray* getActionNodes() const { return m_pActionNodes; }

private:
    // Reads, times and appends one node; raises the latest last frame seen.
    void appendNode(ActionNode* node, std::int64_t* lastFrame);

    ActionObject(const ActionObject&) = delete;
    ActionObject& operator=(const ActionObject&) = delete;

    KLArray* m_pActionNodes;
    std::string m_name;
    bool m_bLoop;
    float m_fUnitTime;
    KLScheduler* m_pScheduler;
    float m_fTotalTime;
};

} // namespace extension
} // namespace kiln
