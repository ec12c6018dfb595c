#pragma once
// What an object implements to be registered for the back key and the menu key. Both
// defaults do nothing. An object registered through it must also be a KLObject: its
// handler keeps it alive.

namespace kiln
{

class KLKeypadDelegate
{
public:
    virtual void keyBackClicked() {}
    virtual void keyMenuClicked() {}

protected:
    // Not virtual: nothing is ever deleted through this interface, and protection keeps it so.
    ~KLKeypadDelegate() = default;
};

} // namespace kiln
