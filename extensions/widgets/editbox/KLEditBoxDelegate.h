#pragma once
// What the owner of an edit box hears of its editing. Every callback does nothing here.

#include "kiln/base/KLTrackedDelegate.h"

#include <string>

namespace kiln
{
namespace extension
{

class KLEditBox;

class KLEditBoxDelegate : public KLTrackedDelegate
{
public:
    virtual ~KLEditBoxDelegate() = default;

    virtual void onEditingBegan(KLEditBox* editBox) { (void)editBox; }
    virtual void onEditingEnded(KLEditBox* editBox) { (void)editBox; }
    virtual void onTextChanged(KLEditBox* editBox, const std::string& text)
    {
        (void)editBox;
        (void)text;
    }
    // The return key ended the editing.
    virtual void onReturn(KLEditBox* editBox) { (void)editBox; }
};

} // namespace extension
} // namespace kiln
