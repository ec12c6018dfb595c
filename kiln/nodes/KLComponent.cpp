/*
 * Default behaviour for components: created unowned and enabled, with hooks that do nothing, init
 * and serialize reporting success, and plain storage for the flag and name.
 */
#include "kiln/nodes/KLComponent.h"

namespace kiln
{

KLComponent::KLComponent() : m_pOwner(nullptr), m_bEnabled(true) {}

KLComponent::~KLComponent() {}

void KLComponent::update(float /*dt*/) {}

bool KLComponent::init()
{
    return true;
}

void KLComponent::onEnter() {}

void KLComponent::onExit() {}

bool KLComponent::serialize(void* /*r*/)
{
    return true;
}

bool KLComponent::isEnabled() const
{
    return m_bEnabled;
}

void KLComponent::setEnabled(bool b)
{
    m_bEnabled = b;
}

void KLComponent::setName(const char* pName)
{
    m_strName = pName != nullptr ? pName : "";
}

} // namespace kiln
