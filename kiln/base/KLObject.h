#pragma once
// The root of every reference-counted object: manual retain/release, the copy protocol and
// the hand-over to the autorelease pool. Everything here runs on the main thread only.

namespace kiln
{

class KLObject;
class KLDataVisitor;

// Whether an object still exists, shared by the object and the weak references to it; made
// when the first weak reference is taken, freed with the last of them.
struct KLObjectLife
{
    unsigned int uShares;
    bool bAlive;

    // Gives up one share; the last one frees the record. Inline: the holds of the engine's
    // per-frame calls share and drop it.
    static void drop(KLObjectLife* pLife)
    {
        if (--pLife->uShares == 0)
        {
            free(pLife);
        }
    }

private:
    static void free(KLObjectLife* pLife);
};

// Where a copy is to be made; a null object means copyWithZone allocates the copy itself.
class KLZone
{
public:
    explicit KLZone(KLObject* pObject = nullptr) : m_pCopyObject(pObject) {}

    KLObject* m_pCopyObject;
};

// The copy protocol. Assignment copies nothing.
class KLCopying
{
public:
    virtual KLObject* copyWithZone(KLZone* pZone);
    KLCopying& operator=(const KLCopying&) { return *this; }

protected:
    KLCopying() = default;
    KLCopying(const KLCopying&) = default;
    ~KLCopying() = default;
};

class KLObject : public KLCopying
{
public:
    // Unique number of the object; the first object ever constructed gets 1.
    unsigned int m_uID;
    // Handle of the object in a script engine; only a script engine sets it.
    int m_nScriptID;

    KLObject();
    // A copy is a new object: it takes its own id and starts with one reference, whatever
    // the source's counts are.
    KLObject(const KLObject& other);
    // Assignment copies the data of derived classes only. The target keeps its own id,
    // script handle, reference count and autorelease count: taking over another object's
    // counts would leak it or have it freed while still referenced.
    KLObject& operator=(const KLObject& other);

    KLObject* copyWithZone(KLZone* pZone) override;
    virtual ~KLObject();
    virtual bool isEqual(const KLObject* pObject);
    virtual void acceptVisitor(KLDataVisitor& visitor);
    virtual void update(float dt);

    // Inline: the engine's walks hold what they call, on every frame. A count of 0 means the
    // object's destruction has begun: a hold taken then (a member that holds `this`, called from
    // a destructor) changes nothing and never starts a second destruction.
    void retain()
    {
        if (m_uReference != 0)
        {
            ++m_uReference;
        }
    }
    void release()
    {
        if (m_uReference > 1)
        {
            --m_uReference;
        }
        else if (m_uReference == 1)
        {
            dispose();
        }
    }
    // Does nothing once the object's destruction has begun: the pool would release it after it
    // has gone.
    KLObject* autorelease();
    // 0 once the object's destruction has begun.
    unsigned int retainCount() const { return m_uReference; }
    // How many times the object waits in an autorelease pool.
    unsigned int getAutoreleaseCount() const { return m_uAutoReleaseCount; }
    // A new object owned by the caller (not autoreleased), or null when the class cannot be copied.
    KLObject* copy();

    // The record that weak references and holds of this object share; made on the first call.
    // Inline once made: the holds of the engine's per-frame calls ask for it.
    KLObjectLife* life() { return m_pLife != nullptr ? m_pLife : makeLife(); }

protected:
    unsigned int m_uReference;
    unsigned int m_uAutoReleaseCount;

private:
    // Weak references answer null from the moment the last reference goes, before any
    // destructor runs, so that nothing calls an object while it is being torn down.
    void dispose();
    void endLife();
    KLObjectLife* makeLife();

    KLObjectLife* m_pLife;

    friend class KLAutoreleasePool;
};

} // namespace kiln
