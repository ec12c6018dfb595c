#include "kiln/input/KLIMEDispatcher.h"

#include "kiln/base/KLLifeRef.h"
#include "kiln/platform/KLDirectorCalls.h"

#include <algorithm>
#include <list>
#include <vector>

namespace kiln
{

struct KLIMEDispatcher::Impl
{
    // A delegate that leaves while a notification walks the list leaves a null behind.
    std::list<KLIMEDelegate*> delegates;
    KLIMEDelegate* attached = nullptr;
    // Notifications in progress, nested ones included.
    int notifying = 0;
    // Attaches in progress, nested ones included, and whether the delegate that held the
    // keyboard went during them: the keyboard may be passing to the delegate being attached.
    int attaching = 0;
    bool holderWentWhileAttaching = false;
    // The holder was destroyed, outside any attach, without letting the keyboard go.
    bool keyboardLeftBehind = false;
    // The holder took the keyboard at a frame's end while off the stage, being placed, and has
    // not been on the stage since; kept when it is destroyed with the keyboard up, for the
    // keyboard it left behind. Set with every change of holder, so it is only read of the one
    // that set it. The frame's end that lets such a holder go ends placing, so that a listener
    // building the next unshown popup there cannot keep the keyboard up frame after frame.
    bool holderNeverShown = false;
    // Frame's ends in progress, nested ones included: until the last returns, its walk over the
    // held delegates included, no delegate the player cannot reach takes the keyboard.
    int endingFrames = 0;
    // One of them took the keyboard from a holder still being placed, or from one placed at a
    // frame's end that never showed (moved since into a panel that went, or destroyed): until the
    // last returns, no delegate being placed takes it either, so that what such a holder and its
    // listeners do (a form taking the keyboard back as it hides, a quiz building its next
    // question) cannot keep it up, frame after frame, for fields the game never shows.
    bool placingHolderLetGo = false;
    // The frame's end is letting go the keyboard of a holder off the stage, and the holder whose
    // answer it is taking, null when the holder was destroyed or had answered as it left.
    bool closingOffTheStage = false;
    KLIMEDelegate* askedAtTheFrameEnd = nullptr;
    // The delegate being asked whether it lets the keyboard go, in the innermost question.
    KLIMEDelegate* askedToDetach = nullptr;

    // A holder of the keyboard that left the stage (or a delegate that asked to be held),
    // retained until the frame's end, and whether it left while asked to let the keyboard go: its
    // delegate heard the editing end then. One kept by value (a form's field) dies with its owner
    // whatever its count, possibly while it is held: the share of its life record says so.
    struct Held
    {
        KLIMEDelegate* pDelegate;
        KLObject* pObject;
        KLLifeRef life;
        bool answered;
    };
    // Emptied with their room kept: the frame's end allocates nothing.
    std::vector<Held> held;
    std::vector<Held> lettingGo;
    // The frame's end is letting the held go; a purge from one's call lets its own go apart.
    bool lettingHeldGo = false;

    std::list<KLIMEDelegate*>::iterator find(KLIMEDelegate* pDelegate)
    {
        return std::find(delegates.begin(), delegates.end(), pDelegate);
    }

    void hold(KLIMEDelegate* pDelegate, bool answered)
    {
        if (KLObject* pObject = dynamic_cast<KLObject*>(pDelegate))
        {
            pObject->retain();
            held.push_back(Held{pDelegate, pObject, KLLifeRef(pObject->life()), answered});
        }
    }

    Held* findHeld(KLIMEDelegate* pDelegate)
    {
        auto found = std::find_if(held.begin(), held.end(),
                                  [pDelegate](const Held& entry) { return entry.pDelegate == pDelegate; });
        return found != held.end() ? &*found : nullptr;
    }

    // On the stage, or on its way there (a popup or scene a listener at the frame's end builds
    // or moves on to), which the player reaches once it shows; a field that went is neither.
    bool reachable(const KLIMEDelegate* pDelegate) const
    {
        return pDelegate->isOnStage() || (!placingHolderLetGo && pDelegate->isBeingPlaced());
    }

