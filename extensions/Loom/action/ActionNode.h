#pragma once
// The UI timeline of one widget inside an action object: its key frames in five lists by kind
// (move, scale, rotation, tint, fade; each list in the order read), the unit time that turns
// frame indices into seconds, the widget bound through its action tag, and the engine action
// built from the frames. The widget is held weakly, as its tree owns it: once the tree lets it
// go, the node is unbound (playing, stopping and stepping change nothing, and the action counts
// as done), however long the node itself is kept. Main thread only.

#include "kiln/base/KLObject.h"
#include "kiln/base/KLWeakRef.h"

#include <rapidjson/document.h>

#include <vector>

namespace kiln
{

class KLAction;
class KLArray;
class KLNode;

namespace extension
{

class ActionFrame;
class LoomLoader;
class LoomNode;

class ActionNode : public KLObject
{
public:
    ActionNode();
    // Drops the engine actions and the frames.
    ~ActionNode() override;

    // Sets the target at once to its state at `time` seconds; true when the last kind list
    // that decided found the time at or between its frames.
    virtual bool updateToTime(float time);
    // Plays the whole timeline once on the target, from its start: a play under way stops
    // first. Nothing without a target or an action.
    virtual void playAction();
    // Stops the play under way, where it stands.
    virtual void stopAction();
    // Reads the tag and the frames of one "actionnodelist" item, then binds the target from
    // `root`. The engine action is built by setUnitTime.
    virtual void loadFromJson(const rapidjson::Value& dic, KLObject* root);
    // The binary form of the same: the keys in any order at the node's level; within a frame
    // item a frame is made at its closing key ("positiony", "scaley", "rotation", "opacity",
    // "colorr") from the values read so far.
    virtual void loadFromBinary(LoomLoader* loader, LoomNode* node, KLObject* root);
    // True when nothing was played or the target has gone, otherwise whether the played action
    // is done.
    virtual bool isActionDone();
    // The target when it is a node, otherwise null (also once it has gone).
    virtual KLNode* getTargetNode();
    // Builds and keeps the combined action: per kind a sequence of the frames' segments, the
    // kinds side by side in a spawn. Null without a target or without frames. A play under way
    // goes on as it started and is still the one that stopAction stops.
    virtual KLAction* buildCombinedAction();
    virtual void runOnTarget();
    // The first widget in root's tree (root included, depth first) carrying the node's action
    // tag becomes the target; otherwise the target stays as it was.
    virtual void bindTargetFromRoot(KLObject* root);
    // Applies `to`'s action from `from` over `duration` once, at `progress`, to the target.
    virtual void applyFrame(ActionFrame* from, ActionFrame* to, float duration, float progress);

    void setActionTag(int tag) { m_nActionTag = tag; }
    int getActionTag() const { return m_nActionTag; }
    // Not retained; null once it has gone.
    void setTarget(KLObject* target) { m_target = target; }
    KLObject* getTarget() const { return m_target.get(); }
    // Stores the unit time and rebuilds the combined action.
    void setUnitTime(float unitTime);
    float getUnitTime() const { return m_fUnitTime; }
    // The smallest index among the lists' first frames and the largest among their last frames;
    // both 0 when there are no frames.
    int getFirstFrameIndex();
    int getLastFrameIndex();
    // The frames of one kind (ActionFrameType), null for another number.
    KLArray* getFrameList(int kind) const;

private:
    ActionNode(const ActionNode&) = delete;
    ActionNode& operator=(const ActionNode&) = delete;

    void addFrame(ActionFrame* frame, int index, int easingType, const std::vector<float>& parameters);
    void readFrameItem(const rapidjson::Value& item);
    // What a binary frame item leaves for the next one of the same node: the index, easing and
    // the move and scale values (every item starts afresh only its colour and parameters).
    struct BinaryFrameState
    {
        int index = 0;
        int easing = 0;
        float x = 0.0f;
        float y = 0.0f;
        float scaleX = 0.0f;
        float scaleY = 0.0f;
    };
    void readBinaryFrameItem(LoomLoader* loader, LoomNode* item, BinaryFrameState& state);
    KLAction* buildKindSequence(KLArray* frames);
    void releaseCombinedAction();
    void releaseRunnableAction();

    float m_fUnitTime;
    int m_nActionTag;
    KLWeakRef<KLObject> m_target;
    KLAction* m_pCombinedAction;
    KLAction* m_pRunnableAction;
    KLArray* m_pFrameLists;
    int m_nFrameListCount;
};

} // namespace extension
} // namespace kiln
