#pragma once
// The implementation object behind an edit box: the platform's edit box asks it for the
// maximum length and the text, gives it the text back and tells it when editing ended, and
// reaches the box's delegate through it. A concrete implementation supplies the four
// operations. Neither the edit box nor the delegate is retained. Main thread only.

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

    KLEditBoxDelegate* getDelegate() const { return m_pDelegate; }
    void setDelegate(KLEditBoxDelegate* pDelegate) { m_pDelegate = pDelegate; }
    KLEditBox* getKLEditBox() const { return m_pEditBox; }

protected:
    KLEditBoxDelegate* m_pDelegate;
    KLEditBox* m_pEditBox;

private:
    KLEditBoxImpl(const KLEditBoxImpl&) = delete;
    KLEditBoxImpl& operator=(const KLEditBoxImpl&) = delete;
};

} // namespace extension
} // namespace kiln
