/*
 * Holds one widget's track: five frame lists indexed by frame kind, filled from JSON or binary
 * frame items, then bound to the widget under the root whose action tag matches.
 * buildCombinedAction turns each non-empty list into a sequence and spawns those sequences in
 * parallel, retaining the result as the combined action. playAction wraps the combined action in a
 * fresh retained sequence and runs it on the target, and keeps it so that stopAction and
 * isActionDone reach that same run. updateToTime applies frames straight to the node at a given
 * progress, to set a widget to a moment without running anything. Frame index times unit time
 * gives seconds. Play needs a target and a built combined action.
 */
#include "extensions/Loom/action/ActionNode.h"

#include "extensions/Loom/action/ActionFrame.h"
#include "extensions/Loom/reader/JsonValueHelper.h"
#include "extensions/Loom/reader/LoomLoader.h"
#include "extensions/Loom/reader/WidgetReader.h"
#include "extensions/widgets/Widget.h"
#include "extensions/widgets/WidgetSearch.h"
#include "kiln/actions/KLActionInterval.h"
#include "kiln/actions/KLActionSequence.h"
#include "kiln/base/KLArray.h"
#include "kiln/nodes/KLNode.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace kiln
{
namespace extension
{

namespace
{

// Where the search for the smallest first index starts, above any index the editor writes.
constexpr int kNoFirstFrame = 99999;

// Seconds between two frames. The index difference is taken in 64 bits: indices come from
// files and their int difference could overflow.
float secondsBetween(const ActionFrame* from, const ActionFrame* to, float unitTime)
{
    // For example, from index 10 to index 25 at 0.1 s per frame gives 15 * 0.1 = 1.5 seconds.
    const std::int64_t frames = static_cast<std::int64_t>(to->getFrameIndex()) - from->getFrameIndex();
    return static_cast<float>(frames) * unitTime;
}

float secondsAt(const ActionFrame* frame, float unitTime)
{
    // For example, index 30 at 0.1 s per frame is 3 seconds.
    return static_cast<float>(frame->getFrameIndex()) * unitTime;
}

ActionFrame* frameAt(KLArray* frames, unsigned int index)
{
    // The cast relies on the lists holding only ActionFrames, which addFrame keeps.
    return static_cast<ActionFrame*>(frames->objectAtIndex(index));
}

} // namespace

ActionNode::ActionNode()
    : m_fUnitTime(0.1f), m_nActionTag(0), m_pCombinedAction(nullptr), m_pRunnableAction(nullptr),
      m_pFrameLists(new KLArray()), m_nFrameListCount(kActionFrameKinds)
{
    // The lists are added in kind order, so list n belongs to ActionFrameType n.
    for (int kind = 0; kind < m_nFrameListCount; ++kind)
    {
        auto* frames = new KLArray();
        m_pFrameLists->addObject(frames);
        // This drops the creation reference, leaving m_pFrameLists to keep each list.
        frames->release();
    }
}

ActionNode::~ActionNode()
{
    releaseRunnableAction();
    releaseCombinedAction();
    m_pFrameLists->release();
}

KLArray* ActionNode::getFrameList(int kind) const
{
    // An out-of-range kind gives null. Frames made here report kinds 0 to 4, so addFrame always
    // finds a list.
    if (kind < 0 || kind >= m_nFrameListCount)
    {
        return nullptr;
    }
    return static_cast<KLArray*>(m_pFrameLists->objectAtIndex(static_cast<unsigned int>(kind)));
}

void ActionNode::setUnitTime(float unitTime)
{
    m_fUnitTime = unitTime;
    // Durations are fixed when the actions are built, so a new unit time needs a rebuild. Without
    // a target the rebuild does nothing.
    buildCombinedAction();
}

// ---- Reading -------------------------------------------------------------------------------

void ActionNode::loadFromJson(const rapidjson::Value& dic, KLObject* root)
{
    JsonValueHelper* json = JsonValueHelper::sharedHelper();
    // A missing ActionTag gives 0.
    setActionTag(json->getIntValue(dic, "ActionTag", 0));
    const int count = json->getArrayCount(dic, "actionframelist", 0);
    for (int i = 0; i < count; ++i)
    {
        // Frames are appended in file order and never sorted. The timeline code reads the first
        // and last index from the ends of each list and assumes indices rise along it.
        readFrameItem(json->getArrayItem(dic, "actionframelist", i));
    }
    // Binding happens after all frames are read. A null or non-widget root, or a tag that is not
    // found, leaves the target unset.
    bindTargetFromRoot(root);
}

void ActionNode::loadFromBinary(LoomLoader* loader, LoomNode* node, KLObject* root)
{
    // If several children are named "actionframelist", the last one is used.
    LoomNode* frameList = nullptr;
    for (int i = 0; i < node->GetChildCount(); ++i)
    {
        LoomNode* child = node->GetChildArray(loader) + i;
        const char* key = child->GetName(loader);
        if (std::strcmp(key, "ActionTag") == 0)
        {
            setActionTag(WidgetReader::valueToInt(child->GetValue(loader)));
        }
        else if (std::strcmp(key, "actionframelist") == 0)
        {
            frameList = child;
        }
    }
    if (frameList != nullptr)
    {
        // Zero before the first item names them (the JSON defaults), never whatever memory held.
        BinaryFrameState state;
        for (int i = 0; i < frameList->GetChildCount(); ++i)
        {
            // The state carries over between items, so a value an item omits keeps what an earlier
            // item set.
            readBinaryFrameItem(loader, frameList->GetChildArray(loader) + i, state);
        }
    }
    bindTargetFromRoot(root);
}

void ActionNode::readBinaryFrameItem(LoomLoader* loader, LoomNode* item, BinaryFrameState& state)
{
    // A component the item does not give before "colorr" becomes 255 (the low byte of -1).
    int red = -1;
    int green = -1;
    int blue = -1;
    // Only parameters read before a kind's deciding key reach that frame, because each frame
    // copies the list when it is added.
    std::vector<float> parameters;
    for (int i = 0; i < item->GetChildCount(); ++i)
    {
        LoomNode* child = item->GetChildArray(loader) + i;
        const std::string key = child->GetName(loader);
        const char* value = child->GetValue(loader);
        if (key == "frameid")
        {
            // The index and easing must come before the kind keys in an item, or the frames take
            // the previous values.
            state.index = WidgetReader::valueToInt(value);
        }
        else if (key == "tweenType")
        {
            state.easing = WidgetReader::valueToInt(value);
        }
        else if (key == "tweenParameter")
        {
            for (int j = 0; j < child->GetChildCount(); ++j)
            {
                parameters.push_back(WidgetReader::valueToFloat(child->GetChildArray(loader)[j].GetValue(loader)));
            }
        }
        else if (key == "positionx")
        {
            state.x = WidgetReader::valueToFloat(value);
        }
        else if (key == "positiony")
        {
            // "positiony" is the deciding key: it creates the move frame with the latest x, so a
            // "positionx" after it is not used by this frame.
            state.y = WidgetReader::valueToFloat(value);
            auto* frame = new ActionMoveFrame();
            frame->setPosition(KLPoint(state.x, state.y));
            addFrame(frame, state.index, state.easing, parameters);
        }
        else if (key == "scalex")
        {
            state.scaleX = WidgetReader::valueToFloat(value);
        }
        else if (key == "scaley")
        {
            // "scaley" decides the scale frame in the same way, using the latest scale X.
            state.scaleY = WidgetReader::valueToFloat(value);
            auto* frame = new ActionScaleFrame();
            frame->setScaleX(state.scaleX);
            frame->setScaleY(state.scaleY);
            addFrame(frame, state.index, state.easing, parameters);
        }
        else if (key == "rotation")
        {
            // Rotation and opacity each create their frame as soon as their key is read.
            auto* frame = new ActionRotationFrame();
            frame->setRotation(WidgetReader::valueToFloat(value));
            addFrame(frame, state.index, state.easing, parameters);
        }
        else if (key == "opacity")
        {
            auto* frame = new ActionFadeFrame();
            frame->setOpacity(WidgetReader::valueToInt(value));
            addFrame(frame, state.index, state.easing, parameters);
        }
        else if (key == "colorb")
        {
            // "colorb" and "colorg" must come before "colorr" to reach the tint frame. With only
            // colorr = 10, the colour is (10, 255, 255).
            blue = WidgetReader::valueToInt(value);
        }
        else if (key == "colorg")
        {
            green = WidgetReader::valueToInt(value);
        }
        else if (key == "colorr")
        {
            red = WidgetReader::valueToInt(value);
            auto* frame = new ActionTintFrame();
            // For example, a component of 300 becomes 300 & 0xFF = 44.
            frame->setColor(klColor3BMake(static_cast<GLubyte>(red & 0xFF), static_cast<GLubyte>(green & 0xFF),
                                          static_cast<GLubyte>(blue & 0xFF)));
            addFrame(frame, state.index, state.easing, parameters);
        }
    }
}

// One item adds a frame to every kind whose deciding key it has, all with its index and easing.
void ActionNode::readFrameItem(const rapidjson::Value& item)
{
    JsonValueHelper* json = JsonValueHelper::sharedHelper();
    // A missing frameid gives index 0, and a missing tweenType gives code 0, which is linear.
    const int index = json->getIntValue(item, "frameid", 0);
    const int easing = json->getIntValue(item, "tweenType", 0);
    std::vector<float> parameters;
    const int parameterCount = json->getArrayCount(item, "tweenParameter", 0);
    for (int j = 0; j < parameterCount; ++j)
    {
        parameters.push_back(json->getFloatFromArray(item, "tweenParameter", j, 0.0f));
    }

    // The deciding keys here are positionx, scalex, rotation, opacity and colorr. The partner keys
    // default to 0, so scalex alone gives a scale Y of 0.
    if (json->hasKey(item, "positionx"))
    {
        auto* frame = new ActionMoveFrame();
        frame->setPosition(
            KLPoint(json->getFloatValue(item, "positionx", 0.0f), json->getFloatValue(item, "positiony", 0.0f)));
        addFrame(frame, index, easing, parameters);
    }
    if (json->hasKey(item, "scalex"))
    {
        auto* frame = new ActionScaleFrame();
        frame->setScaleX(json->getFloatValue(item, "scalex", 0.0f));
        frame->setScaleY(json->getFloatValue(item, "scaley", 0.0f));
        addFrame(frame, index, easing, parameters);
    }
    if (json->hasKey(item, "rotation"))
    {
        auto* frame = new ActionRotationFrame();
        frame->setRotation(json->getFloatValue(item, "rotation", 0.0f));
        addFrame(frame, index, easing, parameters);
    }
    if (json->hasKey(item, "opacity"))
    {
        auto* frame = new ActionFadeFrame();
        frame->setOpacity(json->getIntValue(item, "opacity", 0));
        addFrame(frame, index, easing, parameters);
    }
    if (json->hasKey(item, "colorr"))
    {
        // Unlike in the binary form, a missing green or blue here becomes 0.
        auto* frame = new ActionTintFrame();
        // Components keep their low eight bits, as every colour read from a layout file.
        frame->setColor(klColor3BMake(static_cast<GLubyte>(json->getIntValue(item, "colorr", 0) & 0xFF),
                                      static_cast<GLubyte>(json->getIntValue(item, "colorg", 0) & 0xFF),
                                      static_cast<GLubyte>(json->getIntValue(item, "colorb", 0) & 0xFF)));
        addFrame(frame, index, easing, parameters);
    }
}

void ActionNode::addFrame(ActionFrame* frame, int index, int easingType, const std::vector<float>& parameters)
{
    // autorelease balances the new, leaving the frame list to keep the frame.
    frame->autorelease();
    frame->setEasingType(easingType);
    frame->setEasingParameters(parameters);
    frame->setFrameIndex(index);
    getFrameList(frame->getFrameType())->addObject(frame);
}

void ActionNode::bindTargetFromRoot(KLObject* root)
{
    auto* widget = dynamic_cast<ui::Widget*>(root);
    if (widget == nullptr)
    {
        return;
    }
    // The search returns the first widget with the tag; if none is found, any earlier target
    // stays.
    ui::Widget* found = ui::WidgetSearch::findWidgetByActionTag(widget, m_nActionTag);
    if (found != nullptr)
    {
        setTarget(found);
    }
}

KLNode* ActionNode::getTargetNode()
{
    // Null when no target is set or the target is not a KLNode.
    return dynamic_cast<KLNode*>(m_target.get());
}

// ---- The timeline --------------------------------------------------------------------------

int ActionNode::getFirstFrameIndex()
{
    // With every list empty, the method gives 0 rather than the starting value.
    int first = kNoFirstFrame;
    bool any = false;
    for (int kind = 0; kind < m_nFrameListCount; ++kind)
    {
        KLArray* frames = getFrameList(kind);
        if (frames->count() == 0)
        {
            continue;
        }
        any = true;
        const int index = frameAt(frames, 0)->getFrameIndex();
        if (index < first)
        {
            first = index;
        }
    }
    return any ? first : 0;
}

int ActionNode::getLastFrameIndex()
{
    // Each list's last frame is taken as its largest index, which relies on the lists being in
    // rising order.
    int last = -1;
    bool any = false;
    for (int kind = 0; kind < m_nFrameListCount; ++kind)
    {
        KLArray* frames = getFrameList(kind);
        if (frames->count() == 0)
        {
            continue;
        }
        any = true;
        const int index = frameAt(frames, frames->count() - 1)->getFrameIndex();
        if (index > last)
        {
            last = index;
        }
    }
    return any ? last : 0;
}

// The first frame puts the widget at its value at once and holds it there until that frame's
// time, as stepping to a time before it does; each later one adds the segment from the frame
// before it, shaped by its own easing.
KLAction* ActionNode::buildKindSequence(KLArray* frames)
{
    KLArray* actions = KLArray::create();
    for (unsigned int j = 0; j < frames->count(); ++j)
    {
        ActionFrame* frame = frameAt(frames, j);
        KLAction* action = nullptr;
        if (j == 0)
        {
            // A zero duration makes the first frame's value apply at once.
            action = frame->getAction(0.0f);
            const float wait = secondsAt(frame, m_fUnitTime);
            // For example, a first frame at index 20 with 0.1 s per frame adds the action, then a
            // 2 s delay. At index 0 no delay is added, and none is added when the kind makes no
            // action.
            if (action != nullptr && wait > 0.0f)
            {
                actions->addObject(action);
                action = KLDelayTime::create(wait);
            }
        }
        else
        {
            ActionFrame* previous = frameAt(frames, j - 1);
            // Equal indices give a zero-length segment, and a falling index gives a negative
            // duration.
            action = frame->getActionFrom(secondsBetween(previous, frame, m_fUnitTime), previous);
        }
        if (action != nullptr)
        {
            actions->addObject(action);
        }
    }
    return KLSequence::create(actions);
}

KLAction* ActionNode::buildCombinedAction()
{
    // Without a target nothing is built, and the earlier combined action stays.
    if (getTarget() == nullptr)
    {
        return nullptr;
    }
    KLArray* kinds = KLArray::create();
    for (int kind = 0; kind < m_nFrameListCount; ++kind)
    {
        KLArray* frames = getFrameList(kind);
        if (frames->count() == 0)
        {
            continue;
        }
        KLAction* sequence = buildKindSequence(frames);
        if (sequence != nullptr)
        {
            kinds->addObject(sequence);
        }
    }
    // The runnable action of a play under way stays: it holds the combined action it plays, and
    // stopAction must still reach it.
    releaseCombinedAction();
    // The spawn runs every kind's sequence at once, so it lasts as long as the longest one.
    m_pCombinedAction = kinds->count() > 0 ? KLSpawn::create(kinds) : nullptr;
    if (m_pCombinedAction != nullptr)
    {
        // This keeps the combined action past the autorelease pool; releaseCombinedAction drops
        // it.
        m_pCombinedAction->retain();
    }
    return m_pCombinedAction;
}

void ActionNode::releaseCombinedAction()
{
    if (m_pCombinedAction != nullptr)
    {
        m_pCombinedAction->release();
        m_pCombinedAction = nullptr;
    }
}

void ActionNode::releaseRunnableAction()
{
    if (m_pRunnableAction != nullptr)
    {
        m_pRunnableAction->release();
        m_pRunnableAction = nullptr;
    }
}

void ActionNode::playAction()
{
    // The cast is null when no combined action has been built.
    auto* combined = dynamic_cast<KLFiniteTimeAction*>(m_pCombinedAction);
    if (getTarget() == nullptr || combined == nullptr)
    {
        return;
    }
    // A play under way stops first: both would drive the one combined action, and a stop
    // reaches only the runnable action kept last.
    stopAction();
    releaseRunnableAction();
    // A fresh wrapper for each play, so stopAction and isActionDone refer to exactly this run.
    m_pRunnableAction = KLSequence::create(combined, nullptr);
    // Retained so stopAction and isActionDone can reach the run after the node finishes it.
    m_pRunnableAction->retain();
    runOnTarget();
}

void ActionNode::runOnTarget()
{
    KLNode* node = getTargetNode();
    if (node != nullptr && m_pRunnableAction != nullptr)
    {
        node->runAction(m_pRunnableAction);
    }
}

void ActionNode::stopAction()
{
    KLNode* node = getTargetNode();
    if (node != nullptr && m_pRunnableAction != nullptr)
    {
        node->stopAction(m_pRunnableAction);
    }
}

bool ActionNode::isActionDone()
{
    // A target that has gone runs nothing: the action manager holds every node it runs on.
    return m_pRunnableAction == nullptr || getTarget() == nullptr || m_pRunnableAction->isDone();
}

// ---- Stepping to a time --------------------------------------------------------------------

bool ActionNode::updateToTime(float time)
{
    // The result is set by the last kind with a frame at or after the time: true when that time
    // lands on a frame or inside a segment, false when it lies before the list's first frame.
    bool result = false;
    for (int kind = 0; kind < m_nFrameListCount; ++kind)
    {
        KLArray* frames = getFrameList(kind);
        for (unsigned int j = 0; j < frames->count(); ++j)
        {
            ActionFrame* frame = frameAt(frames, j);
            const float at = secondsAt(frame, m_fUnitTime);
            // Frames before the time are skipped; this relies on each list rising.
            if (at < time)
            {
                continue;
            }
            // A time before a list's first frame applies that first frame fully, the hold that
            // buildKindSequence also plays.
            if (at == time || j == 0)
            {
                applyFrame(nullptr, frame, 1.0f, 1.0f);
                result = at == time;
                break;
            }
            ActionFrame* previous = frameAt(frames, j - 1);
            const float duration = secondsBetween(previous, frame, m_fUnitTime);
            // This puts the widget at the earlier frame's value first, so the segment that follows
            // starts there.
            applyFrame(nullptr, previous, duration, 1.0f);
            // For example, with the previous frame at 1.0 s, this frame at 2.0 s and a time of
            // 1.25 s, the progress is 0.25 / 1.0 = 0.25.
            applyFrame(previous, frame, duration, (time - secondsAt(previous, m_fUnitTime)) / duration);
            result = true;
            break;
        }
        // A time past the list's last frame leaves the widget at that frame, so a widget
        // stepped in ticks ends where the track ends.
        const unsigned int count = frames->count();
        // The time lies past this list's last frame.
        if (count > 0 && secondsAt(frameAt(frames, count - 1), m_fUnitTime) < time)
        {
            applyFrame(nullptr, frameAt(frames, count - 1), 1.0f, 1.0f);
        }
    }
    return result;
}

void ActionNode::applyFrame(ActionFrame* from, ActionFrame* to, float duration, float progress)
{
    // A null from makes every kind fall back to its absolute action.
    KLAction* action = to->getActionFrom(duration, from);
    KLNode* node = getTargetNode();
    if (action != nullptr && node != nullptr)
    {
        // The action is started and updated here by hand, never run through the node, so the value
        // applies at once at the given progress; 1.0 is the frame's value.
        action->startWithTarget(node);
        action->update(progress);
    }
}

} // namespace extension
} // namespace kiln
