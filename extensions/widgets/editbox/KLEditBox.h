#pragma once
// The engine side of a native edit box, as far as the platform's edit box needs it: a node
// with the script handler of its events. No script engine exists in this system, so the
// handler stays 0 and no script event is sent. Nothing in the game makes one.

#include "kiln/nodes/KLNode.h"

namespace kiln
{
namespace extension
{

class KLEditBox : public KLNode
{
public:
    KLEditBox();
    ~KLEditBox() override;

    // 0: no handler.
    int getScriptEditBoxHandler() const { return m_nScriptEditBoxHandler; }

protected:
    int m_nScriptEditBoxHandler;

private:
    KLEditBox(const KLEditBox&) = delete;
    KLEditBox& operator=(const KLEditBox&) = delete;
};

} // namespace extension
} // namespace kiln
