// The tables cannot be left half-built: running out of memory in them ends the process.
#define uthash_fatal(msg) std::exit(-1)

#include "kiln/core/KLScheduler.h"

#include "kiln/base/KLArray.h"
#include "kiln/base/KLLifeRef.h"
#include "kiln/base/KLTableRecord.h"

#include <cstdlib>
#include <uthash.h>
#include <utlist.h>
#include <vector>

namespace kiln
{

// One per-frame update in a priority list. The list is doubly linked; the head's prev
// points to the tail.
struct tListEntry
{
    tListEntry* prev;
    tListEntry* next;
    KLObject* target;
    // Points into the target's hash element, which goes with this entry. Null once the hash
    // element went first: the entry of a target that went, left during a walk for the sweep.
    const KLLifeHold* hold;
    int priority;
    bool paused;
    bool markedForDeletion;
};

// The update-table entry of a target: holds one reference to the target.
struct tHashUpdateEntry
{
    tListEntry** list;
    tListEntry* entry;
    // The key.
    KLObject* target;
    UT_hash_handle hh;
    KLLifeHold hold;
};

// The timer-table entry of a target: holds one reference to the target.
struct tHashTimerEntry
{
    klArray* timers;
    // The key.
    KLObject* target;
    // Position of the walk in update.
    unsigned int timerIndex;
    // The timer the walk is in, else null: the entry is in its turn while it is set.
    KLTimer* currentTimer;
    bool currentTimerSalvaged;
    bool paused;
    // Taken out of the table while the walk was in one of its timers: the walk, on the next entry
    // already, frees it when that call returns.
    bool dropped;
    UT_hash_handle hh;
    // Keeps the target for as long as the entry lasts, and says after each call whether it still
    // exists: the walk fires no timer of a target that went.
    KLLifeHold hold;
};

namespace
{

tListEntry* newUpdateEntry(KLObject* target, int priority, bool paused)
{
    tListEntry* listElement = klTableRecordNew<tListEntry>();
    listElement->target = target;
    listElement->priority = priority;
    listElement->paused = paused;
    listElement->markedForDeletion = false;
    return listElement;
}

} // namespace

// ---- KLTimer -------------------------------------------------------------------------------

KLTimer::KLTimer()
    : m_pTarget(nullptr), m_fElapsed(-1.0f), m_bRunForever(false), m_bUseDelay(false), m_uTimesExecuted(0),
      m_uRepeat(0), m_fDelay(0.0f), m_fInterval(0.0f), m_pfnSelector(nullptr), m_nScriptHandler(0),
      m_pScheduler(nullptr)
{
}

bool KLTimer::initWithTarget(KLScheduler* scheduler, KLObject* target, SEL_SCHEDULE selector, float interval,
                             unsigned int repeat, float delay)
{
    m_pScheduler = scheduler;
    m_pTarget = target;
    m_pfnSelector = selector;
    m_fElapsed = -1.0f;
    m_fInterval = interval;
    m_fDelay = delay;
    m_bUseDelay = delay > 0.0f;
    m_uRepeat = repeat;
    m_bRunForever = repeat == kKLRepeatForever;
    return true;
}

void KLTimer::fire()
{
    if (m_pTarget != nullptr && m_pfnSelector != nullptr)
    {
        (m_pTarget->*m_pfnSelector)(m_fElapsed);
    }
}

void KLTimer::update(float dt)
{
    if (m_fElapsed == -1.0f)
    {
        // The frame in which the timer was scheduled does not count.
        m_fElapsed = 0.0f;
        m_uTimesExecuted = 0;
        return;
    }

    if (m_bRunForever && !m_bUseDelay)
    {
        m_fElapsed += dt;
        if (m_fElapsed >= m_fInterval)
        {
            fire();
            m_fElapsed = 0.0f;
        }
        return;
    }

    m_fElapsed += dt;
    if (m_bUseDelay)
    {
        if (m_fElapsed >= m_fDelay)
        {
            fire();
            m_fElapsed -= m_fDelay;
            ++m_uTimesExecuted;
            m_bUseDelay = false;
        }
    }
    else if (m_fElapsed >= m_fInterval)
    {
        fire();
        m_fElapsed = 0.0f;
        ++m_uTimesExecuted;
    }

    if (!m_bRunForever && m_uTimesExecuted > m_uRepeat && m_pScheduler != nullptr)
    {
        m_pScheduler->unscheduleTimer(this, m_pTarget);
    }
}

// ---- KLScheduler ---------------------------------------------------------------------------

KLScheduler::KLScheduler()
    : m_fTimeScale(1.0f), m_pUpdatesNegList(nullptr), m_pUpdates0List(nullptr), m_pUpdatesPosList(nullptr),
      m_pHashForUpdates(nullptr), m_pHashForTimers(nullptr), m_pCurrentTarget(nullptr), m_bCurrentTargetSalvaged(false),
      m_bUpdateHashLocked(false), m_pScriptHandlerEntries(nullptr)
{
}

KLScheduler::~KLScheduler()
{
    unscheduleAll();
    if (m_pScriptHandlerEntries != nullptr)
    {
        m_pScriptHandlerEntries->release();
    }
}

void KLScheduler::removeHashElement(tHashTimerEntry* element)
{
    unlinkTimerEntry(element);
    freeTimerEntry(element);
}

void KLScheduler::unlinkTimerEntry(tHashTimerEntry* element)
{
    if (m_pCurrentTarget == element)
    {
        // The walk goes on from the entry after it.
        m_pCurrentTarget = static_cast<tHashTimerEntry*>(element->hh.next);
        m_bCurrentTargetSalvaged = false;
    }
    HASH_DEL(m_pHashForTimers, element);
}

void KLScheduler::freeTimerEntry(tHashTimerEntry* element)
{
    // Let go last, so that a target destroyed by this release finds the tables consistent.
    const KLLifeHold hold = std::move(element->hold);
    klArrayFree(element->timers);
    klTableRecordFree(element);
}

void KLScheduler::dropTimerEntry(tHashTimerEntry* element)
{
    unlinkTimerEntry(element);
    if (element->currentTimer != nullptr)
    {
        element->dropped = true;
    }
    else
    {
        freeTimerEntry(element);
    }
}

void KLScheduler::scheduleSelector(SEL_SCHEDULE selector, KLObject* target, float interval, unsigned int repeat,
                                   float delay, bool paused)
{
    if (target == nullptr || selector == nullptr)
    {
        return;
    }

    tHashTimerEntry* element = nullptr;
    HASH_FIND_PTR(m_pHashForTimers, &target, element);
    if (element != nullptr && element->hold.get() == nullptr)
    {
        // Left by a target that went at this address without being unscheduled: nobody's.
        dropTimerEntry(element);
        element = nullptr;
    }
    if (element == nullptr)
    {
        element = klTableRecordNew<tHashTimerEntry>();
        element->target = target;
        element->timers = klArrayNew(10);
        element->paused = paused;
        element->hold = KLLifeHold(target);
        HASH_ADD_PTR(m_pHashForTimers, target, element);
    }
    else
    {
        for (unsigned int i = 0; i < element->timers->count; ++i)
        {
            KLTimer* timer = static_cast<KLTimer*>(element->timers->items[i]);
            if (timer->getSelector() == selector)
            {
                timer->setInterval(interval);
                return;
            }
        }
    }

    KLTimer* timer = new KLTimer();
    timer->initWithTarget(this, target, selector, interval, repeat, delay);
    klArrayAppendObjectWithResize(element->timers, timer);
    timer->release();
}

void KLScheduler::removeTimerAt(tHashTimerEntry* element, unsigned int index)
{
    KLTimer* timer = static_cast<KLTimer*>(element->timers->items[index]);
    if (timer == element->currentTimer && !element->currentTimerSalvaged)
    {
        // The timer is in its own step: it lives until that step ends.
        timer->retain();
        element->currentTimerSalvaged = true;
    }

    klArrayRemoveObjectAtIndex(element->timers, index, true);

    // Keeps the walk in update on the timer that followed the removed one. At 0 the index
    // wraps and the walk's increment brings it back to 0.
    if (index <= element->timerIndex)
    {
        --element->timerIndex;
    }

    if (element->timers->count == 0)
    {
        if (m_pCurrentTarget == element)
        {
            m_bCurrentTargetSalvaged = true;
        }
        else
        {
            removeHashElement(element);
        }
    }
}

void KLScheduler::unscheduleSelector(SEL_SCHEDULE selector, KLObject* target)
{
    if (target == nullptr || selector == nullptr)
    {
        return;
    }

    tHashTimerEntry* element = nullptr;
    HASH_FIND_PTR(m_pHashForTimers, &target, element);
    if (element == nullptr)
    {
        return;
    }

    for (unsigned int i = 0; i < element->timers->count; ++i)
    {
        KLTimer* timer = static_cast<KLTimer*>(element->timers->items[i]);
        if (timer->getSelector() == selector)
        {
            removeTimerAt(element, i);
            return;
        }
    }
}

void KLScheduler::unscheduleTimer(KLTimer* timer, KLObject* target)
{
    // By identity rather than by selector: when the callback has already unscheduled this
    // timer and scheduled the same selector again, the new timer must stay.
    tHashTimerEntry* element = nullptr;
    HASH_FIND_PTR(m_pHashForTimers, &target, element);
    if (element == nullptr)
    {
        return;
    }
    unsigned int index = klArrayGetIndexOfObject(element->timers, timer);
    if (index != KL_INVALID_INDEX)
    {
        removeTimerAt(element, index);
    }
}

void KLScheduler::hashUpdateEntry(tListEntry** list, tListEntry* listElement)
{
    KLObject* target = listElement->target;
    tHashUpdateEntry* hashElement = klTableRecordNew<tHashUpdateEntry>();
    hashElement->target = target;
    hashElement->list = list;
    hashElement->entry = listElement;
    hashElement->hold = KLLifeHold(target);
    listElement->hold = &hashElement->hold;
    HASH_ADD_PTR(m_pHashForUpdates, target, hashElement);
}

void KLScheduler::appendIn(tListEntry** list, KLObject* target, bool paused)
{
    tListEntry* listElement = newUpdateEntry(target, 0, paused);
    DL_APPEND(*list, listElement);
    hashUpdateEntry(list, listElement);
}

void KLScheduler::priorityIn(tListEntry** list, KLObject* target, int priority, bool paused)
{
    tListEntry* listElement = newUpdateEntry(target, priority, paused);

    tListEntry* before = nullptr;
    tListEntry* element = nullptr;
    DL_FOREACH(*list, element)
    {
        if (priority < element->priority)
        {
            before = element;
            break;
        }
    }
    if (before != nullptr)
    {
        DL_PREPEND_ELEM(*list, before, listElement);
    }
    else
    {
        DL_APPEND(*list, listElement);
    }
    hashUpdateEntry(list, listElement);
}

void KLScheduler::scheduleUpdateForTarget(KLObject* target, int priority, bool paused)
{
    if (target == nullptr)
    {
        return;
    }

    tHashUpdateEntry* hashElement = nullptr;
    HASH_FIND_PTR(m_pHashForUpdates, &target, hashElement);
    if (hashElement != nullptr && hashElement->hold.get() == nullptr)
    {
        // Left by a target that went at this address without being unscheduled: nobody's.
        dropUpdateEntry(hashElement);
        hashElement = nullptr;
    }
    if (hashElement != nullptr)
    {
        hashElement->entry->paused = paused;
        hashElement->entry->markedForDeletion = false;
        return;
    }

    if (priority == 0)
    {
        appendIn(&m_pUpdates0List, target, paused);
    }
    else if (priority < 0)
    {
        priorityIn(&m_pUpdatesNegList, target, priority, paused);
    }
    else
    {
        priorityIn(&m_pUpdatesPosList, target, priority, paused);
    }
}

void KLScheduler::removeUpdateFromHash(tListEntry* entry)
{
    tHashUpdateEntry* element = nullptr;
    KLObject* target = entry->target;
    HASH_FIND_PTR(m_pHashForUpdates, &target, element);
    if (element == nullptr)
    {
        return;
    }

    // Let go last, so that a target destroyed by this release finds the tables consistent. The
    // list entry's hold points into the hash element: they go together.
    const KLLifeHold hold = std::move(element->hold);
    DL_DELETE(*element->list, element->entry);
    klTableRecordFree(element->entry);
    HASH_DEL(m_pHashForUpdates, element);
    klTableRecordFree(element);
}

void KLScheduler::dropUpdateEntry(tHashUpdateEntry* element)
{
    if (!m_bUpdateHashLocked)
    {
        removeUpdateFromHash(element->entry);
        return;
    }
    // The walk may be at the list entry or hold it as the next one: it stays in its list, marked,
    // for the sweep. Its hold pointed into the hash element, which lets go of nothing now.
    tListEntry* entry = element->entry;
    entry->markedForDeletion = true;
    entry->hold = nullptr;
    HASH_DEL(m_pHashForUpdates, element);
    klTableRecordFree(element);
}

void KLScheduler::unscheduleUpdateForTarget(const KLObject* target)
{
    if (target == nullptr)
    {
        return;
    }

    tHashUpdateEntry* element = nullptr;
    const void* key = target;
    HASH_FIND_PTR(m_pHashForUpdates, &key, element);
    if (element == nullptr)
    {
        return;
    }
    if (m_bUpdateHashLocked)
    {
        element->entry->markedForDeletion = true;
    }
    else
    {
        removeUpdateFromHash(element->entry);
    }
}

void KLScheduler::unscheduleAllForTarget(KLObject* target)
{
    if (target == nullptr)
    {
        return;
    }

    tHashTimerEntry* element = nullptr;
    HASH_FIND_PTR(m_pHashForTimers, &target, element);
    if (element != nullptr)
    {
        if (element->currentTimer != nullptr && !element->currentTimerSalvaged &&
            klArrayContainsObject(element->timers, element->currentTimer))
        {
            element->currentTimer->retain();
            element->currentTimerSalvaged = true;
        }
        klArrayRemoveAllObjects(element->timers);

        if (m_pCurrentTarget == element)
        {
            m_bCurrentTargetSalvaged = true;
        }
        else
        {
            removeHashElement(element);
        }
    }

    unscheduleUpdateForTarget(target);
}

void KLScheduler::unscheduleAllWithMinPriority(int minPriority)
{
    // A target released here may unschedule other targets from its destructor, freeing entries a
    // walk over the tables would read next. So each walk first gathers its targets, keeping every
    // one alive until its own turn, and only then unschedules them in the gathered order. A target
    // that one of them kept by value goes with it whatever its count: its turn still clears what
    // it left in the tables, and lets nothing go of it. The holds are copied from the entries':
    // a target that went without being unscheduled is only named, never read.
    std::vector<KLLifeHold> targets;
    for (tHashTimerEntry* element = m_pHashForTimers; element != nullptr;
         element = static_cast<tHashTimerEntry*>(element->hh.next))
    {
        targets.push_back(element->hold);
    }
    unscheduleEach(targets, &KLScheduler::unscheduleAllForTarget);

    // Each list holds one sign of priority only, so a list wholly below the bound is passed over.
    targets.clear();
    if (minPriority < 0)
    {
        collectUpdateTargets(m_pUpdatesNegList, minPriority, targets);
    }
    if (minPriority <= 0)
    {
        collectUpdateTargets(m_pUpdates0List, minPriority, targets);
    }
    collectUpdateTargets(m_pUpdatesPosList, minPriority, targets);
    unscheduleEach(targets, &KLScheduler::unscheduleUpdateForTarget);

    if (m_pScriptHandlerEntries != nullptr)
    {
        m_pScriptHandlerEntries->removeAllObjects();
    }
}

void KLScheduler::collectUpdateTargets(tListEntry* list, int minPriority, std::vector<KLLifeHold>& targets)
{
    tListEntry* entry = nullptr;
    DL_FOREACH(list, entry)
    {
        // One without a hold is nobody's, and goes at the sweep.
        if (entry->priority >= minPriority && entry->hold != nullptr)
        {
            targets.push_back(*entry->hold);
        }
    }
}

template <class Unschedule> void KLScheduler::unscheduleEach(std::vector<KLLifeHold>& targets, Unschedule unschedule)
{
    for (KLLifeHold& target : targets)
    {
        (this->*unschedule)(target.object());
        target = KLLifeHold();
    }
}

void KLScheduler::unscheduleAll()
{
    unscheduleAllWithMinPriority(kKLPrioritySystem);
}

void KLScheduler::pauseTarget(KLObject* target)
{
    setTargetPaused(target, true);
}

void KLScheduler::resumeTarget(KLObject* target)
{
    setTargetPaused(target, false);
}

void KLScheduler::setTargetPaused(KLObject* target, bool paused)
{
    if (target == nullptr)
    {
        return;
    }
    tHashTimerEntry* timerElement = nullptr;
    HASH_FIND_PTR(m_pHashForTimers, &target, timerElement);
    if (timerElement != nullptr)
    {
        timerElement->paused = paused;
    }
    tHashUpdateEntry* updateElement = nullptr;
    HASH_FIND_PTR(m_pHashForUpdates, &target, updateElement);
    if (updateElement != nullptr)
    {
        updateElement->entry->paused = paused;
    }
}

void KLScheduler::updateList(tListEntry* list, float dt)
{
    // Entries are never freed while the table is locked, so the saved next one stays valid.
    tListEntry* entry = nullptr;
    tListEntry* tmp = nullptr;
    DL_FOREACH_SAFE(list, entry, tmp)
    {
        if (entry->markedForDeletion)
        {
            continue;
        }
        if (entry->hold->get() == nullptr)
        {
            // Kept by value, the target went without being unscheduled: it is never called again,
            // and its entry goes at the end of the walk.
            entry->markedForDeletion = true;
        }
        else if (!entry->paused)
        {
            entry->target->update(dt);
        }
    }
}

void KLScheduler::removeMarkedIn(tListEntry** list)
{
    tListEntry* entry = nullptr;
    tListEntry* tmp = nullptr;
    DL_FOREACH_SAFE(*list, entry, tmp)
    {
        if (!entry->markedForDeletion)
        {
            continue;
        }
        if (entry->hold != nullptr)
        {
            removeUpdateFromHash(entry);
        }
        else
        {
            // Its hash element, into which its hold pointed, went when the entry was dropped.
            DL_DELETE(*list, entry);
            klTableRecordFree(entry);
        }
    }
}

void KLScheduler::update(float dt)
{
    m_bUpdateHashLocked = true;

    if (m_fTimeScale != 1.0f)
    {
        dt *= m_fTimeScale;
    }

    updateList(m_pUpdatesNegList, dt);
    updateList(m_pUpdates0List, dt);
    updateList(m_pUpdatesPosList, dt);

    m_pCurrentTarget = m_pHashForTimers;
    m_bCurrentTargetSalvaged = false;
    while (m_pCurrentTarget != nullptr)
    {
        tHashTimerEntry* element = m_pCurrentTarget;

        if (!element->paused)
        {
            // The count is read every round: callbacks add and remove timers.
            for (element->timerIndex = 0; element->timerIndex < element->timers->count; ++element->timerIndex)
            {
                // A target kept by value may go in a call, or may have gone without being
                // unscheduled: none of its timers is fired any more.
                if (element->hold.get() == nullptr)
                {
                    break;
                }
                element->currentTimer = static_cast<KLTimer*>(element->timers->items[element->timerIndex]);
                element->currentTimerSalvaged = false;

                element->currentTimer->update(dt);

                if (element->currentTimerSalvaged)
                {
                    element->currentTimer->release();
                }
                element->currentTimer = nullptr;
            }
        }

        if (element->dropped)
        {
            // Safe: its target went, and it left the table in its turn, handing the walk to the
            // entry after it; only this walk reads it, and what follows is walked as if it had gone then.
            freeTimerEntry(element);
            continue;
        }
        // Safe: the next entry is current while this one goes, so a destructor can only empty it.
        // The entry of a target that went goes too, with whatever timers it still has.
        const bool emptied =
            (m_bCurrentTargetSalvaged && element->timers->count == 0) || element->hold.get() == nullptr;
        m_pCurrentTarget = static_cast<tHashTimerEntry*>(element->hh.next);
        m_bCurrentTargetSalvaged = false;
        if (emptied)
        {
            removeHashElement(element);
        }
    }

    // Script-engine schedules would be advanced here; without a script engine none exist.

    removeMarkedIn(&m_pUpdatesNegList);
    removeMarkedIn(&m_pUpdates0List);
    removeMarkedIn(&m_pUpdatesPosList);

    m_bUpdateHashLocked = false;
}

} // namespace kiln
