#pragma once
// The components of one node by name, in the order they were added. Owned by its node.

#include <vector>

namespace kiln
{

class KLComponent;
class KLDictionary;
class KLNode;

class KLComponentContainer
{
public:
    explicit KLComponentContainer(KLNode* pNode);
    virtual ~KLComponentContainer();

    // Null for a null name or when no component has that name.
    virtual KLComponent* get(const char* pName) const;
    // False, changing nothing, when a component of that name is attached already (or the
    // component is null); else the component is attached to the owner and told so.
    virtual bool add(KLComponent* pCom);
    // False when no component of that name is attached.
    virtual bool remove(const char* pName);
    // Detaches the component when it is attached; false when it is not.
    virtual bool remove(KLComponent* pCom);
    // Detaches every component, then unschedules the owner's per-frame update.
    virtual void removeAll();
    // Updates every component in the order they were added; one detached by an earlier update of
    // the same walk is skipped.
    virtual void visit(float fDelta);

    bool isEmpty() const;

private:
    KLComponentContainer(const KLComponentContainer&) = delete;
    KLComponentContainer& operator=(const KLComponentContainer&) = delete;

    // Created on the first add; retains the components.
    KLDictionary* m_pComponents;
    // Weak: the node owns the container.
    KLNode* m_pOwner;
    // The room visit copies the list into, kept from frame to frame so that the walk allocates nothing.
    std::vector<KLComponent*> m_visitRoom;
};

} // namespace kiln