    // The keyboard passes to `pDelegate`, or to no one (null), without the holder being destroyed.
    void setHolder(KLIMEDelegate* pDelegate)
    {
        attached = pDelegate;
        holderNeverShown = pDelegate != nullptr && endingFrames > 0 && !pDelegate->isOnStage();
    }

    // Asks whether the delegate lets the keyboard go; it may be gone afterwards.
    bool askToDetach(KLIMEDelegate* pDelegate)
    {
        KLIMEDelegate* pOuter = askedToDetach;
        askedToDetach = pDelegate;
        const bool agrees = pDelegate->canDetachWithIME();
        askedToDetach = pOuter;
        return agrees;
    }

    // Safe: a delegate deleted by a callback is only nulled in place; the outermost walk sweeps it out.
    template <class Notify> void notifyAll(Notify notify)
    {
        ++notifying;
        for (KLIMEDelegate* pDelegate : delegates)
        {
            if (pDelegate != nullptr)
            {
                notify(pDelegate);
            }
        }
        if (--notifying == 0)
        {
            delegates.remove(nullptr);
        }
    }

    // The delegate that held the keyboard was destroyed without letting it go. Nothing else will
    // close the keyboard it opened, which would otherwise stay up and keep the touches from the
    // game; a destructor calls no one, so the close waits for the attach in progress or the
    // frame's end.
    void holderDestroyed()
    {
        if (attaching > 0)
        {
            holderWentWhileAttaching = true;
        }
        else
        {
            keyboardLeftBehind = true;
        }
    }

