#pragma once
// The seam through which the audio engine holds the engine objects it calls: a screen that is a
// music channel's or the audio session's delegate, or the music's completion listener. The
// audio engine knows nothing of engine objects: it names their root class only to pass it
// through, and reaches them through calls the engine installs before main in every program that
// links the audio engine. Until they are installed nothing is an engine object, and every
// delegate and listener is a plain pointer that its owner clears before it goes. Main thread
// only, like the engine's reference counts.

namespace kiln
{
class KLObject;
}

namespace KilnAudio
{
namespace platform
{

class SEDelegate;

struct SEEngineObjectCalls
{
    // The engine object that a delegate is, or null when it is none.
    kiln::KLObject* (*objectOfDelegate)(SEDelegate* delegate);
    // A weak reference to an engine object: made, given up, and read (null from the moment the
    // object's last reference goes).
    void* (*watch)(kiln::KLObject* object);
    void (*unwatch)(void* watch);
    kiln::KLObject* (*watched)(void* watch);
    void (*retain)(kiln::KLObject* object);
    void (*release)(kiln::KLObject* object);
};

// Null until installed.
const SEEngineObjectCalls* seEngineObjectCalls();
// Every member must be set.
void seSetEngineObjectCalls(const SEEngineObjectCalls& calls);

// Holds an engine object for a scope (null holds nothing), so that a delegate or listener may
// let go of itself in a call and still finish it; one that went during the scope (kept by value
// by an owner that went) is not touched at its end.
class SEEngineObjectHold
{
public:
    explicit SEEngineObjectHold(kiln::KLObject* object);
    ~SEEngineObjectHold();
    SEEngineObjectHold(const SEEngineObjectHold&) = delete;
    SEEngineObjectHold& operator=(const SEEngineObjectHold&) = delete;

private:
    kiln::KLObject* m_object;
    void* m_watch = nullptr;
};

// A weak reference to an engine object.
class SEEngineObjectRef
{
public:
    SEEngineObjectRef() = default;
    ~SEEngineObjectRef() { reset(nullptr); }
    SEEngineObjectRef(const SEEngineObjectRef&) = delete;
    SEEngineObjectRef& operator=(const SEEngineObjectRef&) = delete;

    // Refers to the object from now on (null: to none).
    void reset(kiln::KLObject* object);
    // The object, or null when none was given or it has gone.
    kiln::KLObject* get() const;
    // Whether an object was given and has gone since.
    bool expired() const { return m_watch != nullptr && get() == nullptr; }

private:
    void* m_watch = nullptr;
};

} // namespace platform
} // namespace KilnAudio
