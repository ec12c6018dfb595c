#pragma once
// The implementation object behind an edit box: the platform's edit box asks it for the
// maximum length and the text, gives it the text back and tells it when editing ended, and
// reaches the box's delegate through it. A concrete implementation supplies the four
// operations. Neither the edit box nor the delegate is retained. Main thread only.

#include "kiln/base/KLDelegateRef.h"

#include <string>

namespace kiln
{
namespace extension
{

class KLEditBox;
class KLEditBoxDelegate;

class KLEditBoxImpl
{
public:
    // Makes the platform's edit box able to reach implementation objects.
    explicit KLEditBoxImpl(KLEditBox* pEditBox);
    virtual ~KLEditBoxImpl();

    // Negative: no limit.
    virtual int getMaxLength() = 0;
    virtual const char* getText() = 0;
    virtual void setText(const char* pText) = 0;
    virtual void onEndEditing() = 0;

    // Null once the delegate has gone.
    KLEditBoxDelegate* getDelegate() const { return m_delegate.get(); }
    // Not retained, and forgotten when it goes.
    void setDelegate(KLEditBoxDelegate* pDelegate) { m_delegate = pDelegate; }
    // The delegate held for one call, or none.
    KLDelegateRef<KLEditBoxDelegate>::Hold holdDelegate() const { return m_delegate.hold(); }
    KLEditBox* getKLEditBox() const { return m_pEditBox; }

protected:
    KLDelegateRef<KLEditBoxDelegate> m_delegate;
    KLEditBox* m_pEditBox;

private:
    KLEditBoxImpl(const KLEditBoxImpl&) = delete;
    KLEditBoxImpl& operator=(const KLEditBoxImpl&) = delete;
};

} // namespace extension
} // namespace kiln
