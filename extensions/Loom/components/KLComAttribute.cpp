/*
 * Builds the attribute component. Its constructor names it, init creates and retains an empty
 * dictionary that the destructor releases, and serialize turns the component's description into
 * the kept JSON document. serialize reads the members, checks them, renames the component and then
 * parses the resolved file.
 */
#include "extensions/Loom/components/KLComAttribute.h"

#include "extensions/Loom/components/ComponentData.h"
#include "extensions/Loom/components/SerializeData.h"
#include "extensions/widgets/ObjectFactory.h"
#include "kiln/base/KLDictionary.h"
#include "kiln/platform/KLFileUtils.h"

namespace kiln
{
namespace extension
{

namespace
{

ObjectFactory::TInfo s_type("KLComAttribute", &KLComAttribute::createInstance);

// Position of this component's file data in the binary form.
constexpr int kFileDataPosition = 3;

} // namespace

// A null allocator lets the document own its own allocator; 1024 is the initial parse stack
// capacity in bytes.
KLComAttribute::KLComAttribute() : m_pAttributes(nullptr), m_doc(nullptr, 1024)
{
    m_strName = "KLComAttribute";
}

KLComAttribute::~KLComAttribute()
{
    if (m_pAttributes != nullptr)
    {
        m_pAttributes->release();
    }
}

KLComAttribute* KLComAttribute::create()
{
    KLComAttribute* pRet = new KLComAttribute();
    // A failed init deletes the object at once, because it was never put in the autorelease pool.
    if (pRet->init())
    {
        pRet->autorelease();
        return pRet;
    }
    delete pRet;
    return nullptr;
}

KLObject* KLComAttribute::createInstance()
{
    return KLComAttribute::create();
}

bool KLComAttribute::init()
{
    // The retain balances the release in the destructor, so the dictionary lives as long as the
    // component does.
    m_pAttributes = KLDictionary::create();
    m_pAttributes->retain();
    return true;
}

bool KLComAttribute::serialize(void* r)
{
    const SerializeData* data = static_cast<const SerializeData*>(r);
    ComponentMembers members;
    if (!readMembers(data, kFileDataPosition, &members))
    {
        return false;
    }
    // Each check fails before the rename, so a rejected description leaves the component's old
    // name.
    if (members.className == nullptr || !members.hasFileData || members.path == nullptr || members.resourceType != 0)
    {
        return false;
    }
    setName(members.name != nullptr ? members.name : members.className);
    // The path is resolved before parsing; the result is readJsonFile's result.
    return readJson(KLFileUtils::sharedFileUtils()->fullPathForFilename(members.path));
}

bool KLComAttribute::readJson(const std::string& fileName)
{
    return readJsonFile(fileName.c_str(), m_doc);
}

} // namespace extension
} // namespace kiln
