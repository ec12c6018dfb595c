#pragma once
// The seam between the platform's native edit box (in the engine core's platform layer) and
// the engine-side edit box (in the widget module, above the engine core). The platform half
// keeps an untyped pointer to the engine-side implementation object and reaches it only
// through these calls, which the widget module installs once, when it makes its first
// implementation object. Until then the platform half has nothing to call and answers as if
// it had no edit box. Main thread only.

namespace kiln
{

struct KLEditBoxCalls
{
    // The implementation object's own operations.
    int (*getMaxLength)(void* editBox);
    const char* (*getText)(void* editBox);
    void (*setText)(void* editBox, const char* text);
    void (*onEndEditing)(void* editBox);
    // The edit box's delegate, when it has one, hears of the editing.
    void (*editingBegan)(void* editBox);
    void (*editingEnded)(void* editBox);
    void (*textChanged)(void* editBox, const char* text);
    void (*editingReturned)(void* editBox);
    // A named event for the edit box's script handler, when it has one.
    void (*scriptEvent)(void* editBox, const char* eventName);
};

// Null until installed.
const KLEditBoxCalls* klEditBoxCalls();
void klSetEditBoxCalls(const KLEditBoxCalls* calls);

} // namespace kiln
