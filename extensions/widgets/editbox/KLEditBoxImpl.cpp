/*
 * Gives the platform's edit box a table of plain functions, each taking the implementation as an
 * untyped pointer. Each function casts it back and forwards the call to the implementation's
 * virtual operations, to its delegate or to the script engine. Every construction registers the
 * same table. Delegate calls go through holdDelegate, so the delegate stays alive for the call and
 * is skipped once it has gone.
 */
#include "extensions/widgets/editbox/KLEditBoxImpl.h"

#include "extensions/widgets/editbox/KLEditBox.h"
#include "extensions/widgets/editbox/KLEditBoxDelegate.h"
#include "kiln/platform/KLEditBoxCalls.h"
#include "kiln/script/KLScriptSupport.h"

namespace kiln
{
namespace extension
{

namespace
{

// The platform's edit box holds an implementation object as an untyped pointer.
KLEditBoxImpl* implOf(void* editBox)
{
    // The cast is unchecked: the pointer must really be a KLEditBoxImpl.
    return static_cast<KLEditBoxImpl*>(editBox);
}

int getMaxLength(void* editBox)
{
    return implOf(editBox)->getMaxLength();
}

const char* getText(void* editBox)
{
    return implOf(editBox)->getText();
}

void setText(void* editBox, const char* text)
{
    implOf(editBox)->setText(text);
}

void onEndEditing(void* editBox)
{
    implOf(editBox)->onEndEditing();
}

void editingBegan(void* editBox)
{
    // The hold keeps the delegate alive across the call; with no delegate, nothing is called.
    if (const auto delegate = implOf(editBox)->holdDelegate())
    {
        delegate->onEditingBegan(implOf(editBox)->getKLEditBox());
    }
}

void editingEnded(void* editBox)
{
    if (const auto delegate = implOf(editBox)->holdDelegate())
    {
        delegate->onEditingEnded(implOf(editBox)->getKLEditBox());
    }
}

void textChanged(void* editBox, const char* text)
{
    if (const auto delegate = implOf(editBox)->holdDelegate())
    {
        delegate->onTextChanged(implOf(editBox)->getKLEditBox(), text);
    }
}

void editingReturned(void* editBox)
{
    if (const auto delegate = implOf(editBox)->holdDelegate())
    {
        delegate->onReturn(implOf(editBox)->getKLEditBox());
    }
}

void scriptEvent(void* editBox, const char* eventName)
{
    KLEditBox* pEditBox = implOf(editBox)->getKLEditBox();
    // Nothing is sent for a missing box or a handler of 0.
    if (pEditBox == nullptr || pEditBox->getScriptEditBoxHandler() == 0)
    {
        return;
    }
    if (KLScriptEngineProtocol* engine = KLScriptEngineManager::sharedManager()->getScriptEngine())
    {
        engine->executeEvent(pEditBox->getScriptEditBoxHandler(), eventName, pEditBox, 0);
    }
}

// Aggregate initialisation is positional, so these entries must follow the field order of
// KLEditBoxCalls.
const KLEditBoxCalls kEditBoxCalls = {getMaxLength, getText,     setText,         onEndEditing, editingBegan,
                                      editingEnded, textChanged, editingReturned, scriptEvent};

} // namespace

KLEditBoxImpl::KLEditBoxImpl(KLEditBox* pEditBox) : m_pEditBox(pEditBox)
{
    // Each construction registers the table again; it is the same table every time.
    klSetEditBoxCalls(&kEditBoxCalls);
}

KLEditBoxImpl::~KLEditBoxImpl() = default;

} // namespace extension
} // namespace kiln
