#pragma once
// A named object attached to a node: it receives the node's per-frame update (when someone
// scheduled it) and is told when it is attached and detached.

#include "kiln/base/KLObject.h"

#include <string>

namespace kiln
{

class KLNode;

class KLComponent : public KLObject
{
public:
    KLComponent();
    ~KLComponent() override;

    void update(float dt) override;
    virtual bool init();
    // Called when the component is attached to a node.
    virtual void onEnter();
    // Called when the component is detached.
    virtual void onExit();
    virtual bool serialize(void* r);
    virtual bool isEnabled() const;
    // Only stored and reported; nothing in the container consults it.
    virtual void setEnabled(bool b);

    const char* getName() const { return m_strName.c_str(); }
    // A null name counts as the empty name.
    void setName(const char* pName);
    KLNode* getOwner() const { return m_pOwner; }
    void setOwner(KLNode* pOwner) { m_pOwner = pOwner; }

protected:
    // Weak: the owner holds the component, not the other way round.
    KLNode* m_pOwner;
    std::string m_strName;
    bool m_bEnabled;

private:
    KLComponent(const KLComponent&) = delete;
    KLComponent& operator=(const KLComponent&) = delete;
};

} // namespace kiln
