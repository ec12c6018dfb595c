// The table cannot be left half-built: running out of memory in it ends the process.
#define uthash_fatal(msg) std::exit(-1)

#include "kiln/actions/KLActionManager.h"

#include "kiln/actions/KLAction.h"
#include "kiln/base/KLArray.h"
#include "kiln/base/KLLifeRef.h"
#include "kiln/base/KLTableRecord.h"
#include "kiln/nodes/KLNode.h"

#include <cstdlib>
#include <uthash.h>

namespace kiln
{

// The actions of one target. Holds one reference to the target and one to each action.
struct tHashElement
{
    // In order of addition; allocated by the first add.
    klArray* actions;
    // The key.
    KLObject* target;
    // Position of the walk in update.
    unsigned int actionIndex;
    // The action being stepped, else null. It stays set through every call the walk makes for the
    // action, its stop, its removal and its last release included: the entry is in its turn while
    // it is set.
    KLAction* currentAction;
    // The current action was removed during its own step; the manager holds an extra
    // reference to it until the step returns.
    bool currentActionSalvaged;
    bool paused;
    // Taken out of the table while the walk was in one of its actions: the walk, on the next entry
    // already, frees it when that action's turn ends.
    bool dropped;
    UT_hash_handle hh;
    // Keeps the target for as long as the entry lasts, and says after each call whether it still
    // exists: the walk neither steps nor stops an action of a target that went.
    KLLifeHold hold;
};

namespace
{

KLObject* objectOf(KLNode* node)
{
    return node;
}

} // namespace

KLActionManager::KLActionManager() : m_pTargets(nullptr), m_pCurrentTarget(nullptr), m_bCurrentTargetSalvaged(false) {}

KLActionManager::~KLActionManager()
{
    // Not inside a frame step any more, so every removal below deletes its entry at once.
    m_pCurrentTarget = nullptr;
    while (m_pTargets != nullptr)
    {
        removeAllActionsFromTarget(m_pTargets->target);
    }
}

void KLActionManager::deleteHashElement(tHashElement* element)
{
    // Unlinked first: releasing an action or the target may reach the manager again, and
    // must not find this entry half-freed.
    unlinkHashElement(element);
    freeHashElement(element);
}

void KLActionManager::unlinkHashElement(tHashElement* element)
{
    if (m_pCurrentTarget == element)
    {
        // The walk goes on from the entry after it.
        m_pCurrentTarget = static_cast<tHashElement*>(element->hh.next);
        m_bCurrentTargetSalvaged = false;
    }
    HASH_DEL(m_pTargets, element);
}

void KLActionManager::freeHashElement(tHashElement* element)
{
    // A target kept by value that went with its owner is not let go of.
    const KLLifeHold hold = std::move(element->hold);
    klArrayFree(element->actions);
    klTableRecordFree(element);
}

void KLActionManager::dropHashElement(tHashElement* element)
{
    unlinkHashElement(element);
    if (element->currentAction != nullptr)
    {
        element->dropped = true;
    }
    else
    {
        freeHashElement(element);
    }
}

void KLActionManager::actionAllocWithHashElement(tHashElement* element)
{
    if (element->actions == nullptr)
    {
        element->actions = klArrayNew(4);
    }
    else if (element->actions->count == element->actions->capacity)
    {
        klArrayDoubleCapacity(element->actions);
    }
}

void KLActionManager::addAction(KLAction* action, KLNode* target, bool paused)
{
    if (action == nullptr || target == nullptr)
    {
        return;
    }

    KLObject* object = objectOf(target);
    tHashElement* element = nullptr;
    HASH_FIND_PTR(m_pTargets, &object, element);
    if (element != nullptr && element->hold.get() == nullptr)
    {
        // Left by a target that went at this address without its actions being removed: nobody's.
        dropHashElement(element);
        element = nullptr;
    }
    if (element == nullptr)
    {
        element = klTableRecordNew<tHashElement>();
        element->paused = paused;
        element->target = object;
        element->hold = KLLifeHold(object);
        HASH_ADD_PTR(m_pTargets, target, element);
    }

    actionAllocWithHashElement(element);
    klArrayAppendObject(element->actions, action);
    action->startWithTarget(target);
}

void KLActionManager::removeAllActionsFromTarget(KLObject* target)
{
    if (target == nullptr)
    {
        return;
    }
    tHashElement* element = nullptr;
    HASH_FIND_PTR(m_pTargets, &target, element);
    if (element == nullptr)
    {
        return;
    }

    if (element->currentAction != nullptr && !element->currentActionSalvaged &&
        klArrayContainsObject(element->actions, element->currentAction))
    {
        element->currentAction->retain();
        element->currentActionSalvaged = true;
    }

    if (element == m_pCurrentTarget)
    {
        // The entry is being walked: it stays, empty, until the end of its turn.
        klArrayRemoveAllObjects(element->actions);
        m_bCurrentTargetSalvaged = true;
    }
    else
    {
        // Releases the actions last to first, like emptying the list would.
        deleteHashElement(element);
    }
}

void KLActionManager::removeAction(KLAction* action)
{
    if (action == nullptr)
    {
        return;
    }
    KLObject* target = objectOf(action->getOriginalTarget());
    tHashElement* element = nullptr;
    HASH_FIND_PTR(m_pTargets, &target, element);
    if (element == nullptr)
    {
        return;
    }
    unsigned int index = klArrayGetIndexOfObject(element->actions, action);
    if (index != KL_INVALID_INDEX)
    {
        removeActionAtIndex(index, element);
    }
}

void KLActionManager::removeActionAtIndex(unsigned int index, tHashElement* element)
{
    KLObject* action = element->actions->items[index];
    if (action == element->currentAction && !element->currentActionSalvaged)
    {
        action->retain();
        element->currentActionSalvaged = true;
    }

    // The list's reference is dropped last, once the entry is consistent again: releasing the
    // action may destroy it, and its destruction may reach the manager.
    klArrayRemoveObjectAtIndex(element->actions, index, false);

    // Keeps the walk in update on the action that follows: from 0 the index wraps to
    // 0xFFFFFFFF, which the walk's increment turns back into 0.
    if (element->actionIndex >= index)
    {
        --element->actionIndex;
    }

    if (element->actions->count == 0)
    {
        if (element == m_pCurrentTarget)
        {
            m_bCurrentTargetSalvaged = true;
        }
        else
        {
            deleteHashElement(element);
        }
    }

    action->release();
}

void KLActionManager::pauseTarget(KLObject* target)
{
    tHashElement* element = nullptr;
    HASH_FIND_PTR(m_pTargets, &target, element);
    if (element != nullptr)
    {
        element->paused = true;
    }
}

void KLActionManager::resumeTarget(KLObject* target)
{
    tHashElement* element = nullptr;
    HASH_FIND_PTR(m_pTargets, &target, element);
    if (element != nullptr)
    {
        element->paused = false;
    }
}

void KLActionManager::update(float dt)
{
    m_pCurrentTarget = m_pTargets;
    m_bCurrentTargetSalvaged = false;
    while (m_pCurrentTarget != nullptr)
    {
        tHashElement* element = m_pCurrentTarget;

        if (!element->paused)
        {
            // The count is read before every round: actions added to this target meanwhile
            // run in the same pass, after the others.
            for (element->actionIndex = 0; element->actionIndex < element->actions->count; ++element->actionIndex)
            {
                // A target kept by value may go in a step, or may have gone with its actions
                // still here: none of them is stepped or stopped any more.
                if (element->hold.get() == nullptr)
                {
                    break;
                }
                KLAction* action = static_cast<KLAction*>(element->actions->items[element->actionIndex]);
                if (action == nullptr)
                {
                    continue;
                }
                element->currentAction = action;
                element->currentActionSalvaged = false;

                action->step(dt);

                // An action removed during its own step is asked nothing more. One whose target went
                // in it is not stopped, since a stop may touch the target; whether it is done is the
                // action's own state, asked first so that a running action costs no more.
                if (!element->currentActionSalvaged && action->isDone() && element->hold.get() != nullptr)
                {
                    action->stop();
                    // Removed by its own stop, it is salvaged like one removed in its step; else the
                    // removal salvages it, so that the entry is in its turn until the action's last
                    // reference goes below.
                    if (!element->currentActionSalvaged)
                    {
                        removeAction(action);
                    }
                }
                if (element->currentActionSalvaged)
                {
                    element->currentActionSalvaged = false;
                    // Drops the reference taken at its removal; the action may go here.
                    action->release();
                }
                element->currentAction = nullptr;
            }
        }

        if (element->dropped)
        {
            // Safe: its target went, and it left the table in its turn, handing the walk to the
            // entry after it; only this walk reads it, and what follows is walked as if it had gone then.
            freeHashElement(element);
            continue;
        }
        // Safe: the next entry is current while this one goes, so a destructor can only empty it.
        // The entry of a target that went goes too, and lets go of the actions it still has.
        const bool emptied =
            (m_bCurrentTargetSalvaged && element->actions->count == 0) || element->hold.get() == nullptr;
        m_pCurrentTarget = static_cast<tHashElement*>(element->hh.next);
        m_bCurrentTargetSalvaged = false;
        if (emptied)
        {
            deleteHashElement(element);
        }
    }
}

} // namespace kiln
