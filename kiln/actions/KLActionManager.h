#pragma once
// The running actions of every target, advanced once per frame. The director owns one manager
// and schedules its update before every other per-frame update (kKLPrioritySystem); nodes hand
// it their actions. Actions may add and remove actions, their own and their target's included,
// while the manager steps them: the current target's entry and the current action are kept
// alive until their turn ends. The actions a target that went left are nobody's: a target made at
// its address gets an entry of its own, and none of them is stepped or stopped. Main thread only.

#include "kiln/base/KLObject.h"

namespace kiln
{

class KLAction;
class KLNode;

// The actions of one target; defined with the manager.
struct tHashElement;

class KLActionManager : public KLObject
{
public:
    KLActionManager();
    // Releases every remaining action and target, in the targets' order.
    ~KLActionManager() override;

    // Appends `action` to the actions of `target` and starts it on the target. `paused`
    // applies only when the target has no actions yet; an existing entry keeps its flag.
    // An action must not be added twice. Null action or target: nothing.
    void addAction(KLAction* action, KLNode* target, bool paused);
    // Releases every action of `target` without stopping them. Null or unknown target: nothing.
    void removeAllActionsFromTarget(KLObject* target);
    // Releases `action` from the actions of its original target without stopping it.
    // Null or unknown action: nothing.
    void removeAction(KLAction* action);

    // No state is kept for a target without actions: these do nothing for such a target.
    void pauseTarget(KLObject* target);
    void resumeTarget(KLObject* target);

    // The frame step: every unpaused target's actions in order of addition, targets in the
    // order their entries were created. Finished actions are stopped and removed at once.
    void update(float dt) override;

protected:
    void removeActionAtIndex(unsigned int index, tHashElement* element);
    void deleteHashElement(tHashElement* element);
    // Makes room for one more action in the entry's list.
    void actionAllocWithHashElement(tHashElement* element);

private:
    KLActionManager(const KLActionManager&) = delete;
    KLActionManager& operator=(const KLActionManager&) = delete;

    // Takes the entry out of the table; a walk waiting on it goes on from the next one.
    void unlinkHashElement(tHashElement* element);
    // Frees an entry out of the table, letting go of its actions and its target.
    void freeHashElement(tHashElement* element);
    // Takes out the entry of a target that went, for one made at its address to get its own. The
    // walk frees it when it is in one of its actions, else it goes now.
    void dropHashElement(tHashElement* element);

    tHashElement* m_pTargets;
    // The entry update is at (the one whose actions it steps, or the next one while the one
    // before goes or after one that left the table in its turn), else null.
    tHashElement* m_pCurrentTarget;
    // The current entry lost its last action during its turn; it goes at the end of the turn.
    bool m_bCurrentTargetSalvaged;
};

} // namespace kiln
