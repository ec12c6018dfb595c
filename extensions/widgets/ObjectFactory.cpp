#include "extensions/widgets/ObjectFactory.h"

namespace kiln
{
namespace extension
{

// --- TInfo -------------------------------------------------------------------------------------

ObjectFactory::TInfo::TInfo() : _class(), _fun(nullptr) {}

ObjectFactory::TInfo::TInfo(const std::string& type, Instance ins) : _class(type), _fun(ins)
{
    ObjectFactory::getInstance()->registerType(*this);
}

ObjectFactory::TInfo::TInfo(const TInfo& other) : _class(other._class), _fun(other._fun) {}

ObjectFactory::TInfo& ObjectFactory::TInfo::operator=(const TInfo& other)
{
    _class = other._class;
    _fun = other._fun;
    return *this;
}

ObjectFactory::TInfo::~TInfo()
{
    _class.clear();
    _fun = nullptr;
}

// --- ObjectFactory -----------------------------------------------------------------------------

ObjectFactory::ObjectFactory() = default;

ObjectFactory::~ObjectFactory() = default;

ObjectFactory* ObjectFactory::getInstance()
{
    // Never deleted: file-static entries of other libraries may register or be destroyed in
    // any order around it, and lookups may come while the process exits.
    static ObjectFactory* s_sharedFactory = new ObjectFactory();
    return s_sharedFactory;
}

void ObjectFactory::registerType(const TInfo& t)
{
    _typeMap.emplace(t._class, t);
}

KLObject* ObjectFactory::createObject(const std::string& name)
{
    // A lookup of an unknown name must not leave an empty entry behind: under the first-wins
    // rule that entry would block the name's real registration for good.
    const auto it = _typeMap.find(name);
    if (it == _typeMap.end() || it->second._fun == nullptr)
    {
        return nullptr;
    }
    return it->second._fun();
}

KLObject* ObjectFactory::createWidget(std::string& name)
{
    if (name == "Panel")
    {
        name = "Layout";
    }
    else if (name == "TextArea")
    {
        name = "Label";
    }
    else if (name == "TextButton")
    {
        name = "Button";
    }
    return createObject(name);
}

} // namespace extension
} // namespace kiln