    // After the outermost attach: the keyboard closes when its holder went and no delegate took it.
    void attachEnded()
    {
        if (--attaching > 0 || !holderWentWhileAttaching)
        {
            return;
        }
        holderWentWhileAttaching = false;
        if (attached == nullptr)
        {
            klDirectorCalls().closeTextKeyboard();
        }
    }
};

KLIMEDispatcher::KLIMEDispatcher() : m_pImpl(new Impl()) {}

KLIMEDispatcher* KLIMEDispatcher::sharedDispatcher()
{
    // Never deleted: text-input objects with static lifetime unregister after exit begins.
    static KLIMEDispatcher* s_pDispatcher = new KLIMEDispatcher();
    return s_pDispatcher;
}

void KLIMEDispatcher::addDelegate(KLIMEDelegate* pDelegate)
{
    if (pDelegate == nullptr || m_pImpl->find(pDelegate) != m_pImpl->delegates.end())
    {
        return;
    }
    m_pImpl->delegates.push_front(pDelegate);
}

void KLIMEDispatcher::removeDelegate(KLIMEDelegate* pDelegate)
{
    if (pDelegate == nullptr)
    {
        return;
    }
    auto found = m_pImpl->find(pDelegate);
    if (found == m_pImpl->delegates.end())
    {
        return;
    }
    const bool heldTheKeyboard = m_pImpl->attached == pDelegate;
    if (heldTheKeyboard)
    {
        // Whether it ever showed still counts: it left the keyboard behind.
        m_pImpl->attached = nullptr;
    }
    // Destroyed while held (deleted outright, or with a form that kept it by value): nothing is let
    // go of it at the frame's end. One the frame's end is walking already is passed over there.
    auto& held = m_pImpl->held;
    held.erase(std::remove_if(held.begin(), held.end(),
                              [pDelegate](const Impl::Held& entry) { return entry.pDelegate == pDelegate; }),
               held.end());
    if (m_pImpl->notifying > 0)
    {
        *found = nullptr;
    }
    else
    {
        m_pImpl->delegates.erase(found);
    }
    if (heldTheKeyboard)
    {
        m_pImpl->holderDestroyed();
    }
}

void KLIMEDispatcher::delegateLeftTheStage(KLIMEDelegate* pDelegate)
{
    Impl& impl = *m_pImpl;
    if (pDelegate == nullptr || impl.attached != pDelegate)
    {
        return;
    }
    // Its box closed as it was asked to let the keyboard go (a chat box sending its line).
    const bool answered = pDelegate == impl.askedToDetach;
    if (Impl::Held* pHeld = impl.findHeld(pDelegate))
    {
        pHeld->answered = answered;
        return;
    }
    impl.hold(pDelegate, answered);
}

void KLIMEDispatcher::delegateEnteredTheStage(KLIMEDelegate* pDelegate)
{
    if (pDelegate != nullptr && pDelegate == m_pImpl->attached)
    {
        m_pImpl->holderNeverShown = false;
    }
}

void KLIMEDispatcher::holdUntilTheFrameEnd(KLIMEDelegate* pDelegate)
{
    if (pDelegate != nullptr && m_pImpl->findHeld(pDelegate) == nullptr &&
        m_pImpl->find(pDelegate) != m_pImpl->delegates.end())
    {
        m_pImpl->hold(pDelegate, false);
    }
}

void KLIMEDispatcher::closeKeyboardOffTheStage()
{
    Impl& impl = *m_pImpl;
    if (impl.closingOffTheStage)
    {
        return;
    }
    ++impl.endingFrames;
    KLIMEDelegate* pHolder = impl.attached;
    const bool holderOffTheStage = pHolder != nullptr && !pHolder->isOnStage();
    if (holderOffTheStage || impl.keyboardLeftBehind)
    {
        // Neither the holder's answer (a form focusing its next field) nor a listener of the
        // hiding keyboard can hand the keyboard on to what the player no longer reaches.
        impl.closingOffTheStage = true;
        // A holder that never showed is let go here, or left the keyboard behind: one still being
        // placed, or one placed at a frame's end and put since into a panel that went, or dropped
        // with its popup. (One on the stage has shown: entering cleared holderNeverShown.)
        if (impl.holderNeverShown || (holderOffTheStage && pHolder->isBeingPlaced()))
        {
            impl.placingHolderLetGo = true;
        }
        if (holderOffTheStage)
        {
            const Impl::Held* pHeld = impl.findHeld(pHolder);
            if (pHeld == nullptr || !pHeld->answered)
            {
                // The answer may close the holder, which then clears the attachment itself.
                impl.askedAtTheFrameEnd = pHolder;
                pHolder->canDetachWithIME();
                impl.askedAtTheFrameEnd = nullptr;
            }
            if (impl.attached == pHolder)
            {
                impl.setHolder(nullptr);
                pHolder->didDetachWithIME();
            }
        }
        impl.keyboardLeftBehind = false;
        if (impl.attached == nullptr)
        {
            klDirectorCalls().closeTextKeyboard();
        }
        impl.closingOffTheStage = false;
    }
    // Last, once the keyboard is settled; what the held tell their listeners cannot hand the
    // keyboard to a field that went either (a form's Return moving to its next field). Safe: the
    // walk is over a list of its own, which a call may not change (what it holds waits for the
    // next frame's end; a purge from it lets its own list go), each entry is retained until its
    // turn, and an entry whose object went meanwhile, with a form that kept it by value and that
    // an earlier entry's call or release closed, or in its own call, is neither called nor let go.
    std::vector<Impl::Held> nested;
    std::vector<Impl::Held>& list = impl.lettingHeldGo ? nested : impl.lettingGo;
    const bool outermost = !impl.lettingHeldGo;
    impl.lettingHeldGo = true;
    list.swap(impl.held);
    for (std::size_t i = 0; i < list.size(); ++i)
    {
        const Impl::Held& entry = list[i];
        if (entry.life.alive())
        {
            entry.pDelegate->heldFrameEnded();
        }
        if (entry.life.alive())
        {
            entry.pObject->release();
        }
    }
    list.clear();
    if (outermost)
    {
        impl.lettingHeldGo = false;
    }
    if (--impl.endingFrames == 0)
    {
        impl.placingHolderLetGo = false;
    }
}

KLIMEDelegate* KLIMEDispatcher::getAttachedDelegate() const
{
    return m_pImpl->attached;
}

bool KLIMEDispatcher::attachDelegateWithIME(KLIMEDelegate* pDelegate)
{
    ++m_pImpl->attaching;
    const bool attached = attachAsking(pDelegate);
    m_pImpl->attachEnded();
    return attached;
}

bool KLIMEDispatcher::attachAsking(KLIMEDelegate* pDelegate)
{
    // Each question may close what holds either delegate (a box closed when its field is asked
    // to let the keyboard go): one that went has left the list, and the attachment with it,
    // so both are looked up again after every call before anything else is asked of them.
    auto registered = [this](KLIMEDelegate* pWhich) { return m_pImpl->find(pWhich) != m_pImpl->delegates.end(); };
    if (pDelegate == nullptr || !registered(pDelegate) || (m_pImpl->endingFrames > 0 && !m_pImpl->reachable(pDelegate)))
    {
        return false;
    }
    // One that leaves the stage during the questions (its box closed) is not what the player
    // reaches any more; one moved back within them is.
    const bool wasOnStage = pDelegate->isOnStage();
    auto stillThere = [&] { return registered(pDelegate) && (!wasOnStage || pDelegate->isOnStage()); };
    KLIMEDelegate* pOld = m_pImpl->attached;
    // The holder the frame's end is asking has answered already, and cannot keep the keyboard.
    const bool oldAnswered = pOld != nullptr && pOld == m_pImpl->askedAtTheFrameEnd;
    if (pOld != nullptr && ((!oldAnswered && !m_pImpl->askToDetach(pOld)) || !stillThere()))
    {
        return false;
    }
    if (!pDelegate->canAttachWithIME() || !stillThere())
    {
        return false;
    }
    // The questions may have moved the keyboard themselves (a form focusing a field from its
    // detach question): to this delegate, which then has it already and hears no second attach,
    // or to another, which keeps it.
    if (m_pImpl->attached != pOld && m_pImpl->attached != nullptr)
    {
        return m_pImpl->attached == pDelegate;
    }
    if (pOld != nullptr && m_pImpl->attached == pOld)
    {
        m_pImpl->setHolder(nullptr);
        pOld->didDetachWithIME();
        if (!stillThere())
        {
            return false;
        }
    }
    m_pImpl->setHolder(pDelegate);
    pDelegate->didAttachWithIME();
    return true;
}

bool KLIMEDispatcher::detachDelegateWithIME(KLIMEDelegate* pDelegate)
{
    if (pDelegate == nullptr || m_pImpl->attached != pDelegate || !m_pImpl->askToDetach(pDelegate))
    {
        return false;
    }
    // The question may have moved the keyboard on (a form focusing its next field) or closed the
    // delegate: the attachment is cleared only while this delegate still holds it.
    if (m_pImpl->attached != pDelegate)
    {
        return false;
    }
    m_pImpl->setHolder(nullptr);
    pDelegate->didDetachWithIME();
    return true;
}

void KLIMEDispatcher::dispatchInsertText(const char* pText, int len)
{
    if (pText == nullptr || len <= 0 || m_pImpl->attached == nullptr)
    {
        return;
    }
    m_pImpl->attached->insertText(pText, len);
}

void KLIMEDispatcher::dispatchDeleteBackward()
{
    if (m_pImpl->attached != nullptr)
    {
        m_pImpl->attached->deleteBackward();
    }
}

void KLIMEDispatcher::dispatchKeyboardWillShow(KLIMEKeyboardNotificationInfo& info)
{
    m_pImpl->notifyAll([&info](KLIMEDelegate* pDelegate) { pDelegate->keyboardWillShow(info); });
}

void KLIMEDispatcher::dispatchKeyboardDidShow(KLIMEKeyboardNotificationInfo& info)
{
    m_pImpl->notifyAll([&info](KLIMEDelegate* pDelegate) { pDelegate->keyboardDidShow(info); });
}

void KLIMEDispatcher::dispatchKeyboardWillHide(KLIMEKeyboardNotificationInfo& info)
{
    m_pImpl->notifyAll([&info](KLIMEDelegate* pDelegate) { pDelegate->keyboardWillHide(info); });
}

void KLIMEDispatcher::dispatchKeyboardDidHide(KLIMEKeyboardNotificationInfo& info)
{
    m_pImpl->notifyAll([&info](KLIMEDelegate* pDelegate) { pDelegate->keyboardDidHide(info); });
}

} // namespace kiln
