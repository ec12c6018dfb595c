#pragma once
// One object layer of a tile map: its offset, its properties and its objects, each object a
// dictionary of texts ("name", "type", "x", "y", "width", "height", "gid", the object's own
// properties, and "points" for a polygon). Main thread only.

#include "kiln/base/KLGeometry.h"
#include "kiln/base/KLObject.h"

#include <string>

namespace kiln
{

class KLArray;
class KLDictionary;

class KLTMXObjectGroup : public KLObject
{
public:
    KLTMXObjectGroup();
    // Releases the objects and the properties.
    ~KLTMXObjectGroup() override;

    // Pixels: the file's offset in tiles times the map's tile size.
    virtual const KLPoint& getPositionOffset() { return m_tPositionOffset; }
    virtual void setPositionOffset(const KLPoint& offset) { m_tPositionOffset = offset; }
    // The setters retain the new value and release the old one.
    virtual KLDictionary* getProperties() { return m_pProperties; }
    virtual void setProperties(KLDictionary* properties);
    virtual KLArray* getObjects() { return m_pObjects; }
    virtual void setObjects(KLArray* objects);

    const char* getGroupName() const { return m_sGroupName.c_str(); }
    void setGroupName(const char* groupName) { m_sGroupName = groupName != nullptr ? groupName : ""; }

private:
    KLTMXObjectGroup(const KLTMXObjectGroup&) = delete;
    KLTMXObjectGroup& operator=(const KLTMXObjectGroup&) = delete;

    KLPoint m_tPositionOffset;
    KLDictionary* m_pProperties;
    KLArray* m_pObjects;
    std::string m_sGroupName;
};

} // namespace kiln
