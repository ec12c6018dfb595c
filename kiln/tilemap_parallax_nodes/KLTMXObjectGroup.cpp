/*
 * Holds one object layer's properties dictionary and objects array. Both are created at
 * construction and released at destruction. The setters ignore null and same-pointer values, so
 * neither field is ever null.
 */
#include "kiln/tilemap_parallax_nodes/KLTMXObjectGroup.h"

#include "kiln/base/KLArray.h"
#include "kiln/base/KLDictionary.h"

namespace kiln
{

KLTMXObjectGroup::KLTMXObjectGroup() : m_pProperties(new KLDictionary()), m_pObjects(new KLArray()) {}

KLTMXObjectGroup::~KLTMXObjectGroup()
{
    m_pObjects->release();
    m_pProperties->release();
}

void KLTMXObjectGroup::setProperties(KLDictionary* properties)
{
    if (properties == nullptr || properties == m_pProperties)
    {
        return;
    }
    properties->retain();
    m_pProperties->release();
    m_pProperties = properties;
}

void KLTMXObjectGroup::setObjects(KLArray* objects)
{
    if (objects == nullptr || objects == m_pObjects)
    {
        return;
    }
    objects->retain();
    m_pObjects->release();
    m_pObjects = objects;
}

} // namespace kiln
