#pragma once
// Hooks through which nodes, layers, actions and the scheduler would forward their events to an
// embedded script engine. No engine is ever installed: the manager answers null, so every hook
// is skipped and the engine's built-in defaults apply (a layer accepts a touch, a node sends
// no events).

#include "kiln/base/KLObject.h"

namespace kiln
{

class KLNode;
class KLLayer;
class KLTouch;
class KLSet;
class KLAcceleration;
class KLCallFunc;

// The node events a script engine receives, sent only while the node's script type is not 0.
enum KLScriptNodeEvent
{
    kKLNodeOnEnter = 0,
    kKLNodeOnExit = 1,
    kKLNodeOnEnterTransitionDidFinish = 2,
    kKLNodeOnExitTransitionDidStart = 3,
    kKLNodeOnCleanup = 4,
};

// The phase of a layer's touch or touch-set event.
enum KLScriptTouchEvent
{
    kKLScriptTouchBegan = 0,
    kKLScriptTouchMoved = 1,
    kKLScriptTouchEnded = 2,
    kKLScriptTouchCancelled = 3,
};

enum KLScriptKeypadEvent
{
    kKLScriptKeypadBackClicked = 1,
    kKLScriptKeypadMenuClicked = 2,
};

// What an embedded script engine offers the engine core. Handler ids are the script side's
// references to its functions; 0 means no handler.
class KLScriptEngineProtocol
{
public:
    virtual ~KLScriptEngineProtocol() = default;

    // The kind of script engine; 0 means none. Nodes read it once, when they are constructed.
    virtual int getScriptType() = 0;
    virtual void removeScriptHandler(int handler) = 0;
    virtual void executeNodeEvent(KLNode* node, KLScriptNodeEvent event) = 0;
    virtual void executeSchedule(int handler, float dt, KLNode* node) = 0;
    // The result decides whether a layer claims a began touch (not 0 = claimed).
    virtual int executeLayerTouchEvent(KLLayer* layer, KLScriptTouchEvent event, KLTouch* touch) = 0;
    virtual void executeLayerTouchesEvent(KLLayer* layer, KLScriptTouchEvent event, KLSet* touches) = 0;
    virtual void executeLayerKeypadEvent(KLLayer* layer, KLScriptKeypadEvent event) = 0;
    virtual void executeAccelerometerEvent(KLLayer* layer, KLAcceleration* acceleration) = 0;

    // Called by an object's destructor when the object has a script id or the script type is 2.
    virtual void removeScriptObjectByObject(KLObject* object) = 0;
    // The script side of a call-function action, and a fresh handler id for a copied action.
    virtual void executeCallFuncActionEvent(KLCallFunc* action) = 0;
    virtual int reallocateScriptHandler(int handler) = 0;
    // A named event of an object for a handler (the native edit box's "began", "ended",
    // "return" and "changed"), with `numArgs` further arguments.
    virtual int executeEvent(int handler, const char* eventName, KLObject* eventSource, int numArgs) = 0;
};

// Holds the installed script engine, which in this system is always none. The shared instance
// lives until the process ends.
class KLScriptEngineManager
{
public:
    static KLScriptEngineManager* sharedManager();

    KLScriptEngineProtocol* getScriptEngine() const { return m_pScriptEngine; }

private:
    KLScriptEngineManager();
    KLScriptEngineManager(const KLScriptEngineManager&) = delete;
    KLScriptEngineManager& operator=(const KLScriptEngineManager&) = delete;

    KLScriptEngineProtocol* m_pScriptEngine;
};

// A script handler owned by a layer (keypad, accelerometer). Each entry gets a process-wide id,
// the first 1. Destroying an entry removes its handler from the script engine.
class KLScriptHandlerEntry : public KLObject
{
public:
    explicit KLScriptHandlerEntry(int handler);
    ~KLScriptHandlerEntry() override;

    int getHandler() const { return m_nHandler; }
    int getEntryId() const { return m_nEntryId; }

protected:
    int m_nHandler;
    int m_nEntryId;

private:
    // A copy would remove the same script handler twice.
    KLScriptHandlerEntry(const KLScriptHandlerEntry&) = delete;
    KLScriptHandlerEntry& operator=(const KLScriptHandlerEntry&) = delete;
};

// A layer's script touch handler with the way it registers with the touch dispatcher.
class KLTouchScriptHandlerEntry : public KLScriptHandlerEntry
{
public:
    // A new entry with these values, autoreleased.
    static KLTouchScriptHandlerEntry* create(int handler, bool multiTouches, int priority, bool swallowsTouches);

    bool isMultiTouches() const { return m_bIsMultiTouches; }
    int getPriority() const { return m_nPriority; }
    bool getSwallowsTouches() const { return m_bSwallowsTouches; }

protected:
    KLTouchScriptHandlerEntry(int handler, bool multiTouches, int priority, bool swallowsTouches);

    bool m_bIsMultiTouches;
    int m_nPriority;
    bool m_bSwallowsTouches;
};

} // namespace kiln
