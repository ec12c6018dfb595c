/*
 * Ties each text-input object's life to the shared dispatcher's list, from construction to
 * destruction, and forwards its attach and detach requests there.
 */
#include "kiln/input/KLIMEDelegate.h"

#include "kiln/input/KLIMEDispatcher.h"

namespace kiln
{

KLIMEDelegate::KLIMEDelegate()
{
    KLIMEDispatcher::sharedDispatcher()->addDelegate(this);
}

KLIMEDelegate::~KLIMEDelegate()
{
    // Removing the keyboard's holder clears the attachment without any detach callback.
    KLIMEDispatcher::sharedDispatcher()->removeDelegate(this);
}

bool KLIMEDelegate::attachWithIME()
{
    return KLIMEDispatcher::sharedDispatcher()->attachDelegateWithIME(this);
}

bool KLIMEDelegate::detachWithIME()
{
    return KLIMEDispatcher::sharedDispatcher()->detachDelegateWithIME(this);
}

} // namespace kiln
